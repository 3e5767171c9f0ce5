#include "app/app_state.h"
#include "frames/journal_frame.h"
#include "records/index_record.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/project.h"
#include "records/task.h"
#include "store/store.h"
#include "test_support.h"
#include "views/record_view.h"
#include "widgets/empty_list_hint.h"
#include "widgets/record_list.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

using testsupport::TempProfile;

static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

bool waitFor(const std::function<bool()> &predicate, int ms = 3000)
{
    return QTest::qWaitFor(predicate, ms);
}

// A journal frame on the application's store, showing a fixed day on which
// the tests put records at chosen times.
class JournalListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _previousDelay = KSRecord::saveDelayMs();
        KSRecord::setSaveDelayMs(30);
        AppState::instance().updateStore();
        ASSERT_TRUE(AppState::instance().hasStore());
    }

    void TearDown() override
    {
        _frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KSRecord::setSaveDelayMs(_previousDelay);
    }

    Store &store() { return AppState::instance().store(); }

    // Stores a record made on the day at the given minute after eight; the
    // test keeps no hold on it, so only a card can make it live again.
    template <typename T> QString put(const QString &title, int minute, bool active = true)
    {
        auto record = std::make_shared<T>();
        record->assignTitle(title);
        record->assignCreated(QDateTime(_day, QTime(8, 0)).addSecs(60 * minute).toMSecsSinceEpoch());
        record->assignActive(active);
        store().storeRecord(*record);
        return record->id();
    }

    void link(const QString &sourceId, const QString &targetId, const QString &tag)
    {
        std::shared_ptr<KSRecord> source = store().getRecord(sourceId);
        std::shared_ptr<KSRecord> target = store().getRecord(targetId);
        auto l = std::make_shared<KSRecordLink>();
        l->setRecordId(target->id());
        l->setRecordType(target->type());
        l->addTag(tag);
        auto links = source->links();
        links.push_back(l);
        source->assignLinks(links);
        store().storeRecord(*source);
    }

    JournalFrame *open(QSize size = QSize(900, 700))
    {
        _frame = std::make_unique<JournalFrame>();
        _frame->resize(size);
        _frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(_frame.get()));
        EXPECT_TRUE(waitFor([&] { return !_frame->isLoading(); }));
        // The frame's own layout settles first, as in a window shown a while.
        QTest::qWait(50);
        _frame->showDate(QDateTime(_day, QTime(12, 0)));
        return _frame.get();
    }

    RecordListModel *model() { return _frame->list()->recordModel(); }

    QStringList titles()
    {
        QStringList result;
        for (int row = 0; row < model()->rowCount(); ++row)
            result.append(model()->index(row).data().toString());
        return result;
    }

    int rowOf(const QString &id)
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (model()->recordRow(row).id == id)
                return row;
        }
        return -1;
    }

    TempProfile _profile;
    QDate _day = QDate(2024, 3, 1);
    std::unique_ptr<JournalFrame> _frame;
    int _previousDelay = 2000;
};

TEST_F(JournalListTest, ADayListsItsRecordsNewestFirstFromTheIndexAlone)
{
    const QString older = put<Note>(QStringLiteral("Older note"), 1);
    put<Note>(QStringLiteral("Newer note"), 9);
    put<Note>(QStringLiteral("Inactive note"), 10, false);
    const QString free = put<Task>(QStringLiteral("Free task"), 2);
    const QString inProject = put<Task>(QStringLiteral("Project's task"), 3);
    const QString inMeeting = put<Task>(QStringLiteral("Meeting's task"), 4);
    const QString linked = put<Task>(QStringLiteral("Merely linked task"), 5);
    const QString ofOld = put<Task>(QStringLiteral("Old project's task"), 6);
    const QString project = put<Project>(QStringLiteral("Project"), 7);
    const QString meeting = put<Meeting>(QStringLiteral("Meeting"), 8);
    const QString oldProject = put<Project>(QStringLiteral("Old project"), 0, false);
    link(project, inProject, LinkTag::ProjectTask);
    link(meeting, inMeeting, LinkTag::MeetingTask);
    link(older, linked, QStringLiteral("Link"));
    link(oldProject, ofOld, LinkTag::ProjectTask);
    put<Note>(QStringLiteral("The day after"), 60 * 24);
    // Stored records stay live while anything holds them; nothing does now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    JournalFrame *frame = open();
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Tasks that an active project or meeting holds are shown inside it.
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("Newer note"), QStringLiteral("Meeting"), QStringLiteral("Project"),
                           QStringLiteral("Old project's task"), QStringLiteral("Merely linked task"),
                           QStringLiteral("Free task"), QStringLiteral("Older note")}));
    EXPECT_EQ(model()->index(0).data(RecordListModel::TypeRole).toString(), RecordType::Note);
    EXPECT_EQ(model()->index(1).data(RecordListModel::TypeRole).toString(), RecordType::Meeting);
    EXPECT_TRUE(frame->emptyLine()->isHidden());

    // Collapsed rows are painted from the index: no card, no record read.
    QTest::qWait(20);
    EXPECT_TRUE(frame->list()->cards().empty());
    for (int row = 0; row < model()->rowCount(); ++row)
        EXPECT_EQ(store().liveRecord(model()->recordRow(row).id), nullptr) << titles()[row].toStdString();
    EXPECT_EQ(rowOf(free), 5);

    // Day by day, and an empty day says so.
    frame->_nextPage();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("The day after")});
    frame->_nextPage();
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_FALSE(frame->emptyLine()->isHidden());
    frame->goToDate(_day);
    EXPECT_EQ(titles().size(), 7);
    EXPECT_TRUE(frame->emptyLine()->isHidden());
}

TEST_F(JournalListTest, OpenCardsAreRememberedAndMadeOnlyOnScreen)
{
    // More rows than the window shows; the first and the last are open.
    std::vector<QString> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(put<Note>(QStringLiteral("Note %1").arg(i, 2, 10, QLatin1Char('0')), 100 - i));
    AppState::instance().setExpandedStatus(ids.front(), true);
    AppState::instance().setExpandedStatus(ids.back(), true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    JournalFrame *frame = open();
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    RecordListView *list = frame->list();
    ASSERT_EQ(model()->rowCount(), 40);
    // The open card on screen is real at once; the one below is not read.
    RecordView *first = list->cardAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->expanded());
    EXPECT_TRUE(
        waitFor([&] { return list->visualRect(model()->index(0)).height() > RecordView::collapsedHeight; }));
    EXPECT_EQ(list->cardAt(39), nullptr);
    EXPECT_EQ(store().liveRecord(ids.back()), nullptr);
    // Collapsed rows share one height.
    EXPECT_EQ(list->visualRect(model()->index(1)).height(), RecordView::collapsedHeight);
    EXPECT_EQ(list->visualRect(model()->index(20)).height(), RecordView::collapsedHeight);

    // Scrolled to the end, the last one opens.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitFor([&] { return list->cardAt(39) != nullptr; }));
    EXPECT_TRUE(list->cardAt(39)->expanded());

    // Closing a card is remembered over a reload, and so is opening one.
    list->cardAt(39)->toggleExpand();
    list->setRowExpanded(5, true);
    frame->_previousPage();
    frame->_nextPage();
    ASSERT_EQ(model()->rowCount(), 40);
    EXPECT_FALSE(AppState::instance().getExpandedStatus(ids.back()));
    EXPECT_TRUE(AppState::instance().getExpandedStatus(ids[5]));
    EXPECT_TRUE(list->isRowExpanded(0));
    EXPECT_TRUE(list->isRowExpanded(5));
    EXPECT_FALSE(list->isRowExpanded(39));
    // The day is shown from its top again.
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    list->scrollTo(model()->index(5), QAbstractItemView::PositionAtTop);
    ASSERT_TRUE(waitFor([&] { return list->cardAt(5) != nullptr; }));
    EXPECT_TRUE(list->cardAt(5)->expanded());
}

TEST_F(JournalListTest, AddedCardsOpenAtTheBottomInViewUntilTheNextReload)
{
    for (int i = 0; i < 30; ++i)
        put<Note>(QStringLiteral("Note %1").arg(i), i);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    JournalFrame *frame = open();
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    RecordListView *list = frame->list();
    // The whole day is listed at once: its scroll range is final from the
    // start.
    const int range = list->verticalScrollBar()->maximum();
    EXPECT_GT(range, 20 * RecordView::collapsedHeight - list->viewport()->height());
    QTest::qWait(50);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), range);

    RecordView *task = frame->addRecord(RecordType::Task);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->expanded());
    ASSERT_EQ(model()->rowCount(), 31);
    EXPECT_EQ(list->cardAt(30), task);
    EXPECT_EQ(model()->recordRow(30).type, RecordType::Task);
    EXPECT_EQ(task->record()->createDay(), _day.day());
    // Scrolled into view, the whole card.
    EXPECT_TRUE(waitFor([&] {
        return task->isVisible() && list->viewport()->rect().contains(task->geometry());
    })) << task->geometry().top()
        << " " << task->geometry().height() << " " << list->viewport()->height();
    EXPECT_GT(task->height(), RecordView::collapsedHeight);

    // Stored, it stays at the bottom, titled as edited, until the day is
    // listed again: then it takes its place among the others.
    task->record()->setTitle(QStringLiteral("Call the printer"));
    ASSERT_TRUE(waitFor([&] { return store().getIndexRecord(task->record()->id()) != nullptr; }));
    EXPECT_EQ(model()->index(30).data().toString(), QStringLiteral("Call the printer"));
    const QString id = task->record()->id();
    RecordView *note = frame->addRecord(RecordType::Note);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(rowOf(id), 30);
    EXPECT_EQ(list->cardAt(31), note);
    frame->getRecordsForCurrentDate();
    // The unchanged note was never stored; the task was.
    EXPECT_EQ(model()->rowCount(), 31);
    EXPECT_NE(rowOf(id), -1);
    EXPECT_NE(rowOf(id), 30);
}

TEST_F(JournalListTest, AnEditInAJournalCardIsTheSameRecordInEveryOtherCard)
{
    const QString id = put<Task>(QStringLiteral("Draft"), 1);
    put<Note>(QStringLiteral("Beside"), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    JournalFrame *frame = open();
    RecordListView *list = frame->list();
    const int row = rowOf(id);
    ASSERT_GE(row, 0);
    list->setRowExpanded(row, true);
    RecordView *card = list->cardAt(row);
    ASSERT_NE(card, nullptr);

    // Another card on the same record, as the tasks list or a link opens it.
    std::unique_ptr<RecordView> other(createRecordView(store().getRecord(id), true, nullptr));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->record().get(), card->record().get());
    other->record()->setTitle(QStringLiteral("Final"));
    EXPECT_TRUE(waitFor([&] { return card->title() == QStringLiteral("Final"); }));
    EXPECT_TRUE(waitFor([&] { return model()->index(row).data().toString() == QStringLiteral("Final"); }));
    card->record()->setTitle(QStringLiteral("Final, really"));
    EXPECT_TRUE(waitFor([&] { return other->title() == QStringLiteral("Final, really"); }));
    // Saved once, into the store it came from.
    ASSERT_TRUE(waitFor([&] {
        const auto indexed = store().getIndexRecord(id);
        return indexed && indexed->title() == QStringLiteral("Final, really");
    }));

    // Collapsed again, the row is painted with the new title.
    card->toggleExpand();
    ASSERT_TRUE(waitFor([&] { return list->cardAt(row) == nullptr; }));
    EXPECT_EQ(model()->index(row).data().toString(), QStringLiteral("Final, really"));
}

} // namespace
