/*
 * UI tests for NoteView note cards and for the NotesView tab inside them. The NoteCardTest fixture
 * applies the theme, uses a temporary profile and a recording sink with a 150 ms save delay, and
 * stacks cards in one tall window. addCard builds, shows and activates a card, then runs two event
 * rounds so the notes tab has loaded. The helpers walk from card body to tab widget, to the first
 * tab's NotesView, to its editor, and return null at any missing step. noteWith builds notes the
 * way stored data arrives, and notesOfStored reads the notes back out of what the sink stored. A
 * standalone NotesView test and a screenshot test that only runs when opted in come last.
 */
#include "views/note_view.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/main_screen.h"
#include "app/tessary.h"
#include "frames/journal_frame.h"
#include "records/note.h"
#include "test_support.h"
#include "widgets/editor/editor_text_edit.h"
#include "widgets/editor/find_bar.h"
#include "widgets/editor/simple_editor.h"
#include "widgets/views/attachments_view.h"
#include "widgets/views/links_view.h"
#include "widgets/views/notes_view.h"
#include "widgets/views/record_tabs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

// Readable failures.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << text.toStdString();
}

namespace {

// A document holding only the closing newline. The tests expect an editor with nothing loaded to
// report this.
const QString emptyDoc = QStringLiteral(R"([{"insert":"\n"}])");

// Polls the condition while processing events. It returns false if the condition is still unmet
// after ms milliseconds.
bool waitFor(const std::function<bool()> &condition, int ms = 3000)
{
    return QTest::qWaitFor(condition, ms);
}

// Note cards in a window, over a recording sink with a short save delay.
class NoteCardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The theme is applied before any card is built, so widgets pick up its palette when they
        // are created.
        applyTheme(themeData(AppState::instance().themeName()));
        _window.resize(900, 1300);
        // The layout is owned by _window, and every card added to it becomes a child of _window.
        _column = new QVBoxLayout(&_window);
    }

    // Cards default to expanded, because only an expanded card has a body holding the tabs.
    NoteView *addCard(const std::shared_ptr<Note> &note, bool expanded = true)
    {
        auto *card = new NoteView(expanded, note, &_window);
        _column->addWidget(card);
        _window.show();
        // Making the window active lets QTest key clicks reach the focused editor.
        QApplication::setActiveWindow(&_window);
        // The first frame, then the notes tab's load after it.
        QTest::qWait(0);
        QTest::qWait(0);
        return card;
    }

    static QTabWidget *tabs(NoteView *card) { return qobject_cast<QTabWidget *>(card->body()); }
    static NotesView *notesTab(NoteView *card)
    {
        QTabWidget *t = tabs(card);
        // Index 0 is the Notes tab, which the first test checks is placed first.
        return t ? qobject_cast<NotesView *>(t->widget(0)) : nullptr;
    }
    static SimpleEditor *editorOf(NoteView *card)
    {
        NotesView *notes = notesTab(card);
        return notes ? notes->editor() : nullptr;
    }

    // Members are destroyed in reverse order, so _window and its cards go before the sink and the
    // profile they write to.
    testsupport::TempProfile _profile;
    // A 150 ms delay is why several tests wait 300 ms to show that no store happened.
    testsupport::ScopedRecordingSink _sink{150};
    QWidget _window;
    QVBoxLayout *_column = nullptr;
};

// A new note holding notes, read in the way a stored one is: nothing
// pending to save.
std::shared_ptr<Note> noteWith(const QString &notes)
{
    auto note = std::make_shared<Note>();
    // A fresh note is serialised, its notes field is replaced, and the result is read back with
    // fromJson. The notes therefore arrive as stored data would, not through a setter that would
    // mark a save as pending.
    Json object = Json::parse(note->toJson().toStdString());
    object["notes"] = notes.toStdString();
    note->fromJson(toQString(object.dump()));
    return note;
}

QString notesOfStored(const QString &json)
{
    const Json object = Json::parse(json.toStdString());
    // A document without a notes key gives an empty string.
    return toQString(object.value("notes", std::string()));
}

} // namespace

TEST_F(NoteCardTest, CardHasNotesAttachmentsAndLinksTabsWithNotesFirst)
{
    QTemporaryDir dir;
    // The log file is set before the card is built so that its constructor's debug line is
    // captured. It is cleared straight afterwards so later tests do not write there.
    setLogFilePath(dir.filePath(QStringLiteral("log.txt")));
    auto note = noteWith(QString());
    NoteView *card = addCard(note);
    setLogFilePath(QString());
    const QString log = QString::fromUtf8(testsupport::readAll(dir.filePath(QStringLiteral("log.txt"))));
    EXPECT_TRUE(log.contains(QStringLiteral("[debug] [NoteView] NoteView: ") + note->id()))
        << log.toStdString();

    EXPECT_EQ(card->typeLabel(), QStringLiteral("Note"));
    EXPECT_TRUE(card->titleEditable());
    EXPECT_EQ(card->record(), note);
    EXPECT_EQ(card->note(), note);
    QTabWidget *t = tabs(card);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count(), 3);
    EXPECT_EQ(t->tabText(0), QStringLiteral("Notes"));
    EXPECT_EQ(t->tabText(1), QStringLiteral("Attachments"));
    EXPECT_EQ(t->tabText(2), QStringLiteral("Links"));
    EXPECT_EQ(t->currentIndex(), 0);
    // The shared tabs, bound to this note, made when first shown.
    EXPECT_EQ(tabContent(t, 1), nullptr);
    t->setCurrentIndex(1);
    QTest::qWait(0);
    auto *attachments = qobject_cast<AttachmentsView *>(tabContent(t, 1));
    ASSERT_NE(attachments, nullptr);
    // The attachments folder path ends in the record type followed by the note's id.
    EXPECT_TRUE(attachments->attachmentsDir().endsWith(QStringLiteral("/attachments/note/") + note->id()));
    t->setCurrentIndex(2);
    QTest::qWait(0);
    auto *links = qobject_cast<LinksView *>(tabContent(t, 2));
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->record(), note);
    t->setCurrentIndex(0);
    QTest::qWait(0);

    NotesView *notes = notesTab(card);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->id(), note->id());
    EXPECT_EQ(notes->editor()->key(), note->id());
    EXPECT_EQ(notes->titleLabel()->text(), QStringLiteral("Notes"));
    EXPECT_EQ(notes->titleLabel()->font().pointSize(), 18);
    EXPECT_TRUE(notes->titleLabel()->font().bold());
    EXPECT_TRUE(notes->card()->property("card").toBool());
    // The editor has a fixed height of NotesView::editorHeight.
    EXPECT_EQ(notes->editor()->height(), NotesView::editorHeight);
    // Spanning the card, inside its margins.
    const QRect inside =
        notes->card()->contentsRect().marginsRemoved(notes->card()->layout()->contentsMargins());
    EXPECT_EQ(notes->editor()->geometry().left(), inside.left());
    EXPECT_EQ(notes->editor()->geometry().right(), inside.right());
}

TEST_F(NoteCardTest, NewNoteOpensEmptyAndTypingSavesOnceAfterTheDelay)
{
    auto note = noteWith(QString());
    NoteView *card = addCard(note);
    SimpleEditor *editor = editorOf(card);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isLive());
    EXPECT_EQ(editor->json(), emptyDoc);
    // 300 ms is twice the sink's delay, so any save triggered just by loading would already have
    // reached the sink.
    QTest::qWait(300);
    // Nothing reported yet, so nothing changed or saved.
    EXPECT_TRUE(note->notes().isEmpty());
    EXPECT_TRUE(_sink.sink().storedJson.isEmpty());

    QTest::keyClicks(editor->textEdit(), QStringLiteral("Hello"));
    const QString typed = QStringLiteral(R"([{"insert":"Hello\n"}])");
    EXPECT_EQ(note->notes(), typed);
    EXPECT_EQ(notesTab(card)->notes(), typed);
    // Stored after the delay, not at once, and once for the whole burst.
    EXPECT_TRUE(_sink.sink().storedJson.isEmpty());
    ASSERT_TRUE(waitFor([&] { return !_sink.sink().storedJson.isEmpty(); }));
    // A second 300 ms wait after the first store shows that the five key clicks produced one
    // store, not five.
    QTest::qWait(300);
    ASSERT_EQ(_sink.sink().storedJson.size(), 1);
    EXPECT_EQ(_sink.sink().storedIds[0], note->id());
    EXPECT_EQ(notesOfStored(_sink.sink().storedJson[0]), typed);
}

TEST_F(NoteCardTest, StoredNotesAreShownWithoutBeingWrittenBack)
{
    const QString doc = QStringLiteral(
        R"([{"insert":"Agenda"},{"insert":"\n","attributes":{"header":1}},{"insert":"item"},{"insert":"\n","attributes":{"list":"bullet"}}])");
    auto note = noteWith(doc);
    NoteView *card = addCard(note);
    SimpleEditor *editor = editorOf(card);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->json(), doc);
    QTest::qWait(300);
    EXPECT_TRUE(_sink.sink().storedJson.isEmpty());

    // A caret move is a change for the record: its save timer starts.
    QTest::keyClick(editor->textEdit(), Qt::Key_Down);
    EXPECT_EQ(note->notes(), doc);
    EXPECT_TRUE(waitFor([&] { return _sink.sink().storedJson.size() == 1; }));
}

TEST_F(NoteCardTest, NotesThatCannotBeLoadedLeaveTheEditorEmpty)
{
    // Three inputs: an empty array, an object, and text that is not JSON at all. For each, the
    // test expects an error in the log, an empty editor, and the note's notes left as they were.
    for (const QString &bad : {QStringLiteral("[]"), QStringLiteral("{}"), QStringLiteral("plain words")}) {
        SCOPED_TRACE(bad.toStdString());
        QTemporaryDir dir;
        setLogFilePath(dir.filePath(QStringLiteral("log.txt")));
        auto note = noteWith(bad);
        NoteView *card = addCard(note);
        setLogFilePath(QString());
        const QString log = QString::fromUtf8(testsupport::readAll(dir.filePath(QStringLiteral("log.txt"))));
        EXPECT_TRUE(log.contains(QStringLiteral("[error] [Main] Error setting content: ")))
            << log.toStdString();
        ASSERT_NE(editorOf(card), nullptr);
        EXPECT_EQ(editorOf(card)->json(), emptyDoc);
        EXPECT_EQ(note->notes(), bad);
        // Deleting the card stops the iterations from stacking cards in the shared column.
        delete card;
    }
    // The logged errors set this notifier, so it is reset to avoid leaking into later tests.
    CustomLogPrinter::errorNotifier().setValue(std::nullopt);
}

TEST_F(NoteCardTest, CardsOfTwoNotesKeepTheirOwnText)
{
    auto first = noteWith(QStringLiteral(R"([{"insert":"first\n"}])"));
    auto second = noteWith(QString());
    NoteView *a = addCard(first);
    NoteView *b = addCard(second);
    ASSERT_NE(editorOf(a), nullptr);
    ASSERT_NE(editorOf(b), nullptr);
    EXPECT_EQ(editorOf(b)->json(), emptyDoc);
    QTest::keyClicks(editorOf(b)->textEdit(), QStringLiteral("second"));
    // Typing in card b leaves card a's editor and its note unchanged.
    EXPECT_EQ(editorOf(a)->json(), QStringLiteral(R"([{"insert":"first\n"}])"));
    EXPECT_EQ(first->notes(), QStringLiteral(R"([{"insert":"first\n"}])"));
    EXPECT_EQ(second->notes(), QStringLiteral(R"([{"insert":"second\n"}])"));
}

TEST_F(NoteCardTest, TheLatestTextIsShownAfterSwitchingTabsAndReopening)
{
    auto note = noteWith(QStringLiteral(R"([{"insert":"start\n"}])"));
    NoteView *card = addCard(note);
    SimpleEditor *editor = editorOf(card);
    ASSERT_NE(editor, nullptr);
    // End places the caret after "start", before the closing newline, so " more" joins the same
    // line.
    QTest::keyClick(editor->textEdit(), Qt::Key_End);
    QTest::keyClicks(editor->textEdit(), QStringLiteral(" more"));
    const QString latest = QStringLiteral(R"([{"insert":"start more\n"}])");
    ASSERT_EQ(note->notes(), latest);

    tabs(card)->setCurrentIndex(2);
    QTest::qWait(0);
    tabs(card)->setCurrentIndex(0);
    QTest::qWait(0);
    EXPECT_EQ(editorOf(card)->json(), latest);

    // Closed and opened again: built anew from the note.
    card->toggleExpand();
    card->toggleExpand();
    QTest::qWait(0);
    QTest::qWait(0);
    ASSERT_NE(editorOf(card), nullptr);
    // A different editor pointer shows the content was rebuilt, not reused.
    EXPECT_NE(editorOf(card), editor);
    EXPECT_EQ(editorOf(card)->json(), latest);
}

TEST_F(NoteCardTest, TwoCardsOfOneNoteShareItsObject)
{
    auto note = noteWith(QString());
    NoteView *a = addCard(note);
    NoteView *b = addCard(note);
    QTest::keyClicks(editorOf(a)->textEdit(), QStringLiteral("shared"));
    const QString typed = QStringLiteral(R"([{"insert":"shared\n"}])");
    EXPECT_EQ(note->notes(), typed);
    // The other card shows it once its content is built again.
    EXPECT_EQ(editorOf(b)->json(), emptyDoc);
    b->toggleExpand();
    b->toggleExpand();
    QTest::qWait(0);
    QTest::qWait(0);
    EXPECT_EQ(editorOf(b)->json(), typed);
}

TEST(NotesViewTest, ChangesGoToTheViewAndTheCallbackAndLoadOnFirstShow)
{
    QStringList changed;
    const QString doc = QStringLiteral(R"([{"insert":"saved\n"}])");
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // The view gets its initial document, a change callback and a record id. It is shown only
    // after being added to the window.
    auto *view = new NotesView(
        doc, [&](const QString &json) { changed.append(json); }, QStringLiteral("id-1"));
    column->addWidget(view);
    // Built but not shown: the editor is not live and shows nothing yet.
    EXPECT_EQ(view->editor()->json(), emptyDoc);
    window.show();
    QTest::qWait(0);
    QTest::qWait(0);
    EXPECT_EQ(view->editor()->json(), doc);
    EXPECT_TRUE(changed.isEmpty());

    // Calling the listener directly stands in for an editor change. The view's notes take the
    // value, and the callback runs exactly once.
    view->_changeListener(QStringLiteral("x"));
    EXPECT_EQ(view->notes(), QStringLiteral("x"));
    EXPECT_EQ(changed, QStringList{QStringLiteral("x")});
}

// Pictures of a note card for a person to look at; written only when
// TESSARY_SHOTS is set.
TEST(NoteViewShots, NoteCardWithToolbarInTheJournal)
{
    const QString target = qEnvironmentVariable("TESSARY_SHOTS");
    if (target.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS to write the pictures";
    // Falls back to /tmp when the given folder does not exist.
    const QDir dir(QDir(target).exists() ? target : QStringLiteral("/tmp"));
    testsupport::TempProfile profile;
    const QString doc = QStringLiteral(
        R"([{"insert":"Weekly planning"},{"insert":"\n","attributes":{"header":1}},)"
        R"({"insert":"Talk to "},{"insert":"Anna","attributes":{"bold":true}},{"insert":" about the "},)"
        R"({"insert":"launch date","attributes":{"color":"#FFE91E63"}},{"insert":", see "},)"
        R"({"insert":"the plan","attributes":{"link":"https://example.com/plan"}},{"insert":"\n"},)"
        R"({"insert":"Goals"},{"insert":"\n","attributes":{"header":2}},)"
        R"({"insert":"Ship the beta"},{"insert":"\n","attributes":{"list":"bullet"}},)"
        R"({"insert":"Fix the search"},{"insert":"\n","attributes":{"list":"bullet"}},)"
        R"({"insert":"Book the room"},{"insert":"\n","attributes":{"list":"checked"}},)"
        R"({"insert":"Send the invites"},{"insert":"\n","attributes":{"list":"unchecked"}}])");
    // Each theme gets a fresh main window, destroyed at the end of the iteration by its
    // unique_ptr.
    for (const QString &theme : {QStringLiteral("blue"), QStringLiteral("dark")}) {
        std::unique_ptr<Tessary> window(Tessary::create());
        window->resize(1200, 900);
        window->show();
        auto *journal = qobject_cast<JournalFrame *>(window->mainScreen()->currentPage());
        ASSERT_NE(journal, nullptr);
        // A record is added only after the journal has finished loading.
        ASSERT_TRUE(waitFor([&] { return !journal->isLoading(); }));
        AppState::instance().setThemeData(theme);
        RecordView *card = journal->addRecord(RecordType::Note);
        ASSERT_NE(card, nullptr);
        QTest::qWait(50);
        // The card's body can be null, and then the assertion below fails instead of the test
        // crashing.
        auto *notes = card->body() ? card->body()->findChild<NotesView *>() : nullptr;
        ASSERT_NE(notes, nullptr);
        // The sample document is loaded straight into the editor.
        notes->editor()->updateEditorState(doc);
        notes->editor()->setToolbarVisible(true);
        QTest::qWait(50);
        EXPECT_TRUE(card->grab().save(dir.filePath(QStringLiteral("note_card_%1.png").arg(theme))));
        notes->editor()->setToolbarVisible(false);
        QTest::qWait(20);
        EXPECT_TRUE(card->grab().save(dir.filePath(QStringLiteral("note_card_%1_closed.png").arg(theme))));
        // Shrinking the window gives the narrow picture, taken with the toolbar shown again.
        window->resize(700, 900);
        notes->editor()->setToolbarVisible(true);
        QTest::qWait(50);
        EXPECT_TRUE(card->grab().save(dir.filePath(QStringLiteral("note_card_%1_narrow.png").arg(theme))));
        notes->editor()->openFindBar();
        // Typing into the find bar's field gives the search picture.
        QTest::keyClicks(notes->editor()->findBar()->field(), QStringLiteral("the"));
        QTest::qWait(20);
        EXPECT_TRUE(card->grab().save(dir.filePath(QStringLiteral("note_card_%1_search.png").arg(theme))));
    }
}
