/*
 * Reads and writes one record-set entry as a JSON object with three text members. fromJson throws
 * TypeError for a non-object, or for any member that is missing or not a string.
 */
#include "record_set.h"

#include "util/errors.h"

namespace {

QString requireString(const Json &object, const char *key)
{
    const auto it = object.find(key);
    // A number or null counts the same as a missing key: {"id": 5} fails on "id".
    if (it == object.end() || !it->is_string())
        throw TypeError(QStringLiteral("Record set member \"%1\" must be a string").arg(QLatin1String(key)));
    return toQString(it->get<std::string>());
}

} // namespace

RecordSet RecordSet::fromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError("A record set must be a JSON object");
    return RecordSet{requireString(object, "id"), requireString(object, "name"),
                     requireString(object, "path")};
}

Json RecordSet::toJson() const
{
    Json object = Json::object();
    object["id"] = toStd(id);
    object["name"] = toStd(name);
    object["path"] = toStd(path);
    return object;
}
