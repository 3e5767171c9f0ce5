/*
 * Builds one fixed rich-text note for benchmarks, as a JSON array of insert operations in the form
 * the editor stores. longNote walks a fixed word list with one counter, so every call yields the
 * same text. It appends whole sections until the counted size reaches noteSize; each section holds
 * a heading, paragraphs with inline formatting, lists, code lines, a quote and an indented line.
 * NoteBuilder holds the operations and the running character count that ends the loop.
 */
#include "long_note.h"

#include "util/json.h"

#include <array>
#include <initializer_list>
#include <string>

namespace bench {

namespace {

// The separator goes only between parts, and an empty part still gets one, so join({"", s, "\n"})
// gives a space before s and a space before the newline.
std::string join(std::initializer_list<std::string> parts, const char *separator = " ")
{
    std::string joined;
    bool first = true;
    for (const std::string &part : parts) {
        if (!first)
            joined += separator;
        joined += part;
        first = false;
    }
    return joined;
}

constexpr std::size_t noteSize = 100'000;

// Appends operations to the stored form, counting the inserted characters.
class NoteBuilder
{
public:
    void text(const std::string &text, Json attributes = Json())
    {
        Json op = {{"insert", text}};
        if (!attributes.is_null())
            op["attributes"] = std::move(attributes);
        _ops.push_back(std::move(op));
        // The size is taken after conversion to QString, so it counts QString characters, not
        // std::string bytes.
        _size += std::size_t(toQString(text).size());
    }
    void line(Json attributes) { text("\n", std::move(attributes)); }
    // In characters, as the editor counts them.
    std::size_t size() const { return _size; }
    std::string json() const { return _ops.dump(); }

private:
    Json _ops = Json::array();
    std::size_t _size = 0;
};

} // namespace

// A deterministic note of about noteSize characters with every kind of
// formatting the toolbar offers, in proportions a long meeting note might have.
QString longNote()
{
    static const std::array<const char *, 12> words = {"meeting",  "budget", "café",      "roadmap",
                                                       "décision", "review", "owner",     "risk",
                                                       "deadline", "naïve",  "follow-up", "Zürich"};
    NoteBuilder note;
    std::size_t n = 0;
    // n keeps running across all sections, so the words rotate through the list in one fixed order
    // and the note is the same on every call.
    const auto word = [&]() { return std::string(words[n++ % words.size()]); };
    const auto sentence = [&](int length) {
        std::string s;
        for (int i = 0; i < length; ++i) {
            s += word();
            s += i + 1 < length ? " " : ". ";
        }
        return s;
    };
    // The size is checked only between sections, so the note ends at the first section boundary at
    // or past noteSize and overshoots by less than one section.
    for (int section = 0; note.size() < noteSize; ++section) {
        note.text(join({"Section", std::to_string(section), word()}));
        // Header levels cycle 1, 2, 3 with the section number.
        note.line({{"header", 1 + section % 3}});
        for (int paragraph = 0; paragraph < 3; ++paragraph) {
            note.text(sentence(9));
            note.text(word(), {{"bold", true}});
            note.text(" and ");
            note.text(join({word(), word()}), {{"italic", true}});
            note.text(", see ");
            note.text("the minutes",
                      {{"link", join({"https://example.org/minutes/", std::to_string(section)}, "")}});
            note.text(" or ");
            note.text(word(), {{"color", "#FFC62828"}, {"background", "#FFFFF59D"}});
            note.text(" with ");
            note.text(join({"call(", word(), ")"}, ""), {{"code", true}});
            note.text(join({"", sentence(12), "\n"}));
        }
        for (int item = 0; item < 4; ++item) {
            note.text(sentence(5));
            // Odd items are indented one level, so the bullet list alternates between two levels.
            note.line(item % 2 ? Json{{"list", "bullet"}, {"indent", 1}} : Json{{"list", "bullet"}});
        }
        for (int item = 0; item < 4; ++item) {
            note.text(sentence(4));
            // Only the third ordered item is indented.
            note.line(item == 2 ? Json{{"list", "ordered"}, {"indent", 1}} : Json{{"list", "ordered"}});
        }
        for (int item = 0; item < 3; ++item) {
            note.text(join({word(), word()}));
            note.line({{"list", item == 1 ? "checked" : "unchecked"}});
        }
        for (int item = 0; item < 3; ++item) {
            note.text(join({"let", word(), "=", join({"compute(", std::to_string(item), ");"}, "")}));
            note.line({{"code-block", true}});
        }
        note.text(sentence(14));
        note.line({{"blockquote", true}});
        note.text(sentence(8));
        // The indent cycles from 1 to 5 with the section.
        note.line({{"indent", 1 + section % 5}});
    }
    return toQString(note.json());
}

} // namespace bench
