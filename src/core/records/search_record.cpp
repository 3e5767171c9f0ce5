/*
 * Turns one search row into a SearchRecord. The row must be an object carrying "_id", "_title" and
 * "_type" as text, checked by requiredText in that order.
 */
#include "records/search_record.h"

#include "util/errors.h"

namespace {

QString requiredText(const Json &row, const char *key)
{
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string())
        throw TypeError(QStringLiteral("Search row field %1 must be text").arg(QLatin1String(key)));
    return toQString(it->get_ref<const std::string &>());
}

} // namespace

SearchRecord SearchRecord::fromMap(const Json &row)
{
    if (!row.is_object())
        throw TypeError(QStringLiteral("Search row must be an object"));
    return SearchRecord{requiredText(row, "_id"), requiredText(row, "_title"), requiredText(row, "_type")};
}
