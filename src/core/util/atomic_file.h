#pragma once

#include <QString>

#include <string>

// Writes a whole file to a temporary file and renames it over the old one, so
// a crash in the middle never leaves half a file. Throws IoError naming the
// path and the reason.
void writeFileAtomically(const QString &path, const std::string &bytes);
