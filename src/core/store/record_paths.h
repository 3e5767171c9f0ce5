#pragma once

#include <QString>

// A record's type and id become parts of a file path, and both can come from
// files on disk or from index rows. These checks keep a crafted record from
// reading or writing outside the records directory.
namespace RecordPaths {

// Throws PathError unless type is one of the six record type names.
void checkType(const QString &type);
// Throws PathError for an empty id, or one holding "/", "\", "..", NUL or a
// control character.
void checkId(const QString &id);
// type + "/" + id + ".dat", after both checks.
QString relativeFilePath(const QString &type, const QString &id);

} // namespace RecordPaths
