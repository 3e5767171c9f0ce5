#include "record_paths.h"

#include "records/ks_record.h"
#include "util/errors.h"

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
    bool bad = id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')) || id.contains(QLatin1String(".."));
    for (const QChar c : id) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            bad = true;
    }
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

} // namespace RecordPaths
