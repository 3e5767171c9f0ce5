#pragma once

#include <QColor>
#include <QString>
#include <QTextFormat>

#include <vector>

class QTextBlock;
class QTextDocument;
class QTextList;
class QTextListFormat;

// The formatting of the stored rich-text document and its visual form in a
// QTextDocument. A character or line attribute is never stored beside the
// look that shows it: the look IS the attribute (bold is a font weight, a
// heading is a heading level), so rich text pasted through Qt's importers
// maps onto the same attributes. Where a look alone is ambiguous (a link is
// underlined anyway, a code block is monospace anyway) a marker property
// records the attribute.
namespace richtext {

enum class Script { None, Sub, Super };

// "list" values; Unchecked and Checked together form the check list.
enum class ListKind { None, Ordered, Bullet, Unchecked, Checked };

// The character attributes that have a visual form.
struct CharAttributes
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool code = false;
    Script script = Script::None;
    QColor color;      // invalid: not set
    QColor background; // invalid: not set
    QString link;      // empty: not a link
    bool operator==(const CharAttributes &) const = default;
};

// The line attributes, which sit on the line break.
struct LineAttributes
{
    int header = 0; // 0: a normal line
    ListKind list = ListKind::None;
    bool codeBlock = false;
    bool blockquote = false;
    int indent = 0; // 0 to maxIndent; on a list line, the nesting level
    bool operator==(const LineAttributes &) const = default;
};

// What of a line changes how its characters look.
struct LineLook
{
    int header = 0;
    bool codeBlock = false;
    bool operator==(const LineLook &) const = default;
};

inline constexpr int maxHeader = 3;
inline constexpr int maxIndent = 5;

// Format properties of our own. Everything the visual form cannot say is kept
// here so that a document comes back out as it went in.
namespace property {
// Char format: attributes we do not show, as a compact JSON object.
inline constexpr int charExtras = QTextFormat::UserProperty + 0x5201;
// Char format of an embedded item's U+FFFC: the item, as compact JSON.
inline constexpr int embed = QTextFormat::UserProperty + 0x5202;
// Char format of an embedded item's U+FFFC: its attributes we do not show.
// Kept apart from charExtras because text typed after the item takes its
// format, and must not take the item's own attributes (a width, say) with it.
inline constexpr int embedExtras = QTextFormat::UserProperty + 0x5205;
// Char format: which ambiguous attributes are really set (Marker bits).
inline constexpr int markers = QTextFormat::UserProperty + 0x5203;
// Block format: attributes of the line break we do not show, as a compact JSON object.
inline constexpr int lineExtras = QTextFormat::UserProperty + 0x5204;
} // namespace property

enum Marker : int {
    ExplicitUnderline = 1, // on a link, which is underlined anyway
    ExplicitColor = 2,     // on a link, which has the link colour anyway
    ExplicitCode = 4,      // in a code block, which is monospace anyway
};

LineLook lineLook(const LineAttributes &line);
// Check-list lines share one list whether ticked or not.
ListKind listGroup(ListKind kind);

CharAttributes readCharAttributes(const QTextCharFormat &format, const LineLook &look);
// The format that shows the attributes on a line with this look. Properties of
// base that are neither attributes nor looks (our extras, an embedded image,
// whatever else a paste brought) are kept.
QTextCharFormat styledCharFormat(const QTextCharFormat &base, const CharAttributes &attributes,
                                 const LineLook &look);

LineAttributes readLineAttributes(const QTextBlock &block);
// The block format that shows the line attributes, except list membership
// (the caller assigns the list).
QTextBlockFormat styledBlockFormat(const QTextBlockFormat &base, const LineAttributes &line);
QTextListFormat listFormat(ListKind kind, int indent);
// Kind and nesting level of a list's lines as its format shows them.
ListKind listKind(const QTextList &list, const QTextBlockFormat &block);

bool isMonospace(const QTextCharFormat &format);

// The lists that are open while lines are visited from top to bottom. A list
// line continues the open list of its kind at its nesting level, so numbering
// goes on across deeper nested lines; a shallower or a non-list line closes
// the deeper lists.
class ListNesting
{
public:
    // The open list that a line of this kind and level continues, or nullptr
    // when the line starts a new list (then call started()).
    QTextList *continued(ListKind kind, int indent);
    void started(QTextList *list, ListKind kind, int indent);
    void interrupt() { _open.clear(); }

private:
    struct Open
    {
        ListKind group;
        int indent;
        QTextList *list;
    };
    std::vector<Open> _open;
};

// Gives the links that carry no colour of their own the link colour of the
// current palette, which they took when they were loaded or made.
void refreshLinkLook(QTextDocument &doc);

} // namespace richtext
