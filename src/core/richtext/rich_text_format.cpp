/*
 * Implements the toolbar operations by reading the attribute model out of formats, changing it and
 * writing styled formats back, each inside one edit block. Character operations go through
 * changeChars: selectedSpans cuts the selection into one span per fragment, and each span carries
 * the look of its line so that readCharAttributes can tell the line's styling apart from the
 * characters' own attributes. Line operations go through changeLines, which also reassigns list
 * membership over the whole run of list lines around the selection and restyles the characters of
 * any line whose look changes. dropExtra removes a kept attribute once the toolbar sets that key
 * itself.
 */
#include "richtext/rich_text_format.h"

#include "util/json.h"

#include <QColor>
#include <QSet>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <string_view>
#include <vector>

namespace richtext {

namespace {

// The look that a line's attributes give its characters, read from the block format; every read or
// write of character attributes below needs it.
LineLook lookOf(const QTextBlock &block)
{
    return lineLook(readLineAttributes(block));
}

// A stretch of selected characters with one format.
struct Span
{
    // Document positions, start inclusive and end exclusive, already clipped to the selection.
    int start;
    int end;
    QTextCharFormat format;
    // The look of the span's line before any change, so the span's format is read against the look
    // it was styled with.
    LineLook look;
};

// Walks the blocks from the one holding the selection start while they begin before the selection
// end, clipping each fragment to the selection; a fragment outside it gives from >= to and is
// dropped. Example: a selection from 5 to 12 over fragments 0..8 and 8..20 gives spans 5..8 and
// 8..12. Line breaks belong to no fragment, so a selection of only line breaks gives no spans.
std::vector<Span> selectedSpans(const QTextCursor &cursor)
{
    std::vector<Span> spans;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    for (QTextBlock block = cursor.document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        const LineLook look = lookOf(block);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                spans.push_back({from, to, fragment.charFormat(), look});
        }
    }
    return spans;
}

// Selects start..end with the given cursor and sets the format there, replacing the old one, so
// format must already hold every property that is to stay.
void setCharFormat(QTextCursor &editor, int start, int end, const QTextCharFormat &format)
{
    editor.setPosition(start);
    editor.setPosition(end, QTextCursor::KeepAnchor);
    editor.setCharFormat(format);
}

// A kept attribute under a key that the toolbar now sets would otherwise
// come back when the toolbar removes it again.
void dropExtra(QTextCharFormat &format, std::string_view key)
{
    // Both the character and the embed extras are searched for the key.
    for (int id : {property::charExtras, property::embedExtras}) {
        const QString text = format.stringProperty(id);
        if (text.isEmpty())
            continue;
        // Parsed without throwing; text that is not a JSON object, or an object without the key,
        // is left as it is.
        Json extras = Json::parse(text.toStdString(), nullptr, false);
        if (!extras.is_object() || extras.erase(std::string(key)) == 0)
            continue;
        // An object emptied by the erase removes the property, so no empty object is stored.
        if (extras.empty())
            format.clearProperty(id);
        else
            format.setProperty(id, toQString(extras.dump()));
    }
}

// Applies change(attributes, format) to every selected character, or to the
// cursor's own format when nothing is selected.
template <typename Change> void changeChars(QTextCursor &cursor, Change change)
{
    // Without a selection there are no spans, and the caret's own format is changed instead.
    const std::vector<Span> spans = cursor.hasSelection() ? selectedSpans(cursor) : std::vector<Span>();
    if (spans.empty()) {
        const LineLook look = lookOf(cursor.block());
        QTextCharFormat format = cursor.charFormat();
        CharAttributes attributes = readCharAttributes(format, look);
        change(attributes, format);
        // A selection that covers only line breaks also gives no spans; then nothing is set, since
        // setting the cursor's format would format the selection.
        if (!cursor.hasSelection())
            cursor.setCharFormat(styledCharFormat(format, attributes, look));
        return;
    }
    // The edit block makes all the spans one undo step.
    cursor.beginEditBlock();
    // A separate cursor does the edits, so the caller's selection stays as it was.
    QTextCursor editor(cursor.document());
    for (const Span &span : spans) {
        QTextCharFormat format = span.format;
        CharAttributes attributes = readCharAttributes(format, span.look);
        change(attributes, format);
        const QTextCharFormat styled = styledCharFormat(format, attributes, span.look);
        // Compared with the format as it was, so a change that only drops an extra is written too,
        // while spans that end up unchanged cause no edit.
        if (styled != span.format)
            setCharFormat(editor, span.start, span.end, styled);
    }
    cursor.endEditBlock();
}

// A reference into attributes, so a toggle can both read and set its flag; Code is returned after
// the switch so that every path returns.
bool &flag(CharAttributes &attributes, CharToggle which)
{
    switch (which) {
    case CharToggle::Bold:
        return attributes.bold;
    case CharToggle::Italic:
        return attributes.italic;
    case CharToggle::Underline:
        return attributes.underline;
    case CharToggle::Strike:
        return attributes.strike;
    case CharToggle::Code:
        break;
    }
    return attributes.code;
}

// The stored key of the toggle, as dropExtra needs it.
std::string_view keyOf(CharToggle which)
{
    switch (which) {
    case CharToggle::Bold:
        return "bold";
    case CharToggle::Italic:
        return "italic";
    case CharToggle::Underline:
        return "underline";
    case CharToggle::Strike:
        return "strike";
    case CharToggle::Code:
        break;
    }
    return "code";
}

// The link's whole extent around the caret within its line, or a cursor
// without selection when the caret is not at a link.
QTextCursor linkAround(const QTextCursor &cursor)
{
    const QTextBlock block = cursor.block();
    const LineLook look = lookOf(block);
    std::vector<std::pair<QTextFragment, QString>> fragments;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
        fragments.emplace_back(it.fragment(), readCharAttributes(it.fragment().charFormat(), look).link);
    // A fragment holds a position when it starts at or before it and ends after it, so a caret
    // just after a link's last character misses the link; the position before it is tried next.
    // Example: for a link at 10..15 and the caret at 15, position 14 finds it.
    const int position = cursor.position();
    const auto holds = [&](int at) {
        return std::find_if(fragments.begin(), fragments.end(), [at](const auto &entry) {
            return !entry.second.isEmpty() && entry.first.contains(at);
        });
    };
    auto found = holds(position);
    if (found == fragments.end())
        found = holds(position - 1);
    // Without a link the result is the caret position with nothing selected.
    QTextCursor extent(cursor.document());
    extent.setPosition(position);
    if (found == fragments.end())
        return extent;
    // Widens over neighbouring fragments with the same href, since a link is split into fragments
    // wherever other attributes change inside it, such as a bold word.
    auto first = found;
    while (first != fragments.begin() && std::prev(first)->second == found->second)
        --first;
    auto last = found;
    while (std::next(last) != fragments.end() && std::next(last)->second == found->second)
        ++last;
    extent.setPosition(first->first.position());
    extent.setPosition(last->first.position() + last->first.length(), QTextCursor::KeepAnchor);
    return extent;
}

// An empty href clears the link, which is how removeLink uses it.
void applyLink(QTextCursor &cursor, const QString &href)
{
    changeChars(cursor, [&](CharAttributes &attributes, QTextCharFormat &format) {
        attributes.link = href;
        dropExtra(format, "link");
    });
}

// --- lines

// The first and last line the selection touches. A selection that ends at
// the start of a line does not touch that line.
std::pair<QTextBlock, QTextBlock> selectedLines(const QTextCursor &cursor)
{
    // Without a selection, first and last are the caret's line. Example: a selection from 3 to 20,
    // where a line starts at 20, moves last back to the line that ends there.
    const QTextDocument *doc = cursor.document();
    const QTextBlock first = doc->findBlock(cursor.selectionStart());
    QTextBlock last = doc->findBlock(cursor.selectionEnd());
    if (cursor.hasSelection() && last != first && cursor.selectionEnd() == last.position())
        last = last.previous();
    return {first, last};
}

// Sets the line attributes that change(before) returns on every selected
// line, then puts the list lines around them into lists again: neighbouring
// lines of one kind and level share a list, so joining two lists or
// splitting one keeps the numbering right.
template <typename Change> void changeLines(QTextCursor &cursor, Change change)
{
    // The region is widened to the run of list lines directly before and after the selected lines,
    // because changing a line's list can join or split the lists there and all their lines have to
    // be reassigned.
    const auto [first, last] = selectedLines(cursor);
    const int firstNumber = first.blockNumber();
    const int lastNumber = last.blockNumber();
    QTextBlock regionStart = first;
    while (regionStart.previous().isValid() && regionStart.previous().textList())
        regionStart = regionStart.previous();
    QTextBlock regionEnd = last;
    while (regionEnd.next().isValid() && regionEnd.next().textList())
        regionEnd = regionEnd.next();

    struct Item
    {
        QTextBlock block;
        LineAttributes before;
        LineAttributes after;
    };
    // What the caret would type, in the look of its line before the change.
    const bool caretOnly = !cursor.hasSelection();
    const QTextCharFormat caretFormat = cursor.charFormat();
    const LineLook caretLookBefore = lookOf(cursor.block());

    std::vector<Item> items;
    // All attributes are read before any line is changed; only lines from first to last get change
    // applied, the others keep theirs but are still put into lists again.
    for (QTextBlock block = regionStart;; block = block.next()) {
        const LineAttributes before = readLineAttributes(block);
        const int number = block.blockNumber();
        items.push_back(
            {block, before, number >= firstNumber && number <= lastNumber ? change(before) : before});
        if (block == regionEnd)
            break;
    }

    cursor.beginEditBlock();
    QTextCursor editor(cursor.document());
    // continued gives the open list that a line of that kind and indent carries on, or null;
    // started records a new open list and interrupt closes all of them.
    ListNesting nesting;
    // Lists that lines were put into already: a closed one is never reopened.
    QSet<QTextList *> used;
    for (const Item &item : items) {
        const QTextBlockFormat current = item.block.blockFormat();
        // An unchanged line keeps its block format; a changed one is restyled from it.
        QTextBlockFormat format =
            item.before == item.after ? current : styledBlockFormat(current, item.after);
        QTextList *target = nullptr;
        bool startsList = false;
        // A line that is not on a list closes every open list, so a list after it starts afresh.
        if (item.after.list == ListKind::None) {
            nesting.interrupt();
        } else {
            target = nesting.continued(item.after.list, item.after.indent);
            QTextList *own = item.block.textList();
            // A line that starts a list keeps its own list when that fits.
            if (!target && own && !used.contains(own) &&
                listGroup(item.before.list) == listGroup(item.after.list) &&
                item.before.indent == item.after.indent) {
                target = own;
                nesting.started(own, item.after.list, item.after.indent);
            }
            // A list line that neither continues an open list nor keeps its own gets a new list,
            // created below.
            startsList = !target;
        }
        // The object index puts the block into target; clearing it takes the block out of any
        // list.
        if (target) {
            format.setObjectIndex(target->objectIndex());
            used.insert(target);
        } else {
            format.clearProperty(QTextFormat::ObjectIndex);
        }
        editor.setPosition(item.block.position());
        // Written only when different, so untouched lines make no edit.
        if (format != current)
            editor.setBlockFormat(format);
        if (startsList) {
            // Created after the block format is set, since that format has no object index and
            // would otherwise take the line out of the new list again.
            QTextList *list = editor.createList(listFormat(item.after.list, item.after.indent));
            nesting.started(list, item.after.list, item.after.indent);
            used.insert(list);
        }

        // Characters are restyled only when the line's look changes.
        const LineLook before = lineLook(item.before);
        const LineLook after = lineLook(item.after);
        if (before == after)
            continue;
        // The line's characters take the new line's look, keeping their attributes.
        std::vector<Span> spans;
        for (QTextBlock::iterator it = item.block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            spans.push_back(
                {fragment.position(), fragment.position() + fragment.length(), fragment.charFormat(), {}});
        }
        // Each fragment's attributes are read against the old look and styled with the new one.
        for (const Span &span : spans)
            setCharFormat(editor, span.start, span.end,
                          styledCharFormat(span.format, readCharAttributes(span.format, before), after));
        // The block's own character format is restyled in the same way.
        const QTextCharFormat blockChars = item.block.charFormat();
        editor.setPosition(item.block.position());
        editor.setBlockCharFormat(
            styledCharFormat(blockChars, readCharAttributes(blockChars, before), after));
    }
    cursor.endEditBlock();
    // The caret may carry a format of its own (the last one typed), which
    // the next typed text takes: it must show the line's new look too, or
    // the editor shows body text on a heading line until it is reopened.
    const LineLook caretLookAfter = lookOf(cursor.block());
    // Only without a selection, because with one setCharFormat would format the selected text.
    if (caretOnly && caretLookAfter != caretLookBefore)
        cursor.setCharFormat(
            styledCharFormat(caretFormat, readCharAttributes(caretFormat, caretLookBefore), caretLookAfter));
}

// Whether every selected line satisfies the predicate.
template <typename Predicate> bool allLines(const QTextCursor &cursor, Predicate predicate)
{
    // The loop ends at last, which never lies before first.
    const auto [first, last] = selectedLines(cursor);
    for (QTextBlock block = first;; block = block.next()) {
        if (!predicate(readLineAttributes(block)))
            return false;
        if (block == last)
            return true;
    }
}

} // namespace

// Decided once for the whole selection: when only part of it is bold, every part becomes bold;
// when all of it is, all of it is unbolded.
void toggleCharAttribute(QTextCursor &cursor, CharToggle attribute)
{
    const bool on = !hasCharAttribute(cursor, attribute);
    changeChars(cursor, [&](CharAttributes &attributes, QTextCharFormat &format) {
        flag(attributes, attribute) = on;
        // The kept attribute under the same key is dropped, or it would come back once the toolbar
        // clears its own.
        dropExtra(format, keyOf(attribute));
    });
}

void setScript(QTextCursor &cursor, Script script)
{
    changeChars(cursor, [&](CharAttributes &attributes, QTextCharFormat &format) {
        attributes.script = script;
        dropExtra(format, "script");
    });
}

void setTextColor(QTextCursor &cursor, const QColor &color)
{
    changeChars(cursor, [&](CharAttributes &attributes, QTextCharFormat &format) {
        attributes.color = color;
        dropExtra(format, "color");
    });
}

void setBackgroundColor(QTextCursor &cursor, const QColor &color)
{
    changeChars(cursor, [&](CharAttributes &attributes, QTextCharFormat &format) {
        attributes.background = color;
        dropExtra(format, "background");
    });
}

// Tried in order: the selection, the link around the caret, the word under the caret and then
// inserting href itself.
void setLink(QTextCursor &cursor, const QString &href)
{
    if (href.isEmpty()) {
        removeLink(cursor);
        return;
    }
    if (cursor.hasSelection()) {
        applyLink(cursor, href);
        return;
    }
    QTextCursor range = linkAround(cursor);
    if (!range.hasSelection()) {
        range = cursor;
        // WordUnderCursor can select nothing, as between two spaces, which leads to the insertion
        // below.
        range.select(QTextCursor::WordUnderCursor);
    }
    if (range.hasSelection()) {
        applyLink(range, href);
        return;
    }
    // The edit block makes the insertion one undo step.
    cursor.beginEditBlock();
    const LineLook look = lookOf(cursor.block());
    QTextCharFormat format = cursor.charFormat();
    CharAttributes attributes = readCharAttributes(format, look);
    attributes.link = href;
    // The inserted href gets the caret's format plus the link, styled in the look of its line.
    cursor.insertText(href, styledCharFormat(format, attributes, look));
    cursor.endEditBlock();
}

// Without a selection and with no link at the caret, only the caret's own format loses its link,
// so the next typed text is unlinked.
void removeLink(QTextCursor &cursor)
{
    if (cursor.hasSelection()) {
        applyLink(cursor, QString());
        return;
    }
    QTextCursor range = linkAround(cursor);
    if (range.hasSelection())
        applyLink(range, QString());
    else
        applyLink(cursor, QString());
}

// A format without a link is returned unchanged, so it is not restyled.
QTextCharFormat withoutLink(const QTextCharFormat &format, const QTextBlock &block)
{
    const LineLook look = lookOf(block);
    CharAttributes attributes = readCharAttributes(format, look);
    if (attributes.link.isEmpty())
        return format;
    attributes.link.clear();
    return styledCharFormat(format, attributes, look);
}

// Both extra properties are cleared along with the attributes, so no kept attribute survives.
void clearFormatting(QTextCursor &cursor)
{
    changeChars(cursor, [](CharAttributes &attributes, QTextCharFormat &format) {
        attributes = CharAttributes();
        format.clearProperty(property::charExtras);
        format.clearProperty(property::embedExtras);
    });
}

void setHeader(QTextCursor &cursor, int level)
{
    // Levels out of range are clamped: a negative level gives a normal line and a level above
    // maxHeader gives maxHeader.
    level = std::clamp(level, 0, maxHeader);
    changeLines(cursor, [level](LineAttributes line) {
        line.header = level;
        return line;
    });
}

// The list is removed when the kind's group is None or every selected line is already in that
// group. Otherwise, for the check list, lines that are not ticked become Unchecked and ticked ones
// stay Checked; for any other group every line takes the given kind.
void toggleList(QTextCursor &cursor, ListKind kind)
{
    const ListKind group = listGroup(kind);
    const bool remove = group == ListKind::None || allLines(cursor, [group](const LineAttributes &line) {
                            return listGroup(line.list) == group;
                        });
    changeLines(cursor, [&](LineAttributes line) {
        if (remove)
            line.list = ListKind::None;
        else if (group != ListKind::Unchecked)
            line.list = kind;
        else if (line.list != ListKind::Checked)
            line.list = ListKind::Unchecked;
        return line;
    });
}

// Turned on unless every selected line is already a code block, in which case it is turned off.
void toggleCodeBlock(QTextCursor &cursor)
{
    const bool on = !allLines(cursor, [](const LineAttributes &line) { return line.codeBlock; });
    changeLines(cursor, [on](LineAttributes line) {
        line.codeBlock = on;
        return line;
    });
}

// On unless all selected lines are already quoted.
void toggleBlockquote(QTextCursor &cursor)
{
    const bool on = !allLines(cursor, [](const LineAttributes &line) { return line.blockquote; });
    changeLines(cursor, [on](LineAttributes line) {
        line.blockquote = on;
        return line;
    });
}

// The indent grows by one, up to maxIndent.
void increaseIndent(QTextCursor &cursor)
{
    changeLines(cursor, [](LineAttributes line) {
        line.indent = std::min(line.indent + 1, maxIndent);
        return line;
    });
}

// The indent drops by one, down to 0.
void decreaseIndent(QTextCursor &cursor)
{
    changeLines(cursor, [](LineAttributes line) {
        line.indent = std::max(line.indent - 1, 0);
        return line;
    });
}

// Only blocks on a list whose marker is Checked or Unchecked are toggled; any other marker leaves
// the block as it was and gives false.
bool toggleChecked(const QTextBlock &block)
{
    if (!block.isValid() || !block.textList())
        return false;
    QTextBlockFormat format = block.blockFormat();
    switch (format.marker()) {
    case QTextBlockFormat::MarkerType::Checked:
        format.setMarker(QTextBlockFormat::MarkerType::Unchecked);
        break;
    case QTextBlockFormat::MarkerType::Unchecked:
        format.setMarker(QTextBlockFormat::MarkerType::Checked);
        break;
    default:
        return false;
    }
    // The edit block makes the change one undo step.
    QTextCursor cursor(block);
    cursor.beginEditBlock();
    cursor.setBlockFormat(format);
    cursor.endEditBlock();
    return true;
}

// Flags are ANDed over all spans; a value that differs between spans is reset to none. Example:
// red text followed by blue text gives an invalid colour.
CharAttributes charAttributesAt(const QTextCursor &cursor)
{
    const std::vector<Span> spans = cursor.hasSelection() ? selectedSpans(cursor) : std::vector<Span>();
    if (spans.empty())
        return readCharAttributes(cursor.charFormat(), lookOf(cursor.block()));
    CharAttributes common = readCharAttributes(spans.front().format, spans.front().look);
    for (std::size_t i = 1; i < spans.size(); ++i) {
        const CharAttributes next = readCharAttributes(spans[i].format, spans[i].look);
        common.bold = common.bold && next.bold;
        common.italic = common.italic && next.italic;
        common.underline = common.underline && next.underline;
        common.strike = common.strike && next.strike;
        common.code = common.code && next.code;
        if (common.script != next.script)
            common.script = Script::None;
        if (common.color != next.color)
            common.color = QColor();
        if (common.background != next.background)
            common.background = QColor();
        if (common.link != next.link)
            common.link.clear();
    }
    return common;
}

// Reads the combined state of the selection, the same way the toolbar shows it.
bool hasCharAttribute(const QTextCursor &cursor, CharToggle attribute)
{
    CharAttributes attributes = charAttributesAt(cursor);
    return flag(attributes, attribute);
}

// The caret's line: the block holding the cursor position.
LineAttributes lineAttributesAt(const QTextCursor &cursor)
{
    return readLineAttributes(cursor.block());
}

} // namespace richtext
