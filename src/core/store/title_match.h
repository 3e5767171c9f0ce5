#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The titles of the active records, held in memory so that each keystroke
// of the quick switcher is one pass over compact strings rather than a query
// over the records table. Text typed on from the last query only looks again
// at the titles that matched it: a title that lacks letters typed so far
// cannot gain them.
class TitleList
{
public:
    struct Found
    {
        int64_t row;
        double score;
    };

    void clear();
    void add(int64_t row, std::string_view title, int64_t lastUpdateMs);
    // Forgets the title of the row, if held.
    void remove(int64_t row);
    size_t size() const { return _entries.size(); }

    // The rows of the best matches for typed, at most limit, best first;
    // equal scores in title order.
    std::vector<Found> best(std::string_view typed, int limit, int64_t nowMs);

private:
    struct Entry
    {
        int64_t row;
        int64_t lastUpdateMs;
        uint32_t offset;
        uint32_t length;
        // The ASCII letters and digits the title holds (letterMask), so that
        // most titles are ruled out without a look at their text.
        uint64_t letters;
    };
    std::string_view _title(const Entry &entry) const { return {_text.data() + entry.offset, entry.length}; }

    std::string _text;
    // Bytes of _text no entry uses any more (titles replaced or removed).
    size_t _unused = 0;
    std::vector<Entry> _entries;
    // The letters typed for the last query (blanks left out) and the
    // entries that matched them.
    std::string _lastLetters;
    std::vector<uint32_t> _lastMatches;
    bool _lastValid = false;
};

// A bit for each ASCII letter (either case) and digit of text; every bit
// when it holds a character beyond ASCII, which case folding might turn into
// one of them.
uint64_t letterMask(std::string_view text);

} // namespace titlematch
