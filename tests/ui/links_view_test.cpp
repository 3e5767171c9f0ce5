/*
 * Tests LinksView, the tab that lists the records linked with a record in either direction, and
 * LinksModel, which builds its rows. The fixture stores records in a temporary profile, gives them
 * links through holdLinks and shows the tab in a window. shown() reads every row cell by cell into
 * a ShownRow, so a whole table can be compared at once. SetUp shortens the record save delay to 20
 * ms and TearDown puts it back, after deleting any modal sheets left open. The tests cover which
 * link sets a row's tags, tooltips for incoming links, deleting through the action button, adding
 * through the search sheet, a person that cannot be stored yet, and a view that follows its
 * record.
 */
#include "widgets/views/links_view.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "records/index_record.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "records/task.h"
#include "store/store.h"
#include "store/store_file.h"
#include "test_support.h"
#include "widgets/dialogs/modal_sheet.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/dialogs/search_field.h"
#include "widgets/dialogs/search_record_dialog.h"
#include "widgets/views/row_action_delegate.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <map>

// Lets gtest print QString values in failure messages as quoted text.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Runs the event loop until the condition holds or ms milliseconds pass; the default is 3 seconds.
bool waitFor(const std::function<bool()> &condition, int ms = 3000)
{
    return QTest::qWaitFor(condition, ms);
}

// Builds an unstored link to the target's id and type, adding the tags in the given order.
KSRecordLinkPtr makeLink(const KSRecord &target, const QStringList &tags)
{
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(target.id());
    link->setRecordType(target.type());
    for (const QString &tag : tags)
        link->addTag(tag);
    return link;
}

// What a row of the table shows, cell by cell.
struct ShownRow
{
    QString title;
    QString tags;
    QString created;
    // Read from the actions cell's ActionRole; true when the row offers a delete button.
    bool deleteButton = false;
    // A defaulted equality, so that whole vectors or maps of rows can be compared in EXPECT_EQ.
    bool operator==(const ShownRow &) const = default;
};

// Prints a failing row as {title | tags | created | delete or -}.
void PrintTo(const ShownRow &row, std::ostream *os)
{
    *os << "{" << row.title.toStdString() << " | " << row.tags.toStdString() << " | "
        << row.created.toStdString() << " | " << (row.deleteButton ? "delete" : "-") << "}";
}

// A real store in a temporary profile; the tab is shown in a window.
class LinksViewTest : public ::testing::Test
{
protected:
    // The store is refreshed for the temporary profile before the theme is applied. A 20 ms save
    // delay lets tests that wait see stores quickly, and _column is the layout that show() adds
    // views to.
    void SetUp() override
    {
        AppState::instance().updateStore();
        applyTheme(themeData(AppState::instance().themeName()));
        _previousDelay = KSRecord::saveDelayMs();
        KSRecord::setSaveDelayMs(20);
        _window.resize(900, 600);
        _column = new QVBoxLayout(&_window);
    }

    void TearDown() override
    {
        // Loops because deleting the top sheet may leave another one current.
        while (ModalSheet *sheet = ModalSheet::current())
            delete sheet;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KSRecord::setSaveDelayMs(_previousDelay);
    }

    Store &store() { return AppState::instance().store(); }

    // Stores a new record and returns it; the test's pointer keeps the record live.
    template <typename T> std::shared_ptr<T> stored(const QString &title, bool active = true)
    {
        auto record = std::make_shared<T>();
        record->assignTitle(title);
        record->assignActive(active);
        store().storeRecord(*record);
        return record;
    }

    // The person is stored only when both names are given; otherwise it is returned unstored, as
    // the nameless test needs.
    std::shared_ptr<Person> person(const QString &first, const QString &last)
    {
        auto record = std::make_shared<Person>();
        record->setFirstName(first);
        record->setLastName(last);
        if (!first.isEmpty() && !last.isEmpty())
            store().storeRecord(*record);
        return record;
    }

    // Gives source links without saving, then stores it once.
    void holdLinks(KSRecord &source, std::vector<KSRecordLinkPtr> links)
    {
        // New links are appended after the ones the record already holds, so earlier links keep
        // their place.
        std::vector<KSRecordLinkPtr> all = source.links();
        all.insert(all.end(), links.begin(), links.end());
        source.assignLinks(std::move(all));
        store().storeRecord(source);
    }

    LinksView *show(const std::shared_ptr<KSRecord> &record)
    {
        auto *view = new LinksView(record, &_window);
        _column->addWidget(view);
        _window.show();
        QApplication::setActiveWindow(&_window);
        // Runs pending events once so the view can fill its table before the test reads it.
        QTest::qWait(0);
        return view;
    }

    // One ShownRow per table row, in the model's order.
    static std::vector<ShownRow> shown(LinksView *view)
    {
        std::vector<ShownRow> rows;
        QAbstractItemModel *model = view->table()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            rows.push_back(
                {model->index(r, LinksModel::TitleColumn).data().toString(),
                 model->index(r, LinksModel::TagsColumn).data().toString(),
                 model->index(r, LinksModel::CreatedColumn).data().toString(),
                 model->index(r, LinksModel::ActionsColumn).data(RowActionDelegate::ActionRole).toBool()});
        }
        return rows;
    }

    // Keyed by title so that comparisons ignore row order; rows with the same title collapse into
    // one entry.
    static std::map<QString, ShownRow> shownByTitle(LinksView *view)
    {
        std::map<QString, ShownRow> rows;
        for (const ShownRow &row : shown(view))
            rows[row.title] = row;
        return rows;
    }

    // Returns the first row whose title matches, or -1 when none does.
    static int rowOf(LinksView *view, const QString &title)
    {
        QAbstractItemModel *model = view->table()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, LinksModel::TitleColumn).data().toString() == title)
                return r;
        }
        return -1;
    }

    // Scrolls first so that visualRect is valid. An ASSERT failure here only returns from this
    // helper, not from the test.
    static void clickCell(LinksView *view, int row, int column)
    {
        QTableView *table = view->table();
        const QModelIndex index = table->model()->index(row, column);
        table->scrollTo(index);
        const QRect rect = table->visualRect(index);
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Ids of the active records the index links with id, either way.
    QStringList indexedLinks(const QString &id)
    {
        QStringList ids;
        // Sorted so that the comparison does not depend on the order in which the store returns
        // rows.
        for (const auto &row : store().getLinksBySourceAndTargetId(id))
            ids << row->id();
        ids.sort();
        return ids;
    }

    testsupport::TempProfile _profile;
    int _previousDelay = 0;
    QWidget _window;
    QVBoxLayout *_column = nullptr;
};

// Formats the creation time as MM/dd/yyyy, the text the Created column is expected to show.
QString created(const KSRecord &record)
{
    return QDateTime::fromMSecsSinceEpoch(record.createDate()).toString(QStringLiteral("MM/dd/yyyy"));
}

} // namespace

// Checks that buildRows keeps the index's row order and takes each row's tags from the holder's
// first link to that target.
TEST(LinksModelTest, BuildsRowsFromTheFirstLinkToEachTarget)
{
    // Index rows as the store returns them, in its order.
    std::vector<std::shared_ptr<IndexRecord>> indexRows;
    for (const char *title : {"Plain", "Owner then plain", "Plain then owner", "Only theirs"}) {
        auto row = std::make_shared<IndexRecord>();
        row->assignTitle(QString::fromUtf8(title));
        row->assignType(RecordType::Task);
        row->assignCreateDate(1700000000000);
        indexRows.push_back(row);
    }
    Note holder;
    auto linkTo = [&](int i, const QStringList &tags) {
        auto link = std::make_shared<KSRecordLink>();
        link->setRecordId(indexRows[static_cast<size_t>(i)]->id());
        for (const QString &tag : tags)
            link->addTag(tag);
        return link;
    };
    // Links in the holder's order: 2 Link, 1 Owner+Member, 0 Link, 1 Link, 2 Owner. Row 1's first
    // link is Owner+Member and row 2's is Link, while row 3 has no link from the holder.
    holder.assignLinks({linkTo(2, {LinkTag::Link}), linkTo(1, {LinkTag::Owner, LinkTag::Member}),
                        linkTo(0, {LinkTag::Link}), linkTo(1, {LinkTag::Link}), linkTo(2, {LinkTag::Owner})});

    const std::vector<LinkRow> rows = LinksModel::buildRows(indexRows, holder);
    ASSERT_EQ(rows.size(), 4u);
    struct Expected
    {
        QStringList tags;
        bool deletable;
    };
    // Deletable follows the first link: row 0 and row 2 start with a plain Link and can be
    // deleted, row 1 starts with Owner+Member and cannot, and row 3 has no tags and cannot.
    const Expected expected[] = {{{LinkTag::Link}, true},
                                 {{LinkTag::Owner, LinkTag::Member}, false},
                                 {{LinkTag::Link}, true},
                                 {{}, false}};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].title.toStdString());
        EXPECT_EQ(rows[i].id, indexRows[i]->id());
        EXPECT_EQ(rows[i].title, indexRows[i]->title());
        EXPECT_EQ(rows[i].tags, expected[i].tags);
        EXPECT_EQ(rows[i].deletable, expected[i].deletable);
    }

    LinksModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(rows);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 4);
    // Tags are joined with ", " in the order they were given.
    EXPECT_EQ(model.index(1, LinksModel::TagsColumn).data().toString(), QStringLiteral("Owner, Member"));
    EXPECT_EQ(model.index(3, LinksModel::TagsColumn).data().toString(), QString());
    // Setting an empty row list leaves the model with zero rows.
    model.setRows({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(LinksViewTest, ListsLinksBothWaysAndLeavesInactiveRecordsOut)
{
    // self links out to planned, owner and an inactive target. meeting and task link in, and so
    // does an inactive source. unrelated links only to planned.
    auto self = stored<Project>(QStringLiteral("Website relaunch"));
    auto planned = stored<Note>(QStringLiteral("Plain link target"));
    // Both names are given, so the person is stored and can be found.
    auto owner = person(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto meeting = stored<Meeting>(QStringLiteral("Kick-off"));
    auto task = stored<Task>(QStringLiteral("Draft the brief"));
    auto goneTarget = stored<Note>(QStringLiteral("Archived target"), false);
    auto goneSource = stored<Meeting>(QStringLiteral("Archived meeting"), false);
    auto unrelated = stored<Note>(QStringLiteral("Unrelated"));

    holdLinks(*self, {makeLink(*planned, {LinkTag::Link}), makeLink(*owner, {LinkTag::Member}),
                      makeLink(*goneTarget, {LinkTag::Link})});
    holdLinks(*meeting, {makeLink(*self, {LinkTag::Project})});
    holdLinks(*task, {makeLink(*self, {LinkTag::Link})});
    holdLinks(*goneSource, {makeLink(*self, {LinkTag::Project})});
    holdLinks(*unrelated, {makeLink(*planned, {LinkTag::Link})});

    LinksView *view = show(self);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Links"));
    EXPECT_EQ(view->addButton()->text(), QStringLiteral("Add"));
    QHeaderView *header = view->table()->horizontalHeader();
    QStringList headers;
    for (int c = 0; c < header->count(); ++c)
        headers << view->table()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Title"), QStringLiteral("Tags"),
                                    QStringLiteral("Created"), QStringLiteral("Actions")}));

    // The inactive target, the inactive source and unrelated are absent; outgoing plain Link rows
    // can be deleted, while Member and incoming rows cannot.
    const std::map<QString, ShownRow> expected = {
        {planned->title(), {planned->title(), QStringLiteral("Link"), created(*planned), true}},
        {owner->title(), {owner->title(), QStringLiteral("Member"), created(*owner), false}},
        // Links the others hold: no tags of this record's, nothing to delete.
        {meeting->title(), {meeting->title(), QString(), created(*meeting), false}},
        {task->title(), {task->title(), QString(), created(*task), false}},
    };
    EXPECT_EQ(shownByTitle(view), expected);
}

// A record that links here but is not linked back leaves its Tags cell
// empty and tells its link's tags in the row's tooltip.
TEST_F(LinksViewTest, IncomingRowsTellTheirLinksTagsInTheTooltip)
{
    auto self = stored<Project>(QStringLiteral("Falcon"));
    auto outgoing = stored<Note>(QStringLiteral("Outgoing"));
    auto both = stored<Note>(QStringLiteral("Both ways"));
    auto member = person(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto meeting = stored<Meeting>(QStringLiteral("Kick-off"));
    auto untagged = stored<Task>(QStringLiteral("Untagged"));
    // outgoing and both are self's own links, and both also links back. member, meeting and
    // untagged link only in; untagged carries no tag.
    holdLinks(*self, {makeLink(*outgoing, {LinkTag::Link}), makeLink(*both, {LinkTag::Owner})});
    holdLinks(*both, {makeLink(*self, {LinkTag::Member})});
    holdLinks(*member, {makeLink(*self, {LinkTag::Member, LinkTag::Manager})});
    holdLinks(*meeting, {makeLink(*self, {LinkTag::Project})});
    holdLinks(*untagged, {makeLink(*self, {})});

    LinksView *view = show(self);
    struct Case
    {
        QString title;
        QString titleTip;
        QString tagsTip;
    };
    // An incoming-only link with tags gets "Links here as …" on the title, tags and created cells.
    // The expected text lists Manager before Member, although the link was given Member first.
    // Rows with an outgoing link, or with no tags, get no extra tip.
    const Case cases[] = {
        {outgoing->title(), outgoing->title(), QString()},
        {both->title(), both->title(), QString()},
        {member->title(), member->title() + QStringLiteral("\nLinks here as Manager, Member"),
         QStringLiteral("Links here as Manager, Member")},
        {meeting->title(), meeting->title() + QStringLiteral("\nLinks here as Project"),
         QStringLiteral("Links here as Project")},
        {untagged->title(), untagged->title(), QString()},
    };
    QAbstractItemModel *model = view->table()->model();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const int row = rowOf(view, c.title);
        ASSERT_GE(row, 0);
        // The title's tip is the title, then a newline, then the line about the incoming link; the
        // tags and created cells share that line.
        EXPECT_EQ(model->index(row, LinksModel::TitleColumn).data(Qt::ToolTipRole).toString(), c.titleTip);
        EXPECT_EQ(model->index(row, LinksModel::TagsColumn).data(Qt::ToolTipRole).toString(), c.tagsTip);
        EXPECT_EQ(model->index(row, LinksModel::CreatedColumn).data(Qt::ToolTipRole).toString(), c.tagsTip);
        if (!c.tagsTip.isEmpty())
            EXPECT_EQ(model->index(row, LinksModel::TagsColumn).data().toString(), QString());
    }
    // Where self links back to a record, its own Owner tag fills the cell and the incoming Member
    // tag is not shown.
    EXPECT_EQ(model->index(rowOf(view, both->title()), LinksModel::TagsColumn).data().toString(),
              QStringLiteral("Owner"));
}

TEST_F(LinksViewTest, ARecordWithoutLinksShowsOnlyTheHeader)
{
    auto self = stored<Note>(QStringLiteral("Alone"));
    LinksView *view = show(self);
    // The model tester checks that an empty model is still consistent.
    QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(view->model()->rowCount(), 0);
    // The header stays visible with no rows.
    EXPECT_FALSE(view->table()->horizontalHeader()->isHidden());
}

TEST_F(LinksViewTest, TwoLinksToOneRecordShowOneRowWithTheFirstLinksTags)
{
    auto self = stored<Note>(QStringLiteral("Self"));
    auto ownerFirst = person(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto plainFirst = stored<Task>(QStringLiteral("Plain first"));
    // The first link to ownerFirst is Attendee and the first to plainFirst is Link; those decide
    // tags and deletability.
    holdLinks(*self, {makeLink(*ownerFirst, {LinkTag::Attendee}), makeLink(*ownerFirst, {LinkTag::Link}),
                      makeLink(*plainFirst, {LinkTag::Link}), makeLink(*plainFirst, {LinkTag::Owner})});
    LinksView *view = show(self);

    const std::map<QString, ShownRow> expected = {
        {ownerFirst->title(), {ownerFirst->title(), QStringLiteral("Attendee"), created(*ownerFirst), false}},
        {plainFirst->title(), {plainFirst->title(), QStringLiteral("Link"), created(*plainFirst), true}},
    };
    EXPECT_EQ(shownByTitle(view), expected);

    // Deleting removes every link to that record, whatever its tags, and
    // stores the record at once.
    const int row = rowOf(view, plainFirst->title());
    ASSERT_GE(row, 0);
    // Deleting removes both links to plainFirst, the Link one and the Owner one, leaving the two
    // links to ownerFirst.
    clickCell(view, row, LinksModel::ActionsColumn);
    for (const KSRecordLinkPtr &link : self->links())
        EXPECT_NE(link->recordId(), plainFirst->id());
    EXPECT_EQ(self->links().size(), 2u);
    // Checked without waiting: the index already reflects the removal, so the store was written at
    // once.
    EXPECT_EQ(indexedLinks(self->id()), QStringList{ownerFirst->id()});
    EXPECT_EQ(rowOf(view, plainFirst->title()), -1);
    EXPECT_EQ(view->model()->rowCount(), 1);

    // A click on the empty action cell of a row without a plain link does nothing.
    clickCell(view, rowOf(view, ownerFirst->title()), LinksModel::ActionsColumn);
    EXPECT_EQ(self->links().size(), 2u);
    EXPECT_EQ(view->model()->rowCount(), 1);
}

TEST_F(LinksViewTest, OnlyTheButtonInTheActionsCellDeletesTheLink)
{
    auto self = stored<Note>(QStringLiteral("Self"));
    auto target = stored<Task>(QStringLiteral("Target"));
    holdLinks(*self, {makeLink(*target, {LinkTag::Link})});
    LinksView *view = show(self);
    const int row = rowOf(view, target->title());
    ASSERT_GE(row, 0);
    QTableView *table = view->table();
    const QRect cell = table->visualRect(table->model()->index(row, LinksModel::ActionsColumn));
    // buttonRect gives the button's area inside the cell. The cell is wider than the button, so
    // there is room to click beside it.
    const QRect button = RowActionDelegate::buttonRect(cell);
    ASSERT_GT(cell.width(), button.width());

    // Beside the button, still inside the cell: the link stays.
    for (const QPoint &at :
         {QPoint(cell.left() + 2, cell.center().y()), QPoint(cell.right() - 2, cell.center().y()),
          QPoint(button.center().x(), cell.top() + 1)}) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(self->links().size(), 1u) << at.x() << "," << at.y();
        EXPECT_EQ(view->model()->rowCount(), 1);
    }
    // Pressed on the button, released beside it: no click.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, button.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 2, cell.center().y()));
    EXPECT_EQ(self->links().size(), 1u);

    // Just inside the button's left edge counts as a click on the button.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(button.left() + 1, button.center().y()));
    EXPECT_TRUE(self->links().empty());
    EXPECT_EQ(indexedLinks(self->id()), QStringList());
}

TEST_F(LinksViewTest, AddingThroughTheSearchStoresAPlainLinkAtOnce)
{
    auto self = stored<Organization>(QStringLiteral("Acme"));
    auto target = stored<Task>(QStringLiteral("Renew the lease"));
    LinksView *view = show(self);
    ASSERT_EQ(view->model()->rowCount(), 0);

    // Logging goes to a temporary file so the "Selected ID" lines can be counted; the path is
    // cleared afterwards.
    QTemporaryDir dir;
    setLogFilePath(dir.filePath(QStringLiteral("log.txt")));
    // Twice: the second is a second plain link, still one row.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        auto *dialog = qobject_cast<SearchRecordDialog *>(ModalSheet::current());
        ASSERT_NE(dialog, nullptr);
        // The sheet is opened without a type filter.
        EXPECT_FALSE(dialog->type().has_value());
        QTest::keyClicks(dialog->searchField()->lineEdit(), QStringLiteral("lease"));
        QTest::keyClick(dialog->searchField()->lineEdit(), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return dialog->resultsList()->count() == 1; }));
        const QRect rect = dialog->resultsList()->visualItemRect(dialog->resultsList()->item(0));
        QTest::mouseClick(dialog->resultsList()->viewport(), Qt::LeftButton, {}, rect.center());
        // Deferred deletes are run so that the closed sheet is gone before checking that no sheet
        // is current.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(ModalSheet::current(), nullptr);
    }
    setLogFilePath(QString());

    ASSERT_EQ(self->links().size(), 2u);
    for (const KSRecordLinkPtr &link : self->links()) {
        EXPECT_EQ(link->recordId(), target->id());
        EXPECT_EQ(link->recordType(), RecordType::Task);
        EXPECT_EQ(link->tags(), QStringList{LinkTag::Link});
    }
    // Each added link has its own id, even though both point to the same target.
    EXPECT_NE(self->links()[0]->id(), self->links()[1]->id());
    // Stored without waiting for the save delay: the file holds both links.
    // Only the copy in force counts: earlier copies stay behind in the file.
    TextFileSystem recordFile(store().recordFilePath(RecordType::Org, self->id()));
    // readEntry returns the record's current copy; the target's id occurs twice in it, once for
    // each link.
    const QString file = recordFile.readEntry(QStringLiteral("record")).value_or(QString());
    recordFile.close();
    EXPECT_EQ(file.count(target->id()), 2) << file.toStdString();
    const std::map<QString, ShownRow> expected = {
        {target->title(), {target->title(), QStringLiteral("Link"), created(*target), true}}};
    EXPECT_EQ(shownByTitle(view), expected);
    const QString log = QString::fromUtf8(testsupport::readAll(dir.filePath(QStringLiteral("log.txt"))));
    // Each selection logs one line with the chosen id.
    EXPECT_EQ(log.count(QStringLiteral("[info] [LinksView] Selected ID: ") + target->id()), 2)
        << log.toStdString();

    // Cancelling adds nothing.
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    auto *dialog = qobject_cast<SearchRecordDialog *>(ModalSheet::current());
    ASSERT_NE(dialog, nullptr);
    // Cancelling closes the sheet without adding a link.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(self->links().size(), 2u);
}

TEST_F(LinksViewTest, APersonWithoutBothNamesKeepsTheLinkOnlyUntilItCanBeStored)
{
    auto target = stored<Meeting>(QStringLiteral("Budget review"));
    // Without a last name the person is never stored.
    auto nameless = person(QStringLiteral("Anna"), QString());
    LinksView *view = show(nameless);

    // Calls _addLink directly with a search result, skipping the sheet.
    view->_addLink(SearchRecord{target->id(), target->title(), target->type()});
    ASSERT_EQ(nameless->links().size(), 1u);
    // The link is held on the record, but while the person is unstored the table shows no row and
    // the index knows nothing. The notice names the target instead.
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_EQ(store().getIndexRecord(nameless->id()), nullptr);
    EXPECT_TRUE(indexedLinks(target->id()).isEmpty());
    EXPECT_FALSE(view->noticeLabel()->isHidden());
    EXPECT_TRUE(view->noticeLabel()->text().contains(QStringLiteral("Budget review")))
        << view->noticeLabel()->text().toStdString();

    // With a last name the person is stored, link and all, and the row shows.
    nameless->setLastName(QStringLiteral("Smith"));
    ASSERT_TRUE(waitFor([&] { return view->model()->rowCount() == 1; }));
    EXPECT_EQ(shown(view)[0].title, QStringLiteral("Budget review"));
    EXPECT_TRUE(view->noticeLabel()->isHidden());
    // The index now links the target back to the person.
    EXPECT_EQ(indexedLinks(target->id()), QStringList{nameless->id()});
}

TEST_F(LinksViewTest, FollowsTheRecordAndOpensALinkedRecordByItsTitle)
{
    auto self = stored<Note>(QStringLiteral("Self"));
    auto target = stored<Project>(QStringLiteral("Office move"));
    LinksView *view = show(self);
    ASSERT_EQ(view->model()->rowCount(), 0);

    // A link added by another part of the card shows once the record is stored.
    self->addLink(makeLink(*target, {LinkTag::Link}));
    ASSERT_EQ(view->model()->rowCount(), 1);

    // Clicking the title cell opens the target in a RecordViewDialog as the current modal sheet.
    clickCell(view, 0, LinksModel::TitleColumn);
    auto *dialog = qobject_cast<RecordViewDialog *>(ModalSheet::current());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->id(), target->id());

    // A tab that has gone stops listening.
    delete view;
    self->removeLink(target->id());
    EXPECT_TRUE(self->links().empty());
}

// Writes a picture of the tab when TESSARY_SHOTS names a directory.
TEST_F(LinksViewTest, Screenshot)
{
    const QString target = qEnvironmentVariable("TESSARY_SHOTS");
    if (target.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS to write the picture";
    // self ends up with five rows: note and manager link out, while org, meeting and task link in.
    auto self = person(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto org = stored<Organization>(QStringLiteral("Acme Holdings"));
    auto note = stored<Note>(QStringLiteral("Notes from the fair"));
    auto manager = person(QStringLiteral("Carl"), QStringLiteral("Brown"));
    auto meeting = stored<Meeting>(QStringLiteral("Quarterly planning"));
    auto task = stored<Task>(QStringLiteral("Send the contract"));
    holdLinks(*self, {makeLink(*note, {LinkTag::Link}), makeLink(*manager, {LinkTag::Manager})});
    holdLinks(*org, {makeLink(*self, {LinkTag::Member})});
    holdLinks(*meeting, {makeLink(*self, {LinkTag::Attendee})});
    holdLinks(*task, {makeLink(*self, {LinkTag::Owner})});
    LinksView *view = show(self);
    // The window is resized to the picture's size; the short wait lets the layout settle before
    // the grab.
    _window.resize(760, 420);
    QTest::qWait(50);
    ASSERT_EQ(view->model()->rowCount(), 5);
    EXPECT_TRUE(view->grab().save(target + QStringLiteral("/links_tab.png")));
}
