/*
 * Drives the rich-text editor widget through simulated mouse clicks and key presses, then checks
 * the JSON operation list it hands to its change listeners after each edit. The fixture builds one
 * shown, focused editor per test and collects every report in order. Its helpers load a document
 * or move the selection and then drop the reports those steps caused, so each check sees only the
 * reports from the test's own action. Most tests cover formatting controls, loading and rejecting
 * documents, links, search, clipboard formats and colours. Standalone tests check the editor's
 * life cycle, focus handling, the icon font and the flow layout's handling of dividers.
 */
#include "simple_editor_test.h"
#include "widgets/editor/simple_editor.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "richtext/rich_text_document.h"
#include "test_support.h"
#include "util/json.h"
#include "widgets/dialogs/modal_sheet.h"
#include "widgets/editor/color_popup.h"
#include "widgets/editor/editor_text_edit.h"
#include "widgets/editor/editor_toolbar.h"
#include "widgets/editor/find_bar.h"
#include "widgets/editor/flow_layout.h"
#include "widgets/editor/link_sheet.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <map>
#include <set>

// Readable failures.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << text.toStdString();
}

namespace {

// The JSON a fresh editor reports: a single insert holding one line break, because a text document
// always ends in a line break.
const QString emptyDoc = QStringLiteral(R"([{"insert":"\n"}])");

// One editor in a window of its own, shown (so the editor is live), with
// every report it makes collected.
class EditorTest : public ::testing::Test
{
protected:
    // The theme is applied before the editor is built, and the window is shown and made active
    // before focusing the text. Key clicks and hasFocus checks only behave in an active, exposed
    // window. isLive confirms the editor has finished its first-show setup, without which
    // updateEditorState is ignored (see the SimpleEditorLife test).
    void SetUp() override
    {
        applyTheme(themeData(AppState::instance().themeName()));
        _window.resize(900, 400);
        auto *column = new QVBoxLayout(&_window);
        editor = new SimpleEditor(&_window);
        editor->setKey(QStringLiteral("record-1"));
        column->addWidget(editor);
        // Every report is appended in arrival order; tests either count them or compare the last
        // one.
        editor->addChangeListener([this](const QString &json) { reports.append(json); });
        _window.show();
        // Activation is set by hand because the test platform may not activate a freshly shown
        // window, and focus checks fail without it.
        QApplication::setActiveWindow(&_window);
        text()->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&_window));
        ASSERT_TRUE(editor->isLive());
    }

    // Runs even after a fatal assertion. Leftovers from one test would otherwise swallow clicks or
    // keys in the next.
    void TearDown() override
    {
        // Sheets and popups left open by a failed test.
        while (ModalSheet *sheet = ModalSheet::current())
            delete sheet;
        // A popup such as the colour picker grabs input until it is closed.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        // Emptied so a paste in the next test cannot pick up text left by this one.
        QApplication::clipboard()->clear();
    }

    EditorTextEdit *text() { return editor->textEdit(); }
    EditorToolbar *toolbar() { return editor->toolbar(); }
    // Returns the toolbar's button for a control; clicking it only works once the toolbar row is
    // shown.
    QToolButton *button(EditorControl control) { return toolbar()->button(control); }

    // The toolbar is hidden at start, so any test that clicks a toolbar button calls this first. A
    // failed ASSERT inside this void helper returns from the helper only, not from the calling
    // test.
    void showToolbar()
    {
        QTest::mouseClick(editor->showToolbarButton(), Qt::LeftButton);
        ASSERT_TRUE(editor->toolbarVisible());
    }

    // Loads a document and forgets the reports so far.
    void load(const QString &json)
    {
        // updateEditorState itself reports nothing (see the loading test), but clearing here also
        // drops any earlier caret reports.
        editor->updateEditorState(json);
        reports.clear();
    }

    void select(int from, int to)
    {
        // Positions count characters from the document start, and each line break counts as one.
        // from becomes the anchor and to the caret end. For example, in "one two", select(4, 7)
        // covers "two" and select(1, 1) is a bare caret after "o".
        QTextCursor cursor = text()->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        // Setting the cursor is a caret move, which the editor reports; those reports are cleared
        // right after.
        text()->setTextCursor(cursor);
        reports.clear();
    }

    // Returns an empty string when nothing was reported, so a comparison fails with a readable
    // value instead of indexing an empty list.
    QString lastReport() const { return reports.isEmpty() ? QString() : reports.last(); }

    // Owns the layout and the editor as children, so the fixture never deletes the editor itself.
    QWidget _window;
    // Non-owning; the window deletes it.
    SimpleEditor *editor = nullptr;
    QStringList reports;
};

// The log file lines written while the object lives.
class LogCapture
{
public:
    // Points the application log at a file in a fresh temporary directory for the object's
    // lifetime. The destructor hands an empty path back.
    LogCapture() { setLogFilePath(_dir.filePath(QStringLiteral("test.log"))); }
    ~LogCapture() { setLogFilePath(QString()); }
    QString text() const
    {
        // Rereads the whole file on every call, so it includes every line written since
        // construction.
        return QString::fromUtf8(testsupport::readAll(_dir.filePath(QStringLiteral("test.log"))));
    }

private:
    // The directory and its log file are removed when the capture is destroyed.
    QTemporaryDir _dir;
};

// Where a check-list line's box is drawn, in the text's viewport.
QPoint checkBoxPoint(QTextEdit *edit, const QTextBlock &block)
{
    // Walks a horizontal line through the middle of the block, one pixel at a time from the left.
    // It returns the first point the layout attributes to that block's list marker, which for a
    // check-list line is the box. It returns (-1, -1) when no point on that line hits a marker.
    QAbstractTextDocumentLayout *layout = edit->document()->documentLayout();
    const QRectF line = layout->blockBoundingRect(block);
    // One-pixel steps keep a narrow marker from being stepped over; the scan stops at the block's
    // right edge.
    for (qreal x = 0; x < line.right(); x += 1) {
        const QPointF at(x, line.center().y());
        if (layout->blockWithMarkerAt(at) == block)
            return at.toPoint();
    }
    return {-1, -1};
}

} // namespace

// The editor starts with the empty document.
TEST_F(EditorTest, TypingIntoAnEmptyEditorReportsOnceForEachKey)
{
    EXPECT_EQ(editor->json(), emptyDoc);
    // Each key both moves the caret and changes the text, yet yields exactly one report. Four keys
    // give four reports, the first holding only "w".
    QTest::keyClicks(text(), QStringLiteral("word"));
    // Each key moves the caret and changes the text: still one report.
    ASSERT_EQ(reports.size(), 4);
    EXPECT_EQ(reports[0], QStringLiteral(R"([{"insert":"w\n"}])"));
    EXPECT_EQ(lastReport(), QStringLiteral(R"([{"insert":"word\n"}])"));
}

// Checks that a toolbar click formats only the selected range, sends a single report, keeps focus
// in the text and keeps the button's checked state in step with the caret.
TEST_F(EditorTest, BoldButtonMakesTheSecondWordBoldAndShowsItsState)
{
    QTest::keyClicks(text(), QStringLiteral("one two"));
    showToolbar();
    // Characters 4 to 7 are "two" in "one two".
    select(4, 7);
    QToolButton *bold = button(EditorControl::Bold);
    EXPECT_FALSE(bold->isChecked());
    // The click must send exactly one report even though focus also returns to the text.
    QTest::mouseClick(bold, Qt::LeftButton);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(
        lastReport(),
        QStringLiteral(R"([{"insert":"one "},{"insert":"two","attributes":{"bold":true}},{"insert":"\n"}])"));
    EXPECT_TRUE(bold->isChecked());
    EXPECT_TRUE(text()->hasFocus());

    // The button follows the caret.
    QTextCursor cursor = text()->textCursor();
    // At position 2 the caret sits inside "one", so the button shows unchecked.
    cursor.setPosition(2);
    text()->setTextCursor(cursor);
    EXPECT_FALSE(bold->isChecked());
    // At position 6 the caret sits between the bold "t" and "w", so the button shows checked
    // again.
    cursor.setPosition(6);
    text()->setTextCursor(cursor);
    EXPECT_TRUE(bold->isChecked());
}

// Without a selection, bold is stored as the pending format and reaches the document only with the
// next typed character.
TEST_F(EditorTest, BoldWithoutSelectionAppliesToWhatIsTypedNext)
{
    showToolbar();
    QTest::keyClicks(text(), QStringLiteral("a "));
    QTest::mouseClick(button(EditorControl::Bold), Qt::LeftButton);
    EXPECT_TRUE(button(EditorControl::Bold)->isChecked());
    QTest::keyClicks(text(), QStringLiteral("b"));
    EXPECT_EQ(
        lastReport(),
        QStringLiteral(R"([{"insert":"a "},{"insert":"b","attributes":{"bold":true}},{"insert":"\n"}])"));
}

// The header level is stored on the line's line break, not on its text, and the combo shows the
// level of whichever line holds the caret.
TEST_F(EditorTest, HeadingComboPutsTheHeaderOnTheLineBreakAndFollowsTheLine)
{
    load(QStringLiteral(R"([{"insert":"Title\nbody\n"}])"));
    showToolbar();
    QComboBox *combo = toolbar()->headingCombo();
    EXPECT_EQ(combo->currentText(), QStringLiteral("Normal"));
    // A bare caret inside "Title" puts the heading on that first line.
    select(1, 1);

    combo->showPopup();
    QAbstractItemView *list = combo->view();
    // Clicks row 2 of the open popup list, which is "Heading 2" in the combo's item order.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(2, 0)).center());
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(lastReport(),
              QStringLiteral(
                  R"([{"insert":"Title"},{"insert":"\n","attributes":{"header":2}},{"insert":"body\n"}])"));
    EXPECT_EQ(combo->currentIndex(), 2);

    // Position 8 lies inside "body" ("Title" plus its break take positions 0 to 5), a plain line,
    // so the combo falls back to index 0.
    select(8, 8);
    EXPECT_EQ(combo->currentIndex(), 0);
    select(0, 0);
    EXPECT_EQ(combo->currentIndex(), 2);
    // Level 0 removes the header attribute, and the two lines merge back into a single insert.
    editor->setHeading(0);
    EXPECT_EQ(lastReport(), QStringLiteral(R"([{"insert":"Title\nbody\n"}])"));
}

// Six presses from no indent stop at the cap of 5. Four decreases bring it to 1, and one more
// removes the attribute instead of writing indent 0.
TEST_F(EditorTest, IndentStopsAtFiveAndGoesAwayBelowOne)
{
    load(QStringLiteral(R"([{"insert":"line\n"}])"));
    showToolbar();
    for (int i = 0; i < 6; ++i)
        QTest::mouseClick(button(EditorControl::IncreaseIndent), Qt::LeftButton);
    EXPECT_EQ(lastReport(),
              QStringLiteral(R"([{"insert":"line"},{"insert":"\n","attributes":{"indent":5}}])"));
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(button(EditorControl::DecreaseIndent), Qt::LeftButton);
    EXPECT_EQ(lastReport(),
              QStringLiteral(R"([{"insert":"line"},{"insert":"\n","attributes":{"indent":1}}])"));
    QTest::mouseClick(button(EditorControl::DecreaseIndent), Qt::LeftButton);
    EXPECT_EQ(lastReport(), QStringLiteral(R"([{"insert":"line\n"}])"));
}

// Each line control, pressed once on a plain line and shown as checked.
TEST_F(EditorTest, LineControlsSetTheirAttributeOnTheLineBreak)
{
    // Each line control paired with the attribute object it must put on the line break.
    const std::vector<std::pair<EditorControl, QString>> cases = {
        {EditorControl::NumberedList, QStringLiteral(R"({"list":"ordered"})")},
        {EditorControl::BulletList, QStringLiteral(R"({"list":"bullet"})")},
        {EditorControl::CheckList, QStringLiteral(R"({"list":"unchecked"})")},
        {EditorControl::CodeBlock, QStringLiteral(R"({"code-block":true})")},
        {EditorControl::Quote, QStringLiteral(R"({"blockquote":true})")},
    };
    showToolbar();
    for (const auto &[control, attributes] : cases) {
        // Names the control in any failure, since the loop shares one test body.
        SCOPED_TRACE(editorControlInfo(control).objectName.toStdString());
        // Reloaded for every case so each control starts from a plain line.
        load(QStringLiteral(R"([{"insert":"line\n"}])"));
        QToolButton *b = button(control);
        EXPECT_FALSE(b->isChecked());
        QTest::mouseClick(b, Qt::LeftButton);
        // The expected document is built by placing the control's attribute object between a fixed
        // prefix and the closing "}]".
        EXPECT_EQ(lastReport(), QStringLiteral(R"([{"insert":"line"},{"insert":"\n","attributes":)") +
                                    attributes + QStringLiteral("}]"));
        EXPECT_TRUE(b->isChecked());
        // Pressed again, it takes the attribute away.
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(lastReport(), QStringLiteral(R"([{"insert":"line\n"}])"));
        EXPECT_FALSE(b->isChecked());
    }
}

// Each character control on the selected word "two".
TEST_F(EditorTest, CharacterControlsSetTheirAttributeOnTheSelection)
{
    // Each character control paired with the attribute it puts on the selected text.
    const std::vector<std::pair<EditorControl, QString>> cases = {
        {EditorControl::Italic, QStringLiteral(R"({"italic":true})")},
        {EditorControl::Underline, QStringLiteral(R"({"underline":true})")},
        {EditorControl::Strike, QStringLiteral(R"({"strike":true})")},
        {EditorControl::InlineCode, QStringLiteral(R"({"code":true})")},
        {EditorControl::Subscript, QStringLiteral(R"({"script":"sub"})")},
        {EditorControl::Superscript, QStringLiteral(R"({"script":"super"})")},
    };
    showToolbar();
    for (const auto &[control, attributes] : cases) {
        SCOPED_TRACE(editorControlInfo(control).objectName.toStdString());
        load(QStringLiteral(R"([{"insert":"one two\n"}])"));
        // Reselects "two" after every reload, because loading puts the caret back at the start.
        select(4, 7);
        QTest::mouseClick(button(control), Qt::LeftButton);
        EXPECT_EQ(lastReport(), QStringLiteral(R"([{"insert":"one "},{"insert":"two","attributes":)") +
                                    attributes + QStringLiteral(R"(},{"insert":"\n"}])"));
        // The button follows the selection, so it reads as checked right after formatting it.
        EXPECT_TRUE(button(control)->isChecked());
    }

    // Clear formatting takes everything off, the link too.
    load(QStringLiteral(
        R"([{"insert":"one "},{"insert":"two","attributes":{"bold":true,"italic":true,"link":"https://a.example"}},{"insert":"\n"}])"));
    // The selected word carries bold, italic and a link at once.
    select(4, 7);
    // Clearing must strip every character attribute, including the link, so the document merges
    // back into one insert.
    QTest::mouseClick(button(EditorControl::ClearFormatting), Qt::LeftButton);
    EXPECT_EQ(lastReport(), QStringLiteral(R"([{"insert":"one two\n"}])"));
}

TEST_F(EditorTest, ClickingACheckListBoxTicksAndUnticksTheItem)
{
    // The first line is an unticked check-list item and the second a plain line.
    load(QStringLiteral(
        R"([{"insert":"Buy milk"},{"insert":"\n","attributes":{"list":"unchecked"}},{"insert":"Done\n"}])"));
    // The box position comes from the live layout, so the click lands on the marker whatever the
    // font and theme.
    const QPoint box = checkBoxPoint(text(), text()->document()->firstBlock());
    ASSERT_NE(box, QPoint(-1, -1));

    // A click on the box flips unchecked to checked on that line's break. A second click on the
    // same point flips it back.
    QTest::mouseClick(text()->viewport(), Qt::LeftButton, {}, box);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(
        lastReport(),
        QStringLiteral(
            R"([{"insert":"Buy milk"},{"insert":"\n","attributes":{"list":"checked"}},{"insert":"Done\n"}])"));
    QTest::mouseClick(text()->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(
        lastReport(),
        QStringLiteral(
            R"([{"insert":"Buy milk"},{"insert":"\n","attributes":{"list":"unchecked"}},{"insert":"Done\n"}])"));
}

TEST_F(EditorTest, DocumentsThatCannotBeLoadedAreLoggedAndTheOldOneStays)
{
    // One malformed input, with the error text the editor must log for it.
    struct Case
    {
        const char *name;
        QString json;
        QString error;
    };
    // Covers a JSON array with no operations, a non-array, non-JSON text, retain and delete
    // operations, and an element with no insert.
    const std::vector<Case> cases = {
        {"empty array", QStringLiteral("[]"), QStringLiteral("Document is empty")},
        {"object", QStringLiteral(R"({"insert":"x\n"})"), QStringLiteral("Document must be a JSON array")},
        {"plain text", QStringLiteral("just some words"), QStringLiteral("Document is not valid JSON")},
        {"retain", QStringLiteral(R"([{"retain":3}])"), QStringLiteral("Only insert operations are allowed")},
        {"delete", QStringLiteral(R"([{"insert":"a\n"},{"delete":1}])"),
         QStringLiteral("Only insert operations are allowed")},
        {"no operation", QStringLiteral(R"([{"colour":1}])"), QStringLiteral("Invalid operation data")},
    };
    // Formatted, so the test also shows that a failed load keeps attributes and not just plain
    // text.
    const QString kept =
        QStringLiteral(R"([{"insert":"keep me","attributes":{"bold":true}},{"insert":"\n"}])");
    load(kept);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A capture per case, so the log checked holds only that case's line.
        LogCapture log;
        editor->updateEditorState(c.json);
        const QString written = log.text();
        // Each failure is logged at error level under the Main category with a fixed prefix
        // followed by the reason.
        EXPECT_TRUE(written.contains(QStringLiteral("[error] [Main] Error setting content: ") + c.error))
            << written.toStdString();
        EXPECT_EQ(editor->json(), kept);
        // Neither a rejected load nor the preceding good one sends a report.
        EXPECT_TRUE(reports.isEmpty());
        // Reporting is back on: the next edit reports.
        EXPECT_TRUE(editor->isReporting());
    }
    // The caret is still at the start, where the last good load put it, so "!" joins the bold run
    // at its head.
    QTest::keyClicks(text(), QStringLiteral("!"));
    EXPECT_EQ(lastReport(),
              QStringLiteral(R"([{"insert":"!keep me","attributes":{"bold":true}},{"insert":"\n"}])"));
}

// Checks that a load sends no report, leaves a bare caret at position 0 and clears the undo
// history, and that an empty string is ignored.
TEST_F(EditorTest, LoadingReportsNothingPutsTheCaretAtTheStartAndCannotBeUndone)
{
    // Typed text first, so there is undo history for the load to clear.
    QTest::keyClicks(text(), QStringLiteral("typed"));
    reports.clear();
    const QString doc = QStringLiteral(
        R"([{"insert":"Heading"},{"insert":"\n","attributes":{"header":1}},{"insert":"text\n"}])");
    editor->updateEditorState(doc);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(editor->json(), doc);
    EXPECT_EQ(text()->textCursor().position(), 0);
    EXPECT_FALSE(text()->textCursor().hasSelection());
    EXPECT_FALSE(text()->document()->isUndoAvailable());

    // Empty text keeps what is shown.
    editor->updateEditorState(QString());
    EXPECT_EQ(editor->json(), doc);
    EXPECT_TRUE(reports.isEmpty());
}

// Links take the palette's link colour; a theme change repaints them in the
// new one without touching the note.
TEST_F(EditorTest, ThemeChangeRecoloursLinksAndReportsNothing)
{
    // The first link has no colour of its own; the second carries an explicit colour as well.
    const QString doc = QStringLiteral(
        R"([{"insert":"plain","attributes":{"link":"https://a.org"}},{"insert":" "},)"
        R"({"insert":"red","attributes":{"color":"#FFFF0000","link":"https://b.org"}},{"insert":"\n"}])");
    load(doc);
    const QColor before = QGuiApplication::palette().link().color();
    // Picks a theme other than the current one, so that the palette's link colour changes.
    const QString other = AppState::instance().themeName() == QStringLiteral("dark") ? QStringLiteral("blue")
                                                                                     : QStringLiteral("dark");
    // Applying the theme changes the application palette, and setThemeData signals the change the
    // editor reacts to.
    applyTheme(themeData(other));
    AppState::instance().setThemeData(other);

    const QColor link = QGuiApplication::palette().link().color();
    // Guards the test: if both themes shared a link colour, nothing would be proved.
    ASSERT_NE(link, before);
    const QTextBlock block = text()->document()->begin();
    std::vector<QColor> colours;
    // The first block holds three fragments: the plain link, the space and the coloured link.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        colours.push_back(it.fragment().charFormat().foreground().color());
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[0], link);
    // An explicit colour on a link wins over the palette's link colour.
    EXPECT_EQ(colours[2], QColor(Qt::red));
    // Recolouring only changes display formats; the document, its reports and its undo history
    // stay untouched.
    EXPECT_EQ(editor->json(), doc);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_FALSE(text()->document()->isUndoAvailable());
}

TEST_F(EditorTest, MovingTheCaretReportsTheUnchangedDocument)
{
    const QString doc = QStringLiteral(R"([{"insert":"abc\n"}])");
    load(doc);
    // A caret move with no edit still reports, carrying the unchanged document.
    QTest::keyClick(text(), Qt::Key_Right);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], doc);
    // Extending the selection is a caret move too, and adds one more report.
    QTest::keyClick(text(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(reports.size(), 2);
}

TEST_F(EditorTest, FirstClickIntoAnEmptyEditorReportsTheEmptyDocument)
{
    // The click point lies inside the first line of the empty editor; placing the caret there must
    // report once.
    QTest::mouseClick(text()->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], emptyDoc);
}

TEST_F(EditorTest, TextAreaIsEditableScrollsVerticallyAndReturnStartsALine)
{
    EXPECT_FALSE(text()->isReadOnly());
    // The I-beam cursor shows that the viewport accepts text input.
    EXPECT_EQ(text()->viewport()->cursor().shape(), Qt::IBeamCursor);
    QTest::keyClicks(text(), QStringLiteral("a"));
    // Return starts a new line inside the same insert, since neither line has a line attribute.
    QTest::keyClick(text(), Qt::Key_Return);
    QTest::keyClicks(text(), QStringLiteral("b"));
    EXPECT_EQ(lastReport(), QStringLiteral(R"([{"insert":"a\nb\n"}])"));

    // Long lines wrap; many lines scroll.
    load(QStringLiteral(R"([{"insert":")") + QStringLiteral("word ").repeated(400) +
         QStringLiteral("\\n").repeated(60) + QStringLiteral(R"("}])"));
    // Lets the pending layout run, so the scroll bars reflect the 400 words and 60 line breaks
    // ("\\n" here is the JSON escape for a line break).
    QTest::qWait(0);
    // Lines wrap at the viewport width, so no horizontal scroll bar appears.
    EXPECT_FALSE(text()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(text()->verticalScrollBar()->isVisible());
}

// Before the first show the editor is not live, and updateEditorState leaves the empty document in
// place. From the first show on, loads take effect.
TEST(SimpleEditorLife, SetterIsRegisteredWhenTheEditorIsFirstShown)
{
    QWidget window;
    auto *editor = new SimpleEditor(&window);
    QStringList reports;
    editor->addChangeListener([&](const QString &json) { reports.append(json); });
    QStringList second;
    // A second listener, to show that every change reaches all listeners.
    editor->addChangeListener([&](const QString &json) { second.append(json); });
    const QString doc = QStringLiteral(R"([{"insert":"x\n"}])");

    EXPECT_FALSE(editor->isLive());
    editor->updateEditorState(doc);
    EXPECT_EQ(editor->json(), emptyDoc);

    window.show();
    EXPECT_TRUE(editor->isLive());
    editor->updateEditorState(doc);
    EXPECT_EQ(editor->json(), doc);
    // Hiding and showing again does not register a second setter.
    window.hide();
    window.show();
    // Calling onChanges directly passes the given string unchanged to every listener, whatever it
    // contains.
    editor->onChanges(QStringLiteral("a"));
    EXPECT_EQ(reports, QStringList{QStringLiteral("a")});
    EXPECT_EQ(second, QStringList{QStringLiteral("a")});
}

// Two editors in one window with different keys must keep separate documents.
TEST(SimpleEditorLife, EditorsHaveTheirOwnDocuments)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *first = new SimpleEditor(&window);
    auto *second = new SimpleEditor(&window);
    first->setKey(QStringLiteral("a"));
    second->setKey(QStringLiteral("b"));
    column->addWidget(first);
    column->addWidget(second);
    window.show();
    first->updateEditorState(QStringLiteral(R"([{"insert":"first\n"}])"));
    // Typing goes to the second editor only; the first keeps what was loaded into it.
    QTest::keyClicks(second->textEdit(), QStringLiteral("second"));
    EXPECT_EQ(first->json(), QStringLiteral(R"([{"insert":"first\n"}])"));
    EXPECT_EQ(second->json(), QStringLiteral(R"([{"insert":"second\n"}])"));
    EXPECT_EQ(first->key(), QStringLiteral("a"));
    EXPECT_NE(first->document(), second->document());
}

TEST_F(EditorTest, ToolbarIsHiddenAtStartAndTheArrowsShowAndHideIt)
{
    // The show and hide arrows are separate buttons that trade visibility as the row opens and
    // closes.
    QToolButton *show = editor->showToolbarButton();
    QToolButton *hide = editor->hideToolbarButton();
    EXPECT_FALSE(editor->toolbarVisible());
    EXPECT_FALSE(editor->toolbarRow()->isVisible());
    ASSERT_TRUE(show->isVisible());
    // Over the top-right corner of the editor, above the text.
    EXPECT_LE(editor->width() - show->geometry().right(), 8);
    EXPECT_LE(show->geometry().top(), 8);
    EXPECT_GT(show->geometry().top(), -1);
    EXPECT_EQ(show->width(), show->height());
    // childAt returning the button means nothing is stacked above it at its centre.
    EXPECT_EQ(editor->childAt(show->geometry().center()), show);

    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_TRUE(editor->toolbarRow()->isVisible());
    EXPECT_FALSE(show->isVisible());
    ASSERT_TRUE(hide->isVisible());
    // The row lies above the text; the hide button at the row's end.
    const QRect row = editor->toolbarRow()->geometry();
    EXPECT_LE(row.bottom(), text()->geometry().top());
    // The hide button starts at or right of the toolbar's right edge, so it never overlaps a
    // formatting control.
    EXPECT_GE(hide->mapTo(editor, QPoint(0, 0)).x(),
              toolbar()->mapTo(editor, QPoint(toolbar()->width(), 0)).x());
    EXPECT_LE(row.right() - hide->mapTo(editor, QPoint(hide->width(), 0)).x(), 8);

    QTest::mouseClick(hide, Qt::LeftButton);
    EXPECT_FALSE(editor->toolbarVisible());
    EXPECT_FALSE(editor->toolbarRow()->isVisible());
    EXPECT_TRUE(show->isVisible());
    // Text keeps a margin of 10, and at the right it ends before the show
    // button's gutter begins.
    const QRect area = text()->geometry();
    // With the row hidden, the text keeps a 10-pixel margin on the top, left and bottom.
    EXPECT_EQ(area.top(), 10);
    EXPECT_EQ(area.left(), 10);
    EXPECT_LT(area.right(), show->geometry().left());
    // QRect bottom is inclusive, hence the -1. For example, a height of 380 with bottom 369 gives
    // 380 - 369 - 1 = 10.
    EXPECT_EQ(editor->height() - area.bottom() - 1, 10);
    QTest::mouseClick(show, Qt::LeftButton);
    // With the row shown, the right gutter reserved for the show button goes away, and the text
    // reaches the same 10-pixel margin on the right.
    EXPECT_EQ(editor->width() - text()->geometry().right() - 1, 10);
}

// The expected toolbar items in order, with their object names and tooltips. Dividers have an
// empty tooltip, and every tool button must carry an icon.
TEST_F(EditorTest, ToolbarHasExactlyTheFiveGroupsInOrder)
{
    struct Expected
    {
        const char *name;
        const char *tip;
    };
    const std::vector<Expected> expected = {
        {"BoldButton", "Bold (Ctrl+B)"},
        {"ItalicButton", "Italic (Ctrl+I)"},
        {"UnderlineButton", "Underline (Ctrl+U)"},
        {"StrikeButton", "Strike-through"},
        {"InlineCodeButton", "Inline code"},
        {"SubscriptButton", "Subscript"},
        {"SuperscriptButton", "Superscript"},
        {"TextColorButton", "Text colour"},
        {"BackgroundColorButton", "Background colour"},
        {"ClearFormattingButton", "Clear formatting"},
        {"ToolbarDivider", ""},
        {"HeadingCombo", "Heading style"},
        {"ToolbarDivider", ""},
        {"NumberedListButton", "Numbered list"},
        {"BulletListButton", "Bullet list"},
        {"CheckListButton", "Check list"},
        {"CodeBlockButton", "Code block"},
        {"ToolbarDivider", ""},
        {"QuoteButton", "Quote"},
        {"IncreaseIndentButton", "Increase indent"},
        {"DecreaseIndentButton", "Decrease indent"},
        {"ToolbarDivider", ""},
        {"LinkButton", "Link (Ctrl+K)"},
        {"SearchButton", "Search in the text (Ctrl+F)"},
        {"CutButton", "Cut (Ctrl+X)"},
        {"CopyButton", "Copy (Ctrl+C)"},
        {"PasteButton", "Paste (Ctrl+V)"},
    };
    const QList<QWidget *> items = toolbar()->items();
    // 27 items: 22 buttons, 4 dividers and the heading combo.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(items[i]->objectName(), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(items[i]->toolTip(), QString::fromUtf8(expected[i].tip));
        // Only tool buttons are checked for icons; dividers and the combo are skipped.
        if (auto *b = qobject_cast<QToolButton *>(items[i])) {
            EXPECT_FALSE(b->icon().isNull());
        }
    }
    // The combo's row index is the header level, with 0 meaning no header.
    const QStringList headings = {QStringLiteral("Normal"), QStringLiteral("Heading 1"),
                                  QStringLiteral("Heading 2"), QStringLiteral("Heading 3")};
    QComboBox *combo = toolbar()->headingCombo();
    ASSERT_EQ(combo->count(), headings.size());
    for (int i = 0; i < combo->count(); ++i)
        EXPECT_EQ(combo->itemText(i), headings[i]);
    // Nothing else in the toolbar: no undo, fonts, alignment...
    EXPECT_EQ(toolbar()->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly).size(), 22);
}

TEST(EditorIcons, ToolbarGlyphsAreInTheIconFont)
{
    // Glyphs are looked up in the icon font at the size passed to materialIconFont.
    const QFontMetrics metrics(materialIconFont(24));
    std::set<char16_t> seen;
    for (const EditorControlInfo &info : editorControls()) {
        // A zero glyph marks a control without an icon glyph, such as the combo and the dividers;
        // it is skipped.
        if (!info.glyph)
            continue;
        SCOPED_TRACE(info.objectName.toStdString());
        EXPECT_TRUE(metrics.inFontUcs4(info.glyph));
        // Two controls never look the same.
        EXPECT_TRUE(seen.insert(info.glyph).second);
    }
    // The arrow and close glyphs used outside the control table must exist too.
    for (char16_t glyph : {Icons::expandMore, Icons::expandLess, Icons::close})
        EXPECT_TRUE(metrics.inFontUcs4(glyph));
}

// Checks that the toolbar's rows are centred and hold no divider at an edge, first in one wide row
// and then wrapped into several narrow ones.
TEST_F(EditorTest, ToolbarIsCentredAndWrapsOntoMoreRowsWhenNarrow)
{
    showToolbar();
    // Rows as the centre lines of the controls that are shown.
    auto rows = [&] {
        std::map<int, std::pair<int, int>> spans; // centre y -> left, right
        int dividersAtEdges = 0;
        for (QWidget *item : toolbar()->items()) {
            const QRect g = item->geometry();
            // The layout gives zero size to items it leaves out, and only dividers may be left
            // out.
            if (g.width() <= 0 || g.height() <= 0) {
                EXPECT_EQ(item->objectName(), QStringLiteral("ToolbarDivider"));
                continue;
            }
            // Dividing by 4 puts items of slightly different heights into one key; for example,
            // centres at 13 and 15 both map to 3.
            const int y = g.center().y() / 4;
            auto it = spans.find(y);
            if (it == spans.end())
                spans[y] = {g.left(), g.right()};
            else
                it->second = {std::min(it->second.first, g.left()), std::max(it->second.second, g.right())};
        }
        // Second pass, once all row spans are known: a shown divider touching its row's left or
        // right end counts as a fault.
        for (QWidget *item : toolbar()->items()) {
            const QRect g = item->geometry();
            if (item->objectName() != QStringLiteral("ToolbarDivider") || g.width() <= 0)
                continue;
            const auto &span = spans[g.center().y() / 4];
            if (g.left() == span.first || g.right() == span.second)
                ++dividersAtEdges;
        }
        EXPECT_EQ(dividersAtEdges, 0);
        return spans;
    };

    // At 1400 pixels wide everything fits in one row.
    _window.resize(1400, 400);
    QTest::qWait(0);
    auto wide = rows();
    ASSERT_EQ(wide.size(), 1u);
    const auto [left, right] = wide.begin()->second;
    // Centred within 2 pixels: the gap on the left equals width - 1 - right. For example, width
    // 1000, left 100 and right 899 give 1000 - 1 - 899 = 100.
    EXPECT_LE(std::abs(left - (toolbar()->width() - 1 - right)), 2);

    // At 360 pixels wide the items must wrap onto at least three rows, each inside the toolbar and
    // centred.
    _window.resize(360, 500);
    QTest::qWait(0);
    auto narrow = rows();
    EXPECT_GE(narrow.size(), 3u);
    for (const auto &[y, span] : narrow) {
        EXPECT_GE(span.first, 0);
        EXPECT_LT(span.second, toolbar()->width());
        EXPECT_LE(std::abs(span.first - (toolbar()->width() - 1 - span.second)), 2);
    }
    // The rows push the text down rather than covering it.
    EXPECT_LE(editor->toolbarRow()->geometry().bottom(), text()->geometry().top());
    // At least 30 pixels per row, so the row widget actually grows with the wrapping.
    EXPECT_GE(editor->toolbarRow()->height(), static_cast<int>(narrow.size()) * 30);
}

// Five items of widths 40, 10, 40, 10 and 40 are laid out at 140, 100 and 45 pixels wide, checking
// heights, positions and which dividers are dropped.
TEST(FlowLayoutTest, LeavesOutDividersAtRowEdges)
{
    // A divider as the toolbar has them: a preferred size and no minimum.
    struct Divider : QWidget
    {
        using QWidget::QWidget;
        // The divider has a preferred size but no fixed size, which lets the layout shrink it to
        // nothing.
        QSize sizeHint() const override { return {10, 10}; }
    };
    QWidget host;
    auto *flow = new FlowLayout(&host, 0, 0);
    auto add = [&](int width, bool divider) {
        QWidget *w = nullptr;
        if (divider) {
            w = new Divider(&host);
            // The property marks the widget as a divider the layout may leave out at a row edge.
            w->setProperty(FlowLayout::dividerProperty, true);
        } else {
            w = new QWidget(&host);
            w->setFixedSize(width, 10);
        }
        flow->addWidget(w);
        return w;
    };
    QWidget *a = add(40, false);
    QWidget *d1 = add(10, true);
    QWidget *b = add(40, false);
    QWidget *d2 = add(10, true);
    QWidget *c = add(40, false);
    // One row holds everything: 40 + 10 + 40 + 10 + 40 = 140 wide and 10 high.
    EXPECT_EQ(flow->sizeHint(), QSize(140, 10));
    EXPECT_EQ(flow->heightForWidth(140), 10);
    // 100 wide: "a | b" fits (90), the second divider would end the row and
    // is dropped, c starts row two, centred.
    EXPECT_EQ(flow->heightForWidth(100), 20);
    // Row one, "a | b", is 90 wide and centred in 100, so it starts at 5. d1 follows at 45 and b
    // at 55. c sits alone on row two at (100 - 40) / 2 = 30, y 10.
    flow->setGeometry(QRect(0, 0, 100, 20));
    EXPECT_EQ(a->geometry(), QRect(5, 0, 40, 10));
    EXPECT_EQ(d1->geometry().x(), 45);
    EXPECT_EQ(b->geometry(), QRect(55, 0, 40, 10));
    EXPECT_TRUE(d2->geometry().isEmpty());
    EXPECT_EQ(c->geometry(), QRect(30, 10, 40, 10));
    // 45 wide: one item a row, no dividers anywhere.
    EXPECT_EQ(flow->heightForWidth(45), 30);
    flow->setGeometry(QRect(0, 0, 45, 30));
    EXPECT_TRUE(d1->geometry().isEmpty());
    EXPECT_TRUE(d2->geometry().isEmpty());
    EXPECT_EQ(b->geometry().y(), 10);
}

TEST_F(EditorTest, ShortcutsWorkWhileTheTextHasTheFocus)
{
    const std::vector<std::pair<Qt::Key, QString>> cases = {
        {Qt::Key_B, QStringLiteral(R"({"bold":true})")},
        {Qt::Key_I, QStringLiteral(R"({"italic":true})")},
        {Qt::Key_U, QStringLiteral(R"({"underline":true})")},
    };
    // Each shortcut is tried on a freshly loaded "one two" with "two" selected.
    for (const auto &[key, attributes] : cases) {
        load(QStringLiteral(R"([{"insert":"one two\n"}])"));
        select(4, 7);
        QTest::keyClick(text(), key, Qt::ControlModifier);
        EXPECT_EQ(lastReport(), QStringLiteral(R"([{"insert":"one "},{"insert":"two","attributes":)") +
                                    attributes + QStringLiteral(R"(},{"insert":"\n"}])"));
    }

    // Ctrl+K asks for the link (and does not delete the rest of the line).
    select(0, 3);
    // Ctrl+K opens the link sheet and must leave the text alone; the underline from the last case
    // is still there afterwards.
    QTest::keyClick(text(), Qt::Key_K, Qt::ControlModifier);
    auto *sheet = qobject_cast<LinkSheet *>(ModalSheet::current());
    ASSERT_NE(sheet, nullptr);
    // Dismissed without choosing; the wait lets the sheet finish closing before focus is checked.
    sheet->dismiss();
    QTest::qWait(0);
    // The window manager gives the window back its activation.
    QApplication::setActiveWindow(&_window);
    EXPECT_EQ(editor->json(),
              QStringLiteral(
                  R"([{"insert":"one "},{"insert":"two","attributes":{"underline":true}},{"insert":"\n"}])"));

    // Ctrl+F opens the search with the selection; Escape closes it.
    text()->setFocus();
    // The find bar opens with the selected "one" (positions 0 to 3) in its field.
    QTest::keyClick(text(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(editor->findBar()->isVisible());
    EXPECT_EQ(editor->findBar()->field()->text(), QStringLiteral("one"));
    // Escape in the find field closes the bar and hands focus back to the text.
    QTest::keyClick(editor->findBar()->field(), Qt::Key_Escape);
    EXPECT_FALSE(editor->findBar()->isVisible());
    EXPECT_TRUE(text()->hasFocus());

    // The clipboard keys are the text's own.
    select(0, 4);
    // Cutting "one " leaves the underlined "two" and puts the plain text on the clipboard.
    QTest::keyClick(text(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("one "));
    QTest::keyClick(text(), Qt::Key_End);
    // Pasted at the end of the line, the plain "one " does not pick up the underline of "two"
    // before it.
    QTest::keyClick(text(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->json(),
              QStringLiteral(R"([{"insert":"two","attributes":{"underline":true}},{"insert":"one \n"}])"));
}

// Checks setting a link from the sheet, opening it only on Ctrl+click, its tooltip, and removing
// it by submitting an empty address.
TEST_F(EditorTest, LinkIsSetFromTheSheetAndOpensOnCtrlClick)
{
    UrlCatcher catcher;
    // Registers a handler for a test-only URL scheme, so opening a link is recorded by the catcher
    // instead of launching anything.
    QDesktopServices::setUrlHandler(QStringLiteral("tessary-test"), &catcher, "open");
    load(QStringLiteral(R"([{"insert":"see the docs here\n"}])"));
    showToolbar();
    // Positions 8 to 12 are "docs".
    select(8, 12);
    QTest::mouseClick(button(EditorControl::Link), Qt::LeftButton);
    auto *sheet = qobject_cast<LinkSheet *>(ModalSheet::current());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->field()->text().isEmpty());
    // The spaces around the address do not reach the stored link.
    sheet->field()->setText(QStringLiteral(" tessary-test://docs/page "));
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    EXPECT_EQ(ModalSheet::current(), nullptr);
    EXPECT_EQ(
        lastReport(),
        QStringLiteral(
            R"([{"insert":"see the "},{"insert":"docs","attributes":{"link":"tessary-test://docs/page"}},{"insert":" here\n"}])"));
    EXPECT_TRUE(button(EditorControl::Link)->isChecked());

    QTextCursor inside(text()->document());
    // Position 10 is inside "docs", so its cursor rectangle lies on the link.
    inside.setPosition(10);
    const QPoint onLink = text()->cursorRect(inside).center();
    ASSERT_EQ(text()->anchorAt(onLink), QStringLiteral("tessary-test://docs/page"));

    // A plain click edits; Ctrl+click opens.
    QTest::mouseClick(text()->viewport(), Qt::LeftButton, {}, onLink);
    EXPECT_TRUE(catcher.urls.isEmpty());
    QTest::mouseClick(text()->viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("tessary-test://docs/page")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("tessary-test"));

    // The tooltip says how to open it.
    QHelpEvent help(QEvent::ToolTip, onLink, text()->viewport()->mapToGlobal(onLink));
    QApplication::sendEvent(text()->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), EditorTextEdit::linkToolTip(QStringLiteral("tessary-test://docs/page")));
    QToolTip::hideText();

    // The sheet opens on the current link; an empty address removes it.
    QTest::mouseClick(button(EditorControl::Link), Qt::LeftButton);
    sheet = qobject_cast<LinkSheet *>(ModalSheet::current());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->field()->text(), QStringLiteral("tessary-test://docs/page"));
    sheet->field()->clear();
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    EXPECT_EQ(lastReport(), QStringLiteral(R"([{"insert":"see the docs here\n"}])"));
}

TEST_F(EditorTest, CancelledLinkSheetChangesNothing)
{
    load(QStringLiteral(R"([{"insert":"word\n"}])"));
    select(0, 4);
    // Opened directly rather than through the toolbar; cancelling must leave the document
    // unchanged even though the field held an address.
    editor->editLink();
    auto *sheet = qobject_cast<LinkSheet *>(ModalSheet::current());
    ASSERT_NE(sheet, nullptr);
    sheet->field()->setText(QStringLiteral("https://example.com"));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(ModalSheet::current(), nullptr);
    EXPECT_EQ(editor->json(), QStringLiteral(R"([{"insert":"word\n"}])"));
}

// Checks that matching ignores case, wraps both ways, and that closing the bar removes the
// highlights.
TEST_F(EditorTest, SearchHighlightsAndSelectsMatchesRoundTheText)
{
    load(QStringLiteral(R"([{"insert":"alpha beta\nAlpha gamma alpha\n"}])"));
    showToolbar();
    QTest::mouseClick(button(EditorControl::Search), Qt::LeftButton);
    FindBar *bar = editor->findBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->field()->hasFocus());
    // Below the toolbar, above the text.
    EXPECT_LE(bar->geometry().bottom(), text()->geometry().top());

    QTest::keyClicks(bar->field(), QStringLiteral("alpha"));
    // Case is ignored: "alpha", "Alpha" and the final "alpha" make three matches, each highlighted
    // by an extra selection.
    EXPECT_EQ(bar->matchCount(), 3);
    EXPECT_EQ(text()->extraSelections().size(), 3);
    auto selected = [&] {
        const QTextCursor c = text()->textCursor();
        return std::make_pair(c.selectionStart(), c.selectionEnd());
    };
    // The first match is selected as soon as it is typed.
    EXPECT_EQ(selected(), std::make_pair(0, 5));
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("1 of 3"));
    QTest::keyClick(bar->field(), Qt::Key_Return);
    // "alpha beta\n" takes 11 characters, so "Alpha" spans 11 to 16. "Alpha gamma " adds 12 more,
    // so the last match spans 23 to 28.
    EXPECT_EQ(selected(), std::make_pair(11, 16));
    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    EXPECT_EQ(selected(), std::make_pair(23, 28));
    QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
    // Next after the last match wraps to the first.
    EXPECT_EQ(selected(), std::make_pair(0, 5));
    // Shift+Return steps backwards, wrapping from the first match to the last.
    QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(selected(), std::make_pair(23, 28));
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("3 of 3"));
    // Selecting a match is a caret move, and reported.
    EXPECT_FALSE(reports.isEmpty());

    bar->field()->clear();
    QTest::keyClicks(bar->field(), QStringLiteral("zeta"));
    // With no match, the count label reads "No matches" instead of "0 of 0".
    EXPECT_EQ(bar->matchCount(), 0);
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("No matches"));

    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());
    // Closing removes all match highlights from the text.
    EXPECT_TRUE(text()->extraSelections().isEmpty());
}

// Checks that pasted HTML and Markdown keep bold, heading and bullet formatting, and that plain
// text is pasted as it is.
TEST_F(EditorTest, PastedHtmlAndMarkdownKeepTheirFormatting)
{
    struct Case
    {
        const char *name;
        QString mime;
        QByteArray data;
    };
    const std::vector<Case> cases = {
        {"html", QStringLiteral("text/html"), "<p>plain <b>bold</b></p><h2>Head</h2><ul><li>item</li></ul>"},
        {"markdown", QStringLiteral("text/markdown"), "plain **bold**\n\n## Head\n\n- item\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(emptyDoc);
        // The clipboard takes ownership of the mime data.
        auto *data = new QMimeData;
        data->setData(c.mime, c.data);
        // Plain text sits alongside the rich format; the checks below only pass if the rich format
        // was used.
        data->setText(QStringLiteral("plain bold Head item"));
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(text(), Qt::Key_V, Qt::ControlModifier);
        const Json ops = Json::parse(lastReport().toStdString());
        bool bold = false, header = false, bullet = false;
        // The flags are set if any operation carries the formatting, so the exact splitting of
        // inserts does not matter.
        for (const Json &op : ops) {
            const std::string insert = op["insert"].get<std::string>();
            const Json attributes = op.value("attributes", Json::object());
            bold |= insert == "bold" && attributes.value("bold", false);
            // A level-2 header must sit on a line break, as in the editor's own documents.
            header |= insert == "\n" && attributes.value("header", 0) == 2;
            bullet |= insert == "\n" && attributes.value("list", "") == "bullet";
        }
        EXPECT_TRUE(bold) << lastReport().toStdString();
        EXPECT_TRUE(header) << lastReport().toStdString();
        EXPECT_TRUE(bullet) << lastReport().toStdString();
    }

    // Plain text is plain, Markdown-looking or not.
    load(emptyDoc);
    // Plain text on the clipboard is never read as Markdown, so the hashes and asterisks stay
    // literal.
    QApplication::clipboard()->setText(QStringLiteral("## not **a** heading"));
    QTest::keyClick(text(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(lastReport(), QStringLiteral(R"([{"insert":"## not **a** heading\n"}])"));
}

// Checks that copying carries the whole document through the clipboard, including attributes and
// embeds the editor does not display, and that a partial line pastes into the middle of another
// line.
TEST_F(EditorTest, CopyAndPasteBetweenEditorsKeepsTheWholeDocument)
{
    // Attributes and items the editor does not show travel too.
    const QString doc = QStringLiteral(
        R"([{"insert":"Plan"},{"insert":"\n","attributes":{"header":1}},{"insert":"warm","attributes":{"bold":true,"font":"serif"}},{"insert":" "},{"insert":{"image":"a.png"}},{"insert":" day"},{"insert":"\n","attributes":{"list":"checked"}},{"insert":"x"},{"insert":"\n","attributes":{"list":"unchecked"}}])");
    load(doc);
    text()->selectAll();
    QTest::keyClick(text(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // The copy offers the editor's own document format for lossless pastes, plus HTML and plain
    // text for other programs.
    EXPECT_TRUE(copied->hasFormat(EditorTextEdit::documentMimeType()));
    EXPECT_TRUE(copied->hasHtml());
    EXPECT_TRUE(copied->text().startsWith(QStringLiteral("Plan\n")));

    QWidget window;
    auto *other = new SimpleEditor(&window);
    window.show();
    QStringList otherReports;
    other->addChangeListener([&](const QString &json) { otherReports.append(json); });
    // The fresh editor is empty, so its paste must reproduce the source document exactly, image
    // embed and font attribute included.
    QTest::keyClick(other->textEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(other->json(), doc);
    ASSERT_FALSE(otherReports.isEmpty());
    EXPECT_EQ(otherReports.last(), doc);

    // A part of a line pastes into the middle of another line.
    load(QStringLiteral(R"([{"insert":"ab\n"}])"));
    other->updateEditorState(
        QStringLiteral(R"([{"insert":"x "},{"insert":"bold","attributes":{"bold":true}},{"insert":"\n"}])"));
    // Positions 2 to 6 are "bold" in "x bold".
    QTextCursor part(other->document());
    part.setPosition(2);
    part.setPosition(6, QTextCursor::KeepAnchor);
    other->textEdit()->setTextCursor(part);
    // Copies from the other editor directly, through the clipboard like a key press.
    other->textEdit()->copy();
    select(1, 1);
    // The caret sits between "a" and "b", so the bold word lands between them and the line's break
    // is untouched.
    QTest::keyClick(text(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(
        lastReport(),
        QStringLiteral(R"([{"insert":"a"},{"insert":"bold","attributes":{"bold":true}},{"insert":"b\n"}])"));
}

// Checks that a swatch sets the text colour, the full dialog sets the background, and "No colour"
// removes only the text colour.
TEST_F(EditorTest, ColourPopupSetsAndRemovesColours)
{
    load(QStringLiteral(R"([{"insert":"one two\n"}])"));
    showToolbar();
    select(4, 7);
    QTest::mouseClick(button(EditorControl::TextColor), Qt::LeftButton);
    auto *popup = qobject_cast<ColorPopup *>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    QToolButton *red = nullptr;
    // Swatches are found by object name, and the one wanted by its stored colour, the same value
    // the expected JSON carries.
    for (QToolButton *swatch : popup->findChildren<QToolButton *>(QStringLiteral("ColorSwatch")))
        if (swatch->property("swatchColor").value<QColor>() == QColor::fromRgba(0xFFF44336))
            red = swatch;
    ASSERT_NE(red, nullptr);
    QTest::mouseClick(red, Qt::LeftButton);
    // Lets the popup finish closing after the click.
    QTest::qWait(0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(
        lastReport(),
        QStringLiteral(
            R"([{"insert":"one "},{"insert":"two","attributes":{"color":"#FFF44336"}},{"insert":"\n"}])"));

    // Background through the full dialog, which does not block.
    QTest::mouseClick(button(EditorControl::BackgroundColor), Qt::LeftButton);
    popup = qobject_cast<ColorPopup *>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    // The full dialog opens without blocking, so the test finds it as the active modal widget and
    // answers it directly.
    QTest::mouseClick(popup->moreButton(), Qt::LeftButton);
    QTest::qWait(0);
    auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Accepting applies the background, while the text colour set earlier stays.
    dialog->setCurrentColor(QColor::fromRgba(0xFF00FF00));
    dialog->accept();
    QTest::qWait(0);
    EXPECT_EQ(
        lastReport(),
        QStringLiteral(
            R"([{"insert":"one "},{"insert":"two","attributes":{"color":"#FFF44336","background":"#FF00FF00"}},{"insert":"\n"}])"));

    // "No colour" takes the text colour away again.
    QTest::mouseClick(button(EditorControl::TextColor), Qt::LeftButton);
    popup = qobject_cast<ColorPopup *>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    // Removes the color key only; the background survives.
    QTest::mouseClick(popup->noColorButton(), Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_EQ(
        lastReport(),
        QStringLiteral(
            R"([{"insert":"one "},{"insert":"two","attributes":{"background":"#FF00FF00"}},{"insert":"\n"}])"));
}

namespace {

// The attributes of the first insert holding the text, in a reported document.
Json attributesOf(const QString &json, const std::string &text)
{
    // Returns the attributes of the first string insert containing the given text. Embeds such as
    // images have a non-string insert and are skipped. An insert without attributes yields an
    // empty object, and a missing text records a failure and returns an empty object as well.
    for (const Json &op : Json::parse(json.toStdString())) {
        if (op["insert"].is_string() && op["insert"].get<std::string>().find(text) != std::string::npos)
            return op.value("attributes", Json::object());
    }
    ADD_FAILURE() << "no insert holds " << text << " in " << json.toStdString();
    return Json::object();
}

// What a character looks like, as far as line formatting decides it.
struct Look
{
    // Point size, weight and font families: the font properties a line format such as a heading or
    // code block can change.
    qreal size;
    int weight;
    QStringList families;
    // Defaulted, so two looks are equal only when all three fields match.
    bool operator==(const Look &) const = default;
};

// The cursor's character format is that of the character just before the position, so position 7
// looks at the character at index 6.
Look lookAt(QTextDocument &doc, int position)
{
    QTextCursor cursor(&doc);
    cursor.setPosition(position);
    const QFont font = cursor.charFormat().font();
    return {font.pointSizeF(), font.weight(), font.families()};
}

} // namespace

// Checks that a heading or code block chosen on an empty line makes the typed text look the same
// as when the stored document is loaded again.
TEST_F(EditorTest, LineFormatChosenOnAnEmptyLineShowsWhileTyping)
{
    // Whatever the line control, the typed text must look as it will when
    // the stored document is opened again.
    struct Case
    {
        const char *name;
        std::function<void(SimpleEditor *)> choose;
    };
    const std::vector<Case> cases = {
        {"heading 1", [](SimpleEditor *e) { e->setHeading(1); }},
        {"heading 3", [](SimpleEditor *e) { e->setHeading(3); }},
        {"code block", [](SimpleEditor *e) { e->trigger(EditorControl::CodeBlock); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Position 6 is the empty second line, just after "Intro" and its break.
        load(QStringLiteral(R"([{"insert":"Intro\n\n"}])"));
        select(6, 6);
        c.choose(editor);
        // "Big" fills positions 6 to 9, so position 7 looks at "B".
        QTest::keyClicks(text(), QStringLiteral("Big"));
        const QString stored = editor->json();
        ASSERT_TRUE(stored.contains(QStringLiteral("Big")));

        QTextDocument reopened;
        // Both documents share one default font, so any difference can only come from the line
        // formatting.
        reopened.setDefaultFont(editor->document()->defaultFont());
        richtext::loadDocument(reopened, stored);
        const Look shown = lookAt(*editor->document(), 7);
        const Look expected = lookAt(reopened, 7);
        EXPECT_EQ(shown.size, expected.size);
        EXPECT_EQ(shown.weight, expected.weight);
        EXPECT_EQ(shown.families, expected.families);
        // And it differs from the body text above it.
        EXPECT_FALSE(shown == lookAt(*editor->document(), 1));
    }
}

// Checks that text started on a new line after a link, or pasted as plain text right after it, is
// not linked, while text colour does carry on after Return.
TEST_F(EditorTest, NewLinesAndPastedPlainTextDoNotContinueALink)
{
    const QString linkAtEnd = QStringLiteral(
        R"([{"insert":"see "},{"insert":"docs","attributes":{"link":"https://example.com/d"}},{"insert":"\n"}])");
    const QString redAtEnd = QStringLiteral(
        R"([{"insert":"see "},{"insert":"red","attributes":{"color":"#FFFF0000"}},{"insert":"\n"}])");
    // Pastes plain text through the real clipboard with Ctrl+V.
    const auto paste = [this](const QString &plain) {
        QApplication::clipboard()->setText(plain);
        QTest::keyClick(text(), Qt::Key_V, Qt::ControlModifier);
    };
    struct Case
    {
        const char *name;
        QString document;
        // The caret position where each case starts: 8 is right after "docs", and 7 right after
        // "red".
        int caret;
        std::function<void()> act;
        // A substring used to find the insert whose attributes are checked.
        std::string probe;
        // The attribute expected on the probe, or none at all when empty.
        std::string attribute;
    };
    const std::vector<Case> cases = {
        {"typed after Return", linkAtEnd, 8,
         [this] {
             QTest::keyClick(text(), Qt::Key_Return);
             QTest::keyClicks(text(), QStringLiteral("next"));
         },
         "next", ""},
        {"pasted after Return", linkAtEnd, 8,
         [&] {
             QTest::keyClick(text(), Qt::Key_Return);
             paste(QStringLiteral("one\ntwo"));
         },
         "two", ""},
        {"pasted right after the link", linkAtEnd, 8, [&] { paste(QStringLiteral(" more")); }, " more", ""},
        // Text colour carries on to the new line, as in word processors.
        {"colour after Return", redAtEnd, 7,
         [this] {
             QTest::keyClick(text(), Qt::Key_Return);
             QTest::keyClicks(text(), QStringLiteral("still"));
         },
         "still", "color"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.document);
        select(c.caret, c.caret);
        c.act();
        const Json attributes = attributesOf(editor->json(), c.probe);
        // No case may carry the link onto the probed text, whatever else it keeps.
        EXPECT_FALSE(attributes.contains("link")) << editor->json().toStdString();
        if (!c.attribute.empty()) {
            EXPECT_TRUE(attributes.contains(c.attribute)) << editor->json().toStdString();
        }
        // The link itself stays.
        if (c.document == linkAtEnd) {
            EXPECT_EQ(attributesOf(editor->json(), "docs").value("link", ""), "https://example.com/d");
        }
    }
}

TEST_F(EditorTest, ShowToolbarButtonCoversNoOtherControl)
{
    QString lines;
    // 80 lines, each ended by the JSON escape for a line break, are enough to bring up the
    // vertical scroll bar at the test's window height.
    for (int i = 0; i < 80; ++i)
        lines += QStringLiteral("line %1\\n").arg(i);
    load(QStringLiteral(R"([{"insert":")") + lines + QStringLiteral(R"("}])"));
    // The find bar is opened so its buttons near the top right are among the controls checked.
    editor->openFindBar();
    QTest::qWait(0);
    ASSERT_TRUE(editor->findBar()->isVisible());
    ASSERT_TRUE(text()->verticalScrollBar()->isVisible());

    // Every control answers a click at its centre and at its top corners.
    QList<QWidget *> controls;
    // Every button in the editor, including the find bar's, plus the scroll bar, whose top end
    // sits under the show button's corner.
    for (QAbstractButton *b : editor->findChildren<QAbstractButton *>())
        controls.append(b);
    controls.append(text()->verticalScrollBar());
    for (QWidget *control : controls) {
        // Hidden controls cannot be clicked, and the show button is the one being checked against.
        if (!control->isVisibleTo(editor) || control == editor->showToolbarButton())
            continue;
        SCOPED_TRACE(control->objectName().toStdString());
        const QRect r(control->mapTo(editor, QPoint(0, 0)), control->size());
        // The centre plus points 2 pixels in from each top corner; the show button floats over the
        // top-right area.
        for (const QPoint &p : {r.center(), r.topLeft() + QPoint(2, 2), r.topRight() + QPoint(-2, 2)}) {
            QWidget *hit = editor->childAt(p);
            // The hit may be the control or one of its children, such as a scroll bar's inner
            // parts.
            EXPECT_TRUE(hit == control || control->isAncestorOf(hit))
                << "covered by " << (hit ? hit->objectName().toStdString() : "nothing");
        }
    }
    QTest::mouseClick(editor->findBar()->findChild<QToolButton *>(QStringLiteral("FindClose")),
                      Qt::LeftButton);
    EXPECT_FALSE(editor->findBar()->isVisible());
}

// Checks that clicking the show and hide arrows leaves keyboard focus in the text, so typing
// continues. The editor sits in a scroll area, which could otherwise take the focus.
TEST(EditorFocus, ShowingAndHidingTheToolbarKeepsTheCaretInTheText)
{
    applyTheme(themeData(AppState::instance().themeName()));
    // Inside a scroll area, as in a card of the journal: a click that gives
    // the focus away would hand it to the scroll area.
    QWidget window;
    window.resize(900, 500);
    auto *column = new QVBoxLayout(&window);
    auto *scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    column->addWidget(scroll);
    // Has no parent yet; setWidget hands ownership to the scroll area.
    auto *editor = new SimpleEditor;
    // Keeps the editor tall enough inside the resizable scroll area for the show button and the
    // text.
    editor->setMinimumHeight(400);
    scroll->setWidget(editor);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    editor->textEdit()->setFocus();
    QTest::keyClicks(editor->textEdit(), QStringLiteral("abc"));

    QTest::mouseClick(editor->showToolbarButton(), Qt::LeftButton);
    ASSERT_TRUE(editor->toolbarVisible());
    EXPECT_EQ(QApplication::focusWidget(), editor->textEdit());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Typing into whatever has focus proves the text still receives the keys.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));

    QTest::mouseClick(editor->hideToolbarButton(), Qt::LeftButton);
    ASSERT_FALSE(editor->toolbarVisible());
    EXPECT_EQ(QApplication::focusWidget(), editor->textEdit());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Y"));
    // "abc", then "X" after showing and "Y" after hiding, all landed in the text.
    EXPECT_EQ(editor->document()->toPlainText(), QStringLiteral("abcXY"));
}
