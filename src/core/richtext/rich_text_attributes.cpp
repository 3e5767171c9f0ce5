/*
 * Converts between the attribute structs and Qt text formats, in both directions. The read
 * functions take attributes from a char or block format. The styled functions start from a base
 * format, clear every look property, then set only what the attributes ask for, so unrelated
 * properties of the base survive. The markers property records attributes that a link or
 * code-block look would otherwise hide. ListNesting follows the open lists during one
 * top-to-bottom pass so that lines at the same level join the same QTextList, and refreshLinkLook
 * recolours links that carry no colour of their own.
 */
#include "richtext/rich_text_attributes.h"

#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <array>

namespace richtext {

namespace {

// Every char-format property that an attribute or a line's look is made of.
// Restyling clears them all and sets what the attributes ask for.
constexpr std::array charLookProperties = {
    int(QTextFormat::FontFamily),
    int(QTextFormat::FontFamilies),
    int(QTextFormat::FontStyleHint),
    int(QTextFormat::FontFixedPitch),
    int(QTextFormat::FontSizeAdjustment),
    int(QTextFormat::FontWeight),
    int(QTextFormat::FontItalic),
    int(QTextFormat::FontUnderline),
    int(QTextFormat::TextUnderlineStyle),
    int(QTextFormat::FontStrikeOut),
    int(QTextFormat::TextVerticalAlignment),
    int(QTextFormat::ForegroundBrush),
    int(QTextFormat::BackgroundBrush),
    int(QTextFormat::IsAnchor),
    int(QTextFormat::AnchorHref),
    int(QTextFormat::AnchorName),
    property::markers,
};

// Cleared by styledBlockFormat before it sets anything; clearing ObjectIndex drops any list
// membership the base block had.
constexpr std::array blockLookProperties = {
    int(QTextFormat::HeadingLevel),     int(QTextFormat::BlockIndent),
    int(QTextFormat::BlockCodeFence),   int(QTextFormat::BlockCodeLanguage),
    int(QTextFormat::BlockQuoteLevel),  int(QTextFormat::BlockMarker),
    int(QTextFormat::BackgroundBrush),  int(QTextFormat::BlockLeftMargin),
    int(QTextFormat::BlockRightMargin), int(QTextFormat::BlockNonBreakableLines),
    int(QTextFormat::ObjectIndex),
};

// Translucent, so that it reads on light and dark themes alike.
QColor codeBlockBackground()
{
    return QColor(128, 128, 128, 40);
}
// Set on blockquote lines only for display; readLineAttributes reads BlockQuoteLevel, not this
// margin.
constexpr qreal quoteMargin = 20;

// The palette needs a GUI application; a command-line program only converts.
QColor linkColor()
{
    // qGuiApp is null without a QGuiApplication, so plain blue stands in for the palette colour.
    return qGuiApp ? QGuiApplication::palette().link().color() : QColor(Qt::blue);
}

void setMonospace(QTextCharFormat &format)
{
    // The three families are fallbacks for each other; with the TypeWriter hint and fixed pitch
    // set, isMonospace accepts the result through fixed pitch alone.
    format.setFontFamilies(
        {QStringLiteral("monospace"), QStringLiteral("Consolas"), QStringLiteral("Courier New")});
    format.setFontStyleHint(QFont::TypeWriter);
    format.setFontFixedPitch(true);
}

// The check ignores case and matches substrings, except "fixed", which must be the whole name.
bool isMonospaceFamily(const QString &family)
{
    const QString name = family.toLower();
    return name.contains(u"mono") || name.contains(u"courier") || name.contains(u"consolas") ||
           name.contains(u"menlo") || name == u"fixed";
}

// Returns an invalid colour both when the property is absent and when the brush is NoBrush, so
// either case reads as "not set".
QColor brushColor(const QTextFormat &format, int propertyId)
{
    if (!format.hasProperty(propertyId))
        return {};
    const QBrush brush = format.brushProperty(propertyId);
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

// The five numbered or lettered styles count as ordered; disc, circle, square and any other style
// count as bullet.
ListKind kindOfStyle(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        return ListKind::Ordered;
    default:
        return ListKind::Bullet;
    }
}

// Qt's importers mark a code block with a fence (Markdown) or as a block of
// unbreakable monospace lines (HTML <pre>).
bool isCodeBlock(const QTextBlock &block, const QTextBlockFormat &format)
{
    // A fence or a language property alone makes a code block, and the fence is what
    // styledBlockFormat writes. Otherwise the block needs unbreakable lines and a monospace first
    // fragment.
    if (format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage))
        return true;
    if (!format.nonBreakableLines())
        return false;
    const QTextBlock::iterator first = block.begin();
    // An empty block has no fragment, so its block char format decides instead.
    return isMonospace(first.atEnd() ? block.charFormat() : first.fragment().charFormat());
}

} // namespace

LineLook lineLook(const LineAttributes &line)
{
    // Only a heading and a code block change how characters look; lists, indent and quotes do not.
    return {line.header, line.codeBlock};
}

ListKind listGroup(ListKind kind)
{
    // Checked folds into Unchecked, so ticked and unticked lines compare equal and continue one
    // list.
    return kind == ListKind::Checked ? ListKind::Unchecked : kind;
}

bool isMonospace(const QTextCharFormat &format)
{
    if (format.fontFixedPitch())
        return true;
    const QStringList families = format.fontFamilies().toStringList();
    // Without fixed pitch, any one family name that looks monospace is enough.
    return std::any_of(families.begin(), families.end(), isMonospaceFamily);
}

CharAttributes readCharAttributes(const QTextCharFormat &format, const LineLook &look)
{
    CharAttributes attributes;
    // A heading's own look is bold; only a heavier weight means bold text in it.
    attributes.bold = format.fontWeight() >= (look.header > 0 ? QFont::ExtraBold : QFont::DemiBold);
    attributes.italic = format.fontItalic();
    attributes.strike = format.fontStrikeOut();
    // Only an anchor format yields a link; an href on a non-anchor format is ignored.
    if (format.isAnchor())
        attributes.link = format.anchorHref();
    const int markers = format.intProperty(property::markers);
    const bool isLink = !attributes.link.isEmpty();
    // styledCharFormat underlines every link, so on a link only the ExplicitUnderline marker says
    // whether underline was asked for.
    attributes.underline = isLink ? (markers & ExplicitUnderline) != 0 : format.fontUnderline();
    // Inside a code block every character is monospace, so only the ExplicitCode marker marks code
    // there.
    attributes.code = look.codeBlock ? (markers & ExplicitCode) != 0 : isMonospace(format);
    switch (format.verticalAlignment()) {
    case QTextCharFormat::AlignSubScript:
        attributes.script = Script::Sub;
        break;
    case QTextCharFormat::AlignSuperScript:
        attributes.script = Script::Super;
        break;
    default:
        break;
    }
    // A link without ExplicitColor has the palette colour, which must not read back as a colour of
    // its own.
    if (!isLink || (markers & ExplicitColor))
        attributes.color = brushColor(format, QTextFormat::ForegroundBrush);
    attributes.background = brushColor(format, QTextFormat::BackgroundBrush);
    return attributes;
}

QTextCharFormat styledCharFormat(const QTextCharFormat &base, const CharAttributes &attributes,
                                 const LineLook &look)
{
    QTextCharFormat format = base;
    // Clearing every look property first keeps a pasted font or colour from surviving as a stray
    // attribute. Properties not in the list, such as extras and image data, are kept.
    for (int id : charLookProperties)
        format.clearProperty(id);
    const bool isLink = !attributes.link.isEmpty();
    int markers = 0;

    if (look.header > 0) {
        // With maxHeader 3, header 1 gets size adjustment 3, header 2 gets 2 and header 3 gets 1.
        // The min caps anything above 3 at adjustment 1.
        format.setProperty(QTextFormat::FontSizeAdjustment, maxHeader + 1 - std::min(look.header, maxHeader));
        // Headings are Bold by themselves, so bold text in a heading goes to ExtraBold; that is
        // the threshold readCharAttributes uses.
        format.setFontWeight(attributes.bold ? QFont::ExtraBold : QFont::Bold);
    } else if (attributes.bold) {
        format.setFontWeight(QFont::Bold);
    }
    if (attributes.italic)
        format.setFontItalic(true);
    // Links are always underlined; the marker below keeps an explicit underline distinct.
    if (attributes.underline || isLink)
        format.setFontUnderline(true);
    if (attributes.strike)
        format.setFontStrikeOut(true);
    // A code-block line makes all of its characters monospace, code or not.
    if (attributes.code || look.codeBlock)
        setMonospace(format);
    if (attributes.script == Script::Sub)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (attributes.script == Script::Super)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    // An explicit colour wins; a link without one takes the current palette link colour.
    if (attributes.color.isValid())
        format.setForeground(attributes.color);
    else if (isLink)
        format.setForeground(linkColor());
    if (attributes.background.isValid())
        format.setBackground(attributes.background);
    if (isLink) {
        format.setAnchor(true);
        format.setAnchorHref(attributes.link);
        if (attributes.underline)
            markers |= ExplicitUnderline;
        if (attributes.color.isValid())
            markers |= ExplicitColor;
    }
    // ExplicitCode only matters inside a code block, where monospace alone says nothing.
    if (look.codeBlock && attributes.code)
        markers |= ExplicitCode;
    // The property is written only when some bit is set, so formats without markers compare equal
    // to plain ones.
    if (markers != 0)
        format.setProperty(property::markers, markers);
    return format;
}

ListKind listKind(const QTextList &list, const QTextBlockFormat &block)
{
    // A check marker overrides the list's own style; otherwise the style decides between ordered
    // and bullet.
    switch (block.marker()) {
    case QTextBlockFormat::MarkerType::Checked:
        return ListKind::Checked;
    case QTextBlockFormat::MarkerType::Unchecked:
        return ListKind::Unchecked;
    default:
        return kindOfStyle(list.format().style());
    }
}

LineAttributes readLineAttributes(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    LineAttributes line;
    // Levels outside the range are clamped: a level 6 heading from a paste reads as header 3.
    line.header = std::clamp(format.headingLevel(), 0, maxHeader);
    int indent = format.indent();
    if (const QTextList *list = block.textList()) {
        line.list = listKind(*list, format);
        // List formats store nesting level plus one (see listFormat), so a list at level 2 has
        // format indent 3 and adds 2 here, on top of any block indent.
        indent += list->format().indent() - 1;
    }
    line.indent = std::clamp(indent, 0, maxIndent);
    line.codeBlock = isCodeBlock(block, format);
    // Any quote depth counts as one blockquote; nesting depth is not kept.
    line.blockquote = format.intProperty(QTextFormat::BlockQuoteLevel) > 0;
    return line;
}

QTextBlockFormat styledBlockFormat(const QTextBlockFormat &base, const LineAttributes &line)
{
    QTextBlockFormat format = base;
    for (int id : blockLookProperties)
        format.clearProperty(id);
    if (line.header > 0)
        format.setHeadingLevel(line.header);
    // Ordered and bullet lines set no marker; their kind comes from the list style. Only non-list
    // lines carry indent on the block, since list lines carry their level in the list format.
    if (line.list == ListKind::Checked)
        format.setMarker(QTextBlockFormat::MarkerType::Checked);
    else if (line.list == ListKind::Unchecked)
        format.setMarker(QTextBlockFormat::MarkerType::Unchecked);
    else if (line.list == ListKind::None && line.indent > 0)
        format.setIndent(line.indent);
    if (line.codeBlock) {
        // The fence value is only there so isCodeBlock recognises the block when it is read back.
        format.setProperty(QTextFormat::BlockCodeFence, QStringLiteral("`"));
        format.setBackground(codeBlockBackground());
    }
    if (line.blockquote) {
        format.setProperty(QTextFormat::BlockQuoteLevel, 1);
        format.setLeftMargin(quoteMargin);
    }
    return format;
}

QTextListFormat listFormat(ListKind kind, int indent)
{
    // Nested levels cycle through the markers, as outlines usually do.
    static constexpr std::array ordered = {QTextListFormat::ListDecimal, QTextListFormat::ListLowerAlpha,
                                           QTextListFormat::ListLowerRoman};
    static constexpr std::array bullets = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                           QTextListFormat::ListSquare};
    // Styles cycle every three levels: indent 4 gives 4 % 3 = 1, so lower-alpha or circle. A
    // negative indent picks the first style.
    const std::size_t level = std::size_t(std::max(indent, 0)) % ordered.size();
    QTextListFormat format;
    format.setStyle(kind == ListKind::Ordered ? ordered[level] : bullets[level]);
    // The level is stored plus one, which readLineAttributes subtracts again.
    format.setIndent(indent + 1);
    return format;
}

QTextList *ListNesting::continued(ListKind kind, int indent)
{
    const ListKind group = listGroup(kind);
    // A line closes every open list nested deeper than itself.
    while (!_open.empty() && _open.back().indent > indent)
        _open.pop_back();
    // There is no open list at exactly this level, either because none is open or because this
    // line is nested deeper than the deepest one, so a new list starts.
    if (_open.empty() || _open.back().indent != indent)
        return nullptr;
    if (_open.back().group == group)
        return _open.back().list;
    // Another kind at the same level ends the list before it.
    _open.pop_back();
    return nullptr;
}

void ListNesting::started(QTextList *list, ListKind kind, int indent)
{
    // The group is stored rather than the kind, so a ticked line continues an unticked list.
    _open.push_back({listGroup(kind), indent, list});
}

void refreshLinkLook(QTextDocument &doc)
{
    // Computed once, so every link is compared against the same colour.
    const QColor colour = linkColor();
    QTextCursor cursor(&doc);
    // All merges form one edit block, which gives a single undo step.
    cursor.beginEditBlock();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Links with their own colour are skipped, and so are links that already have the
            // palette colour, so an unchanged palette leaves the document untouched.
            if (!format.isAnchor() || (format.intProperty(property::markers) & ExplicitColor) ||
                format.foreground().color() == colour)
                continue;
            cursor.setPosition(fragment.position());
            // Selects exactly the fragment; anchor at its start, position at its end.
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat look;
            look.setForeground(colour);
            // Merging only a foreground keeps every other property of the fragment, markers and
            // href included.
            cursor.mergeCharFormat(look);
        }
    }
    cursor.endEditBlock();
}

} // namespace richtext
