// Lists of a record's linked records in the cards stay a page long however
// many links the record holds; the rest are a "Show all" away, in a list view
// that looks up only the rows it draws.
#include "card_fixture.h"

#include "records/meeting.h"
#include "records/organization.h"
#include "records/project.h"
#include "records/task.h"
#include "views/card_parts.h"
#include "views/link_target_model.h"
#include "views/linked_records_dialog.h"
#include "views/meeting_view.h"
#include "views/organization_tab.h"
#include "views/project_view.h"
#include "views/record_info.h"
#include "widgets/record_list.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QScrollBar>
#include <QToolButton>
#include <QUuid>

using namespace cardtest;

namespace {

// One kind of card list of links: how to make its record and how to find,
// in the open card, the rows it shows and its "Show all" button.
struct ListKind
{
    // Used in SCOPED_TRACE so that a failure names the list it came from.
    const char *name;
    // Builds an empty record of the kind that holds this list; recordWithLinks then titles it and
    // fills in its links.
    std::function<std::shared_ptr<KSRecord>()> make;
    // Every generated link carries this tag, which is what puts it in this list of the card.
    QString tag;
    // The row widgets the list shows now.
    std::function<int(RecordView *)> rowCount;
    // Returns the list's "Show all" button in the open card, or null while the list is not found.
    std::function<QToolButton *(RecordView *)> showAll;
};

// The link lists sit in the first tab; this returns null unless the card body is a QTabWidget.
QWidget *firstTab(RecordView *card)
{
    auto *tabs = qobject_cast<QTabWidget *>(card->body());
    return tabs ? tabs->widget(0) : nullptr;
}

// Picks the list by the tab's type: the attendee list for a meeting tab, the member list for
// project details, and null for any other tab.
LinkedRecordList *peopleList(RecordView *card)
{
    QWidget *tab = firstTab(card);
    if (auto *meeting = qobject_cast<MeetingTab *>(tab))
        return meeting->attendeeList();
    if (auto *project = qobject_cast<ProjectDetailsView *>(tab))
        return project->memberList();
    return nullptr;
}

// Null when the first tab is not an OrganizationTab, which the lambdas below turn into -1 rows or
// a null button.
MembersList *orgMembers(RecordView *card)
{
    auto *tab = qobject_cast<OrganizationTab *>(firstTab(card));
    return tab ? tab->members() : nullptr;
}

// Three kinds of list. Project and meeting share one pair of lambdas through peopleList, while the
// organisation counts the items of the MembersList's inner list widget.
std::vector<ListKind> listKinds()
{
    // -1 means the list does not exist yet, so a test can wait until the count becomes zero or
    // more.
    const auto linkedRows = [](RecordView *card) {
        LinkedRecordList *list = peopleList(card);
        return list ? static_cast<int>(list->rows().size()) : -1;
    };
    const auto linkedShowAll = [](RecordView *card) {
        LinkedRecordList *list = peopleList(card);
        return list ? list->showAllButton() : nullptr;
    };
    return {
        {"project members", [] { return std::make_shared<Project>(); }, LinkTag::Member, linkedRows,
         linkedShowAll},
        {"meeting attendees", [] { return std::make_shared<Meeting>(); }, LinkTag::Attendee, linkedRows,
         linkedShowAll},
        {"organisation members", [] { return std::make_shared<Organization>(); }, LinkTag::Member,
         [](RecordView *card) {
             MembersList *members = orgMembers(card);
             return members ? members->list()->count() : -1;
         },
         [](RecordView *card) {
             MembersList *members = orgMembers(card);
             return members ? members->showAllButton() : nullptr;
         }},
    };
}

// Builds on CardTest; _first and _last keep the two stored people of the most recently made
// record, so tests can check titles and ids.
class LinkListsTest : public CardTest
{
protected:
    // A record whose links with the tag go to `count` targets: the first and
    // the last are stored people, the others ids the index does not know.
    std::shared_ptr<KSRecord> recordWithLinks(const ListKind &kind, int count)
    {
        // Every call stores two new people, so these fields always belong to the latest record.
        _first = addPerson(QStringLiteral("Anna"), QStringLiteral("First"));
        _last = addPerson(QStringLiteral("Zoe"), QStringLiteral("Last"));
        std::shared_ptr<KSRecord> record = kind.make();
        record->assignTitle(QStringLiteral("Busy"));
        std::vector<KSRecordLinkPtr> links;
        links.reserve(static_cast<size_t>(count));
        // The first link goes to _first and the last to _last; with a count of 2 there are no
        // unknown ids in between.
        for (int i = 0; i < count; ++i) {
            auto l = std::make_shared<KSRecordLink>();
            if (i == 0)
                l->setRecordId(_first->id());
            else if (i == count - 1)
                l->setRecordId(_last->id());
            else
                l->setRecordId(QUuid::createUuid().toString(QUuid::WithoutBraces));
            l->setRecordType(RecordType::Person);
            l->addTag(kind.tag);
            links.push_back(std::move(l));
        }
        // The record is not stored here; the caller passes it on to openCard or RecordInfo.
        record->assignLinks(std::move(links));
        return record;
    }

    std::shared_ptr<Person> _first;
    std::shared_ptr<Person> _last;
};

} // namespace

// For each kind and count, the card shows min(count, page) rows, and "Show all" appears only when
// count exceeds the page; for example, page + 1 links give page rows and "Show all (page+1)".
TEST_F(LinkListsTest, CardsShowAPageOfRowsAndOfferTheRestBehindShowAll)
{
    const int page = cardparts::linkPageSize;
    for (const ListKind &kind : listKinds()) {
        for (int count : {2, page, page + 1, 5000}) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(count) + " links");
            RecordView *card = openCard(recordWithLinks(kind, count));
            // The count is -1 until the card has built its list, so the test waits before
            // comparing.
            ASSERT_TRUE(waitFor([&] { return kind.rowCount(card) >= 0; }));
            EXPECT_EQ(kind.rowCount(card), std::min(count, page));
            QToolButton *showAll = kind.showAll(card);
            ASSERT_NE(showAll, nullptr);
            EXPECT_EQ(showAll->isVisible(), count > page);
            if (count > page) {
                EXPECT_EQ(showAll->text(), QStringLiteral("Show all (%1)").arg(count));
            }
            // Deleted each round so that earlier cards do not stay open across the loop.
            delete card;
        }
    }
}

// With 20000 links, clicking Show all must open a LinkedRecordsDialog as the current modal sheet.
TEST_F(LinkListsTest, ShowAllListsEveryTargetAndLooksUpOnlyTheRowsItDraws)
{
    for (const ListKind &kind : listKinds()) {
        SCOPED_TRACE(kind.name);
        const int count = 20000;
        RecordView *card = openCard(recordWithLinks(kind, count));
        QToolButton *showAll = kind.showAll(card);
        ASSERT_NE(showAll, nullptr);
        ASSERT_TRUE(showAll->isVisible());
        QTest::mouseClick(showAll, Qt::LeftButton);
        auto *dialog = qobject_cast<LinkedRecordsDialog *>(ModalSheet::current());
        ASSERT_NE(dialog, nullptr);
        // Lets posted events run so that the dialog is laid out before its list is measured.
        QTest::qWait(0);
        QListView *list = dialog->list();
        ASSERT_EQ(list->model()->rowCount(), count);
        EXPECT_EQ(list->model()->index(0, 0).data().toString(), _first->title());
        // A screenful was looked up, not the twenty thousand.
        list->viewport()->repaint();
        // Rows that fit in the viewport, plus two for rows cut off at either edge; for example, a
        // 400 px viewport with 20 px rows gives 22, and the check allows 4 more.
        const int screenful = list->viewport()->height() / std::max(1, list->sizeHintForRow(0)) + 2;
        EXPECT_LE(dialog->model()->lookedUp(), screenful + 4);

        // After a jump to the bottom, the lookups may at most about double, so the rows passed
        // over were never looked up.
        list->scrollToBottom();
        list->viewport()->repaint();
        const QModelIndex last = list->model()->index(count - 1, 0);
        EXPECT_EQ(last.data().toString(), _last->title());
        // Unknown targets are empty rows.
        EXPECT_EQ(list->model()->index(count - 2, 0).data().toString(), QString());
        EXPECT_FALSE(list->model()->index(count - 2, 0).data(LinkTargetModel::FoundRole).toBool());
        EXPECT_LE(dialog->model()->lookedUp(), 2 * screenful + 8);

        // A tap on a row opens its record above the list.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(last).center());
        auto *opened = qobject_cast<RecordViewDialog *>(ModalSheet::current());
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->id(), _last->id());
        // Deleted in order: the sheet opened on top first, then the dialog, then the card.
        delete opened;
        delete dialog;
        delete card;
    }
}

// With 2 links, both stored people are on the first page and get rows. With 5000 links, _last is
// at the end, past the page, and unknown ids get no row, so only one row is shown.
TEST_F(LinkListsTest, RecordInfoListsAPageOfTargets)
{
    const int page = cardparts::linkPageSize;
    const ListKind kind = listKinds().front();
    for (int count : {2, 5000}) {
        SCOPED_TRACE(count);
        RecordInfo info(recordWithLinks(kind, count));
        // The two stored people, when both are on the first page.
        EXPECT_EQ(info.linkList()->count(), count <= page ? 2 : 1);
        // isVisibleTo is checked against info because the widget itself is never shown.
        EXPECT_EQ(info.showAllButton()->isVisibleTo(&info), count > page);
        EXPECT_TRUE(info.linkMessage()->isHidden());
    }
}

// Checks that the model counts every index lookup it makes, so that repeated drawing can be shown
// to cost nothing.
TEST_F(LinkListsTest, TargetModelAnswersFromTheIndexAndShowsTypeGlyphs)
{
    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto acme = add<Organization>(QStringLiteral("Acme"));
    LinkTargetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Three targets, the middle one an id that the index does not know.
    model.setTargets({anna->id(), QStringLiteral("not-in-the-index"), acme->id()});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0).data().toString(), anna->title());
    EXPECT_EQ(model.index(0).data(LinkTargetModel::TypeRole).toString(), RecordType::Person);
    EXPECT_TRUE(model.index(0).data(LinkTargetModel::FoundRole).toBool());
    EXPECT_FALSE(model.index(1).data(LinkTargetModel::FoundRole).toBool());
    EXPECT_EQ(model.index(1).data().toString(), QString());
    EXPECT_EQ(model.index(2).data(LinkTargetModel::IdRole).toString(), acme->id());
    // There is no icon until setShowIcons(true), and even then the unknown row has none.
    EXPECT_FALSE(model.index(2).data(Qt::DecorationRole).isValid());
    model.setShowIcons(true);
    EXPECT_TRUE(model.index(2).data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.index(1).data(Qt::DecorationRole).isValid());
    // Each row is looked up once, however often it is drawn.
    const int looked = model.lookedUp();
    EXPECT_EQ(looked, 3);
    // Drawing row 0 again uses the cached result, so the count stays the same.
    model.index(0).data();
    EXPECT_EQ(model.lookedUp(), looked);
    // New targets are looked up anew.
    model.setTargets({acme->id()});
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("Acme"));
    // Replacing the targets drops the cache; the single new row costs one more lookup.
    EXPECT_EQ(model.lookedUp(), looked + 1);
}

// Pictures of what these lists and the cards around them look like, in a
// light and the dark theme; written only when TESSARY_SHOTS names a folder.
TEST_F(LinkListsTest, Screenshots)
{
    const QString target = qEnvironmentVariable("TESSARY_SHOTS");
    // Skipped unless TESSARY_SHOTS is set, so normal runs write no files.
    if (target.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS to write the pictures";
    for (const QString &themeName : {QStringLiteral("blue"), QStringLiteral("dark")}) {
        AppState::instance().setThemeData(themeName);
        // The theme is set both in AppState and applied, so the cards are painted in it.
        applyTheme(themeData(themeName));
        const ListKind kind = listKinds().front();
        auto project = recordWithLinks(kind, 120);
        auto org = add<Organization>(QStringLiteral("Acme"));
        auto task = std::make_shared<Task>();
        task->assignTitle(QStringLiteral("Send the offer"));
        task->assignLinks({link(*org, LinkTag::Link)});
        store().storeRecord(*task);

        QWidget window;
        window.resize(1000, 1500);
        auto *column = new QVBoxLayout(&window);
        auto *list = new RecordListView;
        // The list's rows are set directly from ids, titles and types rather than loaded from the
        // store.
        list->recordModel()->setRows(
            {{task->id(), task->title(), task->type()}, {org->id(), org->title(), org->type()}});
        list->setFixedHeight(140);
        column->addWidget(list);
        RecordView *projectCard = createRecordView(project, true);
        RecordView *orgCard = createRecordView(org, true);
        RecordView *taskCard = createRecordView(task, true);
        column->addWidget(projectCard);
        column->addWidget(orgCard);
        column->addWidget(taskCard);
        window.show();
        QTest::qWait(50);
        const QString suffix = u'_' + themeName + QStringLiteral(".png");
        EXPECT_TRUE(window.grab().save(target + QStringLiteral("/looks") + suffix));
        QTest::mouseClick(peopleList(projectCard)->showAllButton(), Qt::LeftButton);
        QTest::qWait(50);
        // A picture of the sheet is saved only if the click opened one; the sheet is then deleted.
        if (ModalSheet *sheet = ModalSheet::current()) {
            EXPECT_TRUE(sheet->grab().save(target + QStringLiteral("/show_all") + suffix));
            delete sheet;
        }
    }
    // Puts the theme back to blue so later tests start in the light theme.
    AppState::instance().setThemeData(QStringLiteral("blue"));
}
