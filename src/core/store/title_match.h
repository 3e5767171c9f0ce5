#pragma once

#include <QString>

#include <optional>
#include <string_view>

struct sqlite3;

// The quick switcher's matching of titles: the typed letters must appear in
// the title in the same order, not necessarily together. Tighter matches
// score higher (a shorter stretch of the title, letters at word starts and
// side by side, an earlier start), and so do records edited recently.
namespace titlematch {

// The score of a title for the typed text (both UTF-8; case does not
// count), or nothing when the letters do not all appear in order. An empty
// typed text matches every title with the same score.
std::optional<double> matchScore(std::string_view title, std::string_view typed);

// What recent editing adds: 40 for a record edited now, falling with age
// (half of it after three days); less than a tighter match earns.
double recencyBonus(qint64 lastUpdateMs, qint64 nowMs);

// Registers title_match(title, typed, lastUpdateMs, nowMs) on a connection:
// matchScore plus recencyBonus, or 0 for a title that does not match.
void registerFunction(sqlite3 *db);

} // namespace titlematch
