#pragma once

#include "util/json.h"

#include <QString>

// One row of a search result: the id, title and type name of a record.
struct SearchRecord
{
    QString id;
    QString title;
    QString type;

    // Reads "_id", "_title" and "_type"; each must be present and be text,
    // otherwise TypeError.
    static SearchRecord fromMap(const Json &row);

    bool operator==(const SearchRecord &) const = default;
};
