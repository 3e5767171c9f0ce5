#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// Writes a whole file to a temporary file and renames it over the old one, so
// a crash or a full disk in the middle never leaves half a file: on any
// failure the old file stays as it was and IoError names the path and the
// reason. A file that already holds exactly these bytes is left alone.
void writeFileAtomically(const QString &path, const std::string &bytes);
void writeFileAtomically(const QString &path, const QByteArray &bytes);
