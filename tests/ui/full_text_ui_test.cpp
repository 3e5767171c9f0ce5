/*
 * Drives the search screen, the full-text list model and the quick switcher through their widgets,
 * against a store opened on a temporary profile. Each fixture shortens the record save delay and
 * puts the old value back in TearDown. SearchFrame swaps its results view between the title model
 * and the full-text model as the Everywhere switch changes. The tests read titles back through
 * whichever model the view shows, so both the hits and their order are checked. The last test only
 * saves pictures, and only when three environment variables are set.
 */
#include "app/app_state.h"
#include "app/main_screen.h"
#include "app/tessary.h"
#include "frames/journal_frame.h"
#include "frames/search_frame.h"
#include "records/note.h"
#include "records/task.h"
#include "store/full_text.h"
#include "store/index.h"
#include "store/store.h"
#include "test_support.h"
#include "views/record_view.h"
#include "widgets/dialogs/modal_sheet.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/full_text_list.h"
#include "widgets/quick_switcher.h"
#include "widgets/record_list.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include <SQLiteCpp/SQLiteCpp.h>

using testsupport::TempProfile;

namespace {

// Processes events until the predicate returns true or the time runs out, 3000 ms unless another
// limit is given.
bool waitFor(const std::function<bool()> &predicate, int ms = 3000)
{
    return QTest::qWaitFor(predicate, ms);
}

// Wraps plain text as a one-element JSON array whose single insert ends in a newline, the form
// handed to setNotes; "last year" becomes [{"insert":"last year\n"}].
QString document(const QString &text)
{
    Json ops = Json::array();
    ops.push_back(Json{{"insert", toStd(text) + "\n"}});
    return toQString(ops.dump());
}

// Takes column 0's display text of every top-level row in row order, so an equality check on the
// result also checks the ranking.
QStringList titlesOf(const QAbstractItemModel *model)
{
    QStringList titles;
    for (int row = 0; row < model->rowCount(); ++row)
        titles.append(model->index(row, 0).data().toString());
    return titles;
}

// Fixture for the search screen: a temporary profile, an opened store, and a host widget that owns
// the frame under test.
class FullTextUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The delay is cut to 30 ms so record saves happen quickly during the test; TearDown
        // restores the saved value.
        _previousDelay = KSRecord::saveDelayMs();
        KSRecord::setSaveDelayMs(30);
        // Every helper below writes through this store, so a missing store stops the test here.
        AppState::instance().updateStore();
        ASSERT_TRUE(AppState::instance().hasStore());
    }

    void TearDown() override
    {
        // Destroying the host destroys the frame; any deletions already queued with deleteLater
        // are then run, so none outlives the test.
        _host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KSRecord::setSaveDelayMs(_previousDelay);
    }

    Store &store() { return AppState::instance().store(); }

    // Stores a note at once. Each call advances _clock by 1000, so the first note gets
    // 1700000001000 and every later one gets a larger creation time.
    std::shared_ptr<Note> note(const QString &title, const QString &text, bool active = true)
    {
        auto n = std::make_shared<Note>();
        n->assignTitle(title);
        n->setNotes(document(text));
        n->assignActive(active);
        n->assignCreated(_clock += 1000);
        store().storeRecord(*n);
        return n;
    }

    // Replaces any earlier host with a new 1200×800 window, fills it with a SearchFrame the host
    // owns, and processes events once so the layout settles before typing starts.
    SearchFrame *showSearchFrame()
    {
        _host = std::make_unique<QWidget>();
        _host->resize(1200, 800);
        auto *frame = new SearchFrame(nullptr, _host.get());
        frame->resize(_host->size());
        _host->show();
        QCoreApplication::processEvents();
        return frame;
    }

    // Declared before _host, so the profile is destroyed after the widgets that use it.
    TempProfile _profile;
    std::unique_ptr<QWidget> _host;
    qint64 _clock = 1700000000000;
    int _previousDelay = 2000;
};

} // namespace

TEST_F(FullTextUiTest, EverywhereFindsWordsInsideRecordsWithSnippets)
{
    note(QStringLiteral("Call with Ana"), QStringLiteral("We spoke about the budget for the café"));
    note(QStringLiteral("Budget"), QStringLiteral("Numbers"));
    // Inactive, so it is found only while the Active box is unticked.
    note(QStringLiteral("Old budget"), QStringLiteral("last year"), false);
    SearchFrame *frame = showSearchFrame();
    EXPECT_FALSE(frame->everywhereSwitch()->isChecked());

    // Off: the title search as before.
    QTest::keyClicks(frame->searchField(), QStringLiteral("budget"));
    // Return runs the title search. Only the note titled Budget matches: the other note with the
    // word in its title is inactive, and the third has it only in its body.
    QTest::keyClick(frame->searchField(), Qt::Key_Return);
    EXPECT_EQ(frame->resultsView()->model(), frame->resultsModel());
    EXPECT_EQ(titlesOf(frame->resultsModel()), (QStringList{QStringLiteral("Budget")}));

    // On: the same text again, found inside records too, the title hit first.
    frame->everywhereSwitch()->click();
    // Checks the model's indexes and signals from here on, and a breach fails the test at once.
    QAbstractItemModelTester tester(frame->fullTextModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The click alone reruns the search with the field's text and puts the full-text model in the
    // view.
    ASSERT_EQ(frame->resultsView()->model(), frame->fullTextModel());
    EXPECT_EQ(titlesOf(frame->fullTextModel()),
              (QStringList{QStringLiteral("Budget"), QStringLiteral("Call with Ana")}));
    // Row 1 is the hit found in the body, and its snippet wraps the matched word in the highlight
    // start and end characters.
    const QString snippet = frame->fullTextModel()->index(1).data(FullTextListModel::SnippetRole).toString();
    EXPECT_TRUE(snippet.contains(QChar(fulltext::highlightStart) + QStringLiteral("budget") +
                                 QChar(fulltext::highlightEnd)))
        << snippet.toStdString();
    EXPECT_FALSE(frame->pendingNote()->isVisible());
    // Two lines a row: the title and the snippet.
    const QRect rowRect = frame->resultsView()->visualRect(frame->fullTextModel()->index(1));
    // A row taller than two text lines shows that the title and the snippet sit on lines of their
    // own.
    EXPECT_GT(rowRect.height(), 2 * QFontMetrics(frame->resultsView()->font()).height());
    // Rows are fitted to the width: nothing to scroll sideways.
    EXPECT_EQ(frame->resultsView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // A prefix of the last word, and words that only the note holds.
    frame->_performSearch(QStringLiteral("cafe budg"));
    // The body says café, so the unaccented cafe must match it, and budg must match budget as a
    // prefix. Only the first note holds both words.
    EXPECT_EQ(titlesOf(frame->fullTextModel()), (QStringList{QStringLiteral("Call with Ana")}));
    // Inactive records only with "Active" unticked.
    frame->activeBox()->setChecked(false);
    // Only the inactive note's body holds this word.
    frame->_performSearch(QStringLiteral("year"));
    EXPECT_EQ(titlesOf(frame->fullTextModel()), (QStringList{QStringLiteral("Old budget")}));
    // Ticked again so that the later searches cover active records only.
    frame->activeBox()->setChecked(true);

    // Choosing a row shows its card beside the list.
    frame->_performSearch(QStringLiteral("spoke"));
    // Clicking the centre of row 0 selects that hit, and the frame then shows its record's card.
    const QRect rect = frame->resultsView()->visualRect(frame->fullTextModel()->index(0));
    QTest::mouseClick(frame->resultsView()->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_NE(frame->shownCard(), nullptr);
    EXPECT_EQ(frame->shownCard()->record()->title(), QStringLiteral("Call with Ana"));

    // Hostile text gives an empty list, never an error.
    for (const char *typed : {"\"", "NEAR(", "*", "-", "AND"}) {
        // Each string is full-text query syntax or a lone quote. It must be searched as text and
        // give no rows, not an error.
        frame->_performSearch(QString::fromUtf8(typed));
        EXPECT_EQ(frame->fullTextModel()->rowCount(), 0) << typed;
    }

    // Off again: the title search, with the same text.
    frame->searchField()->setText(QStringLiteral("Budget"));
    // Switching off reruns the title search with the text now in the field.
    frame->everywhereSwitch()->click();
    EXPECT_EQ(frame->resultsView()->model(), frame->resultsModel());
    EXPECT_TRUE(titlesOf(frame->resultsModel()).contains(QStringLiteral("Budget")));
    // The inactive note stays out because the Active box is ticked again.
    EXPECT_FALSE(titlesOf(frame->resultsModel()).contains(QStringLiteral("Old budget")));
}

TEST_F(FullTextUiTest, ManyHitsComeAPageAtATime)
{
    // Titles run from Note 000 to Note 119, padded to three digits. Every body holds the word
    // common, so the hits span several pages.
    for (int i = 0; i < 120; ++i)
        note(QStringLiteral("Note %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("common word here"));
    FullTextListModel standalone;
    FullTextListModel *model = &standalone;
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The model pulls its rows through this callback, one page per call, by offset and limit.
    model->setSource([this](int offset, int limit) {
        return store().index().searchFullText(QStringLiteral("common"), 1, offset, limit);
    });
    // Setting the source loads only the first page.
    EXPECT_EQ(model->rowCount(), FullTextListModel::pageSize);
    ASSERT_TRUE(model->canFetchMore(QModelIndex()));
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    // fetchMore appends a page each time until canFetchMore reports none left.
    EXPECT_EQ(model->rowCount(), 120);
    QStringList ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row).data(FullTextListModel::IdRole).toString());
    // After duplicates are removed, all 120 ids remain, so no hit appears twice across page
    // borders.
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 120);

    // The search screen's list reaches every hit as it scrolls.
    SearchFrame *frame = showSearchFrame();
    frame->everywhereSwitch()->setChecked(true);
    frame->_performSearch(QStringLiteral("common"));
    QListView *view = frame->resultsView();
    // Scrolling to the bottom makes the view ask for the next page. The cap of ten rounds ends the
    // loop even if rows stop arriving.
    for (int i = 0; i < 10 && frame->fullTextModel()->rowCount() < 120; ++i) {
        view->scrollToBottom();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(frame->fullTextModel()->rowCount(), 120);
}

TEST_F(FullTextUiTest, AnIndexWaitingForItsRebuildSaysSo)
{
    note(QStringLiteral("Call with Ana"), QStringLiteral("about the budget"));
    // The path is read before the index is closed, so the file can be opened directly below.
    const QString dbPath = store().indexDbPath();
    // Closed so that the direct connection can drop the tables.
    store().index().close();
    {
        SQLite::Database db(dbPath.toStdString(), SQLite::OPEN_READWRITE);
        // Dropping both text tables leaves an index whose full-text part waits for a rebuild.
        db.exec("DROP TABLE record_text_fts");
        db.exec("DROP TABLE record_text");
    }
    // Opening the store again picks up the changed index.
    AppState::instance().updateStore();
    SearchFrame *frame = showSearchFrame();
    frame->everywhereSwitch()->setChecked(true);
    frame->_performSearch(QStringLiteral("budget"));
    // With no text tables, the frame shows the pending note and no hits.
    EXPECT_TRUE(frame->pendingNote()->isVisible());
    EXPECT_EQ(frame->fullTextModel()->rowCount(), 0);
    // The title search does not need the note.
    frame->everywhereSwitch()->setChecked(false);
    frame->_performSearch(QStringLiteral("Call"));
    EXPECT_FALSE(frame->pendingNote()->isVisible());
}

// The quick switcher in the real window: Ctrl+P from any destination,
// typing, arrow keys, Return opens the record dialog, Escape closes.
class QuickSwitcherTest : public ::testing::Test
{
protected:
    // Builds the real main window and waits until the app state reports a store, because records
    // are written through it.
    void SetUp() override
    {
        _previousDelay = KSRecord::saveDelayMs();
        KSRecord::setSaveDelayMs(30);
        _window.reset(Tessary::create());
        _window->show();
        QApplication::setActiveWindow(_window.get());
        ASSERT_TRUE(waitFor([&] { return AppState::instance().hasStore(); }));
    }

    void TearDown() override
    {
        // Dismisses a dialog the test left open before the window beneath it is destroyed.
        if (ModalSheet *sheet = ModalSheet::current())
            sheet->dismiss();
        _window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KSRecord::setSaveDelayMs(_previousDelay);
    }

    // Stores a task and keeps it in _held, so the record object lives as long as the fixture.
    std::shared_ptr<Task> task(const QString &title)
    {
        auto t = std::make_shared<Task>();
        t->assignTitle(title);
        AppState::instance().store().storeRecord(*t);
        _held.push_back(t);
        return t;
    }

    TempProfile _profile;
    std::unique_ptr<Tessary> _window;
    std::vector<std::shared_ptr<KSRecord>> _held;
    int _previousDelay = 2000;
};

TEST_F(QuickSwitcherTest, CtrlPTypingAndReturnOpenTheRecord)
{
    task(QStringLiteral("Budget review"));
    auto plan = task(QStringLiteral("Big used garden table"));
    task(QStringLiteral("Call with Ana"));
    MainScreen *screen = _window->mainScreen();
    QuickSwitcher *switcher = screen->quickSwitcher();
    ASSERT_NE(switcher, nullptr);
    // The tooltip of rail button 1 advertises the shortcut.
    EXPECT_TRUE(screen->railButton(1)->toolTip().contains(QStringLiteral("Ctrl+P")));

    // Destinations 0 and 4 are visited in turn, to show that the shortcut works from either.
    for (int destination : {0, 4}) {
        screen->_onItemTapped(destination);
        QTest::keyClick(_window.get(), Qt::Key_P, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return switcher->isVisible(); })) << destination;
        EXPECT_TRUE(switcher->field()->text().isEmpty());
        // Escape closes it.
        QTest::keyClick(switcher->field(), Qt::Key_Escape);
        EXPECT_FALSE(switcher->isVisible());
    }

    QTest::keyClick(_window.get(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return switcher->isVisible(); }));
    QTest::keyClicks(switcher->field(), QStringLiteral("bud"));
    // Two titles match bud, with Budget review first; the third task does not match.
    EXPECT_EQ(titlesOf(switcher->model()),
              (QStringList{QStringLiteral("Budget review"), QStringLiteral("Big used garden table")}));
    // The first row starts out current.
    EXPECT_EQ(switcher->list()->currentIndex().row(), 0);
    QTest::keyClick(switcher->field(), Qt::Key_Down);
    EXPECT_EQ(switcher->list()->currentIndex().row(), 1);
    QTest::keyClick(switcher->field(), Qt::Key_Down);
    // Down on the last row leaves the selection there; it does not wrap.
    EXPECT_EQ(switcher->list()->currentIndex().row(), 1);
    QTest::keyClick(switcher->field(), Qt::Key_Up);
    // Up and then Down leaves row 1 current, the second task.
    QTest::keyClick(switcher->field(), Qt::Key_Down);

    QTest::keyClick(switcher->field(), Qt::Key_Return);
    EXPECT_FALSE(switcher->isVisible());
    // Return closes the switcher and opens the current row's record as the current modal sheet.
    auto *dialog = qobject_cast<RecordViewDialog *>(ModalSheet::current());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->id(), plan->id());
}

// Pictures of the search screen with "Everywhere" on and of the quick
// switcher, on a generated record set, for people to look at. Runs only when
// TESSARY_SHOTS names a folder and TESSARY_FTS_SET and TESSARY_FTS_INDEX the
// set's folder and its index database.
TEST(FullTextShots, EverywhereSearchAndQuickSwitcher)
{
    // The test is skipped unless all three variables are set.
    const QString folder = qEnvironmentVariable("TESSARY_SHOTS");
    const QString set = qEnvironmentVariable("TESSARY_FTS_SET");
    const QString index = qEnvironmentVariable("TESSARY_FTS_INDEX");
    if (folder.isEmpty() || set.isEmpty() || index.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS, TESSARY_FTS_SET and TESSARY_FTS_INDEX to take pictures";

    TempProfile profile;
    std::unique_ptr<Tessary> window(Tessary::create());
    // The store is built from the given set and index paths and replaces the one the window
    // opened.
    auto store = std::make_shared<Store>(set, index);
    store->init();
    AppState::instance().setStore(store);
    window->resize(1400, 900);
    window->show();
    QApplication::setActiveWindow(window.get());
    MainScreen *screen = window->mainScreen();
    // These pauses let the window lay out and paint before a grab.
    QTest::qWait(300);

    screen->_onItemTapped(1);
    auto *search = qobject_cast<SearchFrame *>(screen->currentPage());
    ASSERT_NE(search, nullptr);
    search->everywhereSwitch()->setChecked(true);
    search->searchField()->setText(QStringLiteral("budget rev"));
    search->_performSearch(QStringLiteral("budget rev"));
    ASSERT_GT(search->fullTextModel()->rowCount(), 3);
    search->resultsView()->setCurrentIndex(search->fullTextModel()->index(1));
    // Shows the card of the second hit, as choosing it in the list would.
    search->_selectRecordView(search->fullTextModel()->hit(1).record.id);
    QTest::qWait(400);
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/search_everywhere.png")));

    screen->_onItemTapped(0);
    QTest::qWait(300);
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    QuickSwitcher *switcher = screen->quickSwitcher();
    ASSERT_TRUE(waitFor([&] { return switcher->isVisible(); }));
    QTest::keyClicks(switcher->field(), QStringLiteral("wkly"));
    QTest::keyClick(switcher->field(), Qt::Key_Down);
    QTest::qWait(300);
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/quick_switcher.png")));
}
