#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Sets up what the readers need once per process: an offscreen
// QGuiApplication (fonts for rich text), quiet logging and a scratch folder.
void initialize(int *argc, char ***argv);

// A folder of this process that every input may use; emptied by no one.
const QString &scratchDir();

// The input as bytes, without a copy.
inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// Replaces the file at path with bytes.
void writeFile(const QString &path, const QByteArray &bytes);

// Stops the run with a message: a reader broke a promise (a round trip that
// does not hold). libFuzzer saves the input that did it.
[[noreturn]] void fail(const char *what, const QString &detail = QString());

} // namespace fuzz
