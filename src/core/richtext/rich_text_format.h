#pragma once

#include "richtext/rich_text_attributes.h"

class QColor;
class QString;
class QTextBlock;
class QTextCharFormat;
class QTextCursor;

// The editor toolbar's formatting operations. Each keeps the document in the
// form that toJson() reads and is one undoable edit.
//
// Character operations act on the cursor's selection; without a selection
// they set the cursor's own character format, which is what the next typed
// text gets (pass the cursor back to the QTextEdit with setTextCursor()).
// Line operations act on every line that the selection touches, or on the
// caret's line.
namespace richtext {

enum class CharToggle { Bold, Italic, Underline, Strike, Code };

// Sets the attribute on the whole selection unless all of it already has
// it, in which case it is removed.
void toggleCharAttribute(QTextCursor &cursor, CharToggle attribute);
// Script::None removes sub- and superscript.
void setScript(QTextCursor &cursor, Script script);
// An invalid colour removes the colour.
void setTextColor(QTextCursor &cursor, const QColor &color);
void setBackgroundColor(QTextCursor &cursor, const QColor &color);
// Without a selection: changes the link around the caret, or links the word
// under it, or inserts href as linked text. An empty href removes the link.
void setLink(QTextCursor &cursor, const QString &href);
// Without a selection: unlinks the whole link around the caret.
void removeLink(QTextCursor &cursor);
// The format with the same attributes but no link, for text on that line.
// Text typed on a new line or pasted as plain text starts from it: a link
// never carries on by itself.
QTextCharFormat withoutLink(const QTextCharFormat &format, const QTextBlock &block);
// Removes every character attribute, unknown ones and links included; line
// attributes stay.
void clearFormatting(QTextCursor &cursor);

// level 0 makes the lines normal lines.
void setHeader(QTextCursor &cursor, int level);
// Applying the kind that all the lines already have removes the list;
// otherwise the lines become that kind. Unchecked and Checked both mean the
// check list (ticked lines stay ticked).
void toggleList(QTextCursor &cursor, ListKind kind);
void toggleCodeBlock(QTextCursor &cursor);
void toggleBlockquote(QTextCursor &cursor);
// Stops at maxIndent.
void increaseIndent(QTextCursor &cursor);
// From 1 the indent is removed.
void decreaseIndent(QTextCursor &cursor);
// Ticks or unticks a check-list line; false when the line is not on a check list.
bool toggleChecked(const QTextBlock &block);

// The toolbar's state. With a selection: a flag is on when all the selected
// text has it; a value is reported when all the selected text shares it.
CharAttributes charAttributesAt(const QTextCursor &cursor);
bool hasCharAttribute(const QTextCursor &cursor, CharToggle attribute);
// The attributes of the caret's line.
LineAttributes lineAttributesAt(const QTextCursor &cursor);

} // namespace richtext
