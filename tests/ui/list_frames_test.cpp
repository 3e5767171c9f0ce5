/*
 * Checks the record list model, its view and the list frames built on them (people, organisations,
 * tasks, projects and search) with Google Test against a real store. The fixture opens the store
 * of a temporary profile through AppState, shortens the record save delay to 30 ms and makes
 * records whose creation times rise by one second each, so the expected order is known. Frames are
 * parented to one host widget that the fixture owns and deletes after each test. Loads that come
 * in pages, and saves made by timers, finish on later turns of the event loop, so many checks poll
 * with waitFor before comparing row titles.
 */
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "frames/orgs_frame.h"
#include "frames/people_frame.h"
#include "frames/project_frame.h"
#include "frames/search_frame.h"
#include "frames/tasks_frame.h"
#include "records/index_record.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "records/task.h"
#include "store/index.h"
#include "store/store.h"
#include "test_support.h"
#include "views/record_view.h"
#include "widgets/empty_list_hint.h"
#include "widgets/record_list.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using testsupport::TempProfile;

// Readable failure messages.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Runs the event loop until the predicate holds or the time runs out, three seconds by default; it
// returns false on timeout, which the ASSERTs turn into a failure rather than a hang.
bool waitFor(const std::function<bool()> &predicate, int ms = 3000)
{
    return QTest::qWaitFor(predicate, ms);
}

// Collects the display text of each row in row order; an empty model gives an empty list, which
// compares equal to an empty QStringList.
QStringList titlesOf(const RecordListModel *model)
{
    QStringList titles;
    for (int row = 0; row < model->rowCount(); ++row)
        titles.append(model->index(row).data().toString());
    return titles;
}

// QIcon has no equality, so icons are compared as images rendered from them at 24 pixels.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(24).toImage();
}

// A record set opened as the application's store, with records created at
// chosen moments so that the lists' order can be checked.
class ListFramesTest : public ::testing::Test
{
protected:
    // Runs after the members are built, so _profile is already in place when updateStore looks for
    // the store. The save delay is cut to 30 ms so saves made by records' timers land well inside
    // waitFor's three seconds.
    void SetUp() override
    {
        _previousDelay = KSRecord::saveDelayMs();
        KSRecord::setSaveDelayMs(30);
        AppState::instance().updateStore();
        ASSERT_TRUE(AppState::instance().hasStore());
        // Every frame is shown inside this host, at 1200 by 800, so frames get a real size and are
        // deleted with it.
        _host = std::make_unique<QWidget>();
        _host->resize(1200, 800);
    }

    // The host goes first, taking the frames with it; the posted deferred deletions are then run
    // so objects queued for deletion are gone before the old save delay comes back.
    void TearDown() override
    {
        _host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KSRecord::setSaveDelayMs(_previousDelay);
    }

    // Goes through AppState on each call, so it names the store AppState holds at that moment.
    Store &store() { return AppState::instance().store(); }

    template <typename T> std::shared_ptr<T> stored(std::shared_ptr<T> record)
    {
        // Each record is created one second after the one before: the first gets 1700000001000,
        // the second 1700000002000, so lists that go oldest first follow the order of the calls.
        record->assignCreated(_clock += 1000);
        store().storeRecord(*record);
        return record;
    }
    // Lists show a person as "Last, First", so person("Adams") appears as "Adams, Kim". The names
    // are set with updates suppressed and the record is stored once, through stored().
    std::shared_ptr<Person> person(const QString &last, const QString &first = QStringLiteral("Kim"))
    {
        auto p = std::make_shared<Person>();
        p->setSuppressUpdates(true);
        p->setFirstName(first);
        p->setLastName(last);
        p->setSuppressUpdates(false);
        return stored(p);
    }
    template <typename T>
    std::shared_ptr<T> titled(const QString &title, bool completed = false, bool active = true)
    {
        auto r = std::make_shared<T>();
        r->assignTitle(title);
        // Only Task and Project take the completed flag; for other types it is ignored, while the
        // active flag is set on every type.
        if constexpr (std::is_same_v<T, Task> || std::is_same_v<T, Project>)
            r->setCompleted(completed);
        r->assignActive(active);
        return stored(r);
    }
    // The link is kept on the source only, which is stored again; the target record is neither
    // changed nor stored. A copy of the links is extended and assigned back, so the record gets
    // the whole new list.
    void link(KSRecord &source, const KSRecord &target, const QString &tag)
    {
        auto l = std::make_shared<KSRecordLink>();
        l->setRecordId(target.id());
        l->setRecordType(target.type());
        l->addTag(tag);
        auto links = source.links();
        links.push_back(l);
        source.assignLinks(links);
        store().storeRecord(source);
    }

    // The frame becomes a child of the host, so TearDown deletes it with the host; processing
    // events once lets the first layout and anything queued on showing run before the test reads
    // the frame. The same pointer comes back with its own type.
    template <typename F> F *show(F *frame)
    {
        frame->setParent(_host.get());
        frame->resize(_host->size());
        _host->show();
        frame->show();
        QCoreApplication::processEvents();
        return frame;
    }

    TempProfile _profile;
    std::unique_ptr<QWidget> _host;
    // Only ever increased, by stored() or by a test that wants a later day.
    qint64 _clock = 1700000000000;
    // Overwritten in SetUp with the delay in force before the test.
    int _previousDelay = 2000;
};

// ---------------------------------------------------------------------------
// The list model and view

TEST_F(ListFramesTest, ModelKeepsRowsAndExtrasInStepThroughEveryChange)
{
    RecordListModel model;
    // Fatal makes the tester abort the test on the first broken model rule it sees in any of the
    // changes below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({{QStringLiteral("a"), QStringLiteral("Alpha"), QStringLiteral("task")},
                   {QStringLiteral("b"), QStringLiteral("Beta"), QStringLiteral("note")},
                   {QStringLiteral("c"), QStringLiteral("Gamma"), QStringLiteral("person")}});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(1).data(RecordListModel::IdRole).toString(), QStringLiteral("b"));
    EXPECT_EQ(model.index(1).data(RecordListModel::TypeRole).toString(), QStringLiteral("note"));
    // Shades alternate with the row: 1 on even rows, 2 on odd ones.
    EXPECT_EQ(model.index(0).data(RecordListModel::ShadeRole).toInt(), 1);
    EXPECT_EQ(model.index(1).data(RecordListModel::ShadeRole).toInt(), 2);

    // Held records and heights move with their rows.
    auto held = std::make_shared<Task>();
    // After this insert the rows are Alpha, New, Beta, Gamma, so the height goes to Gamma at row
    // 3; the insert at the top then moves New to row 2 and Gamma to row 4.
    model.insertRecordRow(1, {held->id(), QStringLiteral("New"), QStringLiteral("task")}, held);
    model.setRowHeight(3, 600);
    model.insertRecordRow(0, {QStringLiteral("z"), QStringLiteral("First"), QStringLiteral("org")});
    EXPECT_EQ(titlesOf(&model),
              (QStringList{QStringLiteral("First"), QStringLiteral("Alpha"), QStringLiteral("New"),
                           QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    EXPECT_EQ(model.heldRecord(2), held);
    EXPECT_EQ(model.heldRecord(1), nullptr);
    EXPECT_EQ(model.rowHeight(4), 600);
    EXPECT_EQ(model.rowHeight(3), 0);
    // The greys follow the new positions.
    EXPECT_EQ(model.index(1).data(RecordListModel::ShadeRole).toInt(), 2);

    // Removing First brings New back to row 1 and Gamma to row 3; removing New then leaves Beta at
    // row 1 with nothing held, and Gamma at row 2.
    model.removeRecordRow(0);
    EXPECT_EQ(model.heldRecord(1), held);
    EXPECT_EQ(model.rowHeight(3), 600);
    model.removeRecordRow(1);
    EXPECT_EQ(model.heldRecord(1), nullptr);
    EXPECT_EQ(model.rowHeight(2), 600);
    model.setTitle(0, QStringLiteral("Renamed"));
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("Renamed"));
    model.setRowHeight(2, 0);
    EXPECT_EQ(model.rowHeight(2), 0);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ListFramesTest, PagedModelLoadsPageByPageAndKeepsAddedRowsLast)
{
    // A listing of seven rows given two at a time, as the index gives pages.
    std::vector<SearchRecord> listing;
    for (int i = 0; i < 7; ++i)
        listing.push_back(
            {QStringLiteral("id%1").arg(i), QStringLiteral("R%1").arg(i), QStringLiteral("task")});
    int calls = 0;
    bool failAtThird = false;
    // Each call gives up to two rows, starting after the position in the cursor: no cursor gives
    // rows 0 and 1 with a cursor at 1, then 2 and 3 at 3, then 4 and 5 at 5, then row 6 alone with
    // no cursor, which ends the listing.
    const auto source = [&](const std::optional<ListCursor> &after) {
        ++calls;
        if (failAtThird && calls == 3)
            throw std::runtime_error("disk gone");
        // The cursor's time stands for the position of the last row given.
        const int start = after ? static_cast<int>(after->createDate) + 1 : 0;
        ListPage page;
        for (int i = start; i < std::min(start + 2, 7); ++i)
            page.rows.push_back(listing[static_cast<size_t>(i)]);
        if (start + 2 < 7)
            page.next = ListCursor{start + 1, page.rows.back().id};
        return page;
    };
    RecordListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int loadedSignals = 0;
    QObject::connect(&model, &RecordListModel::loaded, [&] { ++loadedSignals; });

    // Only the first call of the source happens here; later pages come from the event loop or from
    // fetchMore.
    model.setPagedRows(source);
    // The first page at once, the others later.
    EXPECT_EQ(titlesOf(&model), (QStringList{QStringLiteral("R0"), QStringLiteral("R1")}));
    EXPECT_TRUE(model.loading());
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    // A new record added meanwhile stays after the listing; the same record
    // turning up in a later page is not listed twice.
    auto held = std::make_shared<Task>();
    // Row 5 of the listing now carries the held record's id, so it must be dropped when its page
    // arrives.
    listing[5].id = held->id();
    model.appendRecordRow({held->id(), QStringLiteral("New"), QStringLiteral("task")}, held);
    // A view that reaches the end fetches a page at once.
    model.fetchMore(QModelIndex());
    // R0 to R3 from two pages, plus the added row, which stays last.
    EXPECT_EQ(model.rowCount(), 5);
    ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
    EXPECT_EQ(titlesOf(&model), (QStringList{QStringLiteral("R0"), QStringLiteral("R1"), QStringLiteral("R2"),
                                             QStringLiteral("R3"), QStringLiteral("R4"), QStringLiteral("R6"),
                                             QStringLiteral("New")}));
    EXPECT_EQ(model.heldRecord(6), held);
    // Row 6 is even, so its shade is 1 however it got there.
    EXPECT_EQ(model.index(6).data(RecordListModel::ShadeRole).toInt(), 1);
    EXPECT_EQ(loadedSignals, 1);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));

    // A failing page ends the load; what came before stays.
    listing[5].id = QStringLiteral("id5");
    // With calls reset the third call throws: the first two pages, four rows, stay, and loaded is
    // still sent once.
    calls = 0;
    failAtThird = true;
    model.setPagedRows(source);
    ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(loadedSignals, 2);

    // Rows set while pages are still to come replace the load for good.
    failAtThird = false;
    model.setPagedRows(source);
    model.setRows({{QStringLiteral("x"), QStringLiteral("Only"), QStringLiteral("note")}});
    EXPECT_FALSE(model.loading());
    // The wait gives any page of the replaced load a chance to arrive; none may.
    QTest::qWait(20);
    EXPECT_EQ(titlesOf(&model), (QStringList{QStringLiteral("Only")}));
}

TEST_F(ListFramesTest, ModelIconsFollowTheTypeName)
{
    RecordListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({{QStringLiteral("1"), QStringLiteral("T"), QStringLiteral("task")},
                   {QStringLiteral("2"), QStringLiteral("X"), QStringLiteral("unknown")}});
    // Without setShowIcons rows carry no decoration.
    EXPECT_FALSE(model.index(0).data(Qt::DecorationRole).isValid());
    model.setShowIcons(true);
    // Icons are drawn in the icon colour of the current theme, so the expected ones are drawn the
    // same way.
    const QColor color = iconColorFor(themeData(AppState::instance().themeName()));
    struct Case
    {
        int row;
        char16_t glyph;
    };
    for (const Case &c : {Case{0, Icons::task}, Case{1, Icons::error}}) {
        SCOPED_TRACE(c.row);
        const QIcon icon = model.index(c.row).data(Qt::DecorationRole).value<QIcon>();
        EXPECT_EQ(iconImage(icon), iconImage(materialIcon(c.glyph, color, 24)));
    }
    EXPECT_NE(iconImage(model.index(0).data(Qt::DecorationRole).value<QIcon>()),
              iconImage(model.index(1).data(Qt::DecorationRole).value<QIcon>()));
    // An empty type name falls back to the error glyph like an unknown one.
    for (const auto &[type, glyph] :
         std::vector<std::pair<QString, char16_t>>{{QStringLiteral("person"), Icons::person},
                                                   {QStringLiteral("note"), Icons::description},
                                                   {QStringLiteral("org"), Icons::business},
                                                   {QStringLiteral("meeting"), Icons::meetingRoom},
                                                   {QStringLiteral("task"), Icons::task},
                                                   {QStringLiteral("project"), Icons::work},
                                                   {QStringLiteral(""), Icons::error}})
        EXPECT_EQ(recordTypeGlyph(type), glyph) << type.toStdString();
}

TEST_F(ListFramesTest, PaintedRowsOfferToExpandLikeACollapsedCard)
{
    RecordCardDelegate delegate;
    // Both images are converted to ARGB32 so their alpha is read the same way.
    const QImage painted = delegate.chevron().toImage().convertToFormat(QImage::Format_ARGB32);
    // The painted row stands for a collapsed card: its chevron is the one a
    // collapsed card's own button shows, in any colour.
    const QImage expected = materialPixmap(QString(QChar(expandGlyph(false))), Qt::black, painted.width())
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(painted.size(), expected.size());
    // Pixels are compared by coverage only, alpha above 128 or not, so colour and antialiasing at
    // the edges do not count.
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            ASSERT_EQ(qAlpha(painted.pixel(x, y)) > 128, qAlpha(expected.pixel(x, y)) > 128) << x << "," << y;
    EXPECT_EQ(expandGlyph(false), Icons::expandMore);
    EXPECT_EQ(expandGlyph(true), Icons::expandLess);
}

TEST_F(ListFramesTest, ListBuildsCardsOnlyForOpenRowsOnScreen)
{
    std::vector<SearchRecord> rows;
    std::vector<std::shared_ptr<Task>> tasks;
    for (int i = 0; i < 200; ++i) {
        // Three-digit numbers with zeros, such as Task 007, keep the titles in number order.
        auto task = titled<Task>(QStringLiteral("Task %1").arg(i, 3, 10, QLatin1Char('0')));
        tasks.push_back(task);
        rows.push_back({task->id(), task->title(), task->type()});
    }
    // Remembered as expanded: one near the top, one far below.
    AppState::instance().setExpandedStatus(tasks[1]->id(), true);
    AppState::instance().setExpandedStatus(tasks[150]->id(), true);

    auto *list = new RecordListView;
    QAbstractItemModelTester tester(list->recordModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    show(list);
    list->recordModel()->setRows(rows);
    // Cards are made only for rows both remembered as expanded and inside the viewport: row 1
    // qualifies, row 0 is not expanded and row 150 lies far below.
    list->ensureCards();
    QCoreApplication::processEvents();
    ASSERT_NE(list->cardAt(1), nullptr);
    EXPECT_TRUE(list->cardAt(1)->expanded());
    EXPECT_EQ(list->cardAt(1)->record()->id(), tasks[1]->id());
    // The card takes the shade of its row, 2 for the odd row 1.
    EXPECT_EQ(list->cardAt(1)->rowShade(), 2);
    EXPECT_EQ(list->cardAt(0), nullptr);
    EXPECT_EQ(list->cardAt(150), nullptr);
    EXPECT_EQ(list->cards().size(), 1u);
    // The open card takes its own height in the list.
    EXPECT_EQ(list->visualRect(list->recordModel()->index(1)).height(), list->cardAt(1)->height());
    EXPECT_EQ(list->visualRect(list->recordModel()->index(2)).height(), RecordView::collapsedHeight);

    // Scrolled to, the far one is built too.
    list->scrollTo(list->recordModel()->index(150), QAbstractItemView::PositionAtTop);
    list->ensureCards();
    ASSERT_NE(list->cardAt(150), nullptr);
    EXPECT_TRUE(list->cardAt(150)->expanded());
    EXPECT_EQ(list->cards().size(), 2u);

    // Collapsing a card returns its row to paint and is remembered.
    list->cardAt(150)->setExpanded(false);
    // The collapsed card is deleted later, so deferred deletions are run before its absence is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list->cardAt(150), nullptr);
    EXPECT_FALSE(AppState::instance().getExpandedStatus(tasks[150]->id()));
    EXPECT_EQ(list->recordModel()->rowHeight(150), 0);

    // A click on a painted card's body expands it.
    list->scrollTo(list->recordModel()->index(10), QAbstractItemView::PositionAtTop);
    const QRect rect = list->visualRect(list->recordModel()->index(10));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 60, rect.center().y()));
    ASSERT_NE(list->cardAt(10), nullptr);
    EXPECT_TRUE(list->cardAt(10)->expanded());
    EXPECT_TRUE(AppState::instance().getExpandedStatus(tasks[10]->id()));
    EXPECT_TRUE(list->isRowExpanded(10));
    EXPECT_FALSE(list->isRowExpanded(11));
}

TEST_F(ListFramesTest, EditingAPaintedTitleMakesACardUntilTheEditEnds)
{
    auto task = titled<Task>(QStringLiteral("Old title"));
    auto *list = new RecordListView;
    show(list);
    list->recordModel()->setRows({{task->id(), task->title(), task->type()}});
    const QRect rect = list->visualRect(list->recordModel()->index(0));
    // The title starts after the icon.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 60, rect.center().y()));
    RecordView *card = list->cardAt(0);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->expanded());
    EXPECT_TRUE(card->isEditing());
    card->titleField()->setText(QStringLiteral("New title"));
    // Ending the edit with true keeps the new text; the card then goes, the painted row shows the
    // new title and the index learns it once the 30 ms save runs.
    card->_stopEditing(true);
    ASSERT_TRUE(waitFor([&] { return list->cardAt(0) == nullptr; }));
    EXPECT_EQ(list->recordModel()->index(0).data().toString(), QStringLiteral("New title"));
    ASSERT_TRUE(
        waitFor([&] { return store().getIndexRecord(task->id())->title() == QStringLiteral("New title"); }));
    // The edit leaves the record remembered as collapsed.
    EXPECT_FALSE(AppState::instance().getExpandedStatus(task->id()));
}

// ---------------------------------------------------------------------------
// People and organisations

TEST_F(ListFramesTest, PeopleAreGroupedByFirstLetterThenOldestFirst)
{
    // Created in this order.
    for (const QString &last :
         {QStringLiteral("Carter"), QStringLiteral("adams"), QStringLiteral("Baker"),
          QStringLiteral("Abbott"), QStringLiteral("1st"), QStringLiteral("Élise"), QStringLiteral("Dunn"),
          QStringLiteral("Young"), QStringLiteral("Xu"), QStringLiteral("zed")})
        person(last);
    // Archer is stored a second time after being made inactive, so the listing sees the change.
    auto inactive = person(QStringLiteral("Archer"));
    inactive->assignActive(false);
    store().storeRecord(*inactive);
    // Organisations are not people.
    titled<Organization>(QStringLiteral("Acme"));

    auto *frame = show(new PeopleFrame);
    QAbstractItemModelTester tester(frame->list()->recordModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The frame opens on group 0, ABC. Within it adams precedes Abbott because it was created
    // earlier, and lower-case initials are grouped with capitals.
    EXPECT_EQ(frame->selectedGroup(), 0);
    EXPECT_EQ(titlesOf(frame->list()->recordModel()),
              (QStringList{QStringLiteral("adams, Kim"), QStringLiteral("Abbott, Kim"),
                           QStringLiteral("Baker, Kim"), QStringLiteral("Carter, Kim")}));

    // Group 4 is MNO, where no name starts; group 8, YZ, holds Young and zed but not Xu, whose X
    // belongs to VWX.
    const std::vector<std::pair<int, QStringList>> groups = {
        {1, {QStringLiteral("Dunn, Kim")}},
        {4, {}},
        {8, {QStringLiteral("Young, Kim"), QStringLiteral("zed, Kim")}},
    };
    for (const auto &[group, titles] : groups) {
        SCOPED_TRACE(group);
        QTest::mouseClick(frame->groupButton(group), Qt::LeftButton);
        EXPECT_EQ(frame->selectedGroup(), group);
        EXPECT_TRUE(frame->groupButton(group)->isChecked());
        EXPECT_EQ(titlesOf(frame->list()->recordModel()), titles);
    }
    // The digit, the accented capital and the inactive person are nowhere.
    QStringList everywhere;
    // Walking every group gathers each listed person once: adams, Abbott, Baker, Carter, Dunn, Xu,
    // Young and zed, eight in all.
    for (int group = 0; group < LetterGroupFrame::letterGroups().size(); ++group) {
        frame->selectGroup(group);
        everywhere += titlesOf(frame->list()->recordModel());
    }
    EXPECT_EQ(everywhere.size(), 8);
    EXPECT_FALSE(everywhere.contains(QStringLiteral("1st, Kim")));
    EXPECT_FALSE(everywhere.contains(QStringLiteral("Élise, Kim")));
    EXPECT_FALSE(everywhere.contains(QStringLiteral("Archer, Kim")));

    // The group chosen last is the one listed.
    frame->selectGroup(1);
    frame->selectGroup(0);
    EXPECT_EQ(titlesOf(frame->list()->recordModel()).size(), 4);
    // Nine groups of three letters, the last with only Y and Z.
    EXPECT_EQ(LetterGroupFrame::letterGroups(),
              QStringLiteral("ABC DEF GHI JKL MNO PQR STU VWX YZ").split(QLatin1Char(' ')));
}

// A group longer than a screenful comes a page at a time: the first at once,
// the rest on later turns, letter after letter and each oldest first, as
// when the group came whole. The letters are mixed in the creation order.
TEST_F(ListFramesTest, ALongLetterGroupComesAPageAtATimeInItsOrder)
{
    QStringList byLetter[3];
    for (int i = 0; i < 150; ++i) {
        // (i * 7) % 3 equals i % 3, so the letters run A, B, C, A and so on, and each gets 50
        // names in creation order; i = 0 gives "aname 000", lower case because 0 is a multiple of
        // 5.
        const int letter = (i * 7) % 3;
        const QString last =
            QString(QChar(u'A' + letter)) + QStringLiteral("name %1").arg(i, 3, 10, QLatin1Char('0'));
        // Every fifth name in lower case: the letter groups take either.
        person(i % 5 == 0 ? last.toLower() : last);
        byLetter[letter].append((i % 5 == 0 ? last.toLower() : last) + QStringLiteral(", Kim"));
    }
    person(QStringLiteral("Dunn"));
    // The whole group in list order: the A names, then B, then C, each oldest first.
    const QStringList all = byLetter[0] + byLetter[1] + byLetter[2];

    auto *frame = show(new PeopleFrame);
    RecordListModel *model = frame->list()->recordModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Showing the frame let the first listing finish; choosing the group
    // lists it again.
    frame->selectGroup(0);
    // Loading is still true right after choosing, so the rows read now are the first page only.
    EXPECT_TRUE(model->loading());
    const int first = model->rowCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, all.size());
    EXPECT_EQ(titlesOf(model), all.mid(0, first));
    ASSERT_TRUE(waitFor([&] { return !model->loading(); }));
    EXPECT_EQ(titlesOf(model), all);

    frame->selectGroup(1);
    ASSERT_TRUE(waitFor([&] { return !model->loading(); }));
    // Dunn is the only name in DEF.
    EXPECT_EQ(titlesOf(model), QStringList{QStringLiteral("Dunn, Kim")});
}

TEST_F(ListFramesTest, ExpandedCardsComeBackAcrossGroupsAndVisits)
{
    auto baker = person(QStringLiteral("Baker"));
    person(QStringLiteral("Dunn"));
    {
        auto *frame = show(new PeopleFrame);
        // Baker is row 0 in ABC; Dunn, in DEF, is the only row of group 1.
        frame->list()->setRowExpanded(0, true);
        ASSERT_NE(frame->list()->cardAt(0), nullptr);
        frame->selectGroup(1);
        EXPECT_EQ(frame->list()->cardAt(0), nullptr);
        frame->selectGroup(0);
        frame->list()->ensureCards();
        ASSERT_NE(frame->list()->cardAt(0), nullptr);
        EXPECT_TRUE(frame->list()->cardAt(0)->expanded());
        // The frame and its cards are deleted before a new frame is made, so the card seen next is
        // newly built.
        delete frame;
    }
    // A new visit starts at "ABC" with the card still expanded.
    auto *again = show(new PeopleFrame);
    again->list()->ensureCards();
    ASSERT_NE(again->list()->cardAt(0), nullptr);
    EXPECT_EQ(again->list()->cardAt(0)->record()->id(), baker->id());
    EXPECT_TRUE(again->list()->cardAt(0)->expanded());
}

TEST_F(ListFramesTest, NewOrganisationIsShownFirstAndAgainAtItsPlace)
{
    titled<Organization>(QStringLiteral("Alpha Ltd"));
    auto *frame = show(new OrgsFrame);
    ASSERT_EQ(titlesOf(frame->list()->recordModel()), (QStringList{QStringLiteral("Alpha Ltd")}));

    // Stored, in the group: shown twice.
    auto acme = titled<Organization>(QStringLiteral("Acme"));
    // Acme is in group 0 and stored, so it shows as an expanded card at row 0 and again, painted,
    // at its place after the older Alpha Ltd.
    frame->_loadOrgs(0, acme);
    EXPECT_EQ(titlesOf(frame->list()->recordModel()),
              (QStringList{QStringLiteral("Acme"), QStringLiteral("Alpha Ltd"), QStringLiteral("Acme")}));
    ASSERT_NE(frame->list()->cardAt(0), nullptr);
    EXPECT_TRUE(frame->list()->cardAt(0)->expanded());
    EXPECT_EQ(frame->list()->cardAt(0)->record(), acme);

    // Not stored and of another group: shown first all the same.
    auto unsaved = std::make_shared<Organization>();
    unsaved->assignTitle(QStringLiteral("Zeta"));
    // Loading again replaces the earlier first row: Zeta, Alpha Ltd and Acme make three rows.
    frame->_loadOrgs(0, unsaved);
    EXPECT_EQ(titlesOf(frame->list()->recordModel()).first(), QStringLiteral("Zeta"));
    ASSERT_NE(frame->list()->cardAt(0), nullptr);
    EXPECT_EQ(frame->list()->cardAt(0)->record(), unsaved);
    EXPECT_EQ(frame->list()->recordModel()->rowCount(), 3);
}

// ---------------------------------------------------------------------------
// Tasks and projects

TEST_F(ListFramesTest, TasksListStandaloneTasksOpenOrCompleted)
{
    // Of project and Of meeting are linked from a project and a meeting below, and the two
    // Inactive tasks are not active; only First open, Second open and Done stand alone and active.
    auto first = titled<Task>(QStringLiteral("First open"));
    titled<Task>(QStringLiteral("Done"), true);
    auto ofProject = titled<Task>(QStringLiteral("Of project"));
    auto ofMeeting = titled<Task>(QStringLiteral("Of meeting"), true);
    titled<Task>(QStringLiteral("Second open"));
    titled<Task>(QStringLiteral("Inactive"), false, false);
    titled<Task>(QStringLiteral("Inactive done"), true, false);
    auto project = titled<Project>(QStringLiteral("Project"));
    link(*project, *ofProject, LinkTag::ProjectTask);
    auto meeting = titled<Meeting>(QStringLiteral("Meeting"));
    link(*meeting, *ofMeeting, LinkTag::MeetingTask);

    auto *frame = show(new TasksFrame);
    // The first load follows the first drawing.
    ASSERT_TRUE(waitFor([&] { return frame->list()->recordModel()->rowCount() > 0; }));
    // The box starts unticked, so open tasks are listed, oldest first.
    EXPECT_FALSE(frame->completedBox()->isChecked());
    EXPECT_EQ(titlesOf(frame->list()->recordModel()),
              (QStringList{QStringLiteral("First open"), QStringLiteral("Second open")}));
    QTest::mouseClick(frame->completedBox(), Qt::LeftButton);
    EXPECT_TRUE(frame->showCompleted());
    // Of meeting is completed too but is linked, so Done is alone.
    EXPECT_EQ(titlesOf(frame->list()->recordModel()), (QStringList{QStringLiteral("Done")}));
    QTest::mouseClick(frame->completedBox(), Qt::LeftButton);
    EXPECT_FALSE(frame->showCompleted());

    // Completing a task in its card keeps it listed until the next rebuild.
    frame->list()->setRowExpanded(0, true);
    auto task = std::dynamic_pointer_cast<Task>(frame->list()->cardAt(0)->record());
    ASSERT_TRUE(task);
    EXPECT_EQ(task->id(), first->id());
    // Completing it does not change the list yet: the row stays until fetchAll rebuilds.
    task->setCompleted(true);
    // The card edits the one live task; the index learns of it with the save.
    EXPECT_EQ(task.get(), first.get());
    // Waiting for the save lets the index see the change before the rebuild.
    ASSERT_TRUE(waitFor([&] { return !task->hasPendingSave(); }));
    EXPECT_EQ(titlesOf(frame->list()->recordModel()).first(), QStringLiteral("First open"));
    frame->fetchAll();
    EXPECT_EQ(titlesOf(frame->list()->recordModel()), (QStringList{QStringLiteral("Second open")}));
    // With completed shown, First open comes before Done, as it was created earlier.
    frame->_toggleShowCompleted();
    EXPECT_EQ(titlesOf(frame->list()->recordModel()),
              (QStringList{QStringLiteral("First open"), QStringLiteral("Done")}));
}

TEST_F(ListFramesTest, LongTaskListsArriveInPagesInOrderAndTheLastRebuildWins)
{
    // More open tasks than the first page holds, and a few completed ones.
    QStringList open;
    for (int i = 0; i < 75; ++i) {
        // Two-digit numbers with zeros keep creation order and title order alike.
        open.append(QStringLiteral("Open %1").arg(i, 2, 10, QLatin1Char('0')));
        titled<Task>(open.last());
    }
    titled<Task>(QStringLiteral("Done"), true);
    auto *frame = show(new TasksFrame);
    // Showing the frame starts the first full load; it must finish before the rebuild below.
    ASSERT_TRUE(waitFor([&] { return !frame->list()->recordModel()->loading(); }));
    EXPECT_EQ(titlesOf(frame->list()->recordModel()), open);
    // A rebuild shows its first page at once and the rest later.
    frame->fetchAll();
    EXPECT_TRUE(frame->list()->recordModel()->loading());
    // 75 rows are more than the first page holds, so only part is there at once, in order.
    EXPECT_LT(frame->list()->recordModel()->rowCount(), open.size());
    EXPECT_EQ(titlesOf(frame->list()->recordModel()), open.mid(0, frame->list()->recordModel()->rowCount()));
    // Ticking the box while the open tasks are still coming in: only the
    // completed ones are listed, once.
    frame->completedBox()->setChecked(true);
    QTest::qWait(50);
    EXPECT_EQ(titlesOf(frame->list()->recordModel()), (QStringList{QStringLiteral("Done")}));
    // Unticking rebuilds the open list from the start, which then arrives whole.
    frame->completedBox()->setChecked(false);
    ASSERT_TRUE(waitFor([&] { return !frame->list()->recordModel()->loading(); }));
    EXPECT_EQ(titlesOf(frame->list()->recordModel()), open);
}

TEST_F(ListFramesTest, AddedTasksAndProjectsAreAppendedExpanded)
{
    titled<Task>(QStringLiteral("Existing"));
    auto *tasks = show(new TasksFrame);
    ASSERT_TRUE(waitFor([&] { return tasks->list()->recordModel()->rowCount() == 1; }));
    // With the box ticked the new, open task is appended all the same.
    tasks->completedBox()->setChecked(true);
    EXPECT_EQ(tasks->list()->recordModel()->rowCount(), 0);
    QTest::mouseClick(tasks->addButton(), Qt::LeftButton);
    ASSERT_EQ(tasks->list()->recordModel()->rowCount(), 1);
    RecordView *card = tasks->list()->cardAt(0);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->expanded());
    EXPECT_EQ(card->title(), QStringLiteral("Task"));
    EXPECT_EQ(tasks->list()->recordModel()->index(0).data().toString(), QStringLiteral("Task"));
    const QString newId = card->record()->id();
    // Stored by its own timer, a moment later.
    EXPECT_EQ(store().getIndexRecord(newId), nullptr);
    ASSERT_TRUE(waitFor([&] { return store().getIndexRecord(newId) != nullptr; }));
    // Unticking lists the open tasks again, the new one last as the newest.
    tasks->completedBox()->setChecked(false);
    EXPECT_EQ(titlesOf(tasks->list()->recordModel()),
              (QStringList{QStringLiteral("Existing"), QStringLiteral("Task")}));
    delete tasks;

    auto *projects = show(new ProjectFrame);
    EXPECT_EQ(projects->list()->recordModel()->rowCount(), 0);
    // Two clicks give two new projects; unlike the task, each is in the index straight away.
    QTest::mouseClick(projects->addButton(), Qt::LeftButton);
    QTest::mouseClick(projects->addButton(), Qt::LeftButton);
    ASSERT_EQ(projects->list()->recordModel()->rowCount(), 2);
    QStringList ids;
    for (int row = 0; row < 2; ++row) {
        RecordView *c = projects->list()->cardAt(row);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->expanded());
        ids.append(c->record()->id());
        // Stored at once.
        EXPECT_NE(store().getIndexRecord(ids.last()), nullptr);
    }
    EXPECT_NE(ids[0], ids[1]);
    // A rebuild from the store lists each project once, not the appended rows again.
    projects->fetchAll();
    EXPECT_EQ(projects->list()->recordModel()->rowCount(), 2);
}

TEST_F(ListFramesTest, StoreListenerReloadsAndGoesWithTheFrame)
{
    titled<Project>(QStringLiteral("Kept"));
    auto *frame = show(new ProjectFrame);
    EXPECT_EQ(frame->list()->recordModel()->rowCount(), 1);
    titled<Project>(QStringLiteral("Added elsewhere"));
    // updateStore reaches the frame's store listener, which reloads the list with the new project
    // at the end.
    AppState::instance().updateStore();
    EXPECT_EQ(titlesOf(frame->list()->recordModel()),
              (QStringList{QStringLiteral("Kept"), QStringLiteral("Added elsewhere")}));
    delete frame;
    // No listener of the deleted frame is left to call.
    AppState::instance().updateStore();
}

// ---------------------------------------------------------------------------
// Search

TEST_F(ListFramesTest, SearchListsActiveOrInactiveRecordsByTitle)
{
    titled<Note>(QStringLiteral("b note"));
    titled<Task>(QStringLiteral("a task"));
    titled<Project>(QStringLiteral("c project"));
    // titled ignores completed for a Note; the third argument makes this note inactive.
    titled<Note>(QStringLiteral("hidden note"), false, false);
    auto *frame = show(new SearchFrame);
    EXPECT_TRUE(frame->activeBox()->isChecked());
    EXPECT_EQ(frame->resultsModel()->rowCount(), 0);
    // Before any search the list is empty and the placeholder shows in its place.
    EXPECT_TRUE(frame->placeholder()->isVisible());

    // Return in the empty field lists every active record by title.
    QTest::keyClick(frame->searchField(), Qt::Key_Return);
    // Results are in title order, not in creation order.
    EXPECT_EQ(titlesOf(frame->resultsModel()),
              (QStringList{QStringLiteral("a task"), QStringLiteral("b note"), QStringLiteral("c project")}));
    // The box alone does not search again; the button does, for inactive
    // records only.
    frame->activeBox()->click();
    EXPECT_EQ(frame->resultsModel()->rowCount(), 3);
    QTest::keyClicks(frame->searchField(), QStringLiteral("note"));
    frame->searchAction()->trigger();
    EXPECT_EQ(titlesOf(frame->resultsModel()), (QStringList{QStringLiteral("hidden note")}));
    // lastSearchText holds the text the action searched with.
    EXPECT_EQ(frame->lastSearchText(), QStringLiteral("note"));

    // Two searches in a row: the list shows the last one's answer.
    frame->activeBox()->setChecked(true);
    // Both run at once; the second's answer replaces the first's.
    frame->_performSearch(QStringLiteral("a"));
    frame->_performSearch(QStringLiteral("project"));
    EXPECT_EQ(titlesOf(frame->resultsModel()), (QStringList{QStringLiteral("c project")}));
}

TEST_F(ListFramesTest, EmptySearchListsEverythingAPageAtATimeAndTheLastSearchWins)
{
    QStringList all;
    for (int i = 0; i < 130; ++i) {
        // Zero-padded numbers make creation order and title order the same.
        all.append(QStringLiteral("Note %1").arg(i, 3, 10, QLatin1Char('0')));
        titled<Note>(all.last());
    }
    auto *frame = show(new SearchFrame);
    frame->_performSearch(QString());
    // The first screenful at once, in title order.
    EXPECT_TRUE(frame->resultsModel()->loading());
    const int first = frame->resultsModel()->rowCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, all.size());
    EXPECT_EQ(titlesOf(frame->resultsModel()), all.mid(0, first));
    ASSERT_TRUE(waitFor([&] { return !frame->resultsModel()->loading(); }));
    EXPECT_EQ(titlesOf(frame->resultsModel()), all);

    // A search started while the pages still come replaces them for good.
    frame->_performSearch(QString());
    frame->_performSearch(QStringLiteral("Note 12"));
    // The wait gives pages of the replaced empty search time to arrive. Only Note 120 to Note 129
    // contain "Note 12"; Note 012 does not.
    QTest::qWait(50);
    EXPECT_EQ(titlesOf(frame->resultsModel()),
              (QStringList{QStringLiteral("Note 120"), QStringLiteral("Note 121"), QStringLiteral("Note 122"),
                           QStringLiteral("Note 123"), QStringLiteral("Note 124"), QStringLiteral("Note 125"),
                           QStringLiteral("Note 126"), QStringLiteral("Note 127"), QStringLiteral("Note 128"),
                           QStringLiteral("Note 129")}));
}

// A search that finds more than a screenful shows the first page at once
// and the rest on later turns, by title, as when it came whole.
TEST_F(ListFramesTest, ALongSearchComesAPageAtATimeByTitle)
{
    QStringList found;
    for (int i = 0; i < 260; ++i) {
        // Created out of title order; "Other" titles do not match.
        const int n = (i * 37) % 260;
        titled<Note>(QStringLiteral("%1 %2")
                         .arg(n % 2 ? QStringLiteral("Report") : QStringLiteral("Other"))
                         .arg(n, 3, 10, QLatin1Char('0')));
        if (n % 2)
            found.append(QStringLiteral("Report %1").arg(n, 3, 10, QLatin1Char('0')));
    }
    // Sorting the zero-padded titles gives the order the results must have.
    found.sort();
    auto *frame = show(new SearchFrame);
    // "port" matches the Report titles and none of the Other ones.
    frame->_performSearch(QStringLiteral("port"));
    RecordListModel *model = frame->resultsModel();
    EXPECT_TRUE(model->loading());
    const int first = model->rowCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, found.size());
    EXPECT_EQ(titlesOf(model), found.mid(0, first));
    ASSERT_TRUE(waitFor([&] { return !model->loading(); }));
    EXPECT_EQ(titlesOf(model), found);
}

TEST_F(ListFramesTest, SearchShowsTheChosenCardAndFollowsItsSaves)
{
    auto task = titled<Task>(QStringLiteral("Alpha task"));
    titled<Note>(QStringLiteral("Beta note"));
    auto *frame = show(new SearchFrame);
    // "a" matches both titles; Alpha task comes first by title.
    frame->_performSearch(QStringLiteral("a"));
    ASSERT_EQ(titlesOf(frame->resultsModel()),
              (QStringList{QStringLiteral("Alpha task"), QStringLiteral("Beta note")}));

    const QRect rect = frame->resultsView()->visualRect(frame->resultsModel()->index(0));
    QTest::mouseClick(frame->resultsView()->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_NE(frame->shownCard(), nullptr);
    EXPECT_TRUE(frame->shownCard()->expanded());
    EXPECT_EQ(frame->shownCard()->record()->id(), task->id());
    EXPECT_FALSE(frame->placeholder()->isVisible());

    // A new title, once stored, moves the record in the title order.
    frame->shownCard()->record()->setTitle(QStringLiteral("Zulu task"));
    ASSERT_TRUE(
        waitFor([&] { return titlesOf(frame->resultsModel()).last() == QStringLiteral("Zulu task"); }));
    EXPECT_EQ(titlesOf(frame->resultsModel()).first(), QStringLiteral("Beta note"));

    // After an empty search, a save does not search again.
    frame->_performSearch(QString());
    const QStringList before = titlesOf(frame->resultsModel());
    // Added later is stored after the list was read, so its absence below shows no new search ran.
    titled<Note>(QStringLiteral("Added later"));
    frame->shownCard()->record()->setTitle(QStringLiteral("Yankee task"));
    ASSERT_TRUE(waitFor(
        [&] { return store().getIndexRecord(task->id())->title() == QStringLiteral("Yankee task"); }));
    QTest::qWait(50);
    EXPECT_EQ(titlesOf(frame->resultsModel()), before);

    // An id with no record changes nothing.
    RecordView *shown = frame->shownCard();
    frame->_selectRecordView(QStringLiteral("no-such-id"));
    EXPECT_EQ(frame->shownCard(), shown);
}

} // namespace

// An empty list says in one line why it is empty and what would fill it; a
// list with rows, or one still loading, shows no such line.
TEST_F(ListFramesTest, EmptyListsSayWhyAndWhatWouldFillThem)
{
    // One person in ABC, one completed task and one active note give each frame something to find
    // and something to miss.
    person(QStringLiteral("Adams"));
    titled<Task>(QStringLiteral("Done"), true);
    titled<Note>(QStringLiteral("Budget call"));

    auto *people = show(new PeopleFrame);
    ASSERT_TRUE(waitFor([&] { return people->list()->recordModel()->rowCount() == 1; }));
    EXPECT_TRUE(people->emptyHint()->isHidden());
    // Group 2 is GHI, where nobody is, so the hint names the group and contains a +.
    QTest::mouseClick(people->groupButton(2), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return people->emptyHint()->isVisible(); }));
    EXPECT_TRUE(people->emptyHint()->text().contains(QStringLiteral("GHI")));
    EXPECT_TRUE(people->emptyHint()->text().contains(QStringLiteral("+")));
    // The line lies over the list, which keeps its size.
    EXPECT_EQ(people->emptyHint()->parentWidget(), people->list()->viewport());
    EXPECT_EQ(people->emptyHint()->geometry(), people->list()->viewport()->rect());
    // Back in ABC the one person returns and the hint hides.
    QTest::mouseClick(people->groupButton(0), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return people->list()->recordModel()->rowCount() == 1; }));
    EXPECT_TRUE(people->emptyHint()->isHidden());

    // No open task: the line points to the Completed box; with it ticked the
    // finished task is listed and the line goes.
    auto *tasks = show(new TasksFrame);
    // fetchAll rebuilds the open list, which is empty since the only task is completed.
    tasks->fetchAll();
    ASSERT_TRUE(waitFor([&] { return tasks->emptyHint()->isVisible(); }));
    EXPECT_TRUE(tasks->emptyHint()->text().contains(QStringLiteral("Completed")));
    QTest::mouseClick(tasks->completedBox(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return tasks->list()->recordModel()->rowCount() == 1; }));
    EXPECT_TRUE(tasks->emptyHint()->isHidden());

    auto *search = show(new SearchFrame);
    // text is searched for, everywhere and active set the switch and the box, found says whether
    // rows must appear and said lists phrases the hint must hold.
    struct Case
    {
        QString text;
        bool everywhere;
        bool active;
        bool found;
        QStringList said;
    };
    // Budget call is an active note, so "budget" finds it only while Active is ticked; "zebra"
    // matches nothing, and the hint points first to Everywhere and then, with that on, to
    // unticking Active.
    const std::vector<Case> cases = {
        {QStringLiteral("budget"), false, true, true, {}},
        {QStringLiteral("zebra"),
         false,
         true,
         false,
         {QStringLiteral("\"zebra\""), QStringLiteral("Everywhere")}},
        {QStringLiteral("zebra"),
         true,
         true,
         false,
         {QStringLiteral("\"zebra\""), QStringLiteral("Untick Active")}},
        {QStringLiteral("budget"), false, false, false, {QStringLiteral("Tick Active")}},
        {QString(), false, false, false, {QStringLiteral("no inactive records")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + (c.everywhere ? " everywhere" : "") +
                     (c.active ? " active" : ""));
        search->everywhereSwitch()->setChecked(c.everywhere);
        search->activeBox()->setChecked(c.active);
        search->_performSearch(c.text);
        QAbstractItemModel *model = search->resultsView()->model();
        // Either a row or the hint ends the wait, so a case that finds nothing does not run into
        // the timeout.
        ASSERT_TRUE(waitFor([&] { return model->rowCount() > 0 || search->emptyHint()->isVisible(); }));
        EXPECT_EQ(model->rowCount() > 0, c.found);
        EXPECT_EQ(search->emptyHint()->isVisible(), !c.found);
        for (const QString &part : c.said)
            EXPECT_TRUE(search->emptyHint()->text().contains(part))
                << search->emptyHint()->text().toStdString();
    }
}

// Rows of one title are told apart by their tooltips: the type, the creation
// day and the first organisation or project the record is linked with.
TEST_F(ListFramesTest, SearchRowTooltipsTellTwinsApart)
{
    auto acme = titled<Organization>(QStringLiteral("Acme"));
    auto first = titled<Project>(QStringLiteral("Project Falcon"));
    // Three days in milliseconds, 259200000, so the second Falcon is created on another day than
    // the first.
    _clock += 3LL * 24 * 3600 * 1000;
    auto second = titled<Project>(QStringLiteral("Project Falcon"));
    auto lone = titled<Note>(QStringLiteral("Project Falcon"));
    link(*first, *acme, LinkTag::Link);
    // A link made by the other side counts alike.
    auto globex = titled<Organization>(QStringLiteral("Globex"));
    link(*globex, *second, LinkTag::Link);
    auto parent = titled<Project>(QStringLiteral("Zeppelin"));
    link(*parent, *lone, LinkTag::Link);

    // Formats a record's creation day in US English as dd MMM yyyy, the form the tooltips are
    // expected to use.
    const auto day = [](const KSRecord &r) {
        return QLocale(QLocale::English, QLocale::UnitedStates)
            .toString(QDateTime::fromMSecsSinceEpoch(r.createDate()).date(), QStringLiteral("dd MMM yyyy"));
    };
    Index &index = store().index();
    // first holds its own link to Acme; second is linked only from Globex, and lone only from
    // Zeppelin.
    EXPECT_EQ(SearchFrame::recordToolTip(index, first->id()),
              QStringLiteral("Project Falcon\nProject, created %1\nOrganization: Acme").arg(day(*first)));
    EXPECT_EQ(SearchFrame::recordToolTip(index, second->id()),
              QStringLiteral("Project Falcon\nProject, created %1\nOrganization: Globex").arg(day(*second)));
    EXPECT_EQ(SearchFrame::recordToolTip(index, lone->id()),
              QStringLiteral("Project Falcon\nNote, created %1\nProject: Zeppelin").arg(day(*lone)));
    EXPECT_NE(day(*first), day(*second));
    // Acme's tooltip names the project that links to it.
    EXPECT_EQ(SearchFrame::recordToolTip(index, acme->id()),
              QStringLiteral("Acme\nOrganization, created %1\nProject: Project Falcon").arg(day(*acme)));
    // An unknown id gives an empty string, not a partial tooltip.
    EXPECT_EQ(SearchFrame::recordToolTip(index, QStringLiteral("no-such-id")), QString());
}

// A selected row draws its icon in the selection's text colour rather than
// tinting the theme's icon colour into the selection.
TEST_F(ListFramesTest, SelectedRowIconsStayVisible)
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    const QIcon icon = recordTypeIcon(RecordType::Task, 24);
    // The first pixel seen with the highest alpha wins, and only its RGB is compared, so alpha and
    // antialiased edges do not matter.
    const auto inkOf = [](const QImage &image) {
        // The most opaque pixel is the glyph's own colour.
        QColor best(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > best.alpha())
                    best = image.pixelColor(x, y);
        return best.rgb();
    };
    // Selected mode uses the scheme's onPrimary colour; normal mode the theme's icon colour.
    EXPECT_EQ(inkOf(icon.pixmap(24, QIcon::Selected).toImage()), theme.scheme.onPrimary.rgb());
    EXPECT_EQ(inkOf(icon.pixmap(24, QIcon::Normal).toImage()), iconColorFor(theme).rgb());
}

// The keyboard reaches the rows that are only painted: Tab into the list,
// the arrows move along it, and Return or Space opens the row's card with
// the focus in it.
TEST_F(ListFramesTest, TheKeyboardMovesAlongPaintedRowsAndOpensThem)
{
    for (const QString &title : {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")})
        titled<Task>(title);
    auto *frame = show(new TasksFrame);
    RecordListView *list = frame->list();
    ASSERT_TRUE(waitFor([&] { return list->recordModel()->rowCount() == 3; }));
    // The list takes focus from Tab only, and carries a name for accessibility tools.
    EXPECT_EQ(list->focusPolicy(), Qt::TabFocus);
    EXPECT_FALSE(list->accessibleName().isEmpty());
    // Focus is only given within the active window, so the host is made active first.
    QApplication::setActiveWindow(_host.get());
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    // Row 0 is current, so each Down below moves one row: to 1, then to 2.
    list->setCurrentIndex(list->model()->index(0, 0));

    const struct
    {
        Qt::Key key;
        int expanded;
    } steps[] = {{Qt::Key_Return, 1}, {Qt::Key_Space, 2}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.expanded);
        // The previous step left focus inside a card, so it is put back on the list before moving.
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentIndex().row(), step.expanded);
        QTest::keyClick(list, step.key);
        EXPECT_TRUE(list->isRowExpanded(step.expanded));
        RecordView *card = list->cardAt(step.expanded);
        ASSERT_TRUE(card);
        EXPECT_TRUE(waitFor([&] { return card->isAncestorOf(QApplication::focusWidget()); }));
    }
    // Moving past row 0 never opened it.
    EXPECT_FALSE(list->isRowExpanded(0));
}
