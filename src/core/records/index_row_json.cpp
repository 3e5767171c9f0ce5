// The quick reader of a record's common fields. A rebuild of the index reads
// every record file, and parsing each whole JSON text into a tree only to
// take ten fields and the links from it costs most of a rebuild's reading.
// This reader walks the UTF-8 bytes once and keeps only those fields.
//
// It takes only what it can read with certainty: a well-formed JSON object
// in valid UTF-8 that has every common field, with plain integers for the
// numbers it keeps, no "\u" escape and no key given twice. For anything else
// it gives up and the caller reads the text the full way, which accepts or
// refuses it exactly as before. So the quick reader never decides about a
// doubtful text; it only saves the work on the usual one.
#include "records/index_record.h"

#include "records/ks_record.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Containers nested deeper than this are left to the full reader.
constexpr int maxDepth = 64;

class PlainJson
{
public:
    PlainJson(const char *begin, const char *end) : _p(begin), _end(end) {}

    bool atEnd()
    {
        skipSpace();
        return _p == _end;
    }

    // Consumes c, after white space, when it comes next.
    bool take(char c)
    {
        skipSpace();
        if (_p < _end && *_p == c) {
            ++_p;
            return true;
        }
        return false;
    }

    // The next character after white space, or 0 at the end.
    char next()
    {
        skipSpace();
        return _p < _end ? *_p : '\0';
    }

    // A string, decoded into out when out is given.
    bool string(std::string *out)
    {
        if (!take('"'))
            return false;
        if (out)
            out->clear();
        while (_p < _end) {
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                ++_p;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (++_p == _end)
                    return false;
                // The one-letter escapes; "\u" is left to the full reader,
                // which pairs surrogates.
                static constexpr std::string_view letters = "\"\\/bfnrt";
                static constexpr std::string_view meanings = "\"\\/\b\f\n\r\t";
                const size_t which = letters.find(*_p);
                if (which == std::string_view::npos)
                    return false;
                const char decoded = meanings[which];
                ++_p;
                if (out)
                    out->push_back(decoded);
                continue;
            }
            if (c < 0x80) {
                // A run of plain characters at once.
                const char *start = _p;
                while (_p < _end) {
                    const auto b = static_cast<unsigned char>(*_p);
                    if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\')
                        break;
                    ++_p;
                }
                if (out)
                    out->append(start, static_cast<size_t>(_p - start));
                continue;
            }
            const int length = utf8SequenceLength();
            if (length == 0)
                return false;
            if (out)
                out->append(_p, static_cast<size_t>(length));
            _p += length;
        }
        return false;
    }

    // A number. Only a plain integer of at most 18 digits is given in out;
    // with out, any other number fails.
    bool number(std::int64_t *out)
    {
        skipSpace();
        bool negative = false;
        if (_p < _end && *_p == '-') {
            negative = true;
            ++_p;
        }
        if (_p == _end)
            return false;
        const char *digits = _p;
        if (*_p == '0') {
            ++_p;
        } else if (*_p >= '1' && *_p <= '9') {
            while (_p < _end && *_p >= '0' && *_p <= '9')
                ++_p;
        } else {
            return false;
        }
        const char *digitsEnd = _p;
        bool integer = true;
        if (_p < _end && *_p == '.') {
            integer = false;
            ++_p;
            if (!skipDigits())
                return false;
        }
        if (_p < _end && (*_p == 'e' || *_p == 'E')) {
            integer = false;
            ++_p;
            if (_p < _end && (*_p == '+' || *_p == '-'))
                ++_p;
            if (!skipDigits())
                return false;
        }
        if (!out)
            return true;
        if (!integer || digitsEnd - digits > 18 || (negative && digitsEnd - digits == 1 && *digits == '0'))
            return false; // "-0" reads as a floating-point zero
        std::int64_t value = 0;
        for (const char *d = digits; d < digitsEnd; ++d)
            value = value * 10 + (*d - '0');
        *out = negative ? -value : value;
        return true;
    }

    // Takes the literal word when it comes next.
    bool word(std::string_view text)
    {
        skipSpace();
        if (static_cast<size_t>(_end - _p) < text.size() || std::memcmp(_p, text.data(), text.size()) != 0)
            return false;
        _p += text.size();
        return true;
    }

    // Any value, checked and passed over.
    bool skipValue(int depth = 0)
    {
        if (depth > maxDepth)
            return false;
        switch (next()) {
        case '"':
            return string(nullptr);
        case '{':
            ++_p;
            if (take('}'))
                return true;
            do {
                if (!string(nullptr) || !take(':') || !skipValue(depth + 1))
                    return false;
            } while (take(','));
            return take('}');
        case '[':
            ++_p;
            if (take(']'))
                return true;
            do {
                if (!skipValue(depth + 1))
                    return false;
            } while (take(','));
            return take(']');
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number(nullptr);
        }
    }

private:
    void skipSpace()
    {
        while (_p < _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t'))
            ++_p;
    }

    bool skipDigits()
    {
        const char *start = _p;
        while (_p < _end && *_p >= '0' && *_p <= '9')
            ++_p;
        return _p != start;
    }

    // The length of the well-formed UTF-8 sequence of more than one byte at
    // the current position, or 0 (the strictest reading: no overlong forms,
    // no surrogates, nothing above U+10FFFF).
    int utf8SequenceLength() const
    {
        const auto at = [this](int i) -> unsigned {
            return _p + i < _end ? static_cast<unsigned char>(_p[i]) : 0u;
        };
        const auto tail = [](unsigned b) { return b >= 0x80 && b <= 0xBF; };
        const unsigned b0 = at(0);
        const unsigned b1 = at(1);
        if (b0 >= 0xC2 && b0 <= 0xDF)
            return tail(b1) ? 2 : 0;
        if (b0 >= 0xE0 && b0 <= 0xEF) {
            const bool second = b0 == 0xE0   ? (b1 >= 0xA0 && b1 <= 0xBF)
                                : b0 == 0xED ? (b1 >= 0x80 && b1 <= 0x9F)
                                             : tail(b1);
            return second && tail(at(2)) ? 3 : 0;
        }
        if (b0 >= 0xF0 && b0 <= 0xF4) {
            const bool second = b0 == 0xF0   ? (b1 >= 0x90 && b1 <= 0xBF)
                                : b0 == 0xF4 ? (b1 >= 0x80 && b1 <= 0x8F)
                                             : tail(b1);
            return second && tail(at(2)) && tail(at(3)) ? 4 : 0;
        }
        return 0;
    }

    const char *_p;
    const char *_end;
};

QString qtext(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

using KeyBits = std::initializer_list<std::pair<std::string_view, unsigned>>;

// The next key of an object, with its colon: the key's bit among keys, marked
// in seen; 0 once the value of any other key has been passed over; nothing
// when the text is not plain or the key was seen before.
std::optional<unsigned> nextKey(PlainJson &json, std::string &key, unsigned &seen, KeyBits keys, int depth)
{
    if (!json.string(&key) || !json.take(':'))
        return std::nullopt;
    for (const auto &[name, bit] : keys) {
        if (key != name)
            continue;
        if (seen & bit)
            return std::nullopt;
        seen |= bit;
        return bit;
    }
    if (!json.skipValue(depth))
        return std::nullopt;
    return 0u;
}

// A link object; null when it is not plainly readable.
KSRecordLinkPtr readLink(PlainJson &json)
{
    enum : unsigned { Id = 1, RecordId = 2, Title = 4, Type = 8, Description = 16, Tags = 32, Created = 64 };
    if (!json.take('{'))
        return nullptr;
    auto link = std::make_shared<KSRecordLink>(KSRecordLink::Unset{});
    unsigned seen = 0;
    std::string key;
    std::string value;
    if (json.take('}'))
        return nullptr; // a link without its fields
    do {
        const std::optional<unsigned> next = nextKey(json, key, seen,
                                                     {{"_id", Id},
                                                      {"_recordId", RecordId},
                                                      {"_title", Title},
                                                      {"_type", Type},
                                                      {"_description", Description},
                                                      {"_tags", Tags},
                                                      {"_createDate", Created}},
                                                     2);
        if (!next)
            return nullptr;
        const unsigned bit = *next;
        switch (bit) {
        case 0:
            break;
        case Id:
        case RecordId:
        case Title:
        case Type:
            if (!json.string(&value))
                return nullptr;
            if (bit == Id)
                link->setId(qtext(value));
            else if (bit == RecordId)
                link->setRecordId(qtext(value));
            else if (bit == Title)
                link->setRecordTitle(qtext(value));
            else
                link->setRecordType(qtext(value));
            break;
        case Description:
            // Missing or null, it stays empty as in a new link.
            if (json.word("null"))
                break;
            if (!json.string(&value))
                return nullptr;
            link->setDescription(qtext(value));
            break;
        case Tags:
            if (json.word("null"))
                break;
            if (!json.take('['))
                return nullptr;
            if (json.take(']'))
                break;
            do {
                if (!json.string(&value))
                    return nullptr;
                link->addTag(qtext(value));
            } while (json.take(','));
            if (!json.take(']'))
                return nullptr;
            break;
        case Created: {
            std::int64_t ms = 0;
            if (!json.number(&ms))
                return nullptr;
            link->setCreateDate(ms);
            break;
        }
        default:
            return nullptr;
        }
    } while (json.take(','));
    if (!json.take('}'))
        return nullptr;
    // A new link would take a fresh id and the time of reading for what is
    // missing; the full reader does that.
    constexpr unsigned required = Id | RecordId | Title | Type | Created;
    return (seen & required) == required ? link : nullptr;
}

} // namespace

std::shared_ptr<IndexRecord> IndexRecord::fromPlainJson(const char *data, qsizetype size)
{
    enum : unsigned {
        Id = 1,
        Title = 2,
        Type = 4,
        Path = 8,
        Created = 16,
        Updated = 32,
        Year = 64,
        Month = 128,
        Day = 256,
        Active = 512,
        Links = 1024,
        Completed = 2048,
    };
    // A byte-order mark is left to the full reader.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
        return nullptr;
    PlainJson json(data, data + size);
    if (!json.take('{') || json.take('}'))
        return nullptr;

    auto row = std::make_shared<IndexRecord>(Unset{});
    unsigned seen = 0;
    std::string key;
    std::string value;
    std::int64_t dates[5] = {};
    bool active = false;
    bool completed = false;
    std::vector<KSRecordLinkPtr> links;
    do {
        const std::optional<unsigned> next = nextKey(json, key, seen,
                                                     {{"_id", Id},
                                                      {"_title", Title},
                                                      {"_type", Type},
                                                      {"_path", Path},
                                                      {"_createDate", Created},
                                                      {"_lastUpdateDate", Updated},
                                                      {"_createYear", Year},
                                                      {"_createMonth", Month},
                                                      {"_createDay", Day},
                                                      {"_active", Active},
                                                      {"_links", Links},
                                                      {"completed", Completed}},
                                                     1);
        if (!next)
            return nullptr;
        const unsigned bit = *next;
        switch (bit) {
        case 0:
            break;
        case Id:
        case Title:
        case Type:
        case Path:
            if (!json.string(&value))
                return nullptr;
            if (bit == Id)
                row->assignId(qtext(value));
            else if (bit == Title)
                row->assignTitle(qtext(value));
            else if (bit == Type)
                row->assignType(qtext(value));
            else
                row->assignPath(qtext(value));
            break;
        case Created:
        case Updated:
        case Year:
        case Month:
        case Day: {
            const int slot = bit == Created ? 0 : bit == Updated ? 1 : bit == Year ? 2 : bit == Month ? 3 : 4;
            if (!json.number(&dates[slot]))
                return nullptr;
            if (slot >= 2 && (dates[slot] < INT32_MIN || dates[slot] > INT32_MAX))
                return nullptr;
            break;
        }
        case Active: {
            // Active only as the number 1; any other kind of value reads as
            // inactive.
            const char c = json.next();
            if (c == '-' || (c >= '0' && c <= '9')) {
                std::int64_t number = 0;
                if (!json.number(&number))
                    return nullptr;
                active = number == 1;
            } else {
                if (!json.skipValue(1))
                    return nullptr;
                active = false;
            }
            break;
        }
        case Links:
            if (json.word("null"))
                break;
            if (!json.take('['))
                return nullptr;
            if (json.take(']'))
                break;
            do {
                KSRecordLinkPtr link = readLink(json);
                if (!link)
                    return nullptr;
                links.push_back(std::move(link));
            } while (json.take(','));
            if (!json.take(']'))
                return nullptr;
            break;
        case Completed:
            // Completed only as the boolean true.
            if (json.word("true")) {
                completed = true;
            } else {
                if (!json.skipValue(1))
                    return nullptr;
                completed = false;
            }
            break;
        default:
            return nullptr;
        }
    } while (json.take(','));
    if (!json.take('}') || !json.atEnd())
        return nullptr;

    // Missing dates or flag would take their values from the time of reading;
    // the full reader does that.
    constexpr unsigned required = Id | Title | Type | Path | Created | Updated | Year | Month | Day | Active;
    if ((seen & required) != required)
        return nullptr;
    row->assignCreateDate(dates[0]);
    row->assignLastUpdateDate(dates[1]);
    row->assignCreateDay(static_cast<int>(dates[2]), static_cast<int>(dates[3]), static_cast<int>(dates[4]));
    row->assignActive(active);
    row->assignLinks(std::move(links));
    if (row->type() == RecordType::Task || row->type() == RecordType::Project)
        row->_completed = completed;
    return row;
}
