/*
 * Tests the conversion between a QTextDocument and a JSON array of insert operations, done by
 * loadDocument and toJson. Round trips check three things: stored documents come back byte for
 * byte, other spellings are rewritten to one canonical form, and writing a written result again
 * changes nothing. Faulty input must throw FormatError and leave both the document and its undo
 * stack as they were. The LoadedLook fixture checks the Qt formats that loading produces, and the
 * last tests insert HTML and Markdown fragments through a QTextCursor and check what toJson makes
 * of them.
 */
#include "richtext/rich_text_attributes.h"
#include "richtext/rich_text_document.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>

#include <string>
#include <vector>

namespace {

using namespace richtext;

// Reads the literal as UTF-8, so the multibyte characters in the test strings reach the QString
// intact.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Compared as UTF-8 so that a failure prints the JSON.
std::string roundTrip(const std::string &json)
{
    // A fresh document on every call, so nothing from an earlier load can show up in the result.
    QTextDocument doc;
    // A FormatError is not caught here, so a refused document fails the calling test with an
    // exception rather than a mismatch.
    loadDocument(doc, QString::fromStdString(json));
    return toJson(doc).toStdString();
}

// Documents in the form the editor writes: they must come back byte for byte.
const std::vector<const char *> &storedDocuments()
{
    // Built once and shared by the byte-for-byte and stability tests. The line-separator and
    // replacement characters are ordinary C++ literals spliced between raw strings, so they arrive
    // as real characters, and the writer must emit them unescaped. The backslash sequences inside
    // the raw strings are JSON escapes that must be written back exactly as they stand.
    static const std::vector<const char *> documents = {
        // The empty document and plain text, one operation however many lines.
        R"([{"insert":"\n"}])",
        R"([{"insert":"abc\ndef\n"}])",
        R"([{"insert":"\n\n\n"}])",
        // Each character attribute alone.
        R"([{"insert":"a"},{"insert":"b","attributes":{"bold":true}},{"insert":"c\n"}])",
        R"([{"insert":"b","attributes":{"italic":true}},{"insert":"\n"}])",
        R"([{"insert":"b","attributes":{"underline":true}},{"insert":"\n"}])",
        R"([{"insert":"b","attributes":{"strike":true}},{"insert":"\n"}])",
        R"([{"insert":"b","attributes":{"code":true}},{"insert":"\n"}])",
        R"([{"insert":"H"},{"insert":"2","attributes":{"script":"sub"}},{"insert":"O x"},{"insert":"2","attributes":{"script":"super"}},{"insert":"\n"}])",
        R"([{"insert":"red","attributes":{"color":"#FFFF0000"}},{"insert":"\n"}])",
        R"([{"insert":"glass","attributes":{"background":"#8000FF7F"}},{"insert":"\n"}])",
        R"([{"insert":"here","attributes":{"link":"https://example.org/?a=1&b=\"x\""}},{"insert":"\n"}])",
        // Combinations, including the looks a link or a code block bring anyway.
        R"([{"insert":"all","attributes":{"bold":true,"italic":true,"link":"https://x.org"}},{"insert":"\n"}])",
        R"([{"insert":"both","attributes":{"color":"#FF102030","background":"#FFFFFF00"}},{"insert":"\n"}])",
        R"([{"insert":"styled link","attributes":{"underline":true,"color":"#FF123456","link":"https://x.org"}},{"insert":"\n"}])",
        R"([{"insert":"everything","attributes":{"bold":true,"italic":true,"underline":true,"strike":true,"code":true,"script":"super","color":"#FF000001","background":"#01000000","link":"l"}},{"insert":"\n"}])",
        // Each line attribute.
        R"([{"insert":"Title"},{"insert":"\n","attributes":{"header":1}},{"insert":"Sub"},{"insert":"\n","attributes":{"header":2}},{"insert":"Small"},{"insert":"\n","attributes":{"header":3}},{"insert":"text\n"}])",
        R"([{"insert":"one"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"two"},{"insert":"\n","attributes":{"list":"ordered"}}])",
        R"([{"insert":"dot"},{"insert":"\n","attributes":{"list":"bullet"}}])",
        R"([{"insert":"todo"},{"insert":"\n","attributes":{"list":"unchecked"}},{"insert":"done"},{"insert":"\n","attributes":{"list":"checked"}}])",
        R"([{"insert":"x = 1"},{"insert":"\n","attributes":{"code-block":true}},{"insert":"y = 2"},{"insert":"\n\n","attributes":{"code-block":true}}])",
        R"([{"insert":"wise words"},{"insert":"\n","attributes":{"blockquote":true}}])",
        R"([{"insert":"a"},{"insert":"\n","attributes":{"indent":1}},{"insert":"b"},{"insert":"\n","attributes":{"indent":3}},{"insert":"c"},{"insert":"\n","attributes":{"indent":5}}])",
        // Nested lists at every level, and lists of different kinds next to each other.
        R"([{"insert":"1"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"1.1"},{"insert":"\n","attributes":{"list":"ordered","indent":1}},{"insert":"1.1.1"},{"insert":"\n","attributes":{"list":"bullet","indent":2}},{"insert":"deep"},{"insert":"\n","attributes":{"list":"unchecked","indent":5}},{"insert":"2"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"c"},{"insert":"\n","attributes":{"list":"checked","indent":4}}])",
        // Line attributes together, and character attributes inside them.
        R"([{"insert":"Heading "},{"insert":"bold","attributes":{"bold":true}},{"insert":" "},{"insert":"link","attributes":{"link":"https://x.org"}},{"insert":"\n","attributes":{"header":1}}])",
        R"([{"insert":"item"},{"insert":"\n","attributes":{"header":2,"list":"bullet","indent":2}}])",
        R"([{"insert":"quoted code"},{"insert":"\n","attributes":{"code-block":true,"blockquote":true,"indent":1}}])",
        R"([{"insert":"x = "},{"insert":"sum","attributes":{"code":true}},{"insert":" // "},{"insert":"note","attributes":{"italic":true}},{"insert":"\n","attributes":{"code-block":true}}])",
        R"([{"insert":"one\ntwo"},{"insert":"\n","attributes":{"header":1}},{"insert":"three\n"}])",
        // Unicode as is; only quotes, backslashes and control characters escaped.
        R"([{"insert":"café déjà vu 😀 漢字 Ω\n"}])",
        R"([{"insert":"tab\tquote\" backslash\\ slash/ \u0001\u001f\b\f bell\u0007 line)"
        "\u2028"
        R"(sep\n"}])",
        // Attributes the editor does not show, on text and on lines.
        R"([{"insert":"serif","attributes":{"bold":true,"font":"serif","size":"large"}},{"insert":"\n"}])",
        R"([{"insert":"centred"},{"insert":"\n","attributes":{"header":2,"align":"center","direction":"rtl"}}])",
        R"([{"insert":"odd","attributes":{"bold":false,"script":"middle","color":"red","x":{"deep":[1,2,null]}}},{"insert":"\n"}])",
        R"([{"insert":"odd line"},{"insert":"\n","attributes":{"header":7,"list":"dashed","indent":9}}])",
        // Character attributes on a line break.
        R"([{"insert":"a\n","attributes":{"bold":true}}])",
        R"([{"insert":"a"},{"insert":"\n","attributes":{"bold":true}}])",
        R"([{"insert":"T"},{"insert":"\n","attributes":{"italic":true,"color":"#FF00FF00","header":1,"font":"x"}}])",
        // Embedded items: alone, with attributes, in the middle of text.
        R"([{"insert":{"image":"https://example.org/pic.png"}},{"insert":"\n"}])",
        R"([{"insert":{"image":"a.png"},"attributes":{"link":"https://x.org","width":"100"}},{"insert":"\n"}])",
        R"([{"insert":"ab"},{"insert":{"video":"https://example.org/v.mp4"}},{"insert":"cd\n"}])",
        R"([{"insert":{"formula":"e=mc^2"}},{"insert":{"formula":"e=mc^2"}},{"insert":"\n"}])",
        // A replacement character that is text, not an item.
        R"([{"insert":"a)"
        "\uFFFC"
        R"(b\n"}])",
    };
    // The static list outlives every call, so returning a reference is fine.
    return documents;
}

// Exact equality pins down everything the writer chooses: merging of operations, key order, colour
// spelling and escaping.
TEST(RichTextDocument, StoredDocumentsComeBackByteForByte)
{
    for (const char *json : storedDocuments())
        EXPECT_EQ(roundTrip(json), json);
}

// Any split and any order is read; the writer's form is canonical.
TEST(RichTextDocument, OtherFormsAreWrittenInCanonicalForm)
{
    // One input and the canonical text the writer must turn it into.
    struct Case
    {
        const char *given;
        const char *written;
    };
    // For example, the separate operations a, b and a line break are written as the single
    // operation "ab\n", because neighbouring runs with the same attributes (here none) are merged.
    // A document without a final line break gains one.
    const std::vector<Case> cases = {
        {R"([{"insert":"a"},{"insert":"b"},{"insert":"\n"}])", R"([{"insert":"ab\n"}])"},
        {R"([{"insert":"no line break"}])", R"([{"insert":"no line break\n"}])"},
        {R"([{"insert":{"image":"x.png"}}])", R"([{"insert":{"image":"x.png"}},{"insert":"\n"}])"},
        {R"([{"insert":""}])", R"([{"insert":"\n"}])"},
        {R"([{"insert":"x","attributes":{}},{"insert":"\n","attributes":{}}])", R"([{"insert":"x\n"}])"},
        {R"([{"insert":"a","attributes":{"bold":true}},{"insert":"b","attributes":{"bold":true}},{"insert":"\n"}])",
         R"([{"insert":"ab","attributes":{"bold":true}},{"insert":"\n"}])"},
        // Known keys in the table's order, unknown ones after them in their own order.
        {R"([{"insert":"a","attributes":{"link":"u","zz":1,"bold":true,"aa":2}},{"insert":"\n"}])",
         R"([{"insert":"a","attributes":{"bold":true,"link":"u","zz":1,"aa":2}},{"insert":"\n"}])"},
        {R"([{"insert":"a"},{"insert":"\n","attributes":{"indent":2,"align":"right","list":"bullet","bold":true}}])",
         R"([{"insert":"a"},{"insert":"\n","attributes":{"bold":true,"list":"bullet","indent":2,"align":"right"}}])"},
        // Colours in upper case with alpha.
        {R"([{"insert":"a","attributes":{"color":"#ff8000","background":"#80ff00aa"}},{"insert":"\n"}])",
         R"([{"insert":"a","attributes":{"color":"#FFFF8000","background":"#80FF00AA"}},{"insert":"\n"}])"},
        // A line attribute on a whole operation belongs to its line breaks.
        {R"([{"insert":"a\nb\n","attributes":{"header":1}}])",
         R"([{"insert":"a"},{"insert":"\n","attributes":{"header":1}},{"insert":"b"},{"insert":"\n","attributes":{"header":1}}])"},
        {R"([{"insert":"a\nb\n","attributes":{"bold":true,"list":"ordered"}}])",
         R"([{"insert":"a","attributes":{"bold":true}},{"insert":"\n","attributes":{"bold":true,"list":"ordered"}},{"insert":"b","attributes":{"bold":true}},{"insert":"\n","attributes":{"bold":true,"list":"ordered"}}])"},
        // Line breaks a QTextDocument cannot hold inside a line.
        {R"([{"insert":"a\r\nb\rc\u2029d\n"}])", R"([{"insert":"a\nb\nc\nd\n"}])"},
        // Operation keys other than insert and attributes carry nothing.
        {R"([{"insert":"a\n","retain":1}])", R"([{"insert":"a\n"}])"},
    };
    // Each case is checked twice.
    for (const Case &c : cases) {
        // The given input must be rewritten into the canonical form, with the input printed on
        // failure.
        EXPECT_EQ(roundTrip(c.given), c.written) << c.given;
        // The canonical form must be a fixed point of the round trip, so the writer never produces
        // something it would rewrite again.
        EXPECT_EQ(roundTrip(c.written), c.written) << c.given;
    }
}

// A weaker check than byte for byte: even if a stored document is rewritten, rewriting the result
// must change nothing further.
TEST(RichTextDocument, RoundTripIsStable)
{
    for (const char *json : storedDocuments()) {
        const std::string once = roundTrip(json);
        EXPECT_EQ(roundTrip(once), once) << json;
    }
}

// A default-constructed QTextDocument holds one empty block.
TEST(RichTextDocument, EmptyQTextDocumentIsTheEmptyDocument)
{
    QTextDocument doc;
    // toJson must write that empty block exactly as emptyDocumentJson.
    EXPECT_EQ(toJson(doc), emptyDocumentJson());
    // Pins the spelling of emptyDocumentJson: a single line break operation.
    EXPECT_EQ(roundTrip(emptyDocumentJson().toStdString()), R"([{"insert":"\n"}])");
}

// Each case gets a fresh document that already holds content, so a partial load would show up as
// changed output.
TEST(RichTextDocument, FaultyDocumentsAreRefusedAndLeaveTheDocumentAlone)
{
    struct Case
    {
        const char *given;
        const char *message; // the whole message, or its start when it ends in "..."
    };
    // The first message includes the JSON parser's own exception text after the fixed prefix. The
    // shorter prefix-only cases accept whatever the parser says.
    const std::vector<Case> cases = {
        {"plain text", "Document is not valid JSON: [json.exception.parse_error.101]..."},
        {"", "Document is not valid JSON: ..."},
        {R"([{"insert":"a\n"})", "Document is not valid JSON: ..."},
        {R"({"insert":"a\n"})", "Document must be a JSON array"},
        {R"("[]")", "Document must be a JSON array"},
        {"[]", "Document is empty"},
        {R"([{"retain":3}])", R"(Only insert operations are allowed, found "retain")"},
        {R"([{"insert":"a"},{"delete":1},{"insert":"\n"}])",
         R"(Only insert operations are allowed, found "delete")"},
        {"[5]", "Invalid operation data: 5"},
        {"[{}]", "Invalid operation data: {}"},
        {R"([{"insert":"a\n"},{"text":"b"}])", R"(Invalid operation data: {"text":"b"})"},
        {R"([{"insert":5}])", R"(Invalid operation data: {"insert":5})"},
        {R"([{"insert":null}])", R"(Invalid operation data: {"insert":null})"},
        {R"([{"insert":"a","attributes":[1]}])",
         R"(Invalid operation data: {"insert":"a","attributes":[1]})"},
        {R"([{"insert":"a","attributes":null}])",
         R"(Invalid operation data: {"insert":"a","attributes":null})"},
    };
    // A list line and a bold run, so a refused load that touched either the block formats or the
    // character formats would be visible.
    const QString before = text(
        R"([{"insert":"kept"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"x","attributes":{"bold":true}},{"insert":"\n"}])");
    for (const Case &c : cases) {
        QTextDocument doc;
        // Loaded before the count is taken, so the undo check only covers the refused load.
        loadDocument(doc, before);
        // Recorded now so the check after the refused load can tell whether that load pushed an
        // undo step.
        const int undoSteps = doc.availableUndoSteps();
        try {
            // Reaching the next line means the faulty input was accepted.
            loadDocument(doc, text(c.given));
            // Non-fatal, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.given;
        } catch (const FormatError &error) {
            const QString message = error.message();
            const QString expected = text(c.message);
            // A trailing "..." turns the check into a prefix match. For example, "Document is not
            // valid JSON: ..." loses its three dots and is compared with startsWith.
            if (expected.endsWith(QStringLiteral("...")))
                EXPECT_TRUE(message.startsWith(expected.chopped(3))) << message.toStdString();
            else
                EXPECT_EQ(message.toStdString(), c.message);
        }
        // The document must still write exactly the earlier content.
        EXPECT_EQ(toJson(doc).toStdString(), before.toStdString()) << c.given;
        // The refused load must not leave an extra undo step behind.
        EXPECT_EQ(doc.availableUndoSteps(), undoSteps) << c.given;
    }
}

// The first document has a heading and a checked list line, so leftovers of either would show
// after the second load.
TEST(RichTextDocument, LoadingReplacesEverythingInOneUndoStep)
{
    QTextDocument doc;
    const QString first = text(
        R"([{"insert":"Big"},{"insert":"\n","attributes":{"header":1}},{"insert":"item"},{"insert":"\n","attributes":{"list":"checked"}}])");
    const QString second = text(R"([{"insert":"plain\n"}])");
    loadDocument(doc, first);
    // Replaces the whole content with a single plain line.
    loadDocument(doc, second);
    EXPECT_EQ(toJson(doc).toStdString(), second.toStdString());
    // One block means every old block was removed, not just emptied.
    EXPECT_EQ(doc.blockCount(), 1);
    // The checked list line of the first document must not leave its list attached to the
    // remaining block.
    EXPECT_EQ(doc.firstBlock().textList(), nullptr);
    // A single undo must bring back the first document completely, so the replacement is one undo
    // step.
    doc.undo();
    EXPECT_EQ(toJson(doc).toStdString(), first.toStdString());
}

// What a QTextEdit shows must be the attributes themselves.
class LoadedLook : public ::testing::Test
{
protected:
    // Load errors are not caught, so a refused fixture document fails the test.
    void load(const char *json) { loadDocument(_doc, text(json)); }
    // Blocks are numbered from 0; a number past the end gives an invalid block.
    QTextBlock block(int number) const { return _doc.findBlockByNumber(number); }
    // The format of the character at position in the block.
    QTextCharFormat charAt(int blockNumber, int position) const
    {
        // The cursor starts at the block, but the next step sets its absolute position anyway.
        QTextCursor cursor(block(blockNumber));
        // QTextCursor::charFormat reports the character before the cursor, hence the +1. For
        // example, position 0 in a block starting at 10 puts the cursor at 11 and yields the
        // format of the character at 10.
        cursor.setPosition(block(blockNumber).position() + position + 1);
        // Returns the format of the character just before the cursor, which is the one at the
        // requested position.
        return cursor.charFormat();
    }

    // gtest makes a new fixture for each test, so each test starts from an empty document.
    QTextDocument _doc;
};

// One character per attribute on a single line, so each attribute can be checked at its own
// position.
TEST_F(LoadedLook, CharacterAttributesShowThroughTheFont)
{
    load(R"([{"insert":"b","attributes":{"bold":true}},{"insert":"i","attributes":{"italic":true}},)"
         R"({"insert":"u","attributes":{"underline":true}},{"insert":"s","attributes":{"strike":true}},)"
         R"({"insert":"c","attributes":{"code":true}},{"insert":"v","attributes":{"script":"sub"}},)"
         R"({"insert":"^","attributes":{"script":"super"}},)"
         R"({"insert":"k","attributes":{"color":"#80102030","background":"#FF405060"}},)"
         R"({"insert":"l","attributes":{"link":"https://x.org"}},{"insert":"\n"}])");
    // GE rather than EQ, since any weight from Bold up counts as bold.
    EXPECT_GE(charAt(0, 0).fontWeight(), QFont::Bold);
    EXPECT_TRUE(charAt(0, 1).fontItalic());
    EXPECT_TRUE(charAt(0, 2).fontUnderline());
    EXPECT_TRUE(charAt(0, 3).fontStrikeOut());
    // The code character must get a fixed-pitch font.
    EXPECT_TRUE(charAt(0, 4).fontFixedPitch());
    // The strike character right before the code character must not be fixed pitch, so the code
    // look stays on its own character.
    EXPECT_FALSE(charAt(0, 3).fontFixedPitch());
    EXPECT_EQ(charAt(0, 5).verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_EQ(charAt(0, 6).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    // Colours are written alpha first. "#80102030" gives alpha 0x80 with red 0x10, green 0x20 and
    // blue 0x30.
    EXPECT_EQ(charAt(0, 7).foreground().color(), QColor(0x10, 0x20, 0x30, 0x80));
    // "#FF..." is fully opaque, which is QColor's default alpha.
    EXPECT_EQ(charAt(0, 7).background().color(), QColor(0x40, 0x50, 0x60));
    const QTextCharFormat link = charAt(0, 8);
    // The link attribute makes the character an anchor.
    EXPECT_TRUE(link.isAnchor());
    // The anchor points at the link value unchanged.
    EXPECT_EQ(link.anchorHref(), QStringLiteral("https://x.org"));
    // The link character gets an underline without an underline attribute. The stored documents
    // show that the writer does not turn this underline into an attribute.
    EXPECT_TRUE(link.fontUnderline());
    // It also gets the palette's link colour, again without a color attribute.
    EXPECT_EQ(link.foreground().color(), QGuiApplication::palette().link().color());
}

TEST_F(LoadedLook, HeadingsAreLargeAndBoldWithTheirLevel)
{
    // The lines are "One" at level 1, "Three" at level 3, an empty level 2 line, and plain "body".
    load(
        R"([{"insert":"One"},{"insert":"\n","attributes":{"header":1}},{"insert":"Three"},)"
        R"({"insert":"\n","attributes":{"header":3}},{"insert":"\n","attributes":{"header":2}},{"insert":"body\n"}])");
    // The heading level from the line attribute is set on the block format.
    EXPECT_EQ(block(0).blockFormat().headingLevel(), 1);
    EXPECT_EQ(block(1).blockFormat().headingLevel(), 3);
    // The first character of each heading line carries the heading's look.
    const QTextCharFormat one = charAt(0, 0);
    const QTextCharFormat three = charAt(1, 0);
    // Heading text is bold.
    EXPECT_GE(one.fontWeight(), QFont::Bold);
    // A lower level number means a larger size adjustment.
    EXPECT_GT(one.intProperty(QTextFormat::FontSizeAdjustment),
              three.intProperty(QTextFormat::FontSizeAdjustment));
    // Even level 3 is larger than body text.
    EXPECT_GT(three.intProperty(QTextFormat::FontSizeAdjustment), 0);
    // An empty heading line still types as a heading.
    EXPECT_EQ(block(2).charFormat().intProperty(QTextFormat::FontSizeAdjustment), 2);
    // The plain body line must not carry the property at all, not merely a zero value.
    EXPECT_FALSE(charAt(3, 0).hasProperty(QTextFormat::FontSizeAdjustment));
}

TEST_F(LoadedLook, ListLinesOfOneKindAndLevelShareAList)
{
    load(R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},)"
         R"({"insert":"a.1"},{"insert":"\n","attributes":{"list":"ordered","indent":1}},)"
         R"({"insert":"a.2"},{"insert":"\n","attributes":{"list":"ordered","indent":1}},)"
         R"({"insert":"b"},{"insert":"\n","attributes":{"list":"ordered"}},)"
         R"({"insert":"dot"},{"insert":"\n","attributes":{"list":"bullet"}},)"
         R"({"insert":"todo"},{"insert":"\n","attributes":{"list":"unchecked"}},)"
         R"({"insert":"done"},{"insert":"\n","attributes":{"list":"checked"}},)"
         R"({"insert":"break\n"},{"insert":"c"},{"insert":"\n","attributes":{"list":"ordered"}}])");
    // The top-level and nested ordered lines each get their own QTextList.
    QTextList *outer = block(0).textList();
    QTextList *inner = block(1).textList();
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(outer, inner);
    // Consecutive nested lines of the same kind share one list.
    EXPECT_EQ(block(2).textList(), inner);
    // Numbering goes on past the nested lines.
    EXPECT_EQ(block(3).textList(), outer);
    // itemNumber counts from 0, so 1 means "b" is the second item of the outer list, numbered on
    // from "a" past the nested lines.
    EXPECT_EQ(outer->itemNumber(block(3)), 1);
    // An ordered list uses decimal numbering.
    EXPECT_EQ(outer->format().style(), QTextListFormat::ListDecimal);
    // The list format's indent is the indent attribute plus one: level 0 gives 1.
    EXPECT_EQ(outer->format().indent(), 1);
    // Indent 1 gives 2.
    EXPECT_EQ(inner->format().indent(), 2);

    // The bullet line follows the ordered lines directly but is not in their list.
    QTextList *bullets = block(4).textList();
    ASSERT_NE(bullets, nullptr);
    EXPECT_NE(bullets, outer);
    // A bullet list uses disc markers.
    EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);

    // Checked and unchecked lines share one list and differ only in the block's marker.
    QTextList *checks = block(5).textList();
    ASSERT_NE(checks, nullptr);
    EXPECT_NE(checks, bullets);
    EXPECT_EQ(block(6).textList(), checks);
    EXPECT_EQ(block(5).blockFormat().marker(), QTextBlockFormat::MarkerType::Unchecked);
    EXPECT_EQ(block(6).blockFormat().marker(), QTextBlockFormat::MarkerType::Checked);

    // A line outside any list ends the numbering.
    EXPECT_EQ(block(7).textList(), nullptr);
    // "c" after the plain line is an ordered line again but starts its own list.
    ASSERT_NE(block(8).textList(), nullptr);
    EXPECT_NE(block(8).textList(), outer);
}

TEST_F(LoadedLook, CodeBlocksQuotesAndIndents)
{
    // One line each of code block, blockquote and plain indent.
    load(R"([{"insert":"int x;"},{"insert":"\n","attributes":{"code-block":true}},)"
         R"({"insert":"said"},{"insert":"\n","attributes":{"blockquote":true}},)"
         R"({"insert":"in"},{"insert":"\n","attributes":{"indent":3}}])");
    const QTextBlockFormat code = block(0).blockFormat();
    // A code block is marked on the block format by the code-fence property.
    EXPECT_TRUE(code.hasProperty(QTextFormat::BlockCodeFence));
    // It also gets a background.
    EXPECT_NE(code.background().style(), Qt::NoBrush);
    // Text in the code block is monospace without a code attribute.
    EXPECT_TRUE(isMonospace(charAt(0, 0)));
    // The next line, a blockquote, is not monospace.
    EXPECT_FALSE(isMonospace(charAt(1, 0)));
    // A blockquote line gets quote level 1.
    EXPECT_EQ(block(1).blockFormat().intProperty(QTextFormat::BlockQuoteLevel), 1);
    // It is also shifted right by a left margin.
    EXPECT_GT(block(1).blockFormat().leftMargin(), 0);
    // On a line outside any list the indent attribute maps straight to the block indent (3 gives
    // 3), unlike a list level, which is shifted by one.
    EXPECT_EQ(block(2).blockFormat().indent(), 3);
}

TEST_F(LoadedLook, EmbeddedImagesShowAsImages)
{
    // Text, then an image, then a video, on one line.
    load(R"([{"insert":"a"},{"insert":{"image":"pic.png"}},{"insert":{"video":"v.mp4"}},{"insert":"\n"}])");
    // Each embedded item takes one object replacement character in the block text.
    EXPECT_EQ(block(0).text(), QStringLiteral("a\uFFFC\uFFFC"));
    const QTextCharFormat image = charAt(0, 1);
    ASSERT_TRUE(image.isImageFormat());
    // The image format's name is the value of the image key.
    EXPECT_EQ(image.toImageFormat().name(), QStringLiteral("pic.png"));
    // A video embed is also held as an image format.
    EXPECT_TRUE(charAt(0, 2).isImageFormat());
}

// Rich text pasted into the editor maps onto the document's attributes.
TEST(RichTextDocument, PastedRichTextMapsOntoAttributes)
{
    // Chooses whether the pasted text is read as HTML or as Markdown.
    enum Source { Html, Markdown };
    struct Case
    {
        Source source;
        const char *pasted;
        const char *written;
    };
    // Mapping points shown here: h5 and #### both become header 3; an anchor with only a name
    // becomes plain text; an ol with type a is still ordered; each line of a pre block is its own
    // code-block line; an img without src is dropped; font-weight 600 counts as bold.
    const std::vector<Case>
        cases =
            {
                {Html, "<b>b</b> <i>i</i> <u>u</u> <s>s</s> <strong>st</strong>",
                 R"([{"insert":"b","attributes":{"bold":true}},{"insert":" "},{"insert":"i","attributes":{"italic":true}},{"insert":" "},{"insert":"u","attributes":{"underline":true}},{"insert":" "},{"insert":"s","attributes":{"strike":true}},{"insert":" "},{"insert":"st","attributes":{"bold":true}},{"insert":"\n"}])"},
                {Html, "<code>c</code> H<sub>2</sub>O x<sup>2</sup> <tt>t</tt>",
                 R"([{"insert":"c","attributes":{"code":true}},{"insert":" H"},{"insert":"2","attributes":{"script":"sub"}},{"insert":"O x"},{"insert":"2","attributes":{"script":"super"}},{"insert":" "},{"insert":"t","attributes":{"code":true}},{"insert":"\n"}])"},
                {Html,
                 "<span style=\"color:#ff0000;background-color:#00ff00\">c</span><span "
                 "style=\"font-weight:600\">d</span>",
                 R"([{"insert":"c","attributes":{"color":"#FFFF0000","background":"#FF00FF00"}},{"insert":"d","attributes":{"bold":true}},{"insert":"\n"}])"},
                {Html, "<a href=\"https://x.org\">link</a> <a name=\"here\">anchor</a>",
                 R"([{"insert":"link","attributes":{"link":"https://x.org"}},{"insert":" anchor\n"}])"},
                {Html, "<h1>A</h1><h2>B <b>b</b></h2><h3>C</h3><h5>E</h5><p>p</p>",
                 R"([{"insert":"A"},{"insert":"\n","attributes":{"header":1}},{"insert":"B b"},{"insert":"\n","attributes":{"header":2}},{"insert":"C"},{"insert":"\n","attributes":{"header":3}},{"insert":"E"},{"insert":"\n","attributes":{"header":3}},{"insert":"p\n"}])"},
                {Html,
                 "<ul><li>a</li><li>b<ul><li>c</li></ul></li></ul><ol><li>o</li></ol><ol "
                 "type=\"a\"><li>x</li></ol>",
                 R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"c"},{"insert":"\n","attributes":{"list":"bullet","indent":1}},{"insert":"o"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"x"},{"insert":"\n","attributes":{"list":"ordered"}}])"},
                {Html, "<pre>x = 1\ny = 2</pre><blockquote>q</blockquote>",
                 R"([{"insert":"x = 1"},{"insert":"\n","attributes":{"code-block":true}},{"insert":"y = 2"},{"insert":"\n","attributes":{"code-block":true}},{"insert":"q"},{"insert":"\n","attributes":{"blockquote":true}}])"},
                {Html, "a<img src=\"pic.png\">b<img>",
                 R"([{"insert":"a"},{"insert":{"image":"pic.png"}},{"insert":"b\n"}])"},
                {Markdown, "**b** *i* ~~s~~ `c` [l](https://x.org)",
                 R"([{"insert":"b","attributes":{"bold":true}},{"insert":" "},{"insert":"i","attributes":{"italic":true}},{"insert":" "},{"insert":"s","attributes":{"strike":true}},{"insert":" "},{"insert":"c","attributes":{"code":true}},{"insert":" "},{"insert":"l","attributes":{"link":"https://x.org"}},{"insert":"\n"}])"},
                {Markdown, "# One\n\n## Two\n\n#### Four\n",
                 R"([{"insert":"One"},{"insert":"\n","attributes":{"header":1}},{"insert":"Two"},{"insert":"\n","attributes":{"header":2}},{"insert":"Four"},{"insert":"\n","attributes":{"header":3}}])"},
                {Markdown,
                 "- a\n  - b\n\n1. o\n2. p\n", R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"bullet","indent":1}},{"insert":"o"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"p"},{"insert":"\n","attributes":{"list":"ordered"}}])"},
                {Markdown, "- [ ] todo\n- [x] done\n",
                 R"([{"insert":"todo"},{"insert":"\n","attributes":{"list":"unchecked"}},{"insert":"done"},{"insert":"\n","attributes":{"list":"checked"}}])"},
                {Markdown, "```\nint x;\n```\n\n> quote\n",
                 R"([{"insert":"int x;"},{"insert":"\n","attributes":{"code-block":true}},{"insert":"quote"},{"insert":"\n","attributes":{"blockquote":true}}])"},
            };
    // Each paste starts from a new empty document.
    for (const Case &c : cases) {
        QTextDocument doc;
        // The cursor sits at the start of the empty document.
        QTextCursor cursor(&doc);
        const QString pasted = text(c.pasted);
        // The fragment is built by Qt's own HTML or Markdown reader, as a paste into the editor
        // would do.
        cursor.insertFragment(c.source == Html ? QTextDocumentFragment::fromHtml(pasted)
                                               : QTextDocumentFragment::fromMarkdown(pasted));
        // Whatever attributes toJson finds after the paste are written out.
        const std::string json = toJson(doc).toStdString();
        // The written JSON must match the expected attributes.
        EXPECT_EQ(json, c.written) << c.pasted;
        // The written result must already be canonical, so a pasted document saves and reloads
        // without change.
        EXPECT_EQ(roundTrip(json), json) << c.pasted;
    }
}

// Starts from a single plain line "ab".
TEST(RichTextDocument, PastingIntoTextKeepsTheTextAround)
{
    QTextDocument doc;
    loadDocument(doc, text(R"([{"insert":"ab\n"}])"));
    QTextCursor cursor(&doc);
    // Position 1 lies between "a" and "b".
    cursor.setPosition(1);
    // Only "X" is bold.
    cursor.insertFragment(QTextDocumentFragment::fromHtml(QStringLiteral("<b>X</b>")));
    // The surrounding plain text stays on the same line and keeps no bold.
    EXPECT_EQ(toJson(doc).toStdString(),
              R"([{"insert":"a"},{"insert":"X","attributes":{"bold":true}},{"insert":"b\n"}])");
}

} // namespace
