#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QFont;
class QPixmap;

// Icons drawn from the Material Icons font, which is compiled into the program
// as a resource, so every screen gets the same icon set in any colour and size
// without image files.
namespace Icons {
// Codepoints of the glyphs the screens use.
inline constexpr char16_t book = 0xe865;      // journal
inline constexpr char16_t search = 0xe8b6;    // magnifier
inline constexpr char16_t group = 0xe7ef;     // people
inline constexpr char16_t business = 0xe0af;  // office building (organisations)
inline constexpr char16_t apartment = 0xea40; // office building, taller
inline constexpr char16_t checkBox = 0xe834;  // ticked box (the tasks screen)
inline constexpr char16_t task = 0xe835;      // empty box outline: the task type
inline constexpr char16_t work = 0xe8f9;      // briefcase (projects)
inline constexpr char16_t person = 0xe7fd;
inline constexpr char16_t description = 0xe873; // note
inline constexpr char16_t note = 0xe06f;
inline constexpr char16_t meetingRoom = 0xeb4f;
inline constexpr char16_t settings = 0xe8b8; // gear
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t folderOpen = 0xe2c8;
inline constexpr char16_t add = 0xe145;           // plus
inline constexpr char16_t calendarToday = 0xe935; // go to a date
inline constexpr char16_t chevronLeft = 0xe5cb;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t expandMore = 0xe5cf;
inline constexpr char16_t expandLess = 0xe5ce;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t error = 0xe000;
inline constexpr char16_t info = 0xe88e;
inline constexpr char16_t link = 0xe157;
inline constexpr char16_t attachFile = 0xe226;
inline constexpr char16_t trash = 0xe872; // delete
// The rich-text editor's toolbar.
inline constexpr char16_t formatBold = 0xe238;
inline constexpr char16_t formatItalic = 0xe23f;
inline constexpr char16_t formatUnderlined = 0xe249;
inline constexpr char16_t strikethrough = 0xe257;
inline constexpr char16_t code = 0xe86f;
inline constexpr char16_t subscript = 0xf111;
inline constexpr char16_t superscript = 0xf112;
inline constexpr char16_t formatColorText = 0xe23c;
inline constexpr char16_t formatColorFill = 0xe23a;
inline constexpr char16_t formatClear = 0xe239;
inline constexpr char16_t formatListNumbered = 0xe242;
inline constexpr char16_t formatListBulleted = 0xe241;
inline constexpr char16_t checklist = 0xe6b1;
inline constexpr char16_t dataObject = 0xead3; // code block
inline constexpr char16_t formatQuote = 0xe244;
inline constexpr char16_t formatIndentIncrease = 0xe23e;
inline constexpr char16_t formatIndentDecrease = 0xe23d;
inline constexpr char16_t contentCut = 0xe14e;
inline constexpr char16_t contentCopy = 0xe14d;
inline constexpr char16_t contentPaste = 0xe14f;
} // namespace Icons

// The icon font's family, registered from the resource on first use. Empty when
// registration failed (the failure is logged once).
QString materialIconFamily();
// The icon font at a pixel size, without fallback to other fonts: a glyph the
// font lacks draws nothing rather than some other font's character.
QFont materialIconFont(int pixelSize);

// One glyph, centred on a transparent square of size × size device-independent
// pixels. `ligatureOrCodepoint` is either the glyph's character itself or its
// ligature name ("book", "chevron_left"), which the font's ligatures turn into
// the glyph.
QPixmap materialPixmap(const QString &ligatureOrCodepoint, const QColor &color, int size = 24,
                       qreal devicePixelRatio = 1.0);
QIcon materialIcon(const QString &ligatureOrCodepoint, const QColor &color, int size = 24);
QIcon materialIcon(char16_t codepoint, const QColor &color, int size = 24);
// An icon for checkable buttons (the navigation rail): one colour when
// unchecked, another when checked.
QIcon materialToggleIcon(char16_t codepoint, const QColor &offColor, const QColor &onColor, int size = 24);

// The glyph of a card's expand button: a chevron pointing down offers to
// open a collapsed card, one pointing up to close an open card.
constexpr char16_t expandGlyph(bool expanded)
{
    return expanded ? Icons::expandLess : Icons::expandMore;
}
