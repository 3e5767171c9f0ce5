/*
 * Drives record cards (the RecordView subclasses) and the RecordInfo panel through real Qt widgets
 * and simulated mouse and keyboard input, checking both what the widgets show and what reaches the
 * record and the store. Each test uses the CardTest fixture, which points AppState at a store in a
 * temporary profile, applies the current theme's style sheet and shortens the record save delay to
 * 20 ms, so waitFor can see delayed saves land well inside its polling window. Host supplies a
 * shown, active window with a spare line edit that tests give focus to in order to end an edit.
 * Parameterized suites run one scenario for each way of finishing a title edit and each way of
 * deleting a record.
 */
#include "views/meeting_view.h"
#include "views/note_view.h"
#include "views/org_view.h"
#include "views/person_view.h"
#include "views/project_view.h"
#include "views/record_info.h"
#include "views/record_view.h"
#include "views/task_view.h"

#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "records/index_record.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "records/task.h"
#include "store/store.h"
#include "test_support.h"
#include "widgets/message_bar.h"
#include "widgets/record_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Polls the event loop until the condition holds or two seconds have passed.
bool waitFor(const std::function<bool()> &condition)
{
    // 200 checks 10 ms apart give roughly the two seconds; qWait keeps processing events between
    // checks, so timers such as the delayed save can fire.
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        QTest::qWait(10);
    }
    // One last check after the final wait, so a condition that became true during it still counts.
    return condition();
}

// A window holding one card and a second field to move the focus to.
struct Host
{
    // Owns the layout and the line edit through Qt parenting, and every card added to the layout
    // with them, so each test's widgets go away with its Host.
    QWidget window;
    QVBoxLayout *layout;
    // Sits first in the layout; giving it focus is how the tests make a card's title field lose
    // focus.
    QLineEdit *elsewhere;

    Host() : layout(new QVBoxLayout(&window)), elsewhere(new QLineEdit(&window))
    {
        window.resize(800, 700);
        layout->addWidget(elsewhere);
    }

    // Appends the card and then a stretch, so the card keeps its own height instead of being
    // stretched; a card added later to the layout lands after that stretch. The window is shown
    // and made active because focus and focus-out only work in an active window, and qWait(0) lets
    // pending show and layout events run before the caller inspects the card.
    template <typename View> View *add(View *view)
    {
        layout->addWidget(view);
        layout->addStretch(1);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QTest::qWait(0);
        return view;
    }
};

// A real store in a temporary profile, and a short save delay.
class CardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // _profile is a member, so it already exists when SetUp runs and the store can be opened
        // in it.
        AppState::instance().updateStore();
        // Cards take their colours from the application's style sheet, which
        // the main window applies; there is no main window here.
        applyTheme(themeData(AppState::instance().themeName()));
        // The delay is global; it is put back in TearDown so the short value does not carry into
        // later tests.
        _previousDelay = KSRecord::saveDelayMs();
        // 20 ms keeps every delayed save far inside waitFor's two-second limit.
        KSRecord::setSaveDelayMs(20);
    }
    void TearDown() override { KSRecord::setSaveDelayMs(_previousDelay); }

    Store &store() { return AppState::instance().store(); }

    // The stored record's title, or an empty text while nothing is stored.
    QString storedTitle(const QString &id)
    {
        // Reads back from the store, not from the in-memory record, so a test can tell a saved
        // title from one only assigned.
        std::shared_ptr<KSRecord> stored = store().getRecord(id);
        return stored ? stored->title() : QString();
    }

    testsupport::TempProfile _profile;
    int _previousDelay = 0;
};

QColor headerPixel(RecordView *view)
{
    // Well right of the title and left of the chevron, half-way down: only
    // the header's own background is there.
    const QImage image = view->header()->grab().toImage();
    // Example: a header 500 pixels wide and 40 high is sampled at (300, 20).
    return image.pixelColor(image.width() * 3 / 5, image.height() / 2);
}

qint64 localNoon(int year, int month, int day)
{
    // Milliseconds since the epoch for 12:00 local time on the given day, the form the record's
    // date setters take.
    return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

} // namespace

// How an edit of the title is finished by the user.
enum class Finish { Return, FocusAway };

// Adds only the Finish parameter, read with GetParam, to the fixture.
class TitleEditTest : public CardTest, public ::testing::WithParamInterface<Finish>
{
};

TEST_P(TitleEditTest, NewNoteTitleTypedAndCommittedIsStored)
{
    Host host;
    auto note = std::make_shared<Note>();
    // As the expandedChanged test shows, true starts the card expanded; an untitled note shows its
    // type label as the title.
    NoteView *view = host.add(new NoteView(true, note));
    ASSERT_EQ(view->titleLabel()->text(), QStringLiteral("Note"));

    // A click on the label swaps it for the line edit.
    QTest::mouseClick(view->titleLabel(), Qt::LeftButton);
    ASSERT_TRUE(view->isEditing());
    ASSERT_TRUE(view->titleField()->isVisible());
    EXPECT_FALSE(view->titleLabel()->isVisible());
    EXPECT_TRUE(view->titleField()->text().isEmpty()) << "the type label is a placeholder, not text to edit";
    EXPECT_TRUE(view->titleField()->hasFocus());

    QTest::keyClicks(view->titleField(), QStringLiteral("Plan"));
    // The record keeps its old title until the edit is finished.
    EXPECT_EQ(note->title(), QStringLiteral("Note")) << "nothing reaches the record while typing";
    // Both ways of finishing must commit in the same way.
    if (GetParam() == Finish::Return)
        QTest::keyClick(view->titleField(), Qt::Key_Return);
    else
        host.elsewhere->setFocus(Qt::MouseFocusReason);

    // After the commit the label shows the new text at once, while the store gets it only after
    // the save delay, hence the waitFor below.
    EXPECT_FALSE(view->isEditing());
    EXPECT_FALSE(view->titleField()->isVisible());
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Plan"));
    EXPECT_EQ(note->title(), QStringLiteral("Plan"));
    EXPECT_TRUE(waitFor([&] { return storedTitle(note->id()) == QStringLiteral("Plan"); }));
}

// The name lambda gives readable test names, for example
// Card/TitleEditTest.NewNoteTitleTypedAndCommittedIsStored/Return.
INSTANTIATE_TEST_SUITE_P(Card, TitleEditTest, ::testing::Values(Finish::Return, Finish::FocusAway),
                         [](const ::testing::TestParamInfo<Finish> &info) {
                             return info.param == Finish::Return ? "Return" : "FocusAway";
                         });

TEST_F(CardTest, TitleThatIsNotTheTypeLabelOpensInTheField)
{
    Host host;
    auto task = std::make_shared<Task>();
    task->assignTitle(QStringLiteral("Call the bank"));
    TaskView *view = host.add(new TaskView(false, task));
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Call the bank"));

    // A real title, unlike the placeholder type label, is put into the field for editing.
    QTest::mouseClick(view->titleLabel(), Qt::LeftButton);
    ASSERT_TRUE(view->isEditing());
    EXPECT_EQ(view->titleField()->text(), QStringLiteral("Call the bank"));
}

TEST_F(CardTest, PersonTitleIsNotEditable)
{
    Host host;
    auto person = std::make_shared<Person>();
    person->setFirstName(QStringLiteral("Anna"));
    person->setLastName(QStringLiteral("Smith"));
    // A person's title is built from the names, so the card must refuse the click; first name Anna
    // and last name Smith give the title "Smith, Anna".
    PersonView *view = host.add(new PersonView(false, person));

    QTest::mouseClick(view->titleLabel(), Qt::LeftButton);
    EXPECT_FALSE(view->isEditing());
    EXPECT_FALSE(view->titleField()->isVisible());
    EXPECT_TRUE(view->titleLabel()->isVisible());
    EXPECT_EQ(person->title(), QStringLiteral("Smith, Anna"));
}

TEST_F(CardTest, ClearedTitleBecomesUntitled)
{
    Host host;
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("Draft"));
    NoteView *view = host.add(new NoteView(false, note));

    QTest::mouseClick(view->titleLabel(), Qt::LeftButton);
    ASSERT_EQ(view->titleField()->text(), QStringLiteral("Draft"));
    // Ctrl+A then Backspace empties the field the way a user would.
    QTest::keyClick(view->titleField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view->titleField(), Qt::Key_Backspace);
    ASSERT_TRUE(view->titleField()->text().isEmpty());
    // Committing an empty title stores the fallback title "Untitled", not an empty one.
    host.elsewhere->setFocus(Qt::MouseFocusReason);

    EXPECT_EQ(note->title(), QStringLiteral("Untitled"));
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Untitled"));
    EXPECT_TRUE(waitFor([&] { return storedTitle(note->id()) == QStringLiteral("Untitled"); }));
}

TEST_F(CardTest, EscapeRestoresTheTitleAndSavesNothing)
{
    Host host;
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("Draft"));
    NoteView *view = host.add(new NoteView(false, note));

    QTest::mouseClick(view->titleLabel(), Qt::LeftButton);
    QTest::keyClicks(view->titleField(), QStringLiteral(" v2"));
    // Escape cancels the edit without committing.
    QTest::keyClick(view->titleField(), Qt::Key_Escape);
    EXPECT_FALSE(view->isEditing());
    // Leaving afterwards must not commit the abandoned text either.
    host.elsewhere->setFocus(Qt::MouseFocusReason);

    EXPECT_EQ(note->title(), QStringLiteral("Draft"));
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Draft"));
    // No save was scheduled, so the store holds nothing from this edit.
    EXPECT_FALSE(note->hasPendingSave());

    // The next edit starts from the title, not from the abandoned text.
    QTest::mouseClick(view->titleLabel(), Qt::LeftButton);
    EXPECT_EQ(view->titleField()->text(), QStringLiteral("Draft"));
}

TEST_F(CardTest, TitleChangedElsewhereShowsOnceTheRecordNotifies)
{
    Host host;
    auto note = std::make_shared<Note>();
    NoteView *first = host.add(new NoteView(false, note));
    // A second card on the same shared record, placed after the first card's stretch.
    auto *second = new NoteView(false, note);
    host.layout->addWidget(second);
    // Lets the new card be laid out and shown before the edit starts.
    QTest::qWait(0);

    QTest::mouseClick(first->titleLabel(), Qt::LeftButton);
    QTest::keyClicks(first->titleField(), QStringLiteral("Budget"));
    QTest::keyClick(first->titleField(), Qt::Key_Return);

    // The second card learns of the change through the record's notification, not from the first
    // card, so the test waits for it.
    EXPECT_TRUE(waitFor([&] { return second->titleLabel()->text() == QStringLiteral("Budget"); }));
    EXPECT_EQ(second->title(), QStringLiteral("Budget"));
}

TEST_F(CardTest, IconAndExpandButtonSwitchBetweenInfoAndContent)
{
    Host host;
    auto note = std::make_shared<Note>();
    NoteView *view = host.add(new NoteView(false, note));
    // A card not started expanded has the collapsed height and no body widget built.
    EXPECT_EQ(view->height(), RecordView::collapsedHeight);
    EXPECT_EQ(view->body(), nullptr);
    EXPECT_EQ(view->expandButton()->toolTip(), QStringLiteral("Expand"));
    EXPECT_EQ(view->iconButton()->toolTip(), QStringLiteral("Record Info"));

    // The icon of a collapsed card opens it on the info panel.
    QTest::mouseClick(view->iconButton(), Qt::LeftButton);
    EXPECT_TRUE(view->expanded());
    EXPECT_TRUE(view->showInfo());
    EXPECT_EQ(view->height(), RecordView::expandedHeight);
    // The body is a RecordInfo while showInfo is set.
    EXPECT_NE(qobject_cast<RecordInfo *>(view->body()), nullptr);
    EXPECT_EQ(view->expandButton()->toolTip(), QStringLiteral("Collapse"));

    QTest::mouseClick(view->expandButton(), Qt::LeftButton);
    EXPECT_FALSE(view->expanded());
    EXPECT_EQ(view->height(), RecordView::collapsedHeight);
    // Collapsing drops the body; it is built again on the next expand.
    EXPECT_EQ(view->body(), nullptr);

    // Expanding again keeps the info panel until the icon is tapped.
    QTest::mouseClick(view->expandButton(), Qt::LeftButton);
    EXPECT_TRUE(view->expanded());
    EXPECT_NE(qobject_cast<RecordInfo *>(view->body()), nullptr);

    // On an expanded card the icon clears showInfo and puts the record's content widget in place
    // of the panel, keeping the expanded height.
    QTest::mouseClick(view->iconButton(), Qt::LeftButton);
    EXPECT_TRUE(view->expanded());
    EXPECT_FALSE(view->showInfo());
    ASSERT_NE(view->body(), nullptr);
    EXPECT_EQ(qobject_cast<RecordInfo *>(view->body()), nullptr);
    EXPECT_TRUE(view->body()->isVisible());
    EXPECT_EQ(view->height(), RecordView::expandedHeight);
}

TEST_F(CardTest, ExpandedStateIsReportedToListeners)
{
    Host host;
    // Starts expanded, so the first toggle reports false.
    NoteView *view = host.add(new NoteView(true, std::make_shared<Note>()));
    std::vector<bool> seen;
    // The view is the connection's context, so the connection ends with the view; the lambda
    // captures the local vector by reference.
    QObject::connect(view, &RecordView::expandedChanged, view,
                     [&](bool expanded) { seen.push_back(expanded); });
    view->toggleExpand();
    view->toggleSecondContainer(); // opens it again
    view->toggleSecondContainer(); // already open: only switches the body
    // Two reports, not three: the second toggleSecondContainer leaves the card expanded and emits
    // nothing.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(CardTest, HeaderBackgroundFollowsRowShadeAndTheme)
{
    struct Case
    {
        int shade;
        QRgb expected;
    };
    // Shade 0 means no row shade, so the header takes the theme's title bar background.
    const QRgb themeColour = themeData(AppState::instance().themeName()).titleBarBackground.rgba();
    const std::vector<Case> cases = {{1, 0xFFEEEEEE}, {2, 0xFFF5F5F5}, {0, themeColour}};
    // A fresh Host each round, destroyed at the end of the iteration, so one case's card cannot
    // affect the next.
    for (const Case &c : cases) {
        Host host;
        auto *view = host.add(new NoteView(false, std::make_shared<Note>()));
        view->setRowShade(c.shade);
        EXPECT_EQ(headerPixel(view).rgba(), c.expected) << "row shade " << c.shade;
    }

    // A card on its own follows a theme change; a shaded one keeps its grey.
    Host host;
    auto *alone = host.add(new NoteView(false, std::make_shared<Note>()));
    // Placed after the first card's stretch, like the second card in the notification test.
    auto *shaded = new NoteView(false, std::make_shared<Note>());
    shaded->setRowShade(1);
    host.layout->addWidget(shaded);
    QTest::qWait(0);
    // Picks a theme other than the current one, so the change is real whichever theme is set.
    const QString other = AppState::instance().themeName() == QStringLiteral("green")
                              ? QStringLiteral("red")
                              : QStringLiteral("green");
    // Both calls are needed: setThemeData changes the application state, applyTheme the style
    // sheet the cards draw from.
    AppState::instance().setThemeData(other);
    applyTheme(themeData(other));
    EXPECT_EQ(headerPixel(alone).rgba(), themeData(other).titleBarBackground.rgba());
    EXPECT_EQ(headerPixel(shaded).rgba(), 0xFFEEEEEEu);
}

// A theme change reaches at once only the cards in view; the others take it
// as they come into view, and what the screen shows is never the old theme.
TEST_F(CardTest, CardsOutOfViewTakeANewThemeWhenTheyComeIntoView)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *scroll = new QScrollArea(&window);
    // 30 cards in a 400-pixel window make the list taller than the viewport, so the list scrolls
    // and most cards start out of view.
    scroll->setWidgetResizable(true);
    column->addWidget(scroll);
    auto *list = new QWidget;
    auto *cards = new QVBoxLayout(list);
    std::vector<NoteView *> views;
    for (int i = 0; i < 30; ++i) {
        views.push_back(new NoteView(false, std::make_shared<Note>()));
        cards->addWidget(views.back());
    }
    scroll->setWidget(list);
    window.resize(600, 400);
    window.show();
    // Screen grabs need the window actually on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // What the screen shows at a card's header after one paint.
    const auto expectShown = [&window](RecordView *view, const ThemeData &theme) {
        // repaint paints at once, so the grab that follows sees the current state; grabbing the
        // screen rather than the widget checks what was really shown.
        window.repaint();
        const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
        QWidget *header = view->header();
        // The same three-fifths, half-height point as headerPixel, mapped into window coordinates.
        const QPoint at = header->mapTo(&window, QPoint(header->width() * 3 / 5, header->height() / 2));
        // Window coordinates are logical pixels and the grabbed image has physical ones, so the
        // point is scaled; at ratio 2, (300, 20) becomes (600, 40).
        EXPECT_EQ(screen.pixelColor(at * screen.devicePixelRatio()).rgba(), theme.titleBarBackground.rgba());
    };
    const QString before = AppState::instance().themeName();
    // Ending on the starting theme leaves the application as SetUp found it.
    for (const QString &name : {QStringLiteral("dark"), QStringLiteral("green"), before}) {
        SCOPED_TRACE(name.toStdString());
        // Back to the top before each change, so the first card is in view when the theme changes.
        scroll->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        AppState::instance().setThemeData(name);
        applyTheme(themeData(name));
        expectShown(views.front(), themeData(name));
        // Scrolled in after the change: the first picture of it is new.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        expectShown(views.back(), themeData(name));
        // Shown after the change.
        views[15]->hide();
        QCoreApplication::processEvents();
        // The detour theme must differ from name: red when name is the starting theme, otherwise
        // the starting theme.
        AppState::instance().setThemeData(before == name ? QStringLiteral("red") : before);
        applyTheme(themeData(AppState::instance().themeName()));
        AppState::instance().setThemeData(name);
        applyTheme(themeData(name));
        views[15]->show();
        // Scrolls the card into the viewport so its header can be checked.
        scroll->ensureWidgetVisible(views[15]);
        expectShown(views[15], themeData(name));
    }
}

// Counts the calls of the card's hooks.
class CountingView : public RecordView
{
public:
    // true starts the card expanded, so its content is built as soon as a record is set.
    CountingView() : RecordView(true, QIcon(), QStringLiteral("Thing")) {}
    int contentBuilds = 0;
    int postBuilds = 0;

protected:
    // A new label on each call, so each build gives the card a fresh widget.
    QWidget *buildContent() override
    {
        ++contentBuilds;
        return new QLabel(QStringLiteral("content"));
    }
    void postBuild() override { ++postBuilds; }
};

TEST_F(CardTest, ContentIsBuiltEachTimeItIsDrawnAndPostBuildRunsOnce)
{
    Host host;
    CountingView *view = host.add(new CountingView);
    // Setting the record on an expanded card builds the content at once; postBuild runs later,
    // hence the waitFor.
    view->setRecord(std::make_shared<Note>());
    EXPECT_EQ(view->contentBuilds, 1);
    EXPECT_TRUE(waitFor([&] { return view->postBuilds == 1; }));

    // Collapse then expand: the second expand builds the content again, making two builds.
    view->toggleExpand();
    view->toggleExpand();
    EXPECT_EQ(view->contentBuilds, 2);
    // Hiding and showing must not run postBuild again; the 20 ms wait leaves time for a deferred
    // call to arrive.
    view->hide();
    view->show();
    QTest::qWait(20);
    EXPECT_EQ(view->postBuilds, 1);
}

TEST_F(CardTest, CreateRecordViewPicksTheCardOfTheRecordsClass)
{
    struct Case
    {
        std::shared_ptr<KSRecord> record;
        const char *className;
        QString typeLabel;
        bool titleEditable;
    };
    const std::vector<Case> cases = {
        {std::make_shared<Note>(), "NoteView", QStringLiteral("Note"), true},
        {std::make_shared<Task>(), "TaskView", QStringLiteral("Task"), true},
        {std::make_shared<Meeting>(), "MeetingView", QStringLiteral("Meeting"), true},
        {std::make_shared<Project>(), "ProjectView", QStringLiteral("Project"), true},
        {std::make_shared<Person>(), "PersonView", QStringLiteral("Person"), false},
        {std::make_shared<Organization>(), "OrgView", QStringLiteral("Organization"), true},
    };
    for (const Case &c : cases) {
        // The caller owns the returned card; unique_ptr deletes each case's card at the end of its
        // iteration.
        std::unique_ptr<RecordView> view(createRecordView(c.record, true));
        ASSERT_NE(view, nullptr) << c.className;
        // className checks the exact subclass, not just that it is some RecordView.
        EXPECT_STREQ(view->metaObject()->className(), c.className);
        EXPECT_EQ(view->typeLabel(), c.typeLabel);
        // Among these six, only PersonView refuses title edits.
        EXPECT_EQ(view->titleEditable(), c.titleEditable) << c.className;
        EXPECT_EQ(view->record(), c.record);
        EXPECT_TRUE(view->expanded());
        EXPECT_EQ(view->height(), RecordView::expandedHeight);
    }
    // A record class with no card gives nullptr.
    EXPECT_EQ(createRecordView(std::make_shared<IndexRecord>(), true), nullptr);
}

TEST_F(CardTest, RecordInfoListsTheStoredLinkTargetsInLinkOrder)
{
    auto second = std::make_shared<Task>();
    second->assignTitle(QStringLiteral("Second target"));
    auto first = std::make_shared<Project>();
    first->assignTitle(QStringLiteral("First target"));
    // Stored in the opposite order to the links, so the test shows the list follows link order,
    // not store order.
    store().storeRecord(*second);
    store().storeRecord(*first);

    auto note = std::make_shared<Note>();
    auto linkTo = [&](const QString &id) {
        auto link = std::make_shared<KSRecordLink>();
        link->setRecordId(id);
        link->addTag(LinkTag::Link);
        note->setSuppressUpdates(true);
        note->addLink(link);
        note->setSuppressUpdates(false);
    };
    linkTo(first->id());
    linkTo(QStringLiteral("0c8f5a52-8a43-4bde-9d2f-1b1f5f8e0000")); // never stored
    linkTo(second->id());

    // The panel fetches the link targets from the store as it is constructed.
    RecordInfo info(note);
    const auto rows = info.fetchIndexRecords();
    // Three links, two rows: the link whose id matches no stored record is left out.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->id(), first->id());
    EXPECT_EQ(rows[1]->id(), second->id());
    ASSERT_EQ(info.linkList()->count(), 2);
    EXPECT_EQ(info.linkList()->item(0)->text(), QStringLiteral("First target"));
    EXPECT_EQ(info.linkList()->item(1)->text(), QStringLiteral("Second target"));
    // With rows to show, the message label is hidden.
    EXPECT_TRUE(info.linkMessage()->isHidden());
}

TEST_F(CardTest, RecordInfoSaysWhenThereIsNothingToList)
{
    auto note = std::make_shared<Note>();
    {
        // Scoped so the name info can be used again below for a second panel.
        RecordInfo info(note);
        EXPECT_EQ(info.linkMessage()->text(), QStringLiteral("No links found."));
        EXPECT_FALSE(info.linkMessage()->isHidden());
        EXPECT_TRUE(info.linkList()->isHidden());
    }

    // Only missing targets: nothing to list either.
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(QStringLiteral("0c8f5a52-8a43-4bde-9d2f-1b1f5f8e0001"));
    note->assignLinks({link});
    // The link's target is not in the store, so the fetch finds nothing and the panel shows the
    // same message as with no links.
    RecordInfo info(note);
    EXPECT_EQ(info.linkMessage()->text(), QStringLiteral("No links found."));
}

TEST_F(CardTest, RecordInfoShowsAFailedFetch)
{
    auto note = std::make_shared<Note>();
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(QStringLiteral("0c8f5a52-8a43-4bde-9d2f-1b1f5f8e0002"));
    note->assignLinks({link});
    // With the store gone the fetch fails, and the panel shows an error instead of a list.
    AppState::instance().reset(); // no store any more

    RecordInfo info(note);
    EXPECT_TRUE(info.linkMessage()->text().startsWith(QStringLiteral("Error: ")))
        << info.linkMessage()->text().toStdString();
    // Longer than the 7 characters of "Error: ", so some reason follows the prefix.
    EXPECT_GT(info.linkMessage()->text().size(), 7);
    EXPECT_TRUE(info.linkList()->isHidden());
}

TEST_F(CardTest, RecordInfoShowsIdAndDatesWithEnglishMonthsInAnyLocale)
{
    // Copies the current default locale so it can be restored.
    const QLocale previous;
    // German month abbreviations would differ from the expected English ones.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto note = std::make_shared<Note>();
    note->assignCreateDate(localNoon(2024, 3, 5));
    note->assignLastUpdateDate(localNoon(2023, 12, 31));
    RecordInfo info(note);
    // Restored straight after construction, when the panel has already built its labels, so a
    // failing expectation below cannot leave German as the default.
    QLocale::setDefault(previous);

    QStringList texts;
    for (QLabel *label : info.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Record Info")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Record ID: ") + note->id()));
    // Day/abbreviated month/year: 5 March 2024 gives 05/Mar/2024.
    EXPECT_TRUE(texts.contains(QStringLiteral("Date Created: 05/Mar/2024")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Last Updated: 31/Dec/2023")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Outbound Links:")));
    EXPECT_EQ(info.height(), RecordInfo::panelHeight);
}

TEST_F(CardTest, UncheckingActiveStoresTheRecordInactive)
{
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("Old idea"));
    store().storeRecord(*note);
    Host host;
    // Owned by the host window once added to its layout.
    auto *info = new RecordInfo(note);
    host.add(info);
    ASSERT_TRUE(info->activeBox()->isChecked());

    // Unchecking writes the flag to the record at once; the store sees it after the save delay.
    QTest::mouseClick(info->activeBox(), Qt::LeftButton);
    EXPECT_FALSE(info->activeBox()->isChecked());
    EXPECT_FALSE(note->active());
    EXPECT_TRUE(waitFor([&] {
        std::shared_ptr<KSRecord> stored = store().getRecord(note->id());
        return stored && !stored->active();
    }));

    // A record that starts inactive shows an empty box.
    RecordInfo again(note);
    EXPECT_FALSE(again.activeBox()->isChecked());
}

// The open panel follows its record's change notifications: the update time
// of each save, links added or removed elsewhere, and the active flag.
TEST_F(CardTest, RecordInfoRefreshesWhenItsRecordIsSaved)
{
    auto target = std::make_shared<Project>();
    target->assignTitle(QStringLiteral("Website relaunch"));
    store().storeRecord(*target);
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("Plans"));
    note->assignLastUpdateDate(localNoon(2023, 12, 31));
    store().storeRecord(*note);
    Host host;
    auto *info = host.add(new RecordInfo(note));
    ASSERT_EQ(info->lastUpdatedLabel()->text(), QStringLiteral("Last Updated: 31/Dec/2023"));
    ASSERT_EQ(info->linkMessage()->text(), QStringLiteral("No links found."));

    // The save sets the update time to now, so the expected text carries today's date.
    const QString today =
        QStringLiteral("Last Updated: ") + RecordInfo::formatDate(QDateTime::currentMSecsSinceEpoch());
    // Ticking the box elsewhere in the panel saves after the delay.
    QTest::mouseClick(info->activeBox(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return info->lastUpdatedLabel()->text() == today; }))
        << info->lastUpdatedLabel()->text().toStdString();

    // A link added by another tab shows without reopening the panel.
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(target->id());
    // Unlike the links in the earlier tests, this one also carries the target's type.
    link->setRecordType(target->type());
    link->addTag(LinkTag::Link);
    // Added straight on the record, as another tab would; the list count is checked without
    // waiting, so the panel must update synchronously.
    note->addLink(link);
    ASSERT_EQ(info->linkList()->count(), 1);
    EXPECT_EQ(info->linkList()->item(0)->text(), QStringLiteral("Website relaunch"));
    EXPECT_TRUE(info->linkMessage()->isHidden());

    // Removing by target id empties the list and brings back the no-links message.
    note->removeLink(target->id());
    EXPECT_EQ(info->linkList()->count(), 0);
    EXPECT_EQ(info->linkMessage()->text(), QStringLiteral("No links found."));

    // The flag changed by another card shows too, without saving again.
    note->setActive(true);
    EXPECT_TRUE(waitFor([&] { return info->activeBox()->isChecked(); }));
    EXPECT_TRUE(note->active());
}

// Writes pictures of a few cards when TESSARY_SHOTS names a directory.
TEST_F(CardTest, Screenshots)
{
    // Skipped unless the environment variable is set, so normal runs write no files.
    const QString target = qEnvironmentVariable("TESSARY_SHOTS");
    if (target.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS to write the pictures";

    // Stored so the meeting's info panel can list them by title.
    auto linked = std::make_shared<Person>();
    linked->setFirstName(QStringLiteral("Anna"));
    linked->setLastName(QStringLiteral("Smith"));
    store().storeRecord(*linked);
    auto project = std::make_shared<Project>();
    project->assignTitle(QStringLiteral("Website relaunch"));
    store().storeRecord(*project);

    auto meeting = std::make_shared<Meeting>();
    meeting->assignTitle(QStringLiteral("Kick-off with the design team"));
    // These links carry only the target ids.
    std::vector<KSRecordLinkPtr> links;
    for (const QString &id : {linked->id(), project->id()}) {
        links.push_back(std::make_shared<KSRecordLink>());
        links.back()->setRecordId(id);
    }
    meeting->assignLinks(links);

    QWidget window;
    window.resize(820, 1400);
    auto *column = new QVBoxLayout(&window);
    // Two collapsed cards with different row shades, a meeting card to show its info panel and an
    // expanded person card to show content.
    auto *collapsedA = new TaskView(false, std::make_shared<Task>());
    collapsedA->setRowShade(1);
    auto *collapsedB = new NoteView(false, std::make_shared<Note>());
    collapsedB->setRowShade(2);
    auto *info = new MeetingView(false, meeting);
    auto *content = new PersonView(true, linked);
    // Cast to the base so the initializer list has one element type.
    for (RecordView *v : {static_cast<RecordView *>(collapsedA), static_cast<RecordView *>(collapsedB),
                          static_cast<RecordView *>(info), static_cast<RecordView *>(content)})
        column->addWidget(v);
    column->addStretch(1);
    window.show();
    QTest::qWait(0);
    // The meeting card starts collapsed, so this opens it, as the icon does; the picture is saved
    // as the info panel.
    info->toggleSecondContainer();
    // Leaves time for the panel to finish building before the grabs.
    QTest::qWait(20);

    EXPECT_TRUE(collapsedA->grab().save(target + QStringLiteral("/card_collapsed_shade1.png")));
    EXPECT_TRUE(collapsedB->grab().save(target + QStringLiteral("/card_collapsed_shade2.png")));
    EXPECT_TRUE(info->grab().save(target + QStringLiteral("/card_info.png")));
    EXPECT_TRUE(content->grab().save(target + QStringLiteral("/card_content.png")));
    EXPECT_TRUE(window.grab().save(target + QStringLiteral("/card_list.png")));

    // Starts the edit directly rather than clicking the label.
    collapsedB->_startEditing();
    QTest::keyClicks(collapsedB->titleField(), QStringLiteral("Shopping list"));
    QTest::qWait(0);
    EXPECT_TRUE(collapsedB->grab().save(target + QStringLiteral("/card_editing.png")));
}

namespace {

// Which pixels of an icon are inked, whatever its colour.
QImage inkMask(const QIcon &icon, const QSize &size)
{
    // Converted to ARGB32 so alpha reads the same way whatever format the pixmap had.
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage mask(image.size(), QImage::Format_Grayscale8);
    // A pixel counts as ink when its alpha is above 128 of 255; colour is ignored, so icons drawn
    // in different colours compare equal.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            mask.setPixel(x, y, qAlpha(image.pixel(x, y)) > 128 ? 0xffffffu : 0u);
    return mask;
}

QImage glyphMask(char16_t glyph, const QSize &size)
{
    // Draws the glyph in black at the given width and reduces it to the same ink mask, so a card's
    // icon can be compared with the glyph it should show.
    return inkMask(materialIcon(glyph, Qt::black, size.width()), size);
}

} // namespace

TEST_F(CardTest, HeaderShowsTheTypeGlyphOfTheListsAndATaskIsAnEmptyBox)
{
    const std::vector<std::shared_ptr<KSRecord>> records = {
        std::make_shared<Note>(),    std::make_shared<Task>(),   std::make_shared<Meeting>(),
        std::make_shared<Project>(), std::make_shared<Person>(), std::make_shared<Organization>()};
    for (const std::shared_ptr<KSRecord> &record : records) {
        SCOPED_TRACE(record->type().toStdString());
        std::unique_ptr<RecordView> view(createRecordView(record, false));
        // Both masks use the button's icon size, so they compare pixel for pixel.
        const QSize size = view->iconButton()->iconSize();
        EXPECT_EQ(inkMask(view->iconButton()->icon(), size),
                  glyphMask(recordTypeGlyph(record->type()), size));
    }

    // A task is not done because it is a task: the middle of its type glyph
    // is empty, where a ticked box would be inked.
    const QImage task = glyphMask(recordTypeGlyph(RecordType::Task), QSize(48, 48));
    // At 48 by 48 the square from 16 to 31 on both axes is the middle third.
    int inked = 0;
    for (int y = 16; y < 32; ++y)
        for (int x = 16; x < 32; ++x)
            inked += task.pixelColor(x, y).value() > 0 ? 1 : 0;
    EXPECT_EQ(inked, 0);
    // The outline itself is there.
    EXPECT_GT(task.pixelColor(24, 6).value() + task.pixelColor(6, 24).value(), 0);
}

TEST_F(CardTest, ExpandButtonPointsDownToOpenAndUpToClose)
{
    Host host;
    NoteView *view = host.add(new NoteView(false, std::make_shared<Note>()));
    const QSize size = view->expandButton()->iconSize();
    EXPECT_EQ(inkMask(view->expandButton()->icon(), size), glyphMask(Icons::expandMore, size));
    // Each click toggles the card and swaps the chevron.
    QTest::mouseClick(view->expandButton(), Qt::LeftButton);
    ASSERT_TRUE(view->expanded());
    EXPECT_EQ(inkMask(view->expandButton()->icon(), size), glyphMask(Icons::expandLess, size));
    QTest::mouseClick(view->expandButton(), Qt::LeftButton);
    EXPECT_EQ(inkMask(view->expandButton()->icon(), size), glyphMask(Icons::expandMore, size));
}

// How the user deletes a card's record.
enum class DeleteBy { Menu, KeyOnHeader, KeyOnCard };

// Adds only the DeleteBy parameter to the fixture.
class CardDeleteTest : public CardTest, public ::testing::WithParamInterface<DeleteBy>
{
};

TEST_P(CardDeleteTest, DeleteMakesTheRecordInactiveAndUndoBringsItBack)
{
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("Old idea"));
    // Stored first, so the store holds an active copy that the delete must turn inactive.
    store().storeRecord(*note);
    Host host;
    NoteView *view = host.add(new NoteView(false, note));

    switch (GetParam()) {
    case DeleteBy::Menu: {
        // The menu opens modally: choose its entry once it is up.
        QTimer::singleShot(0, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            ASSERT_EQ(menu->actions().size(), 1);
            EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Delete"));
            menu->setActiveAction(menu->actions().at(0));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // Sent straight to the header; the positions are just points inside it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(view->header(), &event);
        break;
    }
    case DeleteBy::KeyOnHeader:
        // The Delete key works while a header button has focus, not only on the card itself.
        view->expandButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view->expandButton(), Qt::Key_Delete);
        break;
    case DeleteBy::KeyOnCard:
        // Here the card itself takes focus.
        view->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(view, Qt::Key_Delete);
        break;
    }
    // Delete only clears the active flag; the record stays in the store, marked inactive.
    EXPECT_FALSE(note->active());
    EXPECT_TRUE(waitFor([&] {
        std::shared_ptr<KSRecord> stored = store().getRecord(note->id());
        return stored && !stored->active();
    }));

    // The message bar is found through the host window.
    MessageBar *bar = MessageBar::current(&host.window);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), QStringLiteral("Deleted: Old idea"));
    ASSERT_TRUE(bar->actionButton());
    EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("Undo"));
    // Undo sets the flag back, the store follows after the save delay and the bar hides.
    QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
    EXPECT_TRUE(note->active());
    EXPECT_TRUE(waitFor([&] {
        std::shared_ptr<KSRecord> stored = store().getRecord(note->id());
        return stored && stored->active();
    }));
    EXPECT_FALSE(bar->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Card, CardDeleteTest,
                         ::testing::Values(DeleteBy::Menu, DeleteBy::KeyOnHeader, DeleteBy::KeyOnCard),
                         [](const ::testing::TestParamInfo<DeleteBy> &info) {
                             switch (info.param) {
                             case DeleteBy::Menu:
                                 return "Menu";
                             case DeleteBy::KeyOnHeader:
                                 return "KeyOnHeader";
                             case DeleteBy::KeyOnCard:
                                 return "KeyOnCard";
                             }
                             // Reached only for a value outside the enum.
                             return "";
                         });

TEST_F(CardTest, DeleteKeyInAFieldOfTheCardEditsTheFieldAndKeepsTheRecord)
{
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("Draft"));
    store().storeRecord(*note);
    Host host;
    NoteView *view = host.add(new NoteView(false, note));
    QTest::mouseClick(view->titleLabel(), Qt::LeftButton);
    ASSERT_TRUE(view->titleField()->hasFocus());
    // Cursor at the start, so Delete removes the first character: "Draft" becomes "raft".
    view->titleField()->setCursorPosition(0);
    QTest::keyClick(view->titleField(), Qt::Key_Delete);
    EXPECT_EQ(view->titleField()->text(), QStringLiteral("raft"));
    EXPECT_TRUE(note->active());
    // No delete happened, so no message bar was shown.
    EXPECT_FALSE(MessageBar::current(&host.window));
}

TEST_F(CardTest, UndoKeyUndoesTheDeleteUnlessATextFieldTakesIt)
{
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("Old idea"));
    store().storeRecord(*note);
    Host host;
    NoteView *view = host.add(new NoteView(false, note));
    view->expandButton()->setFocus(Qt::TabFocusReason);
    // A keyboard delete, to leave something to undo.
    QTest::keyClick(view->expandButton(), Qt::Key_Delete);
    ASSERT_FALSE(note->active());

    // In a text field the key is the field's own undo.
    host.elsewhere->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(host.elsewhere, QStringLiteral("ab"));
    // The field holds typed text, so the undo key goes to the field.
    QTest::keySequence(host.elsewhere, QKeySequence::Undo);
    EXPECT_FALSE(note->active());

    view->expandButton()->setFocus(Qt::TabFocusReason);
    QTest::keySequence(view->expandButton(), QKeySequence::Undo);
    EXPECT_TRUE(note->active());
    // Ran once: a second press does nothing more.
    note->setActive(false);
    QTest::keySequence(view->expandButton(), QKeySequence::Undo);
    EXPECT_FALSE(note->active());
}

TEST_F(CardTest, AnInactiveRecordOffersNoDelete)
{
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("Gone"));
    note->setActive(false);
    store().storeRecord(*note);
    Host host;
    NoteView *view = host.add(new NoteView(false, note));
    view->expandButton()->setFocus(Qt::TabFocusReason);
    // Delete on an already inactive record shows no bar and so offers no undo.
    QTest::keyClick(view->expandButton(), Qt::Key_Delete);
    EXPECT_FALSE(MessageBar::current(&host.window));
}
