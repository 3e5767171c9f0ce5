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

// The record directory of a record set: its folder joined with the
// "record_dir" text of its store.json. Throws PathError when that text is
// absolute or climbs out of the record set's folder, since every record
// write would then land outside the set.
QString recordDirectory(const QString &setPath, const QString &recordDir);
// The "record_dir" text as a person reads it in a message: "./records"
// becomes "records".
QString displayRecordDir(const QString &recordDir);

// The index database file of a record set. The set's id names the file, so
// it passes the same check as a record id and cannot lead out of indexDir.
QString indexDbPath(const QString &indexDir, const QString &setId);

// Throws IoError unless path (a record file of the given type under
// recordDir) may be written: it must be missing or a regular file that is
// not a symbolic link, and its type folder must be a real folder inside the
// record directory. Reads may follow links; writes never do. The message
// names only paths, never anything read from a linked file.
void checkWritable(const QString &recordDir, const QString &type, const QString &path);

} // namespace RecordPaths
