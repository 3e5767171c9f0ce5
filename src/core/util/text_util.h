#pragma once

#include <QString>

// The text with its first character in upper case and the rest unchanged
// ("organization" gives "Organization"); an empty text stays empty.
QString capitalize(const QString &text);
