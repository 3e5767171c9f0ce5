/*
 * Turns a record's type and id into a relative "type/id.dat" path, the "record_dir" text of
 * store.json into the record directory, and a set id into an index file name, and checks a record
 * file before it is written. Every check throws PathError or IoError instead of returning a flag,
 * so a caller goes on only with a path that passed.
 */
#include "record_paths.h"

#include "records/ks_record.h"
#include "util/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace RecordPaths {

void checkType(const QString &type)
{
    if (!RecordType::isKnown(type))
        throw PathError(QStringLiteral("Unknown record type \"%1\"").arg(type));
}

void checkId(const QString &id)
{
    if (id.isEmpty())
        throw PathError("A record id cannot be empty");
    // ".." is refused anywhere in the id, not only as a whole part, so "a..b" fails too.
    bool bad =
        id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')) || id.contains(QLatin1String(".."));
    for (const QChar c : id) {
        // The category test adds the control characters above 0x7f, such as 0x80 to 0x9f, to the
        // ASCII ones.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            bad = true;
    }
    // The message shows ASCII control characters as "?" so it stays on one line; other refused
    // characters appear as they are.
    if (bad)
        throw PathError(QStringLiteral("The record id \"%1\" cannot be used as a file name")
                            .arg(QString(id).replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")),
                                                     QStringLiteral("?"))));
}

QString relativeFilePath(const QString &type, const QString &id)
{
    checkType(type);
    checkId(id);
    return type + QLatin1Char('/') + id + QStringLiteral(".dat");
}

QString recordDirectory(const QString &setPath, const QString &recordDir)
{
    const QString cleaned = QDir::cleanPath(recordDir);
    const bool absolute = recordDir.startsWith(QLatin1Char('/')) || recordDir.startsWith(QLatin1Char('\\')) ||
                          QDir::isAbsolutePath(recordDir);
    // Cleaning first lets "records/../../x" reduce to "../x" and be caught; any backslash is
    // refused outright, whatever it would mean.
    const bool climbs = cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")) ||
                        recordDir.contains(QLatin1Char('\\'));
    if (recordDir.isEmpty() || absolute || climbs)
        throw PathError(
            QStringLiteral("The record folder \"%1\" in store.json lies outside the record set's folder "
                           "%2; it must be a folder inside it, such as \"./records\"")
                .arg(recordDir, setPath));
    // The uncleaned text is joined, so "./records" gives "<setPath>/./records".
    return setPath + QLatin1Char('/') + recordDir;
}

QString displayRecordDir(const QString &recordDir)
{
    return QDir::cleanPath(recordDir);
}

QString indexDbPath(const QString &indexDir, const QString &setId)
{
    // Rethrown with a message about config.json, since checkId's own message speaks of a record
    // id.
    try {
        checkId(setId);
    } catch (const PathError &) {
        throw PathError(
            QStringLiteral("The record set id \"%1\" in config.json cannot name an index file")
                .arg(QString(setId).replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")),
                                            QStringLiteral("?"))));
    }
    return indexDir + QLatin1Char('/') + setId + QStringLiteral(".db");
}

void checkWritable(const QString &recordDir, const QString &type, const QString &path)
{
    const auto refuse = [&](const QString &why) {
        throw IoError(
            QStringLiteral("Cannot write record file %1: %2; a record is written only to a regular file "
                           "inside the record folder")
                .arg(path, why));
    };
    const QFileInfo file(path);
    // isSymLink looks at the link itself, so a link to a regular file is refused although exists()
    // and isFile() would follow it.
    if (file.isSymLink())
        refuse(QStringLiteral("it is a symbolic link"));
    if (file.exists() && !file.isFile())
        refuse(QStringLiteral("it is not a regular file"));

    // A missing type folder passes; only one that exists as a link or a non-folder is refused.
    const QFileInfo folder(recordDir + QLatin1Char('/') + type);
    if (folder.isSymLink())
        refuse(QStringLiteral("its folder \"%1\" is a symbolic link").arg(type));
    if (folder.exists() && !folder.isDir())
        refuse(QStringLiteral("\"%1\" in the record folder is not a folder").arg(type));
}

} // namespace RecordPaths
