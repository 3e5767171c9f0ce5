#pragma once

#include "util/json.h"

#include <QString>

// A named record-set directory, as config.json lists it.
struct RecordSet
{
    QString id;
    QString name;
    QString path;

    // Requires "id", "name" and "path" to be strings; throws TypeError.
    static RecordSet fromJson(const Json &object);
    Json toJson() const;

    bool operator==(const RecordSet &other) const = default;
};
