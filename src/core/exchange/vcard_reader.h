#pragma once

#include "exchange/import_items.h"

#include <QString>

#include <vector>

namespace exchange {

// Reads the vCards (versions 3.0 and 4.0) of a text. Each card becomes a
// PersonItem, or an item with the error of the first line that spoiled it;
// lines outside any card are an error item each. Never throws.
std::vector<ReadItem> readVCards(const QString &text);

} // namespace exchange
