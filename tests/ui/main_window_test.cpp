/*
 * Drives the main window end to end, the way a person would, through a fixture that builds a fresh
 * window for each test, shortens the record save and resize delays, and waits until the journal
 * page has finished its first load. Tests click rail buttons, press shortcuts, answer dialogs and
 * sheets, then check the pages, the error banner, the config file and the store. Helpers store
 * dated records straight into the store and read back the journal's row titles, so a test can seed
 * data, reload the journal and compare. Several tests change record files, or write through a
 * second store, from outside the window, and wait for the folder watcher to take the change in.
 * TearDown destroys the window before it restores the static delays.
 */
#include "app/app_config.h"
#include "app/app_config_dialog.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/error_banner.h"
#include "app/index_rebuild.h"
#include "app/main_screen.h"
#include "app/missing_folder_sheet.h"
#include "app/record_folder_watcher.h"
#include "app/record_set_dialog.h"
#include "app/tessary.h"
#include "frames/journal_frame.h"
#include "frames/orgs_frame.h"
#include "frames/people_frame.h"
#include "frames/project_frame.h"
#include "frames/search_frame.h"
#include "frames/tasks_frame.h"
#include "records/note.h"
#include "records/person.h"
#include "records/project.h"
#include "records/task.h"
#include "store/index.h"
#include "store/store.h"
#include "test_support.h"
#include "util/errors.h"
#include "views/record_view.h"
#include "widgets/empty_list_hint.h"
#include "widgets/message_bar.h"
#include "widgets/record_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using testsupport::readAll;
using testsupport::TempProfile;

namespace {

// Runs the event loop until the predicate holds or the time runs out, and returns whether it held.
// Work done through queued events, timers or the folder watcher only shows up while the loop runs.
bool waitFor(const std::function<bool()> &predicate, int ms = 3000)
{
    return QTest::qWaitFor(predicate, ms);
}

// Parses the whole config file as it is on disk, so a test sees what the window actually persisted
// rather than what it holds in memory.
Json configJson()
{
    const QByteArray bytes = readAll(AppConfig::configFilePath());
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// Formats the date as a two-digit day, a short English month name and a four-digit year, with the
// locale fixed so the result does not depend on the machine. Only the date part of the argument
// matters.
QString dayText(const QDateTime &dt)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(dt, QStringLiteral("dd MMM yyyy"));
}

class MainWindowTest : public ::testing::Test
{
protected:
    // Save and resize delays are static, so any change made here would carry into the next test
    // unless TearDown puts it back.
    void SetUp() override
    {
        // Remembered so that TearDown restores the save delay that was in force before this test,
        // not a fixed number.
        _previousDelay = KSRecord::saveDelayMs();
        // 30 ms keeps saves asynchronous but short enough to land well within the three seconds a
        // waitFor allows.
        KSRecord::setSaveDelayMs(30);
        MainScreen::setResizeDelayMs(60);
        // Clears any error left by an earlier test. Otherwise the first banner test would not find
        // errorMessage empty.
        CustomLogPrinter::errorNotifier().setValue(std::nullopt);
        // The fixture owns the window. Tests that need a new one reset this pointer and create
        // another in its place.
        _window.reset(Tessary::create());
        _window->show();
        // Shortcuts go to the active window.
        QApplication::setActiveWindow(_window.get());
        // journal() is null when another page is current, so this checks both that the journal is
        // the first page shown and that its first load has ended. Any test that reads rows relies
        // on this.
        ASSERT_TRUE(waitFor([&] { return journal() && !journal()->isLoading(); }));
    }

    void TearDown() override
    {
        // The window is destroyed first, while the short test delays still apply, and only then
        // are the delays put back.
        _window.reset();
        KSRecord::setSaveDelayMs(_previousDelay);
        // Puts back 2000 ms, the value the fixture assumes outside the tests.
        MainScreen::setResizeDelayMs(2000);
    }

    MainScreen *screen() { return _window->mainScreen(); }
    // Null whenever the current page is not a JournalFrame, for example after a rail click takes
    // the screen to another destination.
    JournalFrame *journal() { return qobject_cast<JournalFrame *>(screen()->currentPage()); }
    // The store of the application state follows the current record set, so after a switch this
    // returns the new set's store.
    Store &store() { return AppState::instance().store(); }

    // Stores a record created on the given local day.
    template <typename T> std::shared_ptr<T> storeOn(const QDate &day, const QString &title, int hour = 10)
    {
        // storeRecord writes past the journal, so a test must reload the journal or wait for the
        // watcher before the record appears in the rows.
        auto record = std::make_shared<T>();
        record->assignTitle(title);
        // The creation time is set to the given local day at the given hour, on the hour. Day
        // pages group records by it and order them within a day; for example, notes at 9 and 8
        // show as 9 first.
        record->assignCreated(QDateTime(day, QTime(hour, 0)).toMSecsSinceEpoch());
        store().storeRecord(*record);
        return record;
    }

    // Titles in model row order. Collapsed rows count even when they have no card widget.
    QStringList journalTitles()
    {
        QStringList titles;
        for (const SearchRecord &row : journal()->list()->recordModel()->rows())
            titles.append(row.title);
        return titles;
    }
    int journalRows() { return journal()->list()->recordModel()->rowCount(); }

    void reloadJournal()
    {
        // Queries the journal again for the day it shows. The ASSERT inside this helper ends only
        // the helper, not the calling test.
        journal()->getRecordsForCurrentDate();
        ASSERT_TRUE(waitFor([&] { return !journal()->isLoading(); }));
    }

    // Declared before the window, so it is built before the window and destroyed after it.
    TempProfile _profile;
    std::unique_ptr<Tessary> _window;
    // Used only if SetUp never reached the line that saves the real delay.
    int _previousDelay = 2000;
};

TEST_F(MainWindowTest, RailHasSixDestinationsAndPagesStartAnew)
{
    // Listed in rail order, so rail button i carries labels[i].
    const QStringList labels = {QStringLiteral("Journal"), QStringLiteral("Search"),
                                QStringLiteral("People"),  QStringLiteral("Orgs"),
                                QStringLiteral("Tasks"),   QStringLiteral("Projects")};
    for (int i = 0; i < labels.size(); ++i) {
        QToolButton *button = screen()->railButton(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), labels[i]);
        EXPECT_TRUE(button->toolTip().startsWith(labels[i]));
        // Shortcuts count from one: button 0 advertises Ctrl+1.
        EXPECT_TRUE(button->toolTip().contains(QStringLiteral("Ctrl+%1").arg(i + 1)));
        EXPECT_FALSE(button->icon().isNull());
    }
    EXPECT_EQ(screen()->selectedIndex(), 0);
    EXPECT_TRUE(screen()->railButton(0)->isChecked());

    // Move the journal away from today, leave it, come back: today again.
    QTest::mouseClick(journal()->previousButton(), Qt::LeftButton);
    // One click on the previous button leaves the journal on yesterday.
    EXPECT_NE(journal()->dateLabel()->text(), dayText(QDateTime::currentDateTime()));
    QTest::mouseClick(screen()->railButton(1), Qt::LeftButton);
    EXPECT_EQ(screen()->selectedIndex(), 1);
    EXPECT_NE(qobject_cast<SearchFrame *>(screen()->currentPage()), nullptr);
    // Leaving the journal means its page is no longer current, so the cast finds no JournalFrame.
    EXPECT_EQ(journal(), nullptr);

    // Coming back by shortcut builds a new journal page, and a new page starts on today.
    QTest::keyClick(_window.get(), Qt::Key_1, Qt::ControlModifier);
    ASSERT_NE(journal(), nullptr);
    EXPECT_EQ(journal()->dateLabel()->text(), dayText(QDateTime::currentDateTime()));
    QTest::keyClick(_window.get(), Qt::Key_5, Qt::ControlModifier);
    // Ctrl+5 is the fifth destination, index 4.
    EXPECT_EQ(screen()->selectedIndex(), 4);
}

TEST_F(MainWindowTest, ChoosingTheShownDestinationKeepsItsPage)
{
    // The journal keeps the day it was moved to, by a click and a shortcut.
    QTest::mouseClick(journal()->previousButton(), Qt::LeftButton);
    const QString dayShown = journal()->dateLabel()->text();
    ASSERT_NE(dayShown, dayText(QDateTime::currentDateTime()));
    JournalFrame *page = journal();
    // A click and a shortcut for the destination already shown both leave the same page object in
    // place, still on the day it was moved to.
    QTest::mouseClick(screen()->railButton(0), Qt::LeftButton);
    QTest::keyClick(_window.get(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(journal(), page);
    EXPECT_EQ(journal()->dateLabel()->text(), dayShown);
    EXPECT_TRUE(screen()->railButton(0)->isChecked());

    // Every destination has its own screen, which a second choice keeps.
    const std::vector<std::function<bool(QWidget *)>> pageIs = {
        [](QWidget *w) { return qobject_cast<JournalFrame *>(w) != nullptr; },
        [](QWidget *w) { return qobject_cast<SearchFrame *>(w) != nullptr; },
        [](QWidget *w) { return qobject_cast<PeopleFrame *>(w) != nullptr; },
        [](QWidget *w) { return qobject_cast<OrgsFrame *>(w) != nullptr; },
        [](QWidget *w) { return qobject_cast<TasksFrame *>(w) != nullptr; },
        [](QWidget *w) { return qobject_cast<ProjectFrame *>(w) != nullptr; },
    };
    for (int i = 0; i < static_cast<int>(pageIs.size()); ++i) {
        SCOPED_TRACE(i);
        QTest::mouseClick(screen()->railButton(i), Qt::LeftButton);
        QWidget *shown = screen()->currentPage();
        EXPECT_TRUE(pageIs[static_cast<size_t>(i)](shown));
        // A second click on the same button must not replace the page: the pointer taken after the
        // first click is compared.
        QTest::mouseClick(screen()->railButton(i), Qt::LeftButton);
        EXPECT_EQ(screen()->currentPage(), shown);
    }

    // The search page left and chosen again starts anew, with the last text
    // kept by the main screen only.
    QTest::mouseClick(screen()->railButton(1), Qt::LeftButton);
    auto *search = qobject_cast<SearchFrame *>(screen()->currentPage());
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search->searchField(), QStringLiteral("plan"));
    // Return submits the search, so it becomes the last search text before the page is left.
    QTest::keyClick(search->searchField(), Qt::Key_Return);
    QTest::mouseClick(screen()->railButton(0), Qt::LeftButton);
    QTest::mouseClick(screen()->railButton(1), Qt::LeftButton);
    search = qobject_cast<SearchFrame *>(screen()->currentPage());
    ASSERT_NE(search, nullptr);
    // The new search page opens with an empty field and the active box checked, yet still reports
    // "plan" as the last search text.
    EXPECT_TRUE(search->searchField()->text().isEmpty());
    EXPECT_TRUE(search->activeBox()->isChecked());
    EXPECT_EQ(search->lastSearchText(), QStringLiteral("plan"));
}

TEST_F(MainWindowTest, SearchScreenTakesTheKeyboardFocus)
{
    // Focus only moves inside an active window. Without this wait, the focus checks below could
    // fail for reasons unrelated to the search screen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
    // Chosen by a click on the rail and by its shortcut, from another screen
    // each time: the typing goes to the search field at once.
    const std::vector<std::function<void()>> choose = {
        [&] { QTest::mouseClick(screen()->railButton(1), Qt::LeftButton); },
        [&] { QTest::keyClick(_window.get(), Qt::Key_2, Qt::ControlModifier); },
    };
    for (size_t i = 0; i < choose.size(); ++i) {
        SCOPED_TRACE(i);
        // Starts from the Tasks screen each time, so the search screen is freshly chosen rather
        // than chosen again.
        QTest::mouseClick(screen()->railButton(4), Qt::LeftButton);
        choose[i]();
        auto *search = qobject_cast<SearchFrame *>(screen()->currentPage());
        ASSERT_NE(search, nullptr);
        // Focus can arrive on a later turn of the event loop, hence the wait.
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == search->searchField(); }));
        // Typing goes to whatever has focus. The text appearing in the field proves that focus and
        // the field are the same widget.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("pl"));
        EXPECT_EQ(search->searchField()->text(), QStringLiteral("pl"));
    }
}

TEST_F(MainWindowTest, ErrorBannerShowsClosesAndIsReplaced)
{
    EXPECT_TRUE(_window->errorMessage().isEmpty());
    // Any error logged under any logger name reaches the banner through the log printer.
    getLogger(QStringLiteral("Store")).error(QStringLiteral("first failure"));
    EXPECT_TRUE(_window->errorBanner()->isVisible());
    // Only the tail of the message is fixed. What comes before the first "]" varies, so the check
    // uses endsWith.
    EXPECT_TRUE(_window->errorMessage().endsWith(QStringLiteral("] [error] [Store] first failure")));
    // The banner lies over the bottom edge across the whole page, leaving
    // the rail's buttons free.
    EXPECT_EQ(_window->errorBanner()->geometry().bottom(), _window->height() - 1);
    EXPECT_EQ(_window->errorBanner()->geometry().right(), _window->width() - 1);
    // The banner's left edge equals the page area's left edge in window coordinates, which leaves
    // the rail column uncovered.
    EXPECT_EQ(_window->errorBanner()->x(), screen()->pageArea()->mapTo(_window.get(), QPoint(0, 0)).x());

    getLogger(QStringLiteral("Store")).error(QStringLiteral("second failure"));
    // A second error replaces the message instead of adding to it.
    EXPECT_TRUE(_window->errorMessage().endsWith(QStringLiteral("second failure")));

    QTest::mouseClick(_window->errorBanner()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(_window->errorBanner()->isVisible());
    // A warning does not bring back a banner that was closed. The error after it does.
    getLogger(QStringLiteral("Store")).warning(QStringLiteral("only a warning"));
    EXPECT_FALSE(_window->errorBanner()->isVisible());
    getLogger(QStringLiteral("Store")).error(QStringLiteral("third failure"));
    EXPECT_TRUE(_window->errorMessage().endsWith(QStringLiteral("third failure")));
}

TEST_F(MainWindowTest, WindowSizeIsSavedOnceAfterABurstOfResizes)
{
    const QString logPath = AppConfig::configPath() + QStringLiteral("/tessary.log");
    // Lets the resizes from the window's first show pass their debounce, so they are not counted
    // in the baseline.
    QTest::qWait(200); // let the start-up settle
    const int before = QString::fromUtf8(readAll(logPath)).count(QStringLiteral("Window size after"));
    _window->resize(900, 700);
    _window->resize(950, 720);
    // Three resizes in quick succession, inside one 60 ms debounce window, should produce a single
    // log line carrying the last size.
    _window->resize(1001, 733);
    EXPECT_TRUE(waitFor([&] {
        return QString::fromUtf8(readAll(logPath)).count(QStringLiteral("Window size after")) > before;
    }));
    // Waits well past the 60 ms debounce, so that a second, late write would have appeared before
    // the count is checked.
    QTest::qWait(150);
    EXPECT_EQ(QString::fromUtf8(readAll(logPath)).count(QStringLiteral("Window size after")), before + 1);
    const Json window = configJson()["window"];
    // Sizes are stored as text in the sizeText form, so a width of 1001 reads "1001.0".
    EXPECT_EQ(window["width"], "1001.0");
    EXPECT_EQ(window["height"], "733.0");
}

TEST_F(MainWindowTest, OnAScreenSmallerThanTheMinimumTheWindowFitsAndTheContentScrolls)
{
    // The screen of the test platform has room for the usual minimum.
    EXPECT_EQ(_window->minimumSize(), Tessary::minimumWindowSize);

    struct Case
    {
        QSize available;
        QSize minimum;
    };
    // The cases imply a usual minimum of 720 by 540: each side is the smaller of the available
    // side and the usual one. For example, 1024 by 500 gives 720 by 500, and 600 by 768 gives 600
    // by 540. An empty size falls back to the usual minimum.
    const std::vector<Case> cases = {
        {QSize(1920, 1080), Tessary::minimumWindowSize},
        {QSize(640, 480), QSize(640, 480)},
        {QSize(1024, 500), QSize(720, 500)},
        {QSize(600, 768), QSize(600, 540)},
        {QSize(), Tessary::minimumWindowSize},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.available.width() << "x" << c.available.height());
        EXPECT_EQ(Tessary::minimumSizeFor(c.available), c.minimum);
    }

    // A 640 by 480 screen: the window takes its size, and what does not
    // fit scrolls instead of being squeezed.
    _window->fitMinimumTo(QSize(640, 480));
    _window->resize(640, 480);
    // One pass of the event loop, so the resize takes effect before the size is read.
    QTest::qWait(0);
    EXPECT_EQ(_window->size(), QSize(640, 480));
    QScrollArea *scroll = _window->contentScroll();
    ASSERT_NE(scroll, nullptr);
    // The scrolled content keeps the usual minimum, which is larger than the viewport, so both
    // scroll bars get a range.
    ASSERT_TRUE(waitFor([&] { return scroll->widget()->size() == Tessary::minimumWindowSize; }));
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The main screen sits inside the scrolled content, so every page scrolls instead of being
    // squeezed.
    EXPECT_TRUE(scroll->widget()->isAncestorOf(screen()));

    // A larger window has no scroll bars.
    _window->resize(1000, 700);
    ASSERT_TRUE(waitFor([&] {
        // The width check keeps the wait going until the larger size has actually reached the
        // content; only then is the content as big as the viewport.
        return scroll->widget()->width() > 900 && scroll->widget()->size() == scroll->viewport()->size();
    }));
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
}

TEST(MainScreenSizes, SizeTextIsShortestWithAFraction)
{
    // Whole numbers still get one decimal place, and fractions keep only the digits they need:
    // 1280.5 stays "1280.5" and 0.1 stays "0.1".
    EXPECT_EQ(MainScreen::sizeText(800), QStringLiteral("800.0"));
    EXPECT_EQ(MainScreen::sizeText(1280), QStringLiteral("1280.0"));
    EXPECT_EQ(MainScreen::sizeText(1280.5), QStringLiteral("1280.5"));
    EXPECT_EQ(MainScreen::sizeText(0.1), QStringLiteral("0.1"));
}

TEST_F(MainWindowTest, SwitchingTheRecordSetRetitlesAndReloads)
{
    const QDate today = QDate::currentDate();
    storeOn<Note>(today, QStringLiteral("In the first set"));
    reloadJournal();
    EXPECT_EQ(journalTitles(), QStringList{QStringLiteral("In the first set")});

    // A second set registered in the config, with its folder under the config path, next to the
    // default set.
    RecordSet second{newUuid(), QStringLiteral("Second"),
                     AppConfig::configPath() + QStringLiteral("/records/second")};
    AppConfig::setRecordSet(second);
    {
        // A separate Store writes one note into the second set's folder and into an index file
        // named after the set id. The enclosing block ends this Store before the window opens the
        // same files.
        Store other(second.path,
                    AppConfig::indexDBDir() + QLatin1Char('/') + second.id + QStringLiteral(".db"));
        other.init();
        Note note;
        note.assignTitle(QStringLiteral("In the second set"));
        other.storeRecord(note);
    }

    QTest::mouseClick(screen()->recordSetButton(), Qt::LeftButton);
    auto *dialog = qobject_cast<RecordSetDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QComboBox *selector = dialog->selector();
    // The dialog lists two sets, the default one and the one just registered.
    ASSERT_EQ(selector->count(), 2);
    EXPECT_EQ(selector->currentText(), QStringLiteral("Default"));
    const int index = selector->findData(second.id);
    selector->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt only sends on user interaction, so
    // the test emits it to act as a user's choice.
    Q_EMIT selector->activated(index);

    // The dialog closes itself once a set is chosen. The title then names the set, the config
    // records its id, and the journal reloads from the new store.
    EXPECT_TRUE(waitFor([&] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(_window->windowTitle(), QStringLiteral("Tessary - Second"));
    EXPECT_EQ(configJson()["currentRecordSet"], toStd(second.id));
    ASSERT_TRUE(waitFor([&] { return !journal()->isLoading(); }));
    EXPECT_EQ(journalTitles(), QStringList{QStringLiteral("In the second set")});
}

// Opening a set whose folder is gone would start an empty set in its place;
// the window asks first, and dismissing the question keeps the open set.
TEST_F(MainWindowTest, SwitchingToASetWhoseFolderIsMissingAsksFirst)
{
    // The set's path, id and title before the switch, to check that cancelling leaves all three
    // untouched.
    const QString firstPath = store().path();
    const QString firstId = AppConfig::currentRecordSetId();
    const QString titleBefore = _window->windowTitle();
    RecordSet gone{newUuid(), QStringLiteral("Gone"),
                   AppConfig::configPath() + QStringLiteral("/records/gone")};
    AppConfig::setRecordSet(gone);
    QTemporaryDir moved;
    // The sheet calls this in place of a real folder picker and gets the temporary folder back, so
    // "choose" needs no dialog.
    MissingFolderSheet::directoryPickerForTesting = [&] { return std::optional<QString>(moved.path()); };

    // Returns null if the record set dialog did not open. Otherwise it returns the sheet that
    // choosing the missing set put up, or null if no MissingFolderSheet is current.
    const auto choose = [&]() -> MissingFolderSheet * {
        QTest::mouseClick(screen()->recordSetButton(), Qt::LeftButton);
        auto *dialog = qobject_cast<RecordSetDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return nullptr;
        const int index = dialog->selector()->findData(gone.id);
        dialog->selector()->setCurrentIndex(index);
        Q_EMIT dialog->selector()->activated(index);
        return qobject_cast<MissingFolderSheet *>(ModalSheet::current());
    };

    struct Case
    {
        const char *answer;
        // A pointer to the sheet's member that returns the button for this answer.
        QPushButton *(MissingFolderSheet::*button)() const;
        QString expectedPath; // empty: the first set stays open
    };
    // The order matters: "choose" moves the set to the temporary folder, so "create" first has to
    // point the set at a missing folder again.
    const std::vector<Case> cases = {
        {"cancel", &MissingFolderSheet::cancelButton, QString()},
        {"choose", &MissingFolderSheet::chooseButton, QDir::cleanPath(moved.path())},
        {"create", &MissingFolderSheet::createButton, gone.path},
    };
    for (const Case &c : cases) {
        // Before the last answer, the set gets its original, missing path back and the first set
        // is opened again, so that choosing "Gone" asks once more.
        if (c.expectedPath == gone.path) {
            // Back to a missing folder for the last answer.
            AppConfig::setRecordSet(gone);
            AppConfig::setCurrentRecordSet(firstId);
            AppState::instance().updateStore();
        }
        MissingFolderSheet *sheet = choose();
        ASSERT_NE(sheet, nullptr) << c.answer;
        EXPECT_TRUE(sheet->messageLabel()->text().contains(QStringLiteral("\"Gone\" is missing")))
            << c.answer;
        // Asking does not create the folder and does not change the open store.
        EXPECT_FALSE(QFileInfo::exists(gone.path)) << c.answer;
        EXPECT_EQ(store().path(), firstPath) << c.answer;

        // Calls the member-function pointer on the sheet to get this case's button.
        QTest::mouseClick((sheet->*c.button)(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return ModalSheet::current() == nullptr; })) << c.answer;
        if (c.expectedPath.isEmpty()) {
            EXPECT_EQ(store().path(), firstPath) << c.answer;
            EXPECT_EQ(AppConfig::currentRecordSetId(), firstId) << c.answer;
            EXPECT_EQ(configJson()["currentRecordSet"], toStd(firstId)) << c.answer;
            EXPECT_EQ(_window->windowTitle(), titleBefore) << c.answer;
            EXPECT_FALSE(QFileInfo::exists(gone.path)) << c.answer;
        } else {
            // Both "choose" and "create" open the set at the expected path and start a store
            // there, shown by store.json.
            EXPECT_EQ(store().path(), c.expectedPath) << c.answer;
            EXPECT_EQ(AppConfig::currentRecordSetId(), gone.id) << c.answer;
            EXPECT_EQ(AppConfig::findRecordSet(gone.id)->path, c.expectedPath) << c.answer;
            EXPECT_TRUE(QFileInfo::exists(c.expectedPath + QStringLiteral("/store.json"))) << c.answer;
            EXPECT_EQ(_window->windowTitle(), QStringLiteral("Tessary - Gone")) << c.answer;
        }
    }
    // Put back so that later tests use the real picker.
    MissingFolderSheet::directoryPickerForTesting = nullptr;
}

// A set made with "Create New" and "Save" opens as a set that is there: its
// folder was made on saving. A set saved before saving made folders has no
// folder and no index yet; nothing was there to lose, so opening makes the
// folder. Neither asks about a missing folder.
TEST_F(MainWindowTest, ANewRecordSetOpensWithoutAskingForItsFolder)
{
    // The ASSERTs inside this lambda end only the lambda. A set that is not listed makes findData
    // return -1, which the second ASSERT catches.
    const auto switchTo = [&](const QString &id) {
        QTest::mouseClick(screen()->recordSetButton(), Qt::LeftButton);
        auto *dialog = qobject_cast<RecordSetDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const int index = dialog->selector()->findData(id);
        ASSERT_GE(index, 0);
        dialog->selector()->setCurrentIndex(index);
        Q_EMIT dialog->selector()->activated(index);
    };

    // Through the settings, as a person makes one.
    auto *settings = new AppConfigDialog(_window.get());
    settings->setAttribute(Qt::WA_DeleteOnClose);
    settings->open();
    auto *tab = settings->findChild<RecordSetTab *>();
    ASSERT_NE(tab, nullptr);
    QTest::mouseClick(tab->createNewButton(), Qt::LeftButton);
    // Read before saving, so the test knows the id and path of the new set.
    const RecordSet created = tab->selectedRecordSet();
    QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
    settings->reject();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeModalWidget() == nullptr; }));

    // Saved by hand the way saving used to leave it.
    const QString oldId = newUuid();
    const RecordSet saved{oldId, QStringLiteral("Saved earlier"),
                          AppConfig::configPath() + QStringLiteral("/records/") + oldId};
    AppConfig::setRecordSet(saved);

    // Both sets open without a dialog or a sheet, and each ends up with store.json and a records
    // folder.
    for (const RecordSet &set : {created, saved}) {
        SCOPED_TRACE(set.name.toStdString());
        switchTo(set.id);
        EXPECT_TRUE(waitFor([&] { return QApplication::activeModalWidget() == nullptr; }));
        EXPECT_EQ(ModalSheet::current(), nullptr);
        EXPECT_EQ(store().path(), set.path);
        EXPECT_EQ(AppConfig::currentRecordSetId(), set.id);
        EXPECT_TRUE(QFileInfo::exists(set.path + QStringLiteral("/store.json")));
        EXPECT_TRUE(QFileInfo(set.path + QStringLiteral("/records")).isDir());
    }

    // Once opened, a folder that goes is asked about.
    AppConfig::setCurrentRecordSet(created.id);
    AppState::instance().updateStore();
    ASSERT_TRUE(QDir(saved.path).removeRecursively());
    // Once a set's folder has existed, losing it counts as missing.
    EXPECT_TRUE(MissingFolderSheet::folderIsMissing(saved));
}

// The index is only a cache: a damaged one, or an empty file in its place,
// is rebuilt from the record files by the window itself, which says so and
// shows the progress, at start and when a set is opened later.
TEST_F(MainWindowTest, ADamagedOrEmptyIndexIsRebuiltWithProgress)
{
    const QDate today = QDate::currentDate();
    storeOn<Note>(today, QStringLiteral("Kept in the files"));
    // The index file of the set that is open, replaced below for each case.
    const QString dbPath = store().indexDbPath();

    struct Case
    {
        const char *name;
        QByteArray indexBytes;
        bool atStart; // else opened through the application state
        const char *message;
    };
    // 8192 bytes of 'x' stand for a damaged index and an empty file for an index that is new. The
    // last case opens the set through the application state instead of restarting the window.
    const std::vector<Case> cases = {
        {"damaged at start", QByteArray(8192, 'x'), true, "was damaged"},
        {"empty at start", QByteArray(), true, "is new"},
        {"damaged on switching", QByteArray(8192, 'x'), false, "was damaged"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The index is closed before its files are removed, so that they can be replaced while the
        // store is still open.
        store().index().close();
        Index::removeDatabaseFiles(dbPath);
        testsupport::writeAll(dbPath, c.indexBytes);

        if (c.atStart) {
            _window.reset();
            // Building the window over a bad index must not throw. The rebuild replaces the index
            // instead of reporting a failure.
            ASSERT_NO_THROW(_window.reset(Tessary::create()));
            _window->show();
        } else {
            ASSERT_NO_THROW(AppState::instance().updateStore());
        }
        // The rebuild is still running right after opening, so its progress bar and message bar
        // can be checked while they are showing.
        ASSERT_NE(IndexRebuild::running(), nullptr);
        EXPECT_FALSE(_window->rebuildProgress()->isHidden());
        MessageBar *bar = MessageBar::current(_window.get());
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->text().contains(QLatin1String(c.message))) << bar->text().toStdString();

        // Rebuilding reads every record file, so the wait is given far longer than the default
        // three seconds.
        ASSERT_TRUE(waitFor([] { return IndexRebuild::running() == nullptr; }, 20000));
        EXPECT_TRUE(waitFor([&] { return _window->rebuildProgress()->isHidden(); }));
        // After the rebuild no filling of the index is left pending, and the note comes back from
        // its file into both the journal and the title search.
        EXPECT_EQ(store().indexFill(), Store::IndexFill::None);
        ASSERT_TRUE(waitFor([&] { return journal() && !journal()->isLoading(); }));
        EXPECT_TRUE(waitFor([&] {
            return journalTitles() == QStringList{QStringLiteral("Kept in the files")};
        })) << journalTitles().join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(store().searchRecordsByTitle(QStringLiteral("Kept")).size(), 1u);
    }
}

// A relative folder would be found relative to wherever the program started.
TEST_F(MainWindowTest, RelativeRecordSetFolderIsRefused)
{
    const QString firstPath = store().path();
    // A relative path, which the store must refuse.
    RecordSet relative{newUuid(), QStringLiteral("Relative"), QStringLiteral("some/relative/folder")};
    AppConfig::setRecordSet(relative);
    AppConfig::setCurrentRecordSet(relative.id);
    // The refusal is a PathError thrown by updateStore. The set does not count as missing, no
    // folder appears under the working directory, and the store that was open stays open.
    EXPECT_THROW(AppState::instance().updateStore(), PathError);
    EXPECT_FALSE(MissingFolderSheet::folderIsMissing(relative));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("some"))));
    EXPECT_EQ(store().path(), firstPath);
}

TEST_F(MainWindowTest, JournalPagesDaysAndLeavesOutProjectTasks)
{
    const QDate today = QDate::currentDate();
    const QDate yesterday = today.addDays(-1);
    // All five records are dated today, at hours 8, 9, 7, 6 and 5. Expected rows run newest first.
    storeOn<Note>(today, QStringLiteral("Older note"), 8);
    storeOn<Note>(today, QStringLiteral("Newer note"), 9);
    auto lonely = storeOn<Task>(today, QStringLiteral("Lonely task"), 7);
    auto owned = storeOn<Task>(today, QStringLiteral("Project task"), 6);
    auto hidden = storeOn<Note>(today, QStringLiteral("Inactive note"), 5);
    // Stored a second time after being made inactive, so the store holds the inactive version,
    // which the journal leaves out.
    hidden->assignActive(false);
    store().storeRecord(*hidden);
    auto project = std::make_shared<Project>();
    // The project is dated yesterday and has no title assigned. It shows on yesterday's page as
    // "Project".
    project->assignCreated(QDateTime(yesterday, QTime(12, 0)).toMSecsSinceEpoch());
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(owned->id());
    link->setRecordType(RecordType::Task);
    // This tag on the project's link marks the linked task as a project task, which keeps it off
    // the journal.
    link->addTag(LinkTag::ProjectTask);
    project->assignLinks({link});
    store().storeRecord(*project);

    reloadJournal();
    EXPECT_EQ(journalTitles(), (QStringList{QStringLiteral("Newer note"), QStringLiteral("Older note"),
                                            QStringLiteral("Lonely task")}));
    // Alternating header shades, painted and on a real card alike.
    RecordListModel *model = journal()->list()->recordModel();
    // Shades alternate from row 0: rows 0, 1 and 2 get 1, 2 and 1.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(model->index(row).data(RecordListModel::ShadeRole).toInt(), row % 2 == 0 ? 1 : 2) << row;
    // The card opened for the middle row takes the model's shade for that row.
    RecordView *middle = journal()->list()->openCard(1, false);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->rowShade(), 2);
    EXPECT_EQ(middle->title(), QStringLiteral("Older note"));

    QTest::mouseClick(journal()->previousButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !journal()->isLoading(); }));
    // dayText only uses the date, so pairing yesterday with the current time still gives
    // yesterday's label.
    EXPECT_EQ(journal()->dateLabel()->text(), dayText(QDateTime(yesterday, QTime::currentTime())));
    EXPECT_EQ(journalTitles(), QStringList{QStringLiteral("Project")});

    // Alt+Right steps forward one day: first back to today with its three rows, then to tomorrow,
    // which has none.
    QTest::keyClick(_window.get(), Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] { return !journal()->isLoading(); }));
    EXPECT_EQ(journalTitles().size(), 3);
    QTest::keyClick(_window.get(), Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] { return !journal()->isLoading(); }));
    EXPECT_TRUE(journalTitles().isEmpty());

    // A tap on the date shows today.
    QTest::mouseClick(journal()->dateLabel(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !journal()->isLoading(); }));
    EXPECT_EQ(journal()->dateLabel()->text(), dayText(QDateTime::currentDateTime()));
    EXPECT_EQ(journalTitles().size(), 3);
}

TEST_F(MainWindowTest, ReloadsKeepOnlyTheCardsOfTheDayShown)
{
    const QDate today = QDate::currentDate();
    for (int i = 0; i < 36; ++i) {
        // Thirty-six notes dated yesterday, spread over hours 1 to 20. Every third one, twelve in
        // all, is marked expanded.
        auto note = storeOn<Note>(today.addDays(-1), QStringLiteral("Yesterday %1").arg(i), 1 + i % 20);
        AppState::instance().setExpandedStatus(note->id(), i % 3 == 0);
    }
    storeOn<Note>(today, QStringLiteral("Today"));
    // Yesterday's open cards on screen are real at once; stepping back to
    // today leaves none of them behind, not even for a moment.
    journal()->_previousPage();
    EXPECT_EQ(journalRows(), 36);
    ASSERT_FALSE(journal()->list()->cards().empty());
    EXPECT_TRUE(journal()->list()->cards().front().second->expanded());
    // Follows the card widget so the test can tell when it has been destroyed.
    const QPointer<RecordView> yesterdays = journal()->list()->cards().front().second;
    // Stepping forward replaces the rows and empties the card list at once. The old card object
    // goes away later, hence the wait on the pointer.
    journal()->_nextPage();
    EXPECT_EQ(journalTitles(), QStringList{QStringLiteral("Today")});
    EXPECT_TRUE(journal()->list()->cards().empty());
    EXPECT_TRUE(waitFor([&] { return yesterdays.isNull(); }));
}

TEST_F(MainWindowTest, AddedRecordsBelongToTheDayShownAndRememberExpansion)
{
    QTest::mouseClick(journal()->previousButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !journal()->isLoading(); }));
    // The day the journal shows: yesterday.
    const QDate shown = journal()->currentDate().date();

    QTest::mouseClick(journal()->addButton(), Qt::LeftButton);
    // A QPointer because the sheet may delete itself when it closes.
    QPointer<AddRecordSheet> sheet = journal()->findChild<AddRecordSheet *>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
    // The button is found by object name, and its visible text is checked as well.
    auto *addNote = sheet->findChild<QPushButton *>(QStringLiteral("Add_note"));
    ASSERT_NE(addNote, nullptr);
    EXPECT_EQ(addNote->text(), QStringLiteral("Add Note"));
    QTest::mouseClick(addNote, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return sheet.isNull() || !sheet->isVisible(); }));

    // The new note opens expanded, with the default title "Note", and its creation date is the day
    // shown, not today.
    ASSERT_EQ(journalRows(), 1);
    RecordView *card = journal()->list()->cardAt(0);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->expanded());
    EXPECT_EQ(card->title(), QStringLiteral("Note"));
    const auto note = card->record();
    EXPECT_EQ(note->createYear(), shown.year());
    EXPECT_EQ(note->createMonth(), shown.month());
    EXPECT_EQ(note->createDay(), shown.day());

    // Nothing is stored until the record changes.
    EXPECT_EQ(store().getIndexRecord(note->id()), nullptr);
    note->setTitle(QStringLiteral("Minutes"));
    ASSERT_TRUE(waitFor([&] { return store().getIndexRecord(note->id()) != nullptr; }));

    // Collapse it, page away and back: it comes back collapsed, on its day.
    card->toggleExpand();
    QTest::mouseClick(journal()->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !journal()->isLoading(); }));
    EXPECT_TRUE(journalTitles().isEmpty());
    QTest::mouseClick(journal()->previousButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !journal()->isLoading(); }));
    ASSERT_EQ(journalTitles(), QStringList{QStringLiteral("Minutes")});
    EXPECT_FALSE(journal()->list()->isRowExpanded(0));
    EXPECT_EQ(journal()->list()->cardAt(0), nullptr);
}

TEST_F(MainWindowTest, UnchangedNewRecordIsGoneAfterAReload)
{
    // Adds a row without storing anything, which hides the empty-list hint.
    journal()->addRecord(RecordType::Person);
    EXPECT_EQ(journalRows(), 1);
    EXPECT_TRUE(journal()->emptyLine()->isHidden());
    // A reload queries the store, where nothing was stored, so the row goes and the hint comes
    // back.
    reloadJournal();
    EXPECT_EQ(journalRows(), 0);
    EXPECT_FALSE(journal()->emptyLine()->isHidden());
}

// Failures end in the banner; the window and everything else stay as they were.
TEST_F(MainWindowTest, CorruptRecordFileInTheDayGivesTheBanner)
{
    storeOn<Note>(QDate::currentDate(), QStringLiteral("Readable"), 9);
    // The two notes are dated today at 9 and at the default 10, so "Fine" is the first row.
    auto note = storeOn<Note>(QDate::currentDate(), QStringLiteral("Fine"));
    const QString file = store().recordFilePath(note->type(), note->id());
    // Released, so that the journal reads the damaged file rather than
    // answering with the live object.
    const QString noteId = note->id();
    note.reset();
    // A header line padded with spaces to 1024 bytes, followed by 40 bytes of 0xff, that cannot be
    // read as a record.
    const QByteArray garbage =
        QByteArray("record:1024:40\n").leftJustified(1024, ' ') + QByteArray(40, '\xff');
    testsupport::writeAll(file, garbage);

    // Next and previous reload today.
    QTest::mouseClick(journal()->nextButton(), Qt::LeftButton);
    QTest::mouseClick(journal()->previousButton(), Qt::LeftButton);
    // A collapsed card is painted from the index: nothing reads the file yet.
    ASSERT_EQ(journalTitles(), (QStringList{QStringLiteral("Fine"), QStringLiteral("Readable")}));
    EXPECT_FALSE(_window->errorBanner()->isVisible());
    // Opening it does.
    journal()->list()->setRowExpanded(0, true);
    EXPECT_TRUE(waitFor([&] { return _window->errorBanner()->isVisible(); }));
    EXPECT_TRUE(_window->errorMessage().contains(QStringLiteral("[error] [JournalFrame]")));
    // The banner says which record and which file, relative to the set's folder.
    EXPECT_TRUE(_window->errorMessage().contains(
        QStringLiteral("Cannot read note %1 (records/note/%1.dat): ").arg(noteId)))
        << _window->errorMessage().toStdString();
    // Only the bad file's card is missing; the rest of the day still shows.
    EXPECT_TRUE(waitFor([&] { return journalTitles() == QStringList{QStringLiteral("Readable")}; }));
    // The damaged file and its index entry are left as they were.
    EXPECT_EQ(readAll(file), garbage);
    EXPECT_NE(store().getIndexRecord(noteId), nullptr);
    EXPECT_TRUE(_window->isVisible());
}

TEST_F(MainWindowTest, FailedSaveGivesTheBanner)
{
    // A plain file where the note folder should be: the save cannot write.
    const QString typeDir = store().recordDir() + QStringLiteral("/note");
    // A plain file takes the place of the note folder, so a note file cannot be created there.
    QDir(typeDir).removeRecursively();
    testsupport::writeAll(typeDir, "in the way");

    RecordView *card = journal()->addRecord(RecordType::Note);
    ASSERT_NE(card, nullptr);
    // The title change starts a save after the short delay. That save fails, and the failure is
    // logged under KSRecord.
    card->record()->setTitle(QStringLiteral("Cannot be saved"));
    EXPECT_TRUE(waitFor([&] { return _window->errorBanner()->isVisible(); }));
    EXPECT_TRUE(_window->errorMessage().contains(QStringLiteral("[error] [KSRecord]")));
    EXPECT_EQ(readAll(typeDir), QByteArray("in the way"));
    // The failed save adds nothing to the index and leaves the file in the way untouched.
    EXPECT_EQ(store().getIndexRecord(card->record()->id()), nullptr);
    EXPECT_TRUE(_window->isVisible());
}

} // namespace

#include "store/store_file.h"

#include <QTextEdit>

namespace {

TEST_F(MainWindowTest, QuitWritesPendingSavesAndClosesTheWindow)
{
    const auto note = storeOn<Note>(QDate::currentDate(), QStringLiteral("Before"));
    // A save that would not come for a minute: only Quit can write it now.
    KSRecord::setSaveDelayMs(60000);
    note->setTitle(QStringLiteral("Written on quit"));
    // Keeps the closing window from quitting the whole application and ending the test run. It is
    // turned back on right after.
    QApplication::setQuitOnLastWindowClosed(false);
    QTest::keyClick(_window.get(), Qt::Key_Q, Qt::ControlModifier);
    QApplication::setQuitOnLastWindowClosed(true);

    EXPECT_FALSE(_window->isVisible());
    // Reads the record's JSON from the file's "record" entry, then closes the file before checking
    // it.
    auto file = store().loadFile(RecordType::Note, note->id());
    const std::optional<QString> entry = file->readEntry(QStringLiteral("record"));
    file->close();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(toQString(Json::parse(entry->toStdString())["_title"].get<std::string>()),
              QStringLiteral("Written on quit"));
}

TEST_F(MainWindowTest, NoteTypedInTheJournalReachesItsRecordFile)
{
    QTest::mouseClick(journal()->addButton(), Qt::LeftButton);
    QPointer<AddRecordSheet> sheet = journal()->findChild<AddRecordSheet *>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
    auto *addNote = sheet->findChild<QPushButton *>(QStringLiteral("Add_note"));
    ASSERT_NE(addNote, nullptr);
    QTest::mouseClick(addNote, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return sheet.isNull() || !sheet->isVisible(); }));
    ASSERT_EQ(journalRows(), 1);
    RecordView *card = journal()->list()->cardAt(0);
    ASSERT_NE(card, nullptr);
    const auto note = std::dynamic_pointer_cast<Note>(card->record());
    ASSERT_NE(note, nullptr);

    QTextEdit *text = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // The body widget may not exist yet, so the wait looks it up again each time until its
        // editor is both found and visible.
        text = card->body() ? card->body()->findChild<QTextEdit *>(QStringLiteral("EditorText")) : nullptr;
        return text && text->isVisible();
    }));
    // One pass of the event loop before typing.
    QTest::qWait(0);
    QTest::keyClicks(text, QStringLiteral("Plan the week"));
    // The note's text is stored as a list of insert operations that ends with a newline.
    const QString typed = QStringLiteral(R"([{"insert":"Plan the week\n"}])");
    EXPECT_EQ(note->notes(), typed);

    // The index entry shows that the save happened. The extra pause leaves room for the file write
    // to finish too.
    ASSERT_TRUE(waitFor([&] { return store().getIndexRecord(note->id()) != nullptr; }));
    QTest::qWait(100);
    auto file = store().loadFile(RecordType::Note, note->id());
    const std::optional<QString> entry = file->readEntry(QStringLiteral("record"));
    file->close();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(toQString(Json::parse(entry->toStdString())["notes"].get<std::string>()), typed);
    const auto reread = std::dynamic_pointer_cast<Note>(store().getRecord(note->id()));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->notes(), typed);
    // The file's "record" entry is exactly the record's JSON, and reading it back from the store
    // gives the same text.
    EXPECT_EQ(reread->toJson(), *entry);
}

// Puts a record file in place the way a sync tool does: written under a
// temporary name, then renamed over the record's file.
void deliverFromOutside(Store &store, const KSRecord &record)
{
    // The temporary file is made in the same folder as the record file, so the rename stays within
    // one folder and the watcher sees the file appear at its final name.
    const QString path = store.recordFilePath(record.type(), record.id());
    QDir().mkpath(QFileInfo(path).path());
    const QString temporary = QFileInfo(path).dir().filePath(QStringLiteral(".syncthing.") + record.id() +
                                                             QStringLiteral(".dat.tmp"));
    testsupport::writeRecordFileByHand(temporary, record.toJson().toUtf8());
    // QFile::rename does not overwrite an existing file, so the old record file is removed first.
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(temporary, path));
}

TEST_F(MainWindowTest, RecordFilesThatAnotherProgramAddsChangesAndRemovesShowInTheOpenJournal)
{
    ASSERT_NE(_window->folderWatcher(), nullptr);
    // The watcher must be idle before the files change, so that it takes in the change rather than
    // a start-up scan.
    ASSERT_TRUE(waitFor([&] { return !_window->folderWatcher()->busy(); }));
    Note note;
    note.assignTitle(QStringLiteral("Written elsewhere"));
    deliverFromOutside(store(), note);
    EXPECT_TRUE(waitFor([&] { return journalTitles().contains(QStringLiteral("Written elsewhere")); }, 2000))
        << journalTitles().join(u',').toStdString();

    Note changed;
    // Copied from the first note's JSON, so it keeps the same id and replaces that record's file.
    changed.fromJson(note.toJson());
    changed.assignTitle(QStringLiteral("Changed elsewhere"));
    deliverFromOutside(store(), changed);
    EXPECT_TRUE(
        waitFor([&] { return journalTitles() == QStringList{QStringLiteral("Changed elsewhere")}; }, 2000))
        << journalTitles().join(u',').toStdString();

    ASSERT_TRUE(QFile::remove(store().recordFilePath(RecordType::Note, note.id())));
    EXPECT_TRUE(waitFor([&] { return journalRows() == 0; }, 2000))
        << journalTitles().join(u',').toStdString();
    // Removing the file removes the row and the record's index entry.
    EXPECT_EQ(store().index().getRecord(note.id()), nullptr);
}

TEST_F(MainWindowTest, TheListScreensShowRecordsThatAnotherProgramDelivers)
{
    ASSERT_TRUE(waitFor([&] { return !_window->folderWatcher()->busy(); }));
    const auto titlesOf = [](RecordListView *list) {
        QStringList titles;
        for (const SearchRecord &row : list->recordModel()->rows())
            titles.append(row.title);
        return titles;
    };

    QTest::mouseClick(screen()->railButton(2), Qt::LeftButton);
    auto *people = qobject_cast<PeopleFrame *>(screen()->currentPage());
    ASSERT_NE(people, nullptr);
    Person person;
    person.assignTitle(QStringLiteral("Adler, Ada"));
    person.setFirstName(QStringLiteral("Ada"));
    person.setLastName(QStringLiteral("Adler"));
    deliverFromOutside(store(), person);
    EXPECT_TRUE(
        waitFor([&] { return titlesOf(people->list()).contains(QStringLiteral("Adler, Ada")); }, 2000));

    QTest::mouseClick(screen()->railButton(1), Qt::LeftButton);
    auto *search = qobject_cast<SearchFrame *>(screen()->currentPage());
    ASSERT_NE(search, nullptr);
    // Runs a search for "Budget" directly. The note delivered afterwards matches it, so the
    // results must grow to one row.
    search->_performSearch(QStringLiteral("Budget"));
    Note note;
    note.assignTitle(QStringLiteral("Budget from elsewhere"));
    deliverFromOutside(store(), note);
    EXPECT_TRUE(waitFor([&] { return search->resultsModel()->rowCount() == 1; }, 2000));
}

TEST_F(MainWindowTest, ARecordThatTheCommandLineToolAddsShowsInTheOpenJournal)
{
    ASSERT_TRUE(waitFor([&] { return !_window->folderWatcher()->busy(); }));
    // The command-line tool writes the record file and the index the window
    // reads too: the index already holds the record when the window sees
    // the file.
    auto other = std::make_shared<Store>(store().path(), store().indexDbPath());
    other->init();
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("Added by the command line"));
    other->storeRecord(*note);
    EXPECT_TRUE(
        waitFor([&] { return journalTitles().contains(QStringLiteral("Added by the command line")); }, 2000))
        << journalTitles().join(u',').toStdString();
    // Its later change reaches a card open here.
    const std::shared_ptr<KSRecord> here = store().getRecord(note->id());
    ASSERT_TRUE(here);
    // The window's store holds its own object, separate from the one the other store wrote.
    ASSERT_NE(here.get(), note.get());
    note->assignTitle(QStringLiteral("Changed by the command line"));
    other->storeRecord(*note);
    // The later change reaches that object in place, without a reload.
    EXPECT_TRUE(
        waitFor([&] { return here->title() == QStringLiteral("Changed by the command line"); }, 2000));
}

TEST_F(MainWindowTest, AnOpenRecordTakesAnOutsideChangeAndAPendingEditIsKeptApart)
{
    const auto note = storeOn<Note>(QDate::currentDate(), QStringLiteral("Shared note"));
    ASSERT_TRUE(waitFor([&] { return !_window->folderWatcher()->busy(); }));
    // Counts takenIn signals, so the test can tell that an outside change was taken in even when
    // the title does not change.
    QSignalSpy taken(_window->folderWatcher(), &RecordFolderWatcher::takenIn);

    // No edit pending: the open record shows the other program's version.
    Note theirs;
    theirs.fromJson(note->toJson());
    theirs.assignTitle(QStringLiteral("Their title"));
    deliverFromOutside(store(), theirs);
    ASSERT_TRUE(waitFor([&] { return note->title() == QStringLiteral("Their title"); }, 2000));
    // With no pending edit, the open object itself takes the outside version: the store still
    // returns the same object, and no notice appears.
    EXPECT_EQ(store().getRecord(note->id()).get(), note.get());
    EXPECT_TRUE(_window->syncNoticeText().isEmpty());

    // An edit waits to be saved when the file changes again.
    KSRecord::setSaveDelayMs(60000);
    note->setTitle(QStringLiteral("My title"));
    // With the long delay, the edit is still pending when the file changes.
    ASSERT_TRUE(note->hasPendingSave());
    theirs.assignTitle(QStringLiteral("Their second title"));
    taken.clear();
    deliverFromOutside(store(), theirs);
    ASSERT_TRUE(taken.wait(2000));
    // While the edit waits, the record keeps its own title even though the outside change was
    // taken in.
    EXPECT_EQ(note->title(), QStringLiteral("My title"));

    // Writing the pending edit leaves the record with the other program's version. The edit is
    // kept apart as one copy whose title starts "My title (conflict ".
    note->flushPendingSave();
    EXPECT_EQ(note->title(), QStringLiteral("Their second title"));
    EXPECT_EQ(store().getRecord(note->id())->title(), QStringLiteral("Their second title"));
    const std::vector<SearchRecord> copies =
        store().searchRecordsByTitle(QStringLiteral("My title (conflict "));
    ASSERT_EQ(copies.size(), 1u);
    const QString notice = _window->syncNoticeText();
    EXPECT_TRUE(notice.contains(QStringLiteral("changed by another program"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(copies.front().title)) << notice.toStdString();
    // The notice names the copy and has an Open button, and the copy shows in the journal.
    auto *open = _window->syncNotice()->findChild<QPushButton *>(QStringLiteral("SyncNoticeOpen"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    EXPECT_TRUE(waitFor([&] { return journalTitles().contains(copies.front().title); }, 2000))
        << journalTitles().join(u',').toStdString();
    // A screenshot is saved only when TESSARY_SHOTS names a folder.
    if (!qEnvironmentVariableIsEmpty("TESSARY_SHOTS"))
        _window->grab().save(qEnvironmentVariable("TESSARY_SHOTS") + QStringLiteral("/sync-conflict.png"));
}

TEST_F(MainWindowTest, ASyncToolsConflictFileIsCountedInTheNotice)
{
    const auto note = storeOn<Note>(QDate::currentDate(), QStringLiteral("Ours"));
    ASSERT_TRUE(waitFor([&] { return !_window->folderWatcher()->busy(); }));
    Note theirs;
    theirs.fromJson(note->toJson());
    theirs.assignTitle(QStringLiteral("Theirs"));
    // A file with the conflict name a sync tool uses, next to the note's own file.
    testsupport::writeRecordFileByHand(store().recordDir() + QStringLiteral("/note/") + note->id() +
                                           QStringLiteral(".sync-conflict-20261217-101500-ABCDEFG.dat"),
                                       theirs.toJson().toUtf8());
    EXPECT_TRUE(
        waitFor([&] { return _window->syncNoticeText().contains(QStringLiteral("1 conflict file")); }, 2000))
        << _window->syncNoticeText().toStdString();
    // The conflict file is counted in the notice but not read as the record: the index keeps
    // "Ours".
    EXPECT_EQ(store().index().getRecord(note->id())->title(), QStringLiteral("Ours"));
}

} // namespace
