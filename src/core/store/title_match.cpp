/*
 * Ranks titles against typed text as a fuzzy subsequence match: every typed letter, blanks
 * ignored, must occur in the title in the same order, case-folded. matchScore finds the tightest
 * stretch of the title that holds those letters and scores it, recencyBonus adds weight for recent
 * edits, and letterMask gives a cheap bit test that rules titles out before any scoring. TitleList
 * packs all titles into one string, with one entry per row, and best() scores them. best()
 * remembers the letters and matches of its last call, so a query that only extends it rescans just
 * those matches; add and remove drop that memory.
 */
#include "store/title_match.h"

#include <QChar>

#include <algorithm>
#include <vector>

namespace titlematch {

namespace {

// Code points of UTF-8 text, case-folded; bytes that are not valid UTF-8
// stand for themselves.
void decodeFolded(std::string_view text, std::vector<char32_t> &out)
{
    out.clear();
    // Each input byte yields at most one code point, so the text's byte count is enough room.
    out.reserve(text.size());
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        char32_t c = *p;
        int extra = 0;
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
            out.push_back(c);
            ++p;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            c &= 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            c &= 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            c &= 0x07;
            extra = 3;
        }
        // A stray continuation byte or a byte of 0xF8 and up sets no extra, and a sequence that
        // runs past the end is cut short; either way the byte goes out alone and decoding resumes
        // at the next one.
        if (extra == 0 || end - p <= extra) {
            out.push_back(*p++);
            continue;
        }
        bool valid = true;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                valid = false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        // Only the lead byte is emitted; the bytes after it are decoded afresh on the following
        // rounds.
        if (!valid) {
            out.push_back(*p++);
            continue;
        }
        out.push_back(QChar::toCaseFolded(c));
        p += extra + 1;
    }
}

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c);
}

} // namespace

std::optional<double> matchScore(std::string_view title, std::string_view typed)
{
    thread_local std::vector<char32_t> t;
    thread_local std::vector<char32_t> q;
    // Most titles lack one of the letters: for typed ASCII text one pass over
    // the bytes rules them out before anything is decoded.
    if (std::all_of(typed.begin(), typed.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // Each title byte that equals the next typed letter, ASCII case ignored, consumes that
        // letter, and blanks in the typed text are skipped; any letter left over at the end means
        // there is no match.
        size_t k = 0;
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
        };
        for (size_t i = 0; i < title.size() && k < typed.size(); ++i) {
            while (k < typed.size() && typed[k] == ' ')
                ++k;
            if (k < typed.size() && lower(title[i]) == lower(typed[k]))
                ++k;
        }
        while (k < typed.size() && typed[k] == ' ')
            ++k;
        if (k < typed.size())
            return std::nullopt;
    }
    decodeFolded(typed, q);
    // Blanks typed between words carry no letter to find.
    std::erase_if(q, [](char32_t c) { return c == U' '; });
    // Typed text of blanks only matches every title, with the lowest score.
    if (q.empty())
        return 1.0;
    decodeFolded(title, t);
    const size_t n = t.size();
    const size_t m = q.size();
    if (m > n)
        return std::nullopt;

    // The tightest stretch: from each place the first letter occurs, the
    // letters taken as early as they come.
    size_t bestStart = n;
    size_t bestSpan = n + 1;
    // Example: title "axxbab", typed "ab": start 0 reaches the b at 3 for a span of 4, then start
    // 4 gives a span of 2, which equals m and ends the search.
    for (size_t start = 0; start + m <= n; ++start) {
        if (t[start] != q[0])
            continue;
        size_t j = start + 1;
        size_t k = 1;
        while (k < m && j < n) {
            if (t[j] == q[k])
                ++k;
            ++j;
        }
        // A later start walks only a suffix of what this start walked, so it cannot complete
        // either.
        if (k < m)
            break; // no later start can complete either
        const size_t span = j - start;
        if (span < bestSpan) {
            bestSpan = span;
            bestStart = start;
            if (span == m)
                break;
        }
    }
    // Still n when no start holds the first typed letter, or when the first start that does cannot
    // complete.
    if (bestStart == n)
        return std::nullopt;

    // Word starts and neighbours of the chosen stretch.
    int wordStarts = 0;
    int adjacent = 0;
    size_t previous = bestStart;
    size_t k = 0;
    // Repeats the greedy walk from bestStart, so it visits the same letters the span was measured
    // on.
    for (size_t j = bestStart; j < n && k < m; ++j) {
        if (t[j] != q[k])
            continue;
        // A word start is the title's first place or one after a character that is not a letter or
        // number, such as the w in "hello world".
        if (j == 0 || !isWordCharacter(t[j - 1]))
            ++wordStarts;
        if (k > 0 && j == previous + 1)
            ++adjacent;
        previous = j;
        ++k;
    }
    // Example: "hello world" typed "hw": span 7, start 0, two word starts, no adjacent pair, n - m
    // = 9, so 1000 - 25 - 0 + 80 + 0 - 9 = 1046.
    double score = 1000.0;
    score -= 5.0 * static_cast<double>(bestSpan - m);
    score -= 2.0 * static_cast<double>(std::min<size_t>(bestStart, 50));
    score += 40.0 * wordStarts + 20.0 * adjacent;
    // The whole title typed, or nearly so.
    score -= 1.0 * static_cast<double>(std::min<size_t>(n - m, 50));
    // The floor keeps every match positive, even a long loose stretch far into a long title.
    return std::max(1.0, score);
}

double recencyBonus(qint64 lastUpdateMs, qint64 nowMs)
{
    // A future timestamp counts as zero days. The bonus is 40 at zero days, 20 at three days and
    // 10 at nine days.
    const double days = std::max<qint64>(0, nowMs - lastUpdateMs) / 86400000.0;
    return 40.0 / (1.0 + days / 3.0);
}

uint64_t letterMask(std::string_view text)
{
    // Bits 0-25 are letters of either case and bits 26-35 are digits; other ASCII adds nothing.
    // Any byte of 0x80 or more gives all bits, so such a title passes every mask test.
    uint64_t mask = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            return ~uint64_t(0);
        if (byte >= 'a' && byte <= 'z')
            mask |= uint64_t(1) << (byte - 'a');
        else if (byte >= 'A' && byte <= 'Z')
            mask |= uint64_t(1) << (byte - 'A');
        else if (byte >= '0' && byte <= '9')
            mask |= uint64_t(1) << (26 + byte - '0');
    }
    return mask;
}

void TitleList::clear()
{
    _text.clear();
    _unused = 0;
    _entries.clear();
    _lastValid = false;
}

void TitleList::add(int64_t row, std::string_view title, int64_t lastUpdateMs)
{
    // Titles are short; one longer than any field holds is cut rather than
    // overflowing the offsets.
    title = title.substr(0, 0xFFFF);
    // The offset is the title's start in _text. The length is at most 0xFFFF after the cut above.
    _entries.push_back(Entry{row, lastUpdateMs, static_cast<uint32_t>(_text.size()),
                             static_cast<uint32_t>(title.size()), letterMask(title)});
    _text.append(title);
    _lastValid = false;
}

void TitleList::remove(int64_t row)
{
    const auto it =
        std::find_if(_entries.begin(), _entries.end(), [row](const Entry &e) { return e.row == row; });
    if (it == _entries.end())
        return;
    // The removed title's bytes stay in _text and are counted in _unused. Only the first entry
    // with this row is removed, and an absent row changes nothing.
    _unused += it->length;
    *it = _entries.back();
    _entries.pop_back();
    _lastValid = false;
    // Edits leave old titles behind in the text; once they are half of it,
    // the text is written anew with the titles in use.
    if (_unused > 4096 && _unused * 2 > _text.size()) {
        std::string text;
        text.reserve(_text.size() - _unused);
        for (Entry &entry : _entries) {
            const std::string_view title = _title(entry);
            entry.offset = static_cast<uint32_t>(text.size());
            text.append(title);
        }
        _text = std::move(text);
        _unused = 0;
    }
}

std::vector<TitleList::Found> TitleList::best(std::string_view typed, int limit, int64_t nowMs)
{
    std::string letters(typed);
    std::erase(letters, ' ');
    // A title holding the longer letters in order also holds their prefix, so only the last call's
    // matches can still match.
    const bool narrowing = _lastValid && letters.size() >= _lastLetters.size() &&
                           letters.compare(0, _lastLetters.size(), _lastLetters) == 0;
    struct Scored
    {
        uint32_t entry;
        double score;
    };
    std::vector<Scored> scored;
    std::vector<uint32_t> matches;
    // Typed text beyond ASCII requires nothing of the mask (all bits).
    const uint64_t required = letterMask(typed) == ~uint64_t(0) ? 0 : letterMask(typed);
    const auto consider = [&](uint32_t i) {
        const Entry &entry = _entries[i];
        // A title lacking any letter or digit the typed text needs is skipped before matchScore
        // runs.
        if ((entry.letters & required) != required)
            return;
        if (const std::optional<double> score = matchScore(_title(entry), typed)) {
            matches.push_back(i);
            scored.push_back(Scored{i, *score + recencyBonus(entry.lastUpdateMs, nowMs)});
        }
    };
    if (narrowing) {
        for (const uint32_t i : _lastMatches)
            consider(i);
    } else {
        matches.reserve(_entries.size() / 8);
        for (uint32_t i = 0; i < _entries.size(); ++i)
            consider(i);
    }
    // All matches are remembered, not just the first limit of them, so a narrowing call loses
    // none.
    _lastLetters = std::move(letters);
    _lastMatches = std::move(matches);
    _lastValid = true;

    // Equal scores are ordered by title bytes, ascending.
    const auto better = [this](const Scored &a, const Scored &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return _title(_entries[a.entry]) < _title(_entries[b.entry]);
    };
    // A negative limit counts as zero and yields an empty result.
    const size_t count = std::min(scored.size(), static_cast<size_t>(std::max(0, limit)));
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(count), scored.end(),
                      better);
    std::vector<Found> result;
    result.reserve(count);
    for (size_t i = 0; i < count; ++i)
        result.push_back(Found{_entries[scored[i].entry].row, scored[i].score});
    return result;
}

} // namespace titlematch
