/*
 * Widget tests for the meeting and project cards: their tab order and lazy building, people lists,
 * the meeting's project row, nested task lists and the project's meetings tab. OwnerCardTest opens
 * the app store for each test and routes record stores through OrderedSink, which logs ids and
 * JSON in order and can throw for one record type. It also shortens the save delay so delayed
 * saves land within a test's wait. Cards sit in one window's column and are driven by clicks, key
 * presses and direct dialog calls, and the assertions then read the record, the sink's log and the
 * store's index. OwnerKind lets one test body run for both card kinds, and a separate picture test
 * runs only when environment variables name its inputs.
 */
#include "views/meeting_view.h"
#include "views/project_view.h"

#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/main_screen.h"
#include "app/tessary.h"
#include "frames/journal_frame.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/person.h"
#include "records/project.h"
#include "records/record_sink.h"
#include "records/task.h"
#include "store/index.h"
#include "store/store.h"
#include "test_support.h"
#include "util/errors.h"
#include "views/nested_task_list.h"
#include "views/task_view.h"
#include "widgets/dialogs/modal_sheet.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/dialogs/search_record_dialog.h"
#include "widgets/dialogs/search_records_dialog.h"
#include "widgets/record_list.h"
#include "widgets/views/record_tabs.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

// Readable failures.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Runs the event loop through QTest::qWaitFor until the condition holds or ms passes, 3000 by
// default, and returns whether it held; callers wrap it in ASSERT or EXPECT so a timeout fails the
// test instead of letting it continue on stale state.
bool waitFor(const std::function<bool()> &condition, int ms = 3000)
{
    return QTest::qWaitFor(condition, ms);
}

// Passes every store on to the open store, remembering the order; stores of
// one type can be made to fail.
class OrderedSink : public RecordSink
{
public:
    // The id and JSON are logged before the failure check, so a failed attempt still appears in
    // storedIds, storedJson and storesOf. An empty failType disables failing; otherwise every
    // record of that type throws IoError and never reaches the store.
    void storeRecord(KSRecord &record) override
    {
        storedIds.append(record.id());
        storedJson.append(record.toJson());
        if (!failType.isEmpty() && record.type() == failType)
            throw IoError(QStringLiteral("No space left on device"));
        AppState::instance().store().storeRecord(record);
    }
    // Counts logged attempts for one id, failed ones included.
    int storesOf(const QString &id) const { return static_cast<int>(storedIds.count(id)); }

    // Ids in store order; tests clear it to count only the stores one action causes.
    QStringList storedIds;
    QStringList storedJson;
    // Record type whose stores throw; compared with record.type(), such as task.
    QString failType;
};

// Meeting and project cards in a window, over a real record set whose
// stores are also recorded in order.
class OwnerCardTest : public ::testing::Test
{
protected:
    // The previous save delay is kept for TearDown. With a 40 ms delay, waits on hasPendingSave
    // finish well inside waitFor's limit. The error notifier is cleared so a test sees only errors
    // it caused. The window is shown and made active so visibility and focus checks behave as in
    // the app.
    void SetUp() override
    {
        _previousDelay = KSRecord::saveDelayMs();
        KSRecord::setSaveDelayMs(40);
        AppState::instance().updateStore();
        ASSERT_TRUE(AppState::instance().hasStore());
        _sink = std::make_shared<OrderedSink>();
        AppState::instance().setRecordSink(_sink);
        CustomLogPrinter::errorNotifier().setValue(std::nullopt);
        applyTheme(themeData(AppState::instance().themeName()));
        _window = std::make_unique<QWidget>();
        _window->resize(1100, 700);
        _column = new QVBoxLayout(_window.get());
        _window->show();
        QApplication::setActiveWindow(_window.get());
    }

    // Open sheets go first; the loop relies on deleting the current sheet making current() return
    // the next one or null. Resetting the window deletes every card placed in it. Flushing
    // DeferredDelete then runs pending deleteLater calls while the sink is still set, and the sink
    // and delay are restored last.
    void TearDown() override
    {
        while (ModalSheet *sheet = ModalSheet::current())
            delete sheet;
        _window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppState::instance().setRecordSink(nullptr);
        KSRecord::setSaveDelayMs(_previousDelay);
    }

    Store &store() { return AppState::instance().store(); }

    // Stores straight into the store rather than through the sink, so setup stores are not
    // counted: a record added here and only shown has storesOf equal to 0.
    template <typename T> std::shared_ptr<T> add(const QString &title, bool active = true)
    {
        auto record = std::make_shared<T>();
        record->assignTitle(title);
        record->assignActive(active);
        store().storeRecord(*record);
        return record;
    }

    // Also stored directly; such people appear in rows and search results as last name, comma,
    // first name, for example "Smith, Anna".
    std::shared_ptr<Person> addPerson(const QString &first, const QString &last)
    {
        auto person = std::make_shared<Person>();
        person->setFirstName(first);
        person->setLastName(last);
        store().storeRecord(*person);
        return person;
    }

    // A link carrying the target's id and type and the one tag, with no title or description set.
    static KSRecordLinkPtr link(const KSRecord &target, const QString &tag)
    {
        auto l = std::make_shared<KSRecordLink>();
        l->setRecordId(target.id());
        l->setRecordType(target.type());
        l->addTag(tag);
        return l;
    }

    // Shows the card expanded in the window.
    template <typename V> V *show(V *card)
    {
        // Two zero-length waits let posted events run, including ones posted while the first batch
        // ran, before the test inspects the card.
        _column->addWidget(card);
        QTest::qWait(0);
        QTest::qWait(0);
        return card;
    }
    // The true argument asks for the card expanded, parented to the test window.
    RecordView *showCard(const std::shared_ptr<KSRecord> &record)
    {
        return show(createRecordView(record, true, _window.get()));
    }
    // Shows the card expanded at the top of a scrolling column, as a list
    // or a dialog shows it.
    RecordView *showScrolled(const std::shared_ptr<KSRecord> &record)
    {
        // widgetResizable lets the host follow the viewport width, and the stretch keeps the card
        // at the top so its height is its own. _scroll is overwritten on each call and owned by
        // the window, so tests that delete it also delete the card inside it.
        _scroll = new QScrollArea(_window.get());
        _scroll->setWidgetResizable(true);
        auto *host = new QWidget;
        auto *column = new QVBoxLayout(host);
        RecordView *card = createRecordView(record, true, host);
        column->addWidget(card);
        column->addStretch(1);
        _scroll->setWidget(host);
        _column->addWidget(_scroll);
        QTest::qWait(0);
        QTest::qWait(0);
        return card;
    }

    // Selects the tab with that label and returns what it shows.
    template <typename W> static W *openTab(RecordView *card, const QString &label)
    {
        // Returns null when the body is not a QTabWidget, when no tab has that label or when the
        // page is not a W. Setting the current index and waiting lets a LazyTab build, and its
        // content is returned instead of the wrapper.
        auto *tabs = qobject_cast<QTabWidget *>(card->body());
        if (!tabs)
            return nullptr;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) != label)
                continue;
            tabs->setCurrentIndex(i);
            QTest::qWait(0);
            QWidget *page = tabs->widget(i);
            if (auto *lazy = qobject_cast<LazyTab *>(page))
                page = lazy->content();
            return qobject_cast<W *>(page);
        }
        return nullptr;
    }

    // Labels in tab order; empty when the body is not a QTabWidget.
    static QStringList tabLabels(RecordView *card)
    {
        QStringList labels;
        if (auto *tabs = qobject_cast<QTabWidget *>(card->body())) {
            for (int i = 0; i < tabs->count(); ++i)
                labels.append(tabs->tabText(i));
        }
        return labels;
    }

    static QStringList rowTitles(const LinkedRecordList *list)
    {
        QStringList titles;
        // A row whose target was not found shows as "<empty>", so tests can check where missing
        // targets sit in the list.
        for (LinkedRecordRow *row : list->rows())
            titles.append(row->found() ? row->titleLabel()->text() : QStringLiteral("<empty>"));
        return titles;
    }

    static QStringList targetsOf(const KSRecord &record, const QString &tag)
    {
        QStringList ids;
        // Target ids of the record's links with this tag, in link order.
        for (const KSRecordLinkPtr &l : record.getLinksByTag(tag))
            ids.append(l->recordId());
        return ids;
    }

    // Ids of the nested cards in list order.
    static QStringList cardIds(NestedTaskList *list)
    {
        QStringList ids;
        // Only entries that have a card made appear, so tasks not yet made or non-task entries are
        // absent.
        for (RecordView *card : list->cards())
            ids.append(card->record()->id());
        return ids;
    }

    // Declared first, so it is built before and destroyed after the other members.
    testsupport::TempProfile _profile;
    QScrollArea *_scroll = nullptr;
    // Shared with AppState through setRecordSink and detached again in TearDown.
    std::shared_ptr<OrderedSink> _sink;
    std::unique_ptr<QWidget> _window;
    QVBoxLayout *_column = nullptr;
    // Overwritten in SetUp with the current delay before the test sets 40.
    int _previousDelay = 2000;
};

// Which card, which list and which tag a case is about.
struct OwnerKind
{
    // make returns a fresh, unstored record; tasksTag is the tag its task links carry, checked on
    // added links and used to build test links.
    const char *name;
    std::function<std::shared_ptr<KSRecord>()> make;
    QString tasksTag;
};

std::vector<OwnerKind> ownerKinds()
{
    return {
        {"meeting", [] { return std::make_shared<Meeting>(); }, LinkTag::MeetingTask},
        {"project", [] { return std::make_shared<Project>(); }, LinkTag::ProjectTask},
    };
}

// The list of people of a card: a meeting's attendees, a project's members.
LinkedRecordList *peopleListOf(RecordView *card)
{
    // Both kinds put their people list on the first tab, which is built at once rather than
    // through LazyTab. Returns null for any other card or first tab.
    if (auto *tabs = qobject_cast<QTabWidget *>(card->body())) {
        if (auto *meetingTab = qobject_cast<MeetingTab *>(tabs->widget(0)))
            return meetingTab->attendeeList();
        if (auto *details = qobject_cast<ProjectDetailsView *>(tabs->widget(0)))
            return details->memberList();
    }
    return nullptr;
}

// Picks the people with these titles in the open multi-record dialog and
// closes it with "Close".
void choosePeople(const QStringList &titles)
{
    // A failed ASSERT here returns only from this helper, and the calling test carries on.
    // _performSearch fills the results without typing. For each title the last matching row is
    // toggled, in the order given, and "Close" then commits the choice; an empty list closes with
    // nothing chosen.
    auto *dialog = qobject_cast<SearchRecordsDialog *>(ModalSheet::current());
    ASSERT_NE(dialog, nullptr);
    dialog->_performSearch();
    for (const QString &title : titles) {
        int row = -1;
        for (int i = 0; i < dialog->resultsList()->count(); ++i) {
            if (dialog->resultsList()->item(i)->text() == title)
                row = i;
        }
        ASSERT_GE(row, 0) << title.toStdString();
        dialog->_toggle(row);
    }
    dialog->closeButton()->click();
    QTest::qWait(0);
}

} // namespace

// ---------------------------------------------------------------- cards

TEST_F(OwnerCardTest, CardsShowTheirTabsInOrderAndMakeOnlyTheFirst)
{
    struct Case
    {
        std::shared_ptr<KSRecord> record;
        QStringList labels;
        QString typeLabel;
    };
    const std::vector<Case> cases = {
        {std::make_shared<Meeting>(),
         {QStringLiteral("Meeting"), QStringLiteral("Notes"), QStringLiteral("Tasks"),
          QStringLiteral("Attachments"), QStringLiteral("Links")},
         QStringLiteral("Meeting")},
        {std::make_shared<Project>(),
         {QStringLiteral("Project"), QStringLiteral("Tasks"), QStringLiteral("Notes"),
          QStringLiteral("Meetings"), QStringLiteral("Attachments"), QStringLiteral("Links")},
         QStringLiteral("Project")},
    };
    // Each case's record is new and unstored; the card must still show its type label, an editable
    // title and the tabs in order.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typeLabel.toStdString());
        RecordView *card = showCard(c.record);
        EXPECT_EQ(card->typeLabel(), c.typeLabel);
        EXPECT_TRUE(card->titleEditable());
        EXPECT_EQ(tabLabels(card), c.labels);
        auto *tabs = qobject_cast<QTabWidget *>(card->body());
        ASSERT_NE(tabs, nullptr);
        // Only the first tab is shown and built; every later one must be an unbuilt LazyTab until
        // selected.
        EXPECT_EQ(tabs->currentIndex(), 0);
        // The other tabs cost nothing until they are opened.
        for (int i = 1; i < tabs->count(); ++i) {
            auto *lazy = qobject_cast<LazyTab *>(tabs->widget(i));
            ASSERT_NE(lazy, nullptr) << tabs->tabText(i).toStdString();
            EXPECT_FALSE(lazy->isBuilt()) << tabs->tabText(i).toStdString();
        }
        // Selecting the last tab and letting events run must build it.
        tabs->setCurrentIndex(tabs->count() - 1);
        QTest::qWait(0);
        EXPECT_TRUE(qobject_cast<LazyTab *>(tabs->widget(tabs->count() - 1))->isBuilt());
        // Deleting the card also removes it from the column, so the next case starts alone.
        delete card;
    }
}

TEST_F(OwnerCardTest, MeetingWithoutLinksShowsNoProjectNoAttendeesNoTasks)
{
    // The meeting has no links. Its first tab shows the "No project linked" label and the search
    // button with no project row, the attendee list and task list are empty, and showing the card
    // must not store the meeting.
    auto meeting = add<Meeting>(QStringLiteral("Standup"));
    auto *card = show(new MeetingView(true, meeting, _window.get()));
    auto *tab = openTab<MeetingTab>(card, QStringLiteral("Meeting"));
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(tab->noProjectLabel(), nullptr);
    EXPECT_EQ(tab->noProjectLabel()->text(), QStringLiteral("No project linked"));
    EXPECT_NE(tab->projectSearchButton(), nullptr);
    EXPECT_EQ(tab->projectRow(), nullptr);
    EXPECT_EQ(tab->attendeeList()->titleLabel()->text(), QStringLiteral("Attendees"));
    EXPECT_TRUE(tab->attendeeList()->rows().isEmpty());
    auto *tasks = openTab<MeetingTasksTab>(card, QStringLiteral("Tasks"));
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(tasks->titleLabel()->text(), QStringLiteral("Tasks"));
    EXPECT_TRUE(tasks->list()->entries().empty());
    EXPECT_TRUE(meeting->links().empty());
    EXPECT_EQ(_sink->storesOf(meeting->id()), 0);
}

TEST_F(OwnerCardTest, NewProjectShowsNothingLinked)
{
    // A project with nothing linked shows an empty description and member list. Its meetings tab
    // shows only its empty-state label, with the progress indicator and list hidden.
    auto project = add<Project>(QStringLiteral("Roadmap"));
    auto *card = show(new ProjectView(true, project, _window.get()));
    auto *details = openTab<ProjectDetailsView>(card, QStringLiteral("Project"));
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->descriptionField()->toPlainText().isEmpty());
    EXPECT_EQ(details->memberList()->titleLabel()->text(), QStringLiteral("Members"));
    EXPECT_TRUE(details->memberList()->rows().isEmpty());
    auto *tasks = openTab<ProjectTasksTab>(card, QStringLiteral("Tasks"));
    ASSERT_NE(tasks, nullptr);
    EXPECT_TRUE(tasks->list()->entries().empty());
    auto *meetings = openTab<ProjectMeetingsTab>(card, QStringLiteral("Meetings"));
    ASSERT_NE(meetings, nullptr);
    EXPECT_EQ(meetings->titleLabel()->text(), QStringLiteral("Meetings"));
    EXPECT_TRUE(meetings->emptyLabel()->isVisible());
    EXPECT_EQ(meetings->emptyLabel()->text(), QStringLiteral("No meetings linked to this project."));
    EXPECT_FALSE(meetings->progressIndicator()->isVisible());
    EXPECT_FALSE(meetings->listView()->isVisible());
}

// Typing reaches the record at once, while the store comes only after the save delay. After the
// pending save ends, the newest stored JSON must hold the text. A caret move must not start
// another save.
TEST_F(OwnerCardTest, DescriptionEditsReachTheRecordAndCaretMovesDoNot)
{
    for (const OwnerKind &kind : ownerKinds()) {
        SCOPED_TRACE(kind.name);
        auto owner = kind.make();
        store().storeRecord(*owner);
        RecordView *card = showCard(owner);
        auto *field = card->body()->findChild<QPlainTextEdit *>(QStringLiteral("DescriptionField"));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Plan Q3"));
        // The description lives on the concrete type, so the owner is cast to Meeting first and
        // otherwise to Project.
        const auto description = [&] {
            if (auto m = std::dynamic_pointer_cast<Meeting>(owner))
                return m->description();
            return std::dynamic_pointer_cast<Project>(owner)->description();
        };
        EXPECT_EQ(description(), QStringLiteral("Plan Q3"));
        ASSERT_TRUE(waitFor([&] { return !owner->hasPendingSave(); }));
        ASSERT_GE(_sink->storesOf(owner->id()), 1);
        EXPECT_TRUE(_sink->storedJson.last().contains(QStringLiteral("\"description\": \"Plan Q3\"")));
        // Moving the caret changes nothing and stores nothing.
        QTest::keyClick(field, Qt::Key_Home);
        EXPECT_FALSE(owner->hasPendingSave());
        delete card;
    }
}

// ---------------------------------------------------------------- people

TEST_F(OwnerCardTest, PeopleChosenAtOnceGiveOneLinkAndOneStoreEach)
{
    // Stored directly, so none of these counts toward the owner's stores.
    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto carl = addPerson(QStringLiteral("Carl"), QStringLiteral("Brown"));
    auto zoe = addPerson(QStringLiteral("Zoe"), QStringLiteral("Adams"));
    struct Case
    {
        std::shared_ptr<KSRecord> owner;
        QString tag;
        QString logger;
    };
    // logger is the name the card logs under, used to find its selection lines.
    const std::vector<Case> cases = {
        {add<Meeting>(QStringLiteral("Review")), LinkTag::Attendee, QStringLiteral("MeetingView")},
        {add<Project>(QStringLiteral("Launch")), LinkTag::Member, QStringLiteral("ProjectView")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        RecordView *card = showCard(c.owner);
        LinkedRecordList *list = peopleListOf(card);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->tag(), c.tag);

        // Logging goes to a file in a temporary folder only around the choice, and is switched off
        // before the file is read.
        QTemporaryDir dir;
        setLogFilePath(dir.filePath(QStringLiteral("log.txt")));
        list->addButton()->click();
        // Chosen out of alphabetical order, to show that links and rows keep the order of
        // choosing.
        choosePeople(
            {QStringLiteral("Brown, Carl"), QStringLiteral("Smith, Anna"), QStringLiteral("Adams, Zoe")});
        setLogFilePath(QString());
        const QString log = QString::fromUtf8(testsupport::readAll(dir.filePath(QStringLiteral("log.txt"))));

        // Link order follows the choice: Carl, Anna, Zoe.
        EXPECT_EQ(targetsOf(*c.owner, c.tag), (QStringList{carl->id(), anna->id(), zoe->id()}));
        // Each link records the target type person and leaves title and description empty.
        for (const KSRecordLinkPtr &l : c.owner->getLinksByTag(c.tag)) {
            EXPECT_EQ(l->recordType(), QStringLiteral("person"));
            EXPECT_TRUE(l->recordTitle().isEmpty());
            EXPECT_TRUE(l->description().isEmpty());
        }
        // Three people chosen at once give three stores of the owner, one per person.
        EXPECT_EQ(_sink->storesOf(c.owner->id()), 3);
        // Each selection line must appear at or after the previous one's position, so the log
        // keeps the choice order; from never moves backwards, even when a line is missing and
        // indexOf gives -1.
        int from = 0;
        for (const auto &person : {carl, anna, zoe}) {
            const QString line =
                QStringLiteral("[info] [") + c.logger + QStringLiteral("] Selected ID: ") + person->id();
            const int at = static_cast<int>(log.indexOf(line, from));
            EXPECT_GE(at, 0) << line.toStdString();
            from = std::max(from, at);
        }
        EXPECT_EQ(rowTitles(list), (QStringList{QStringLiteral("Brown, Carl"), QStringLiteral("Smith, Anna"),
                                                QStringLiteral("Adams, Zoe")}));
        // The links reached the record set, not only the object.
        EXPECT_EQ(store().getLinksByTargetIdAndTags(zoe->id(), {c.tag}).size(), 1u);
        delete card;
    }
}

// The person exists so the dialog has something to show, but neither the cancelled dialog nor a
// "Close" with nothing toggled may add a link, store the meeting or add a row.
TEST_F(OwnerCardTest, CancelledOrEmptyChoiceChangesNothing)
{
    addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto meeting = add<Meeting>(QStringLiteral("Review"));
    RecordView *card = showCard(meeting);
    LinkedRecordList *list = peopleListOf(card);
    ASSERT_NE(list, nullptr);
    // Cancel, then "Close" with nothing chosen.
    list->addButton()->click();
    auto *dialog = qobject_cast<SearchRecordsDialog *>(ModalSheet::current());
    ASSERT_NE(dialog, nullptr);
    dialog->cancelButton()->click();
    QTest::qWait(0);
    list->addButton()->click();
    choosePeople({});
    EXPECT_TRUE(meeting->links().empty());
    EXPECT_EQ(_sink->storesOf(meeting->id()), 0);
    EXPECT_TRUE(list->rows().isEmpty());
}

TEST_F(OwnerCardTest, DuplicatePersonShowsTwiceAndDeletingEitherRowRemovesEveryLink)
{
    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto carl = addPerson(QStringLiteral("Carl"), QStringLiteral("Brown"));
    // Runs for both people tags, deleting either the first or the last Anna row.
    for (const QString &tag : {LinkTag::Attendee, LinkTag::Member}) {
        for (int deleteRow : {0, 2}) {
            SCOPED_TRACE(tag.toStdString() + " row " + std::to_string(deleteRow));
            std::shared_ptr<KSRecord> owner =
                tag == LinkTag::Attendee ? std::shared_ptr<KSRecord>(add<Meeting>(QStringLiteral("M")))
                                         : std::shared_ptr<KSRecord>(add<Project>(QStringLiteral("P")));
            // A plain link to the same person goes too: links are removed by target.
            owner->assignLinks(
                {link(*anna, tag), link(*carl, tag), link(*anna, tag), link(*anna, LinkTag::Link)});
            // Four links in all: Anna, Carl, Anna under the people tag, and Anna again as a plain
            // link. Deleting one Anna row must leave only Carl's link, so 4 links become 1 with a
            // single extra store.
            store().storeRecord(*owner);
            RecordView *card = showCard(owner);
            LinkedRecordList *list = peopleListOf(card);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(rowTitles(list),
                      (QStringList{QStringLiteral("Smith, Anna"), QStringLiteral("Brown, Carl"),
                                   QStringLiteral("Smith, Anna")}));
            const int before = _sink->storesOf(owner->id());
            list->rows().at(deleteRow)->deleteButton()->click();
            QTest::qWait(0);
            EXPECT_EQ(targetsOf(*owner, tag), QStringList{carl->id()});
            ASSERT_EQ(owner->links().size(), 1u);
            EXPECT_EQ(_sink->storesOf(owner->id()), before + 1);
            EXPECT_EQ(rowTitles(list), QStringList{QStringLiteral("Brown, Carl")});
            delete card;
        }
    }
}

TEST_F(OwnerCardTest, RowOfAMissingTargetIsEmptyAndTheLinkStays)
{
    // The person and the project never reach the store, so their links point at nothing.
    auto carl = addPerson(QStringLiteral("Carl"), QStringLiteral("Brown"));
    auto ghost = std::make_shared<Person>(); // never stored
    auto meeting = add<Meeting>(QStringLiteral("M"));
    auto gone = std::make_shared<Project>();
    meeting->assignLinks(
        {link(*ghost, LinkTag::Attendee), link(*carl, LinkTag::Attendee), link(*gone, LinkTag::Project)});
    store().storeRecord(*meeting);
    auto *card = show(new MeetingView(true, meeting, _window.get()));
    auto *tab = openTab<MeetingTab>(card, QStringLiteral("Meeting"));
    ASSERT_NE(tab, nullptr);
    // The unfound attendee keeps its place as an empty row without a delete button, and the
    // project row exists but is not found, so the no-project label is absent. All three links
    // stay, and nothing is stored.
    EXPECT_EQ(rowTitles(tab->attendeeList()),
              (QStringList{QStringLiteral("<empty>"), QStringLiteral("Brown, Carl")}));
    EXPECT_EQ(tab->attendeeList()->rows().at(0)->deleteButton(), nullptr);
    // The project row is there but empty: neither a title nor the search button.
    ASSERT_NE(tab->projectRow(), nullptr);
    EXPECT_FALSE(tab->projectRow()->found());
    EXPECT_EQ(tab->noProjectLabel(), nullptr);
    EXPECT_EQ(meeting->links().size(), 3u);
    EXPECT_EQ(_sink->storesOf(meeting->id()), 0);
}

// A linked attendee row shows a pointing-hand cursor, and clicking its title opens a
// RecordViewDialog for that person.
TEST_F(OwnerCardTest, RowTapOpensTheLinkedRecord)
{
    auto carl = addPerson(QStringLiteral("Carl"), QStringLiteral("Brown"));
    auto meeting = add<Meeting>(QStringLiteral("M"));
    meeting->assignLinks({link(*carl, LinkTag::Attendee)});
    store().storeRecord(*meeting);
    RecordView *card = showCard(meeting);
    LinkedRecordList *list = peopleListOf(card);
    ASSERT_EQ(list->rows().size(), 1);
    LinkedRecordRow *row = list->rows().at(0);
    EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(row->titleLabel(), Qt::LeftButton);
    auto *dialog = qobject_cast<RecordViewDialog *>(ModalSheet::current());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->id(), carl->id());
}

// ---------------------------------------------------------------- project row

TEST_F(OwnerCardTest, ChoosingAndDeletingTheProject)
{
    // Two projects make the search list two rows long; the test expects "Plan" in the first row.
    auto plan = add<Project>(QStringLiteral("Plan"));
    add<Project>(QStringLiteral("Other"));
    auto meeting = add<Meeting>(QStringLiteral("Kickoff"));
    auto *card = show(new MeetingView(true, meeting, _window.get()));
    auto *tab = openTab<MeetingTab>(card, QStringLiteral("Meeting"));
    ASSERT_NE(tab, nullptr);

    tab->projectSearchButton()->click();
    auto *dialog = qobject_cast<SearchRecordDialog *>(ModalSheet::current());
    ASSERT_NE(dialog, nullptr);
    // The dialog opened from the project row must be limited to the project type.
    ASSERT_EQ(dialog->type(), std::optional<QString>(QStringLiteral("project")));
    dialog->_performSearch();
    ASSERT_EQ(dialog->resultsList()->count(), 2);
    const QRect first = dialog->resultsList()->visualItemRect(dialog->resultsList()->item(0));
    // Clicking the centre of the first result's rect chooses it and links the meeting to "Plan"
    // with one store.
    QTest::mouseClick(dialog->resultsList()->viewport(), Qt::LeftButton, {}, first.center());
    QTest::qWait(0);

    ASSERT_EQ(targetsOf(*meeting, LinkTag::Project), QStringList{plan->id()});
    EXPECT_EQ(meeting->getLinkByTag(LinkTag::Project)->recordType(), QStringLiteral("project"));
    EXPECT_EQ(_sink->storesOf(meeting->id()), 1);
    ASSERT_NE(tab->projectRow(), nullptr);
    EXPECT_EQ(tab->projectRow()->titleLabel()->text(), QStringLiteral("Plan"));
    EXPECT_EQ(tab->noProjectLabel(), nullptr);

    // A plain link to the same project goes with it.
    meeting->addLink(link(*plan, LinkTag::Link));
    tab->projectRow()->deleteButton()->click();
    QTest::qWait(0);
    EXPECT_TRUE(meeting->links().empty());
    EXPECT_EQ(_sink->storesOf(meeting->id()), 3);
    ASSERT_NE(tab->noProjectLabel(), nullptr);
    EXPECT_EQ(tab->noProjectLabel()->text(), QStringLiteral("No project linked"));
    EXPECT_TRUE(store().getLinksByTargetIdAndTags(plan->id(), {LinkTag::Project}).empty());
}

// ---------------------------------------------------------------- tasks

TEST_F(OwnerCardTest, AddStoresTheOwnerWithTheLinkBeforeTheTask)
{
    // Each kind runs on its own card; storedIds is cleared after setup so only the add's stores
    // are counted.
    for (const OwnerKind &kind : ownerKinds()) {
        SCOPED_TRACE(kind.name);
        auto owner = kind.make();
        store().storeRecord(*owner);
        RecordView *card = showCard(owner);
        auto *tab = openTab<NestedTasksTab>(card, QStringLiteral("Tasks"));
        ASSERT_NE(tab, nullptr);
        _sink->storedIds.clear();
        tab->addButton()->click();
        QTest::qWait(0);

        // One link under the kind's task tag, of type task and titled "Task". The owner is stored
        // first and then the task, and the task must be in the index.
        ASSERT_EQ(owner->links().size(), 1u);
        const KSRecordLinkPtr l = owner->links().front();
        EXPECT_EQ(l->tags(), QStringList{kind.tasksTag});
        EXPECT_EQ(l->recordType(), QStringLiteral("task"));
        EXPECT_EQ(l->recordTitle(), QStringLiteral("Task"));
        ASSERT_EQ(_sink->storedIds.size(), 2);
        EXPECT_EQ(_sink->storedIds.at(0), owner->id());
        EXPECT_EQ(_sink->storedIds.at(1), l->recordId());
        ASSERT_NE(store().getIndexRecord(l->recordId()), nullptr);

        // The new task's card is shown expanded, titled "Task".
        ASSERT_EQ(cardIds(tab->list()), QStringList{l->recordId()});
        RecordView *taskCard = tab->list()->cards().front();
        EXPECT_TRUE(taskCard->expanded());
        EXPECT_EQ(taskCard->title(), QStringLiteral("Task"));
        delete card;
    }
}

TEST_F(OwnerCardTest, AddLeavesNoLinkWhenTheTaskCannotBeStored)
{
    // With task stores failing, adding must leave the owner without a link, both in its newest
    // stored JSON and in the index. The list stays empty, and the error notifier must report the
    // context and the IoError text.
    for (const OwnerKind &kind : ownerKinds()) {
        SCOPED_TRACE(kind.name);
        auto owner = kind.make();
        store().storeRecord(*owner);
        RecordView *card = showCard(owner);
        auto *tab = openTab<NestedTasksTab>(card, QStringLiteral("Tasks"));
        ASSERT_NE(tab, nullptr);
        CustomLogPrinter::errorNotifier().setValue(std::nullopt);
        _sink->failType = QStringLiteral("task");
        tab->addButton()->click();
        QTest::qWait(0);
        // Cleared at once so later stores in the loop and TearDown succeed.
        _sink->failType.clear();

        EXPECT_TRUE(owner->links().empty());
        // The owner's last store, in the file and the index, has no link either.
        EXPECT_TRUE(_sink->storedJson.last().contains(QStringLiteral("\"_links\": []")));
        EXPECT_TRUE(store().getLinksBySourceAndTargetId(owner->id()).empty());
        EXPECT_TRUE(tab->list()->entries().empty());
        const std::optional<QString> error = CustomLogPrinter::errorNotifier().value();
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->contains(QStringLiteral("Could not add a task")));
        EXPECT_TRUE(error->contains(QStringLiteral("No space left on device")));
        delete card;
    }
}

TEST_F(OwnerCardTest, EntriesOfMissingOrOtherRecordsAreEmptyAndKept)
{
    for (const OwnerKind &kind : ownerKinds()) {
        SCOPED_TRACE(kind.name);
        // Three links under the task tag: a task never stored, a note and a real task.
        auto task = add<Task>(QStringLiteral("Write minutes"));
        auto note = add<Note>(QStringLiteral("Not a task"));
        auto ghost = std::make_shared<Task>(); // never stored
        auto owner = kind.make();
        owner->assignLinks(
            {link(*ghost, kind.tasksTag), link(*note, kind.tasksTag), link(*task, kind.tasksTag)});
        store().storeRecord(*owner);
        RecordView *card = showCard(owner);
        auto *tab = openTab<NestedTasksTab>(card, QStringLiteral("Tasks"));
        ASSERT_NE(tab, nullptr);
        // All three links become entries, but only the stored task is marked isTask and gets a
        // card. That card stays collapsed, and the owner keeps its three links without a store.
        ASSERT_EQ(tab->list()->entries().size(), 3u);
        EXPECT_FALSE(tab->list()->entries()[0].isTask);
        EXPECT_FALSE(tab->list()->entries()[1].isTask);
        EXPECT_EQ(cardIds(tab->list()), QStringList{task->id()});
        EXPECT_FALSE(tab->list()->cards().front()->expanded());
        EXPECT_EQ(owner->links().size(), 3u);
        EXPECT_EQ(_sink->storesOf(owner->id()), 0);
        delete card;
    }
}

TEST_F(OwnerCardTest, CollapsedNestedCardStaysCollapsedAcrossOwnerCollapse)
{
    for (const OwnerKind &kind : ownerKinds()) {
        SCOPED_TRACE(kind.name);
        auto owner = kind.make();
        store().storeRecord(*owner);
        RecordView *card = showCard(owner);
        auto *tab = openTab<NestedTasksTab>(card, QStringLiteral("Tasks"));
        ASSERT_NE(tab, nullptr);
        // addTask is called directly, and both tasks start titled "Task".
        std::shared_ptr<Task> titled = tab->addTask();
        std::shared_ptr<Task> untitled = tab->addTask();
        ASSERT_TRUE(titled && untitled);
        // Only the first gets a title; both cards are collapsed by the user.
        titled->setTitle(QStringLiteral("Book the room"));
        // The title must be saved before the owner collapses, so the rebuilt list reads the new
        // title.
        ASSERT_TRUE(waitFor([&] { return !titled->hasPendingSave(); }));
        for (RecordView *nested : tab->list()->cards()) {
            ASSERT_TRUE(nested->expanded());
            nested->expandButton()->click();
        }
        for (RecordView *nested : tab->list()->cards())
            EXPECT_FALSE(nested->expanded());

        // Collapsing and expanding the owner rebuilds its tabs, so the tab is looked up again
        // instead of reusing the old pointer.
        card->toggleExpand();
        card->toggleExpand();
        tab = openTab<NestedTasksTab>(card, QStringLiteral("Tasks"));
        ASSERT_NE(tab, nullptr);
        // Order is kept. The titled task stays collapsed, and AppState remembers it so, while the
        // task still titled "Task" reopens expanded.
        ASSERT_EQ(cardIds(tab->list()), (QStringList{titled->id(), untitled->id()}));
        // A task still called "Task" always opens ready for its title.
        EXPECT_FALSE(tab->list()->cards().at(0)->expanded());
        EXPECT_TRUE(tab->list()->cards().at(1)->expanded());
        EXPECT_FALSE(AppState::instance().getExpandedStatus(titled->id()));
        delete card;
    }
}

TEST_F(OwnerCardTest, NestedCardEditsTheSameTaskObject)
{
    auto project = add<Project>(QStringLiteral("P"));
    auto *card = show(new ProjectView(true, project, _window.get()));
    auto *tab = openTab<ProjectTasksTab>(card, QStringLiteral("Tasks"));
    ASSERT_NE(tab, nullptr);
    // The nested card must hold the same shared_ptr that addTask returned, so a title set through
    // the card shows on that object at once.
    std::shared_ptr<Task> task = tab->addTask();
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(tab->list()->cards().size(), 1);
    RecordView *nested = tab->list()->cards().front();
    EXPECT_EQ(nested->record(), task);
    nested->setTitle(QStringLiteral("Draft budget"));
    EXPECT_EQ(task->title(), QStringLiteral("Draft budget"));
}

TEST_F(OwnerCardTest, NestedCardAndAnotherCardOfTheTaskShareOneObject)
{
    auto task = add<Task>(QStringLiteral("Order chairs"));
    auto meeting = add<Meeting>(QStringLiteral("Planning"));
    meeting->assignLinks({link(*task, LinkTag::MeetingTask)});
    store().storeRecord(*meeting);
    const QString taskId = task->id();
    // Dropping the test's reference checks that the store itself gives back the object the nested
    // card holds.
    task.reset(); // only the store's reads hold it from here on

    auto *card = show(new MeetingView(true, meeting, _window.get()));
    auto *tab = openTab<MeetingTasksTab>(card, QStringLiteral("Tasks"));
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->list()->cards().size(), 1);
    RecordView *nested = tab->list()->cards().front();
    // The same task opened elsewhere (a dialog, a list) is the nested card's object.
    std::shared_ptr<KSRecord> elsewhere = store().getRecord(taskId);
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(elsewhere, nested->record());
    RecordView *other = showCard(elsewhere);
    other->setTitle(QStringLiteral("Order twelve chairs"));
    ASSERT_TRUE(waitFor([&] { return !elsewhere->hasPendingSave(); }));
    // Saved once, and the nested card heard of it.
    EXPECT_EQ(nested->title(), QStringLiteral("Order twelve chairs"));
    EXPECT_EQ(store().getIndexRecord(taskId)->title(), QStringLiteral("Order twelve chairs"));
}

TEST_F(OwnerCardTest, NestedTaskCardsAreShownWholeAndTheOwnerCardGrowsToHoldThem)
{
    for (const OwnerKind &kind : ownerKinds()) {
        SCOPED_TRACE(kind.name);
        // Two new tasks, both still titled "Task": both open expanded.
        auto first = add<Task>(QStringLiteral("Task"));
        auto second = add<Task>(QStringLiteral("Task"));
        auto owner = kind.make();
        owner->assignLinks({link(*first, kind.tasksTag), link(*second, kind.tasksTag)});
        store().storeRecord(*owner);
        RecordView *card = showScrolled(owner);
        // Before the Tasks tab is opened the owner card has the plain expanded height.
        EXPECT_EQ(card->height(), RecordView::expandedHeight);

        auto *tab = openTab<NestedTasksTab>(card, QStringLiteral("Tasks"));
        ASSERT_NE(tab, nullptr);
        NestedTaskList *list = tab->list();
        // Filling finishes with both cards made before heights are compared.
        ASSERT_TRUE(waitFor([&] { return !list->isFilling() && list->cards().size() == 2; }));
        // The owner's card makes room for both task cards; the nested list
        // has no scroll bar of its own.
        ASSERT_TRUE(waitFor([&] { return list->height() >= list->contentHeight(); }));
        EXPECT_EQ(list->contentHeight(), 2 * (RecordView::expandedHeight + NestedTaskList::spacing));
        EXPECT_GT(card->height(), 2 * RecordView::expandedHeight);
        for (QWidget *parent = list; parent != card; parent = parent->parentWidget())
            EXPECT_EQ(qobject_cast<QAbstractScrollArea *>(parent), nullptr)
                << parent->objectName().toStdString();
        // Each task card must lie wholly inside the list and inside the owner card.
        for (RecordView *nested : list->cards()) {
            // Each task card keeps its own height and lies whole in the list.
            EXPECT_EQ(nested->height(), RecordView::expandedHeight);
            EXPECT_TRUE(list->rect().contains(nested->geometry()));
            EXPECT_TRUE(card->rect().contains(QRect(nested->mapTo(card, QPoint(0, 0)), nested->size())));
        }
        // The outer column scrolls to the second task's card, Owner row and all.
        ASSERT_TRUE(waitFor([&] { return _scroll->verticalScrollBar()->maximum() > 0; }));
        list->scrollToEntry(1);
        RecordView *last = list->cards().last();
        auto *ownerRow = last->findChild<QWidget *>(QStringLiteral("OwnerRow"));
        ASSERT_NE(ownerRow, nullptr);
        const QRect ownerOnScreen(ownerRow->mapTo(_scroll->viewport(), QPoint(0, 0)), ownerRow->size());
        EXPECT_TRUE(_scroll->viewport()->rect().contains(ownerOnScreen));

        // Collapsing a task card gives its room back; the other tabs keep
        // the card's own height.
        last->expandButton()->click();
        // One expanded and one collapsed card, each followed by spacing.
        const int oneOpen =
            RecordView::expandedHeight + RecordView::collapsedHeight + 2 * NestedTaskList::spacing;
        ASSERT_TRUE(waitFor([&] { return list->contentHeight() == oneOpen; }));
        ASSERT_TRUE(waitFor([&] { return card->height() < 2 * RecordView::expandedHeight; }));
        EXPECT_GT(card->height(), RecordView::expandedHeight);
        // Back on the first tab, the owner card returns to the plain expanded height.
        qobject_cast<QTabWidget *>(card->body())->setCurrentIndex(0);
        EXPECT_TRUE(waitFor([&] { return card->height() == RecordView::expandedHeight; }));
        // Deleting the scroll area also deletes the host and the card in it.
        delete _scroll;
    }
}

TEST_F(OwnerCardTest, LongTaskListsMakeCardsOnlyNearTheVisiblePart)
{
    auto project = add<Project>(QStringLiteral("Big"));
    std::vector<KSRecordLinkPtr> links;
    QStringList ids;
    {
        // All 150 tasks are stored inside one index batch and committed together, then linked to
        // the project in order.
        Index::Batch batch(store().index());
        for (int i = 0; i < 150; ++i) {
            auto task = std::make_shared<Task>();
            task->assignTitle(QStringLiteral("Task %1").arg(i));
            store().storeRecord(*task);
            links.push_back(link(*task, LinkTag::ProjectTask));
            ids.append(task->id());
        }
        batch.commit();
    }
    project->assignLinks(links);
    store().storeRecord(*project);
    RecordView *card = showScrolled(project);
    auto *tab = openTab<ProjectTasksTab>(card, QStringLiteral("Tasks"));
    ASSERT_NE(tab, nullptr);
    NestedTaskList *list = tab->list();
    ASSERT_TRUE(waitFor([&] { return !list->isFilling(); }));
    ASSERT_EQ(list->entries().size(), 150u);
    // At the top, the first task has a card and the last does not.
    const QStringList atTop = cardIds(list);
    ASSERT_FALSE(atTop.isEmpty());
    EXPECT_EQ(atTop.first(), ids.first());
    EXPECT_FALSE(atTop.contains(ids.last()));
    // Every card made lies within reach of the part on screen.
    const int reach = list->visiblePart().height() + 2 * NestedTaskList::overscan;
    EXPECT_GT(list->visiblePart().height(), 0);
    EXPECT_LE(atTop.size() * RecordView::collapsedHeight, reach + 2 * RecordView::collapsedHeight);

    // The outer column scrolls; the list follows. The range may still grow
    // while the layout settles on a busy machine, so the end is sought again
    // until the list has caught up with it.
    ASSERT_TRUE(waitFor(
        [&] {
            // The maximum is re-read on every poll, since the range can still grow; waitFor gets
            // 10 seconds for the list to make the last task's card.
            _scroll->verticalScrollBar()->setValue(_scroll->verticalScrollBar()->maximum());
            return !list->isFilling() && cardIds(list).contains(ids.last());
        },
        10000));
    // Runs pending deleteLater calls before the made cards are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // At the bottom the last task has a card and the first does not, and the last card intersects
    // the viewport.
    const QStringList atBottom = cardIds(list);
    ASSERT_FALSE(atBottom.isEmpty());
    EXPECT_EQ(atBottom.last(), ids.last());
    EXPECT_FALSE(atBottom.contains(ids.first()));
    // The last card is on screen, where the user scrolled.
    RecordView *last = list->cards().last();
    EXPECT_TRUE(_scroll->viewport()->rect().intersects(
        QRect(last->mapTo(_scroll->viewport(), QPoint(0, 0)), last->size())));
}

// ---------------------------------------------------------------- meetings tab

TEST_F(OwnerCardTest, MeetingsTabListsActiveMeetingsThatNameTheProject)
{
    auto project = add<Project>(QStringLiteral("Plan"));
    auto other = add<Project>(QStringLiteral("Other"));
    auto kickoff = add<Meeting>(QStringLiteral("Kickoff"));
    auto retired = add<Meeting>(QStringLiteral("Cancelled review"), false);
    auto plain = add<Meeting>(QStringLiteral("Mentions it"));
    auto elsewhere = add<Meeting>(QStringLiteral("Other kickoff"));
    auto review = add<Meeting>(QStringLiteral("Review"));
    // Only Kickoff and Review are active and tagged Project with this project. The inactive one,
    // the plain link and the other project's meeting must all be left out.
    const std::vector<std::pair<std::shared_ptr<Meeting>, KSRecordLinkPtr>> setup = {
        {kickoff, link(*project, LinkTag::Project)}, {retired, link(*project, LinkTag::Project)},
        {plain, link(*project, LinkTag::Link)},      {elsewhere, link(*other, LinkTag::Project)},
        {review, link(*project, LinkTag::Project)},
    };
    for (const auto &[meeting, l] : setup) {
        meeting->assignLinks({l});
        store().storeRecord(*meeting);
    }
    auto *card = show(new ProjectView(true, project, _window.get()));
    auto *tab = openTab<ProjectMeetingsTab>(card, QStringLiteral("Meetings"));
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(tab->model(), nullptr);
    // The model tester checks the model's structure and reports problems as warnings rather than
    // failures.
    QAbstractItemModelTester tester(tab->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    QStringList titles;
    for (int i = 0; i < tab->model()->rowCount(); ++i)
        titles.append(tab->model()->index(i).data().toString());
    // Sorted, because the row order is not checked.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Kickoff"), QStringLiteral("Review")}));
    EXPECT_TRUE(tab->listView()->isVisible());
    EXPECT_FALSE(tab->emptyLabel()->isVisible());
    EXPECT_FALSE(tab->progressIndicator()->isVisible());

    // A tap opens the meeting.
    const QModelIndex first = tab->model()->index(0);
    QTest::mouseClick(tab->listView()->viewport(), Qt::LeftButton, {},
                      tab->listView()->visualRect(first).center());
    auto *dialog = qobject_cast<RecordViewDialog *>(ModalSheet::current());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->id(), first.data(Qt::UserRole).toString());
}

TEST_F(OwnerCardTest, MeetingsTabFollowsAMeetingsProjectWhenMadeAgain)
{
    auto project = add<Project>(QStringLiteral("Plan"));
    auto meeting = add<Meeting>(QStringLiteral("Kickoff"));
    auto *meetingCard = show(new MeetingView(true, meeting, _window.get()));
    auto *projectCard = show(new ProjectView(true, project, _window.get()));
    // Collapsing and expanding the project card rebuilds its tabs, so each call reads a fresh
    // meetings tab; with no tab or model the count is 0.
    auto count = [&] {
        projectCard->toggleExpand();
        projectCard->toggleExpand();
        auto *tab = openTab<ProjectMeetingsTab>(projectCard, QStringLiteral("Meetings"));
        return tab && tab->model() ? tab->model()->rowCount() : 0;
    };
    EXPECT_EQ(count(), 0);
    auto *tab = openTab<MeetingTab>(meetingCard, QStringLiteral("Meeting"));
    ASSERT_NE(tab, nullptr);
    // chooseProject is called directly with the project's id, title and type, and the project's
    // tab must then list the meeting; deleting the row empties it again.
    tab->chooseProject(SearchRecord{project->id(), project->title(), project->type()});
    EXPECT_EQ(count(), 1);
    tab->projectRow()->deleteButton()->click();
    EXPECT_EQ(count(), 0);
}

// ---------------------------------------------------------------- pictures

// Pictures of the busiest project's card and of one of its meetings in the
// journal, every tab, in a light and the dark theme; written only when
// TESSARY_SHOTS names a folder, TESSARY_SHOTS_PROFILE a profile holding a
// generated record set and TESSARY_SHOTS_PROJECT the busiest project's id.
TEST(OwnerCardShots, MeetingAndProjectCardsInTheJournal)
{
    // Skipped unless all three variables are set.
    const QString folder = qEnvironmentVariable("TESSARY_SHOTS");
    const QString profile = qEnvironmentVariable("TESSARY_SHOTS_PROFILE");
    const QString projectId = qEnvironmentVariable("TESSARY_SHOTS_PROJECT");
    if (folder.isEmpty() || profile.isEmpty() || projectId.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS, TESSARY_SHOTS_PROFILE and TESSARY_SHOTS_PROJECT to take pictures";

    // The configuration is reset and loaded from the given profile before the main window is
    // created.
    AppConfig::reset();
    AppConfig::load(profile);
    std::unique_ptr<Tessary> window(Tessary::create());
    window->resize(1400, 1000);
    window->show();
    QApplication::setActiveWindow(window.get());
    auto *journal = qobject_cast<JournalFrame *>(window->mainScreen()->currentPage());
    ASSERT_NE(journal, nullptr);
    ASSERT_TRUE(waitFor([&] { return !journal->isLoading(); }, 10000));
    Store &store = AppState::instance().store();
    // Each returned row's id is used as a meeting id; the first is the fallback when no meeting
    // has tasks and at least three attendees.
    const auto meetings = store.getLinksByTargetIdAndTags(projectId, {LinkTag::Project});
    ASSERT_FALSE(meetings.empty());
    // A meeting with attendees and tasks, if there is one.
    QString meetingId = meetings.front()->id();
    for (const auto &row : meetings) {
        auto meeting = store.getRecord(row->id());
        if (meeting && !meeting->getLinksByTag(LinkTag::MeetingTask).empty() &&
            meeting->getLinksByTag(LinkTag::Attendee).size() >= 3) {
            meetingId = row->id();
            break;
        }
    }

    // For the project and then the meeting, the journal moves to the record's creation date and
    // the matching row is opened as an expanded card.
    for (const QString &id : {projectId, meetingId}) {
        const auto row = store.getIndexRecord(id);
        ASSERT_NE(row, nullptr);
        journal->showDate(QDateTime::fromMSecsSinceEpoch(row->createDate()));
        ASSERT_TRUE(waitFor([&] { return !journal->isLoading(); }, 10000));
        RecordView *card = nullptr;
        RecordListModel *rows = journal->list()->recordModel();
        for (int row = 0; row < rows->rowCount() && !card; ++row) {
            if (rows->recordRow(row).id == id)
                card = journal->list()->openCard(row, true);
        }
        ASSERT_NE(card, nullptr);
        QTest::qWait(50);
        // For each theme and each tab, a picture named folder/type_theme_tab.png is saved, after a
        // pause for the theme to apply. The card returns to its first tab before the next theme.
        for (const QString &theme : {QStringLiteral("blue"), QStringLiteral("dark")}) {
            AppState::instance().setThemeData(theme);
            QTest::qWait(300);
            auto *tabs = qobject_cast<QTabWidget *>(card->body());
            ASSERT_NE(tabs, nullptr);
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QTest::qWait(100);
                const QString name =
                    QStringLiteral("%1/%2_%3_%4.png")
                        .arg(folder, card->typeLabel().toLower(), theme, tabs->tabText(i).toLower());
                EXPECT_TRUE(card->grab().save(name));
            }
            tabs->setCurrentIndex(0);
        }
    }
}

TEST_F(OwnerCardTest, AnAddedTaskTakesTheKeyboardOnItsTitle)
{
    for (const OwnerKind &kind : ownerKinds()) {
        SCOPED_TRACE(kind.name);
        auto owner = kind.make();
        store().storeRecord(*owner);
        RecordView *card = showCard(owner);
        QApplication::setActiveWindow(card->window());
        auto *tab = openTab<NestedTasksTab>(card, QStringLiteral("Tasks"));
        ASSERT_NE(tab, nullptr);
        // The add button is focused as if by Tab and pressed with Space, so the keyboard path is
        // used rather than a click.
        auto *add = tab->findChild<QToolButton *>(QStringLiteral("TasksAdd"));
        ASSERT_NE(add, nullptr);
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return tab->list()->cards().size() == 1; }));
        RecordView *nested = tab->list()->cards().front();
        // Focus must land on the CardTitleField inside the new task's card; on failure the name of
        // the focused widget is printed, or "nothing".
        EXPECT_TRUE(waitFor([&] {
            QWidget *focus = QApplication::focusWidget();
            return focus && focus->objectName() == QStringLiteral("CardTitleField") &&
                   nested->isAncestorOf(focus);
        })) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "nothing");
        delete card;
    }
}
