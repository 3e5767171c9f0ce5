/*
 * Checks the rich-text editing operations end to end. Each test loads a JSON list of insert
 * operations into one QTextDocument, drives an operation through a QTextCursor built from
 * character positions, and compares the document serialised back to JSON. Character attributes
 * travel on text runs, and line attributes (header, list, indent, code block, quote) travel on the
 * "\n" that ends each line. Several tests also read the Qt side directly, such as block formats,
 * QTextList membership and cursor char formats, to check what the JSON cannot show. The last test
 * checks that every operation undoes and redoes as one step.
 */
#include "richtext/rich_text_document.h"
#include "richtext/rich_text_format.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace richtext;

// Compared as UTF-8 so that a failure prints the JSON.
std::string text(const char *utf8)
{
    // Returning std::string makes EXPECT_EQ compare the contents; two const char pointers would be
    // compared by address.
    return utf8;
}

// A document driven through a QTextCursor, as the editor drives it.
class RichTextFormat : public ::testing::Test
{
protected:
    // The case loops call this before each case and expect output built from the freshly loaded
    // text, so they rely on loadDocument replacing whatever _doc held.
    void load(const char *json) { loadDocument(_doc, QString::fromUtf8(json)); }
    std::string json() const { return toJson(_doc).toStdString(); }
    // Positions count characters across the whole document, with each line break taking one
    // position; in "ab\ncd\n", position 3 is before "c".
    QTextCursor caret(int position)
    {
        QTextCursor cursor(&_doc);
        cursor.setPosition(position);
        return cursor;
    }
    // The anchor stays at from and the position moves to to, so the selection covers characters
    // from to to-1; selection(6, 12) on "first second" covers exactly "second".
    QTextCursor selection(int from, int to)
    {
        QTextCursor cursor = caret(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        return cursor;
    }
    // Selecting the whole document lets line operations reach every block, the last one included.
    QTextCursor all()
    {
        QTextCursor cursor(&_doc);
        cursor.select(QTextCursor::Document);
        return cursor;
    }
    // Block numbers start at 0; a number past the last block gives an invalid QTextBlock.
    QTextBlock block(int number) const { return _doc.findBlockByNumber(number); }

    // Googletest builds a new fixture for each TEST_F, so the document starts empty in every test;
    // within a test only load resets it.
    QTextDocument _doc;
};

// An untouched QTextDocument still has one empty block, which serialises as a lone "\n" insert.
TEST_F(RichTextFormat, TypingAWordIntoAnEmptyDocument)
{
    EXPECT_EQ(json(), text(R"([{"insert":"\n"}])"));
    QTextCursor cursor(&_doc);
    cursor.insertText(QStringLiteral("word"));
    EXPECT_EQ(json(), text(R"([{"insert":"word\n"}])"));
}

// In "first second", positions 6 to 11 are "second", so the space at 5 stays outside the bold run.
TEST_F(RichTextFormat, MakingTheSecondOfTwoWordsBold)
{
    load(R"([{"insert":"first second\n"}])");
    QTextCursor cursor = selection(6, 12);
    toggleCharAttribute(cursor, CharToggle::Bold);
    EXPECT_EQ(
        json(),
        text(R"([{"insert":"first "},{"insert":"second","attributes":{"bold":true}},{"insert":"\n"}])"));
    // The cursor keeps its selection after the toggle, so this asks about the same six characters.
    EXPECT_TRUE(hasCharAttribute(cursor, CharToggle::Bold));
    // All of the selection is bold now, so toggling again removes it.
    toggleCharAttribute(cursor, CharToggle::Bold);
    // Once bold is gone the three runs carry equal attributes and serialise merged into one
    // insert.
    EXPECT_EQ(json(), text(R"([{"insert":"first second\n"}])"));
}

// Only "ab" is italic, so not all of 0..4 shares the attribute: hasCharAttribute reports false and
// the toggle sets italic on all four characters instead of removing it, after which "abcd"
// serialises as one run.
TEST_F(RichTextFormat, ToggleOverPartlyFormattedTextFormatsAllOfIt)
{
    load(R"([{"insert":"ab","attributes":{"italic":true}},{"insert":"cd\n"}])");
    QTextCursor cursor = selection(0, 4);
    EXPECT_FALSE(hasCharAttribute(cursor, CharToggle::Italic));
    toggleCharAttribute(cursor, CharToggle::Italic);
    EXPECT_EQ(json(), text(R"([{"insert":"abcd","attributes":{"italic":true}},{"insert":"\n"}])"));
}

// Every case starts from "abc\n" and selects only "b", so each expected JSON shows the operation
// on the middle character with plain "a" and "c" around it.
TEST_F(RichTextFormat, CharacterOperationsOnASelection)
{
    struct Case
    {
        const char *name;
        std::function<void(QTextCursor &)> apply;
        const char *written;
    };
    // Colours are written as #AARRGGBB: QColor(0x12, 0x34, 0x56, 0x78) has alpha 0x78, which goes
    // first, giving "#78123456", and opaque yellow gives "#FFFFFF00".
    const std::vector<Case> cases = {
        {"italic", [](QTextCursor &c) { toggleCharAttribute(c, CharToggle::Italic); },
         R"([{"insert":"a"},{"insert":"b","attributes":{"italic":true}},{"insert":"c\n"}])"},
        {"underline", [](QTextCursor &c) { toggleCharAttribute(c, CharToggle::Underline); },
         R"([{"insert":"a"},{"insert":"b","attributes":{"underline":true}},{"insert":"c\n"}])"},
        {"strike", [](QTextCursor &c) { toggleCharAttribute(c, CharToggle::Strike); },
         R"([{"insert":"a"},{"insert":"b","attributes":{"strike":true}},{"insert":"c\n"}])"},
        {"code", [](QTextCursor &c) { toggleCharAttribute(c, CharToggle::Code); },
         R"([{"insert":"a"},{"insert":"b","attributes":{"code":true}},{"insert":"c\n"}])"},
        {"sub", [](QTextCursor &c) { setScript(c, Script::Sub); },
         R"([{"insert":"a"},{"insert":"b","attributes":{"script":"sub"}},{"insert":"c\n"}])"},
        {"super", [](QTextCursor &c) { setScript(c, Script::Super); },
         R"([{"insert":"a"},{"insert":"b","attributes":{"script":"super"}},{"insert":"c\n"}])"},
        {"colour", [](QTextCursor &c) { setTextColor(c, QColor(0x12, 0x34, 0x56, 0x78)); },
         R"([{"insert":"a"},{"insert":"b","attributes":{"color":"#78123456"}},{"insert":"c\n"}])"},
        {"background", [](QTextCursor &c) { setBackgroundColor(c, QColor(Qt::yellow)); },
         R"([{"insert":"a"},{"insert":"b","attributes":{"background":"#FFFFFF00"}},{"insert":"c\n"}])"},
        {"link", [](QTextCursor &c) { setLink(c, QStringLiteral("https://x.org")); },
         R"([{"insert":"a"},{"insert":"b","attributes":{"link":"https://x.org"}},{"insert":"c\n"}])"},
        {"bold twice",
         [](QTextCursor &c) {
             // The first toggle makes all of "b" bold, so the second finds the whole selection
             // bold and removes it, leaving the document as loaded.
             toggleCharAttribute(c, CharToggle::Bold);
             toggleCharAttribute(c, CharToggle::Bold);
         },
         R"([{"insert":"abc\n"}])"},
        {"colours removed",
         [](QTextCursor &c) {
             // Setting a colour and then an invalid QColor removes the attribute rather than
             // storing an empty value.
             setTextColor(c, QColor(Qt::red));
             setBackgroundColor(c, QColor(Qt::red));
             setTextColor(c, QColor());
             setBackgroundColor(c, QColor());
         },
         R"([{"insert":"abc\n"}])"},
        {"script removed",
         [](QTextCursor &c) {
             // Script::None removes the "script" attribute instead of writing a value for it.
             setScript(c, Script::Sub);
             setScript(c, Script::None);
         },
         R"([{"insert":"abc\n"}])"},
        {"link removed",
         [](QTextCursor &c) {
             setLink(c, QStringLiteral("https://x.org"));
             // An empty target removes the link.
             setLink(c, QString());
         },
         R"([{"insert":"abc\n"}])"},
        {"everything cleared",
         [](QTextCursor &c) {
             toggleCharAttribute(c, CharToggle::Bold);
             toggleCharAttribute(c, CharToggle::Code);
             setLink(c, QStringLiteral("https://x.org"));
             setTextColor(c, QColor(Qt::red));
             setScript(c, Script::Super);
             // One call drops every character attribute set above, the link and inline code
             // included.
             clearFormatting(c);
         },
         R"([{"insert":"abc\n"}])"},
    };
    for (const Case &c : cases) {
        load(R"([{"insert":"abc\n"}])");
        QTextCursor cursor = selection(1, 2);
        c.apply(cursor);
        // The case name in the failure message tells which case of the shared loop went wrong.
        EXPECT_EQ(json(), text(c.written)) << c.name;
    }
}

// With no selection the operations change only the cursor's pending char format: the document
// stays as loaded, while hasCharAttribute already reports bold at the caret.
TEST_F(RichTextFormat, WithoutSelectionTheNextTypedTextIsFormatted)
{
    load(R"([{"insert":"ab\n"}])");
    QTextCursor cursor = caret(1);
    toggleCharAttribute(cursor, CharToggle::Bold);
    setTextColor(cursor, QColor(Qt::blue));
    EXPECT_EQ(json(), text(R"([{"insert":"ab\n"}])"));
    EXPECT_TRUE(hasCharAttribute(cursor, CharToggle::Bold));
    // Text typed at position 1 takes the pending bold and blue; Qt::blue is written "#FF0000FF".
    cursor.insertText(QStringLiteral("X"));
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":"a"},{"insert":"X","attributes":{"bold":true,"color":"#FF0000FF"}},{"insert":"b\n"}])"));
    // The cursor now sits after "X"; clearing resets its pending format, so "y" is plain and joins
    // the plain "b" in one run.
    clearFormatting(cursor);
    cursor.insertText(QStringLiteral("y"));
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":"a"},{"insert":"X","attributes":{"bold":true,"color":"#FF0000FF"}},{"insert":"yb\n"}])"));
}

TEST_F(RichTextFormat, TextTypedAfterAnEmbeddedItemTakesNoneOfItsOwnAttributes)
{
    // The image embed takes one position, so caret(1) lies right behind it.
    load(R"([{"insert":{"image":"p.png"},"attributes":{"italic":true,"width":"50"}},{"insert":"\n"}])");
    QTextCursor cursor = caret(1);
    // Typed text continues the embed's italic but not its width.
    cursor.insertText(QStringLiteral("ab"));
    EXPECT_EQ(json(), text(R"([{"insert":{"image":"p.png"},"attributes":{"italic":true,"width":"50"}},)"
                           R"({"insert":"ab","attributes":{"italic":true}},{"insert":"\n"}])"));
    QTextCursor item = selection(0, 1);
    // selection(0, 1) covers only the embed, so clearing strips its italic and width while "ab"
    // keeps italic.
    clearFormatting(item);
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":{"image":"p.png"}},{"insert":"ab","attributes":{"italic":true}},{"insert":"\n"}])"));
}

// "font" is no toolbar attribute, yet clearFormatting removes it along with bold and link; the
// header and align on the line break remain.
TEST_F(RichTextFormat, ClearFormattingRemovesUnknownAttributesButKeepsLines)
{
    load(
        R"([{"insert":"ab","attributes":{"bold":true,"link":"u","font":"serif"}},{"insert":"\n","attributes":{"header":2,"align":"center"}}])");
    QTextCursor cursor = selection(0, 2);
    clearFormatting(cursor);
    EXPECT_EQ(json(),
              text(R"([{"insert":"ab"},{"insert":"\n","attributes":{"header":2,"align":"center"}}])"));
}

// The loaded "red" is kept as given until setTextColor replaces it under the same key with
// Qt::green, written "#FF00FF00"; an invalid colour then removes it.
TEST_F(RichTextFormat, ToolbarAttributeReplacesAKeptValueUnderItsKey)
{
    load(R"([{"insert":"ab","attributes":{"color":"red"}},{"insert":"\n"}])");
    QTextCursor cursor = selection(0, 2);
    setTextColor(cursor, QColor(Qt::green));
    EXPECT_EQ(json(), text(R"([{"insert":"ab","attributes":{"color":"#FF00FF00"}},{"insert":"\n"}])"));
    setTextColor(cursor, QColor());
    EXPECT_EQ(json(), text(R"([{"insert":"ab\n"}])"));
}

// Positions: "see " 0-3, "this" 4-7, space 8, "page" 9-12, " now" 13-16. Both links share a
// target, but an unlinked space separates them.
TEST_F(RichTextFormat, LinksAroundTheCaret)
{
    load(R"([{"insert":"see "},{"insert":"this","attributes":{"link":"https://a.org"}},{"insert":" "},)"
         R"({"insert":"page","attributes":{"link":"https://a.org","bold":true}},{"insert":" now\n"}])");
    // Inside a link: the whole link changes, whatever else its parts carry.
    QTextCursor cursor = caret(6);
    EXPECT_EQ(charAttributesAt(cursor).link, QStringLiteral("https://a.org"));
    setLink(cursor, QStringLiteral("https://b.org"));
    EXPECT_EQ(
        json(),
        text(R"([{"insert":"see "},{"insert":"this","attributes":{"link":"https://b.org"}},{"insert":" "},)"
             R"({"insert":"page","attributes":{"bold":true,"link":"https://a.org"}},{"insert":" now\n"}])"));
    // Right after a link still counts as at it.
    cursor = caret(13);
    // Caret 13 follows the last letter of "page", so only "page" loses its link and keeps its
    // bold, while "this" is untouched.
    removeLink(cursor);
    EXPECT_EQ(
        json(),
        text(R"([{"insert":"see "},{"insert":"this","attributes":{"link":"https://b.org"}},{"insert":" "},)"
             R"({"insert":"page","attributes":{"bold":true}},{"insert":" now\n"}])"));
    // Elsewhere the word under the caret becomes the link.
    cursor = caret(15);
    // Caret 15 falls inside "now" (14 to 16), so " now" splits into a plain space and a linked
    // word.
    setLink(cursor, QStringLiteral("https://c.org"));
    EXPECT_EQ(
        json(),
        text(R"([{"insert":"see "},{"insert":"this","attributes":{"link":"https://b.org"}},{"insert":" "},)"
             R"({"insert":"page","attributes":{"bold":true}},{"insert":" "},)"
             R"({"insert":"now","attributes":{"link":"https://c.org"}},{"insert":"\n"}])"));
}

TEST_F(RichTextFormat, LinkWithoutWordInsertsTheTarget)
{
    QTextCursor cursor(&_doc);
    // An empty document has no word at the caret, so the target itself is inserted as linked text.
    setLink(cursor, QStringLiteral("https://x.org"));
    EXPECT_EQ(json(),
              text(R"([{"insert":"https://x.org","attributes":{"link":"https://x.org"}},{"insert":"\n"}])"));
}

TEST_F(RichTextFormat, UnlinkingKeepsOwnUnderlineAndColour)
{
    load(
        R"([{"insert":"a","attributes":{"underline":true,"link":"u"}},{"insert":"b","attributes":{"link":"u"}},)"
        R"({"insert":"c","attributes":{"color":"#FF00FF00","link":"u"}},{"insert":"\n"}])");
    QTextCursor cursor = selection(0, 3);
    // The selection spans all three linked characters; removing the link keeps the underline and
    // colour they carried as attributes of their own.
    removeLink(cursor);
    EXPECT_EQ(json(), text(R"([{"insert":"a","attributes":{"underline":true}},{"insert":"b"},)"
                           R"({"insert":"c","attributes":{"color":"#FF00FF00"}},{"insert":"\n"}])"));
}

TEST_F(RichTextFormat, HeadingTwoSitsOnTheLineBreak)
{
    load(R"([{"insert":"one\ntwo\n"}])");
    // In "one\ntwo\n", position 5 lies in "two", so the header lands on the second line break
    // only.
    QTextCursor cursor = caret(5);
    setHeader(cursor, 2);
    EXPECT_EQ(json(), text(R"([{"insert":"one\ntwo"},{"insert":"\n","attributes":{"header":2}}])"));
    EXPECT_EQ(lineAttributesAt(cursor).header, 2);
    // Typed text takes the heading's look without becoming bold.
    cursor.movePosition(QTextCursor::EndOfBlock);
    // Typed at the end of the heading line, "!" joins "two" with no attribute of its own.
    cursor.insertText(QStringLiteral("!"));
    EXPECT_EQ(json(), text(R"([{"insert":"one\ntwo!"},{"insert":"\n","attributes":{"header":2}}])"));
    const QTextCharFormat typed = cursor.charFormat();
    EXPECT_GT(typed.intProperty(QTextFormat::FontSizeAdjustment), 0);
    EXPECT_GE(typed.fontWeight(), QFont::Bold);
    // The heading's larger size and bold weight live in the cursor's char format, but
    // charAttributesAt does not count that weight as bold, and the JSON shows no bold either.
    EXPECT_FALSE(charAttributesAt(cursor).bold);
    setHeader(cursor, 0);
    EXPECT_EQ(json(), text(R"([{"insert":"one\ntwo!\n"}])"));
    // Removing the heading also removes the look it gave the char format: no size adjustment and a
    // weight below DemiBold.
    EXPECT_FALSE(cursor.charFormat().hasProperty(QTextFormat::FontSizeAdjustment));
    EXPECT_LT(cursor.charFormat().fontWeight(), QFont::DemiBold);
}

TEST_F(RichTextFormat, BoldTextSurvivesHeadingChanges)
{
    load(R"([{"insert":"a "},{"insert":"b","attributes":{"bold":true}},{"insert":"\n"}])");
    QTextCursor cursor = caret(0);
    // Setting header 1 and then header 3 leaves the explicit bold on "b" in place.
    setHeader(cursor, 1);
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":"a "},{"insert":"b","attributes":{"bold":true}},{"insert":"\n","attributes":{"header":1}}])"));
    setHeader(cursor, 3);
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":"a "},{"insert":"b","attributes":{"bold":true}},{"insert":"\n","attributes":{"header":3}}])"));
    // In a heading, bold is toggled against the heading's own weight.
    QTextCursor word = selection(0, 1);
    // "a" looks bold inside the heading but has no bold attribute, so the toggle adds one rather
    // than treating it as already bold.
    toggleCharAttribute(word, CharToggle::Bold);
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":"a","attributes":{"bold":true}},{"insert":" "},{"insert":"b","attributes":{"bold":true}},{"insert":"\n","attributes":{"header":3}}])"));
    // Removing the heading leaves both explicit bold runs.
    setHeader(cursor, 0);
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":"a","attributes":{"bold":true}},{"insert":" "},{"insert":"b","attributes":{"bold":true}},{"insert":"\n"}])"));
}

TEST_F(RichTextFormat, HeaderAppliesToEverySelectedLine)
{
    load(R"([{"insert":"a\nb\nc\n"}])");
    // The selection ends at the start of "c", which it does not touch.
    QTextCursor cursor = selection(0, 4);
    // Lines "a" (positions 0 to 1) and "b" (2 to 3) get header 1.
    setHeader(cursor, 1);
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":"a"},{"insert":"\n","attributes":{"header":1}},{"insert":"b"},{"insert":"\n","attributes":{"header":1}},{"insert":"c\n"}])"));
}

TEST_F(RichTextFormat, IndentStopsAtFiveAndGoesAwayFromOne)
{
    load(R"([{"insert":"line\n"}])");
    QTextCursor cursor = caret(0);
    // Six increases stop at five, and the block format holds 5 as well.
    for (int i = 0; i < 6; ++i)
        increaseIndent(cursor);
    EXPECT_EQ(json(), text(R"([{"insert":"line"},{"insert":"\n","attributes":{"indent":5}}])"));
    EXPECT_EQ(block(0).blockFormat().indent(), 5);
    for (int i = 0; i < 4; ++i)
        decreaseIndent(cursor);
    EXPECT_EQ(json(), text(R"([{"insert":"line"},{"insert":"\n","attributes":{"indent":1}}])"));
    // From 1, a decrease removes the attribute; a further decrease at zero changes nothing.
    decreaseIndent(cursor);
    EXPECT_EQ(json(), text(R"([{"insert":"line\n"}])"));
    decreaseIndent(cursor);
    EXPECT_EQ(json(), text(R"([{"insert":"line\n"}])"));
}

TEST_F(RichTextFormat, ListToggleAddsConvertsAndRemoves)
{
    load(R"([{"insert":"a\nb\n"}])");
    QTextCursor cursor = all();
    // Both lines join one QTextList; item numbers count from 0, so "b" is item 1.
    toggleList(cursor, ListKind::Ordered);
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"ordered"}}])"));
    ASSERT_NE(block(0).textList(), nullptr);
    EXPECT_EQ(block(1).textList(), block(0).textList());
    EXPECT_EQ(block(0).textList()->itemNumber(block(1)), 1);

    // Toggling another kind converts the lines rather than removing the list.
    toggleList(cursor, ListKind::Bullet);
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"bullet"}}])"));
    EXPECT_EQ(lineAttributesAt(cursor).list, ListKind::Bullet);

    toggleList(cursor, ListKind::Unchecked);
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"unchecked"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"unchecked"}}])"));
    // A check list shows through the block format's Unchecked marker.
    EXPECT_EQ(block(0).blockFormat().marker(), QTextBlockFormat::MarkerType::Unchecked);

    // toggleChecked returns true for a line in a check list and turns that line alone from
    // "unchecked" to "checked"; the line stays in the same QTextList.
    EXPECT_TRUE(toggleChecked(block(1)));
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"unchecked"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"checked"}}])"));
    EXPECT_EQ(block(1).textList(), block(0).textList());

    // Checked and unchecked lines are one check list: applying it again removes it.
    toggleList(cursor, ListKind::Checked);
    EXPECT_EQ(json(), text(R"([{"insert":"a\nb\n"}])"));
    EXPECT_EQ(block(0).textList(), nullptr);
    EXPECT_EQ(block(1).blockFormat().marker(), QTextBlockFormat::MarkerType::NoMarker);
    // Once the list is gone the line is no check item, so toggleChecked returns false.
    EXPECT_FALSE(toggleChecked(block(1)));
}

TEST_F(RichTextFormat, ListLinesJoinAndSplitTheirNeighbours)
{
    load(R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"b\n"},)"
         R"({"insert":"c"},{"insert":"\n","attributes":{"list":"ordered"}}])");
    // The plain line "b" between them keeps the two ordered lines in separate lists.
    ASSERT_NE(block(0).textList(), block(2).textList());
    QTextCursor middle = caret(2);
    // Caret 2 is in "b"; making it ordered joins the lists on both sides into one, so "c" becomes
    // item 2.
    toggleList(middle, ListKind::Ordered);
    QTextList *list = block(0).textList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(block(1).textList(), list);
    EXPECT_EQ(block(2).textList(), list);
    EXPECT_EQ(list->itemNumber(block(2)), 2);

    // Toggling the middle line off splits the list again: "c" gets a new list and restarts at item
    // 0, while the JSON, which holds no numbers, shows only the middle line's missing attribute.
    toggleList(middle, ListKind::Ordered);
    EXPECT_EQ(block(1).textList(), nullptr);
    ASSERT_NE(block(2).textList(), nullptr);
    EXPECT_NE(block(2).textList(), block(0).textList());
    EXPECT_EQ(block(2).textList()->itemNumber(block(2)), 0);
    EXPECT_EQ(json(),
              text(R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"b\nc"},)"
                   R"({"insert":"\n","attributes":{"list":"ordered"}}])"));
}

TEST_F(RichTextFormat, IndentingAListLineNestsIt)
{
    load(
        R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"b"},)"
        R"({"insert":"\n","attributes":{"list":"ordered"}},{"insert":"c"},{"insert":"\n","attributes":{"list":"ordered"}}])");
    QTextCursor cursor = caret(2);
    // Indenting "b" gives it line indent 1 and moves it into a new nested QTextList whose own
    // format indent is 2.
    increaseIndent(cursor);
    EXPECT_EQ(json(),
              text(R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"b"},)"
                   R"({"insert":"\n","attributes":{"list":"ordered","indent":1}},{"insert":"c"},)"
                   R"({"insert":"\n","attributes":{"list":"ordered"}}])"));
    QTextList *outer = block(0).textList();
    ASSERT_NE(block(1).textList(), nullptr);
    EXPECT_NE(block(1).textList(), outer);
    EXPECT_EQ(block(1).textList()->format().indent(), 2);
    // The outer numbering goes on after the nested line.
    EXPECT_EQ(block(2).textList(), outer);
    EXPECT_EQ(outer->itemNumber(block(2)), 1);

    // Outdenting puts "b" back in the outer list, so "c" is numbered 2 again.
    decreaseIndent(cursor);
    EXPECT_EQ(block(1).textList(), outer);
    EXPECT_EQ(outer->itemNumber(block(2)), 2);
}

TEST_F(RichTextFormat, CodeBlockToggleKeepsInlineCode)
{
    load(R"([{"insert":"x = "},{"insert":"sum","attributes":{"code":true}},{"insert":"\n"}])");
    QTextCursor cursor = caret(0);
    // The code block goes onto the line break, while the inline code attribute on "sum" remains.
    toggleCodeBlock(cursor);
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":"x = "},{"insert":"sum","attributes":{"code":true}},{"insert":"\n","attributes":{"code-block":true}}])"));
    EXPECT_TRUE(lineAttributesAt(cursor).codeBlock);
    // Inside a code block the cursor's char format is monospace, though no character attribute
    // says so.
    EXPECT_TRUE(isMonospace(cursor.charFormat()));
    toggleCodeBlock(cursor);
    EXPECT_EQ(json(),
              text(R"([{"insert":"x = "},{"insert":"sum","attributes":{"code":true}},{"insert":"\n"}])"));
    // Caret 1 lies in the plain "x = " text, which loses the monospace look once the block is
    // gone.
    EXPECT_FALSE(isMonospace(caret(1).charFormat()));
}

TEST_F(RichTextFormat, BlockquoteToggleOverMixedLinesQuotesAll)
{
    load(R"([{"insert":"a"},{"insert":"\n","attributes":{"blockquote":true}},{"insert":"b\n"}])");
    QTextCursor cursor = all();
    // One line is quoted and one is not, so the toggle quotes both; only the second toggle, over
    // lines that are all quoted, removes the quote.
    toggleBlockquote(cursor);
    EXPECT_EQ(
        json(),
        text(
            R"([{"insert":"a"},{"insert":"\n","attributes":{"blockquote":true}},{"insert":"b"},{"insert":"\n","attributes":{"blockquote":true}}])"));
    toggleBlockquote(cursor);
    EXPECT_EQ(json(), text(R"([{"insert":"a\nb\n"}])"));
}

TEST_F(RichTextFormat, ToolbarStateAtTheCaret)
{
    load(R"([{"insert":"bold link","attributes":{"bold":true,"color":"#FF112233","link":"https://x.org"}},)"
         R"({"insert":"\n","attributes":{"header":1,"list":"checked","indent":2}},{"insert":"q"},)"
         R"({"insert":"\n","attributes":{"code-block":true,"blockquote":true}}])");
    // Positions: "bold link" 0-8, its line break 9, "q" 10, so caret 2 is in the first line and
    // caret 11 sits after "q" on the second.
    const QTextCursor first = caret(2);
    const CharAttributes chars = charAttributesAt(first);
    EXPECT_TRUE(chars.bold);
    EXPECT_FALSE(chars.italic);
    EXPECT_FALSE(chars.underline);
    // "#FF112233" is opaque, so it equals QColor(0x11, 0x22, 0x33), whose alpha defaults to 255.
    EXPECT_EQ(chars.color, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(chars.link, QStringLiteral("https://x.org"));
    const LineAttributes line = lineAttributesAt(first);
    EXPECT_EQ(line.header, 1);
    EXPECT_EQ(line.list, ListKind::Checked);
    EXPECT_EQ(line.indent, 2);
    EXPECT_FALSE(line.codeBlock);
    const LineAttributes second = lineAttributesAt(caret(11));
    EXPECT_TRUE(second.codeBlock);
    EXPECT_TRUE(second.blockquote);
    EXPECT_EQ(second.list, ListKind::None);
    // Over a selection, only what all of it shares.
    const CharAttributes mixed = charAttributesAt(selection(5, 11));
    EXPECT_FALSE(mixed.bold);
    EXPECT_FALSE(mixed.color.isValid());
    EXPECT_TRUE(mixed.link.isEmpty());
}

TEST_F(RichTextFormat, EveryOperationIsOneUndoStep)
{
    struct Case
    {
        const char *name;
        std::function<void(QTextCursor &)> apply;
    };
    const std::vector<Case> cases = {
        {"bold", [](QTextCursor &c) { toggleCharAttribute(c, CharToggle::Bold); }},
        {"code", [](QTextCursor &c) { toggleCharAttribute(c, CharToggle::Code); }},
        {"script", [](QTextCursor &c) { setScript(c, Script::Sub); }},
        {"colour", [](QTextCursor &c) { setTextColor(c, QColor(Qt::red)); }},
        {"background", [](QTextCursor &c) { setBackgroundColor(c, QColor(Qt::red)); }},
        {"link", [](QTextCursor &c) { setLink(c, QStringLiteral("https://x.org")); }},
        {"unlink", [](QTextCursor &c) { removeLink(c); }},
        {"clear", [](QTextCursor &c) { clearFormatting(c); }},
        {"header", [](QTextCursor &c) { setHeader(c, 2); }},
        {"ordered", [](QTextCursor &c) { toggleList(c, ListKind::Ordered); }},
        {"bullet", [](QTextCursor &c) { toggleList(c, ListKind::Bullet); }},
        {"check", [](QTextCursor &c) { toggleList(c, ListKind::Unchecked); }},
        {"code block", [](QTextCursor &c) { toggleCodeBlock(c); }},
        {"quote", [](QTextCursor &c) { toggleBlockquote(c); }},
        {"indent", [](QTextCursor &c) { increaseIndent(c); }},
        {"outdent", [](QTextCursor &c) { decreaseIndent(c); }},
        {"tick", [](QTextCursor &c) { toggleChecked(c.document()->findBlockByNumber(2)); }},
    };
    for (const Case &c : cases) {
        load(R"([{"insert":"Title"},{"insert":"\n","attributes":{"header":1}},)"
             R"({"insert":"plain "},{"insert":"link","attributes":{"link":"https://a.org","bold":true}},)"
             R"({"insert":"\n","attributes":{"list":"ordered","indent":1}},)"
             R"({"insert":"todo"},{"insert":"\n","attributes":{"list":"unchecked"}},{"insert":"more\n"}])");
        const std::string before = json();
        QTextCursor cursor = selection(2, 15);
        c.apply(cursor);
        const std::string after = json();
        // Requiring a change first keeps a case that does nothing from passing the undo check
        // trivially.
        EXPECT_NE(after, before) << c.name;
        // A single undo must restore the whole state, so an operation spread over several edit
        // blocks would fail here.
        _doc.undo();
        EXPECT_EQ(json(), before) << c.name;
        // Redo must bring back exactly the state that followed the operation.
        _doc.redo();
        EXPECT_EQ(json(), after) << c.name;
    }
}

} // namespace
