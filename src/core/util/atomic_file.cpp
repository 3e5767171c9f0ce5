#include "atomic_file.h"

#include "util/errors.h"
#include "util/write_faults.h"

#include <QFile>
#include <QSaveFile>

namespace {

bool holdsExactly(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.size() != bytes.size() || !file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll() == bytes;
}

} // namespace

void writeFileAtomically(const QString &path, const std::string &bytes)
{
    writeFileAtomically(path, QByteArray::fromStdString(bytes));
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    // Rewriting what is there already could only fail (a full disk, a
    // read-only folder) and gains nothing.
    if (holdsExactly(path, bytes))
        return;

    QSaveFile file(path);
    // Unbuffered: a buffered QSaveFile can report a successful commit() after
    // the write of its buffer failed, and rename a short file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw IoError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    const qint64 allowed = WriteFaults::take(bytes.size());
    const qint64 written = file.write(bytes.constData(), allowed);
    if (written != bytes.size()) {
        const QString reason =
            written < 0 || file.error() != QFileDevice::NoError
                ? file.errorString()
                : QStringLiteral("only %1 of %2 bytes written").arg(written).arg(bytes.size());
        file.cancelWriting();
        throw IoError(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    }
    if (WriteFaults::take(1) < 1) {
        file.cancelWriting();
        throw IoError(QStringLiteral("Cannot write %1: stopped before replacing the file").arg(path));
    }
    if (!file.commit())
        throw IoError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}
