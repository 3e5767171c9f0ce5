#pragma once

#include "util/json.h"

#include <QString>

#include <optional>
#include <vector>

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

// Where a listing given a page at a time goes on: the creation time and id of
// the last row of the page before (listings in creation order break ties by
// id).
struct ListCursor
{
    qint64 createDate = 0;
    QString id;

    bool operator==(const ListCursor &) const = default;
};

// One page of a listing, and where the next page begins: none when the
// listing is complete.
struct ListPage
{
    std::vector<SearchRecord> rows;
    std::optional<ListCursor> next;
};
