/*
 * UI tests for the record dialogs that open as modal sheets over the main window: create, view,
 * pick one record and pick many people. The fixture opens the window on a temporary profile, waits
 * for the first page to load, and stores people, notes, tasks, organizations, a project and a
 * meeting with known ages and active flags. Helpers type into a dialog's search field, click list
 * rows, sample row colours and leave a sheet by button, Escape or an outside click. The open sheet
 * is reached through `ModalSheet::current()`. Tests check that each dialog's callback runs exactly
 * once and that the sheet and its barrier are deleted afterwards.
 */
#include "widgets/dialogs/create_record_dialog.h"
#include "widgets/dialogs/modal_sheet.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/dialogs/search_field.h"
#include "widgets/dialogs/search_record_dialog.h"
#include "widgets/dialogs/search_records_dialog.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "app/main_screen.h"
#include "app/tessary.h"
#include "frames/journal_frame.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "records/task.h"
#include "store/index.h"
#include "store/store.h"
#include "test_support.h"
#include "util/errors.h"
#include "util/text_util.h"
#include "views/meeting_view.h"
#include "views/note_view.h"
#include "views/org_view.h"
#include "views/person_view.h"
#include "views/project_view.h"
#include "views/record_view.h"
#include "views/task_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <optional>

using testsupport::TempProfile;

// Readable failure messages.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Polls the predicate while processing events, giving up after `ms` milliseconds (3 s by default).
bool waitFor(const std::function<bool()> &predicate, int ms = 3000)
{
    return QTest::qWaitFor(predicate, ms);
}

// Null both when no sheet is open and when the open sheet is of another class, so one `ASSERT_NE`
// covers both.
template <typename D> D *openSheet()
{
    return qobject_cast<D *>(ModalSheet::current());
}

// Runs the deletions a closed sheet has scheduled and says whether it is gone.
bool deleted(const QPointer<ModalSheet> &sheet)
{
    // The `QPointer` becomes null once the scheduled delete has destroyed the sheet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return sheet.isNull();
}

// Two overloads: this one reads the texts the list widget shows, the other reads the dialog's
// result rows. Both can then be compared with the same expected list.
QStringList titlesOf(const QListWidget *list)
{
    QStringList titles;
    for (int i = 0; i < list->count(); ++i)
        titles.append(list->item(i)->text());
    return titles;
}

QStringList titlesOf(const std::vector<SearchRecord> &rows)
{
    QStringList titles;
    for (const SearchRecord &row : rows)
        titles.append(row.title);
    return titles;
}

// The titles shown by the selection list's row widgets.
QStringList selectionTitles(const SearchRecordsDialog *dialog)
{
    QStringList titles;
    QListWidget *list = dialog->selectionList();
    for (int i = 0; i < list->count(); ++i) {
        QWidget *row = list->itemWidget(list->item(i));
        // A row without a widget, or without the "SelectionTitle" label, yields "<no row>". A
        // missing row widget then shows up as a mismatched title rather than a null dereference.
        auto *title = row ? row->findChild<QLabel *>(QStringLiteral("SelectionTitle")) : nullptr;
        titles.append(title ? title->text() : QStringLiteral("<no row>"));
    }
    return titles;
}

void clickRow(QListWidget *list, int row)
{
    // The list's viewport receives mouse events, and `visualItemRect` is in viewport coordinates,
    // so the click lands on the row's centre.
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// The colour drawn at the right end of a list row, where no text or icon is.
QColor rowColour(QListWidget *list, int row)
{
    // Grabs the viewport and reads one pixel six pixels in from the row's right edge at its
    // vertical centre, which gives the row's background.
    const QRect rect = list->visualItemRect(list->item(row));
    const QImage image = list->viewport()->grab().toImage();
    return image.pixelColor(rect.right() - 6, rect.center().y());
}

QToolButton *searchButtonOf(SearchField *field)
{
    // The button the line edit shows for its trailing action.
    for (QToolButton *button : field->lineEdit()->findChildren<QToolButton *>()) {
        // Matching on the action itself picks the search button out of any other tool buttons the
        // line edit holds.
        if (button->defaultAction() == field->searchAction())
            return button;
    }
    return nullptr;
}

enum class Trigger { Return, Button };

void search(SearchField *field, const QString &text, Trigger trigger = Trigger::Return)
{
    QLineEdit *edit = field->lineEdit();
    // Selecting all first makes the typed text replace what the field held. For empty text,
    // Backspace deletes that selection.
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
    // The field must hold exactly the requested text before the search is triggered.
    ASSERT_EQ(edit->text(), text);
    if (trigger == Trigger::Return) {
        QTest::keyClick(edit, Qt::Key_Return);
    } else {
        QToolButton *button = searchButtonOf(field);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// How the user leaves a sheet without its own buttons.
enum class Leave { Button, Escape, Outside };

// Gives plain words because the names go into `SCOPED_TRACE` and into parameterized test names,
// which allow only letters, digits and underscores.
std::string leaveName(Leave how)
{
    switch (how) {
    case Leave::Button:
        return "Button";
    case Leave::Escape:
        return "Escape";
    case Leave::Outside:
        return "Outside";
    }
    return {};
}

// `button` is the dialog's own way out (Close or Cancel). Escape is sent to that button as the
// focus widget. The outside click goes to the barrier at (10, 10) in the barrier's own
// coordinates, near its top-left corner.
void leave(ModalSheet *sheet, Leave how, QPushButton *button)
{
    switch (how) {
    case Leave::Button:
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    case Leave::Escape:
        // Sent to a widget inside, as a key press with the focus there would be.
        QTest::keyClick(button, Qt::Key_Escape);
        break;
    case Leave::Outside:
        ASSERT_NE(sheet->barrier(), nullptr);
        QTest::mouseClick(sheet->barrier(), Qt::LeftButton, {}, QPoint(10, 10));
        break;
    }
}

// A timestamp in milliseconds since the epoch at `hour`:00 local time, `days` days before today.
// For example, days = 40 gives 10:00 forty days ago. Distinct day counts give records a strict
// oldest-first order.
qint64 daysAgo(int days, int hour = 10)
{
    return QDateTime(QDate::currentDate().addDays(-days), QTime(hour, 0)).toMSecsSinceEpoch();
}

// A main window over a temporary profile whose record set holds a few
// records of every type, some of them inactive.
class RecordDialogsTest : public ::testing::Test
{
protected:
    // The save delay is lowered to 30 ms so record saves land within the tests' waits, and the
    // previous value is kept for `TearDown`. The error notifier is reset so a test reads only
    // errors it caused. Records are stored only after the journal page has finished loading.
    void SetUp() override
    {
        _previousDelay = KSRecord::saveDelayMs();
        KSRecord::setSaveDelayMs(30);
        CustomLogPrinter::errorNotifier().setValue(std::nullopt);
        _window.reset(Tessary::create());
        _window->resize(1200, 900);
        _window->show();
        QApplication::setActiveWindow(_window.get());
        // The window's current page must be a `JournalFrame` that is no longer loading before
        // anything is stored.
        ASSERT_TRUE(waitFor([&] {
            auto *journal = qobject_cast<JournalFrame *>(_window->mainScreen()->currentPage());
            return journal && !journal->isLoading();
        }));
        populate();
    }

    // Deleting each open sheet directly, rather than dismissing it, means a callback from a failed
    // test is not called. The loop ends because each deletion changes what `current()` returns.
    void TearDown() override
    {
        // Sheets a failed test left open go without calling back into it.
        while (ModalSheet *sheet = ModalSheet::current())
            delete sheet;
        // The window goes only after pending deferred deletes have run, and the save delay is
        // restored last.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _window.reset();
        KSRecord::setSaveDelayMs(_previousDelay);
    }

    Store &store() { return AppState::instance().store(); }
    MainScreen *screen() { return _window->mainScreen(); }

    // Each record gets a title, a creation time, an active flag, and is stored. The fixture keeps
    // the returned pointer, and while it does, the store can answer from this live object. Tests
    // that need a read from the file reset their pointer first.
    template <typename T> std::shared_ptr<T> add(const QString &title, int days, bool active = true)
    {
        auto record = std::make_shared<T>();
        record->assignTitle(title);
        record->assignCreated(daysAgo(days));
        record->assignActive(active);
        store().storeRecord(*record);
        return record;
    }

    // People get no title of their own. The searches below expect it to read "Last, First", for
    // example "Smith, Anna".
    std::shared_ptr<Person> addPerson(const QString &first, const QString &last, int days, bool active = true)
    {
        auto person = std::make_shared<Person>();
        person->setFirstName(first);
        person->setLastName(last);
        person->assignCreated(daysAgo(days));
        person->assignActive(active);
        store().storeRecord(*person);
        return person;
    }

    // People, oldest first, are Smith (40 days), Brown (30) and Adams (20). By title the order is
    // Adams, Brown, Smith. Anna Jones and "Old Anna note" are inactive and must never appear in
    // search results. The records without a member are not held by the fixture.
    void populate()
    {
        // Oldest first differs from the order by title.
        smith = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"), 40);
        brown = addPerson(QStringLiteral("Carl"), QStringLiteral("Brown"), 30);
        addPerson(QStringLiteral("Anna"), QStringLiteral("Jones"), 25, false);
        adams = addPerson(QStringLiteral("Zoe"), QStringLiteral("Adams"), 20);
        note = add<Note>(QStringLiteral("Anna's notes"), 15);
        add<Note>(QStringLiteral("Old Anna note"), 14, false);
        task = add<Task>(QStringLiteral("Call Anna"), 12);
        org = add<Organization>(QStringLiteral("Annex Ltd"), 11);
        add<Organization>(QStringLiteral("Globex"), 10);
        project = add<Project>(QStringLiteral("Plan"), 9);
        meeting = add<Meeting>(QStringLiteral("Kickoff with Anna"), 8);
    }

    // Whether anything of the record reached the record set.
    bool storedAnywhere(const KSRecord &record)
    {
        // Either an index entry or a record file counts, so a record half stored is also caught.
        return store().getIndexRecord(record.id()) != nullptr ||
               QFileInfo::exists(store().recordFilePath(record.type(), record.id()));
    }

    // Declared before the window, so the profile is destroyed after the window; members are
    // destroyed in reverse order.
    TempProfile _profile;
    std::unique_ptr<Tessary> _window;
    // Overwritten in `SetUp` before it is ever read.
    int _previousDelay = 2000;

    std::shared_ptr<Person> smith, brown, adams;
    std::shared_ptr<Note> note;
    std::shared_ptr<Task> task;
    std::shared_ptr<Organization> org;
    std::shared_ptr<Project> project;
    std::shared_ptr<Meeting> meeting;
};

} // namespace

TEST(Capitalize, UpperCasesTheFirstCharacterOnly)
{
    // Only the first character changes, and the rest keeps its case ("mIXED" → "MIXED"). Empty
    // stays empty, and a leading digit is left alone. The Deseret case is one character stored as
    // two UTF-16 units, so the whole surrogate pair must be upper-cased together.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("person"), QStringLiteral("Person")},
        {QStringLiteral("organization"), QStringLiteral("Organization")},
        {QStringLiteral("a"), QStringLiteral("A")},
        {QString(), QString()},
        {QStringLiteral("already Up"), QStringLiteral("Already Up")},
        {QStringLiteral("mIXED"), QStringLiteral("MIXED")},
        {QStringLiteral("1st"), QStringLiteral("1st")},
        {QString::fromUtf8("élan"), QString::fromUtf8("Élan")},
        {QString::fromUtf8("\xF0\x90\x90\xA8x"), QString::fromUtf8("\xF0\x90\x90\x80x")}, // Deseret 𐐨 -> 𐐀
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(capitalize(text), expected) << text.toStdString();
}

// ---------------------------------------------------------------- create

TEST(CreateRecordDialogUnit, EmptyRecordPerRequestedType)
{
    // `requested` is the name passed in and `typeName` is the stored type, which differs for
    // organizations ("organization" → "org"). A person starts with an empty title. Meetings and
    // tasks start with whatever title a newly built object has.
    struct Case
    {
        QString requested;
        QString typeName;
        QString className;
        QString title;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("note"), QStringLiteral("note"), QStringLiteral("Note"), QStringLiteral("Note")},
        {QStringLiteral("organization"), QStringLiteral("org"), QStringLiteral("Organization"),
         QStringLiteral("Organization")},
        {QStringLiteral("person"), QStringLiteral("person"), QStringLiteral("Person"), QString()},
        {QStringLiteral("meeting"), QStringLiteral("meeting"), QStringLiteral("Meeting"), Meeting().title()},
        {QStringLiteral("task"), QStringLiteral("task"), QStringLiteral("Task"), Task().title()},
    };
    // Taken before any record is made, so each creation time must be at or after it.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QStringList ids;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.requested.toStdString());
        std::shared_ptr<KSRecord> record = CreateRecordDialog::_createEmptyRecord(c.requested);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->type(), c.typeName);
        EXPECT_EQ(record->className(), c.className);
        EXPECT_EQ(record->title(), c.title);
        EXPECT_TRUE(record->active());
        EXPECT_GE(record->createDate(), before);
        EXPECT_FALSE(record->id().isEmpty());
        EXPECT_FALSE(ids.contains(record->id()));
        ids.append(record->id());
        // A new record has no save scheduled; it reaches the store only after it is changed.
        EXPECT_FALSE(record->hasPendingSave());
    }
    auto person =
        std::dynamic_pointer_cast<Person>(CreateRecordDialog::_createEmptyRecord(QStringLiteral("person")));
    ASSERT_NE(person, nullptr);
    EXPECT_TRUE(person->firstName().isEmpty());
    EXPECT_TRUE(person->lastName().isEmpty());
    EXPECT_TRUE(person->email().isEmpty());

    // Rejected names: "project" (viewable, but not creatable here), "org" (the stored name rather
    // than the requested one), "Person" (the case must match), empty and "bogus". Each must throw
    // `ArgumentError`; returning normally is a failure.
    for (const QString &type : {QStringLiteral("project"), QStringLiteral("org"), QStringLiteral("Person"),
                                QString(), QStringLiteral("bogus")}) {
        try {
            CreateRecordDialog::_createEmptyRecord(type);
            ADD_FAILURE() << "accepted " << type.toStdString();
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Unknown record type"));
        }
    }
}

// One creatable type: the name requested, the sheet's title, the stored type, and a check that the
// card widget is of that type's view class.
struct CreateCase
{
    QString requested;
    QString title;
    QString typeName;
    std::function<bool(QWidget *)> isCard;
};

// The parameter pairs an index into `cases()` with a way of leaving, giving 5 × 3 = 15 instances.
class CreateRecordDialogTest : public RecordDialogsTest,
                               public ::testing::WithParamInterface<std::tuple<int, Leave>>
{
protected:
    static const std::vector<CreateCase> &cases()
    {
        // Built once on first use. Each lambda tells whether a widget is the view class for its
        // type.
        static const std::vector<CreateCase> all = {
            {QStringLiteral("person"), QStringLiteral("Create Person"), QStringLiteral("person"),
             [](QWidget *w) { return qobject_cast<PersonView *>(w) != nullptr; }},
            {QStringLiteral("organization"), QStringLiteral("Create Organization"), QStringLiteral("org"),
             [](QWidget *w) { return qobject_cast<OrgView *>(w) != nullptr; }},
            {QStringLiteral("note"), QStringLiteral("Create Note"), QStringLiteral("note"),
             [](QWidget *w) { return qobject_cast<NoteView *>(w) != nullptr; }},
            {QStringLiteral("meeting"), QStringLiteral("Create Meeting"), QStringLiteral("meeting"),
             [](QWidget *w) { return qobject_cast<MeetingView *>(w) != nullptr; }},
            {QStringLiteral("task"), QStringLiteral("Create Task"), QStringLiteral("task"),
             [](QWidget *w) { return qobject_cast<TaskView *>(w) != nullptr; }},
        };
        return all;
    }
};

TEST_P(CreateRecordDialogTest, ShowsTheNewRecordAndReturnsItUnstored)
{
    const CreateCase &c = cases()[static_cast<size_t>(std::get<0>(GetParam()))];
    const Leave how = std::get<1>(GetParam());

    int calls = 0;
    std::shared_ptr<KSRecord> returned;
    CreateRecordDialog::show(c.requested, [&](std::shared_ptr<KSRecord> record) {
        ++calls;
        returned = std::move(record);
    });
    auto *dialog = openSheet<CreateRecordDialog>();
    ASSERT_NE(dialog, nullptr);
    QPointer<ModalSheet> sheet(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // The sheet is not modal in Qt's sense; its barrier blocks the window's input instead.
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->host(), _window.get());
    EXPECT_EQ(dialog->parentWidget(), _window.get());
    ASSERT_NE(dialog->titleLabel(), nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), c.title);
    EXPECT_EQ(dialog->windowTitle(), c.title);
    EXPECT_EQ(dialog->closeButton()->text(), QStringLiteral("Close"));

    std::shared_ptr<KSRecord> record = dialog->record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type(), c.typeName);
    RecordView *card = dialog->recordView();
    ASSERT_NE(card, nullptr);
    // The dialog's one button is "Close"; the card may have buttons of its own.
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    // Counts push buttons outside the card. Exactly one, Close, must belong to the dialog itself.
    EXPECT_EQ(std::count_if(buttons.begin(), buttons.end(),
                            [&](QPushButton *button) { return !card->isAncestorOf(button); }),
              1);
    EXPECT_TRUE(c.isCard(card));
    EXPECT_TRUE(card->expanded());
    EXPECT_EQ(card->record(), record);
    EXPECT_EQ(dialog->scrollArea()->widget(), card);
    EXPECT_EQ(dialog->messageLabel(), nullptr);
    // A zero wait lets the pending layout run before the widths are compared.
    QTest::qWait(0);
    // As wide as the dialog allows: the card fills the scroll area's width.
    EXPECT_EQ(card->width(), dialog->scrollArea()->viewport()->width());
    EXPECT_EQ(calls, 0);

    // Every way out must run the callback once with the same record object, clear the current
    // sheet, delete it, and remove its barrier from the window.
    leave(dialog, how, dialog->closeButton());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(returned, record);
    EXPECT_EQ(ModalSheet::current(), nullptr);
    EXPECT_TRUE(deleted(sheet));
    EXPECT_EQ(_window->findChild<SheetBarrier *>(), nullptr);

    // Well past the save delay: nothing was changed, so nothing is stored.
    QTest::qWait(4 * KSRecord::saveDelayMs());
    EXPECT_FALSE(storedAnywhere(*returned));
    EXPECT_EQ(calls, 1);
}

// For example, the param (1, Leave::Escape) gives "Organization_Escape". The `types` array must
// stay in the same order as `cases()`.
std::string createCaseName(const ::testing::TestParamInfo<CreateRecordDialogTest::ParamType> &info)
{
    static const char *types[] = {"Person", "Organization", "Note", "Meeting", "Task"};
    return std::string(types[std::get<0>(info.param)]) + "_" + leaveName(std::get<1>(info.param));
}

// `Range(0, 5)` yields 0 to 4, one per creatable type.
INSTANTIATE_TEST_SUITE_P(TypesAndWaysOut, CreateRecordDialogTest,
                         ::testing::Combine(::testing::Range(0, 5),
                                            ::testing::Values(Leave::Button, Leave::Escape, Leave::Outside)),
                         createCaseName);

// The title is edited through the card, not through the dialog. The record is then stored by its
// own delayed save, which `waitFor` polls the index for.
TEST_F(RecordDialogsTest, CreatedRecordReachesTheStoreOnlyThroughItsOwnSave)
{
    std::shared_ptr<KSRecord> returned;
    CreateRecordDialog::show(QStringLiteral("organization"),
                             [&](std::shared_ptr<KSRecord> r) { returned = r; });
    auto *dialog = openSheet<CreateRecordDialog>();
    ASSERT_NE(dialog, nullptr);
    std::shared_ptr<KSRecord> record = dialog->record();
    dialog->recordView()->setTitle(QStringLiteral("Initech"));
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    ASSERT_EQ(returned, record);
    ASSERT_TRUE(waitFor([&] { return store().getIndexRecord(record->id()) != nullptr; }));
    std::shared_ptr<KSRecord> stored = store().getRecord(record->id());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->title(), QStringLiteral("Initech"));
    EXPECT_EQ(stored->type(), QStringLiteral("org"));
}

// The sheet still opens, titled from the requested name (for example "gadget" → "Create Gadget").
// It shows a message in place of a card. `returned` starts as a non-null note, so the null it ends
// with must come from the callback.
TEST_F(RecordDialogsTest, CreateWithUnknownTypeShowsMessageAndReturnsNoRecord)
{
    for (const QString &type : {QStringLiteral("project"), QStringLiteral("gadget")}) {
        SCOPED_TRACE(type.toStdString());
        int calls = 0;
        std::shared_ptr<KSRecord> returned = std::make_shared<Note>();
        CreateRecordDialog::show(type, [&](std::shared_ptr<KSRecord> r) {
            ++calls;
            returned = r;
        });
        auto *dialog = openSheet<CreateRecordDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Create ") + capitalize(type));
        EXPECT_EQ(dialog->record(), nullptr);
        EXPECT_EQ(dialog->recordView(), nullptr);
        ASSERT_NE(dialog->messageLabel(), nullptr);
        EXPECT_EQ(dialog->messageLabel()->text(), QStringLiteral("Unknown record type"));
        EXPECT_TRUE(dialog->messageLabel()->alignment() & Qt::AlignHCenter);
        EXPECT_TRUE(dialog->messageLabel()->isVisible());
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(returned, nullptr);
    }
}

// ---------------------------------------------------------------- view

TEST_F(RecordDialogsTest, RecordViewDialogShowsEachTypeAsItsCard)
{
    // Includes a project, which the create dialog cannot make but this dialog can show.
    struct Case
    {
        std::shared_ptr<KSRecord> record;
        std::function<bool(QWidget *)> isCard;
    };
    const std::vector<Case> cases = {
        {smith, [](QWidget *w) { return qobject_cast<PersonView *>(w) != nullptr; }},
        {note, [](QWidget *w) { return qobject_cast<NoteView *>(w) != nullptr; }},
        {org, [](QWidget *w) { return qobject_cast<OrgView *>(w) != nullptr; }},
        {meeting, [](QWidget *w) { return qobject_cast<MeetingView *>(w) != nullptr; }},
        {task, [](QWidget *w) { return qobject_cast<TaskView *>(w) != nullptr; }},
        {project, [](QWidget *w) { return qobject_cast<ProjectView *>(w) != nullptr; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record->title().toStdString());
        RecordViewDialog::show(c.record->id());
        auto *dialog = openSheet<RecordViewDialog>();
        ASSERT_NE(dialog, nullptr);
        QPointer<ModalSheet> sheet(dialog);
        // The view dialog has no title label and an empty window title, unlike the create dialog.
        EXPECT_EQ(dialog->titleLabel(), nullptr);
        EXPECT_TRUE(dialog->windowTitle().isEmpty());
        // The load is answered on a later turn of the event loop; until then
        // the progress indicator shows.
        EXPECT_EQ(dialog->loadState(), RecordViewDialog::LoadState::Pending);
        ASSERT_NE(dialog->progressIndicator(), nullptr);
        EXPECT_TRUE(dialog->progressIndicator()->isVisible());
        EXPECT_EQ(dialog->recordView(), nullptr);

        // The indicator is removed once the load leaves Pending.
        ASSERT_TRUE(waitFor([&] { return dialog->loadState() != RecordViewDialog::LoadState::Pending; }));
        EXPECT_EQ(dialog->loadState(), RecordViewDialog::LoadState::Loaded);
        EXPECT_EQ(dialog->progressIndicator(), nullptr);
        RecordView *card = dialog->recordView();
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(c.isCard(card));
        EXPECT_TRUE(card->expanded());
        EXPECT_EQ(card->record()->id(), c.record->id());
        EXPECT_EQ(card->title(), c.record->title());
        EXPECT_EQ(dialog->record(), card->record());
        EXPECT_EQ(dialog->closeButton()->text(), QStringLiteral("Close"));

        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        EXPECT_EQ(ModalSheet::current(), nullptr);
        EXPECT_TRUE(deleted(sheet));
    }
}

TEST_F(RecordDialogsTest, RecordViewDialogReportsMissingAndFailingRecords)
{
    // An id that no stored record has.
    RecordViewDialog::show(QStringLiteral("8f14e45f-ceea-4e67-a0c2-1a2b3c4d5e6f"));
    auto *dialog = openSheet<RecordViewDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitFor([&] { return dialog->loadState() != RecordViewDialog::LoadState::Pending; }));
    EXPECT_EQ(dialog->loadState(), RecordViewDialog::LoadState::NotFound);
    ASSERT_NE(dialog->messageLabel(), nullptr);
    EXPECT_EQ(dialog->messageLabel()->text(), QStringLiteral("Record not found"));
    EXPECT_TRUE(dialog->messageLabel()->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(dialog->recordView(), nullptr);
    // It never closes by itself.
    QTest::qWait(50);
    EXPECT_EQ(ModalSheet::current(), dialog);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);

    // A record whose file cannot be read. Nothing may hold the record, or the
    // store answers with the live object instead of reading the file.
    const QString noteId = note->id();
    // Invalid JSON in the note's record file. The expected message is built by asking the store
    // for the same record and prefixing "Error: ". If the store does not throw, `expected` stays
    // empty and the `ASSERT` stops the test.
    testsupport::writeRecordFileByHand(store().recordFilePath(note->type(), noteId), "{ not json");
    note.reset();
    RecordViewDialog::show(noteId);
    dialog = openSheet<RecordViewDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitFor([&] { return dialog->loadState() != RecordViewDialog::LoadState::Pending; }));
    EXPECT_EQ(dialog->loadState(), RecordViewDialog::LoadState::Failed);
    QString expected;
    try {
        store().getRecord(noteId);
    } catch (const TessaryError &error) {
        expected = QStringLiteral("Error: ") + error.message();
    }
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_NE(dialog->messageLabel(), nullptr);
    EXPECT_EQ(dialog->messageLabel()->text(), expected);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);

    // The store itself failing (for a record nothing holds, which the store
    // would otherwise answer from memory).
    const QString smithId = smith->id();
    smith.reset();
    // With the index closed, every store lookup fails with the message checked below.
    store().index().close();
    RecordViewDialog::show(smithId);
    dialog = openSheet<RecordViewDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitFor([&] { return dialog->loadState() != RecordViewDialog::LoadState::Pending; }));
    EXPECT_EQ(dialog->loadState(), RecordViewDialog::LoadState::Failed);
    EXPECT_EQ(dialog->messageLabel()->text(), QStringLiteral("Error: The index database is not open"));
}

TEST_F(RecordDialogsTest, RecordViewDialogClosesOnOutsideClickAndEscape)
{
    // Only these two ways out, because the Close button is already exercised by the test above.
    for (Leave how : {Leave::Outside, Leave::Escape}) {
        SCOPED_TRACE(leaveName(how));
        RecordViewDialog::show(task->id());
        auto *dialog = openSheet<RecordViewDialog>();
        ASSERT_NE(dialog, nullptr);
        QPointer<ModalSheet> sheet(dialog);
        ASSERT_TRUE(waitFor([&] { return dialog->recordView() != nullptr; }));
        leave(dialog, how, dialog->closeButton());
        EXPECT_EQ(ModalSheet::current(), nullptr);
        EXPECT_TRUE(deleted(sheet));
        EXPECT_EQ(_window->findChild<SheetBarrier *>(), nullptr);
    }
}

// ---------------------------------------------------------------- barrier

TEST_F(RecordDialogsTest, BarrierCoversTheWindowAndKeepsInputAway)
{
    // Starts on the first rail page. The grab made before the sheet opens gives the lightness to
    // compare against.
    ASSERT_EQ(screen()->selectedIndex(), 0);
    const QImage before = _window->grab().toImage();

    SearchRecordDialog::show(std::nullopt, [](std::optional<SearchRecord>) {});
    auto *dialog = openSheet<SearchRecordDialog>();
    ASSERT_NE(dialog, nullptr);
    SheetBarrier *barrier = dialog->barrier();
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(barrier->parentWidget(), _window.get());
    EXPECT_TRUE(barrier->isVisible());
    EXPECT_EQ(barrier->geometry(), _window->rect());

    // The scrim darkens the window.
    const QImage covered = _window->grab().toImage();
    // Lightness is compared at the window's centre.
    const QPoint probe(_window->width() / 2, _window->height() / 2);
    EXPECT_LT(covered.pixelColor(probe).lightness(), before.pixelColor(probe).lightness());

    // Neither clicks nor shortcuts reach the window.
    QTest::mouseClick(screen()->railButton(2), Qt::LeftButton);
    QTest::keyClick(_window.get(), Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(screen()->selectedIndex(), 0);
    EXPECT_EQ(ModalSheet::current(), dialog);
    // The dialog itself still takes input.
    QTest::keyClicks(dialog->searchField()->lineEdit(), QStringLiteral("ab"));
    EXPECT_EQ(dialog->searchField()->lineEdit()->text(), QStringLiteral("ab"));

    // The barrier must follow the window to its new size.
    _window->resize(1000, 760);
    EXPECT_TRUE(waitFor([&] { return _window->width() == 1000 && barrier->geometry() == _window->rect(); }));

    // Once the sheet is cancelled and the deferred deletes have run, the barrier must be gone and
    // the same rail click must now switch to page 2.
    QPointer<SheetBarrier> gone(barrier);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    QTest::mouseClick(screen()->railButton(2), Qt::LeftButton);
    EXPECT_EQ(screen()->selectedIndex(), 2);
}

TEST_F(RecordDialogsTest, SheetOpenedOverASheetCoversIt)
{
    RecordViewDialog::show(org->id());
    auto *first = openSheet<RecordViewDialog>();
    ASSERT_NE(first, nullptr);
    std::optional<SearchRecord> picked;
    int calls = 0;
    SearchRecordDialog::show(QStringLiteral("org"), [&](std::optional<SearchRecord> row) {
        ++calls;
        picked = row;
    });
    auto *second = openSheet<SearchRecordDialog>();
    ASSERT_NE(second, nullptr);
    // The second sheet is hosted by the first, so its barrier covers the first sheet rather than
    // the window.
    EXPECT_EQ(second->host(), first);
    ASSERT_NE(second->barrier(), nullptr);
    EXPECT_EQ(second->barrier()->parentWidget(), first);
    // A click on the first sheet closes the second only.
    QTest::mouseClick(first->closeButton(), Qt::LeftButton);
    // The click on the first sheet's Close button lands under the barrier and changes nothing. The
    // barrier click then cancels the second sheet (callback with no row) and leaves the first
    // sheet current and visible.
    EXPECT_EQ(ModalSheet::current(), second);
    QTest::mouseClick(second->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(picked.has_value());
    EXPECT_EQ(ModalSheet::current(), first);
    EXPECT_TRUE(first->isVisible());
}

// ---------------------------------------------------------------- search one

struct SearchCase
{
    // `type` empty means a search across all types. `titles` is the expected result in order.
    const char *name;
    std::optional<QString> type;
    QString text;
    QStringList titles;
};

TEST_F(RecordDialogsTest, SearchRecordDialogFindsByTypeAndTitle)
{
    const QString smithT = QStringLiteral("Smith, Anna"), brownT = QStringLiteral("Brown, Carl"),
                  adamsT = QStringLiteral("Adams, Zoe");
    // With a type, results come oldest first; without one, they are sorted by title. Inactive
    // records never appear. "%" and "_" are taken literally, so "S%h" and "_r" find nothing.
    // "anna" without a type leaves out "Annex Ltd", whose title contains "anne" but not "anna".
    const std::vector<SearchCase> cases = {
        {"every active person, oldest first", QStringLiteral("person"), QString(), {smithT, brownT, adamsT}},
        {"part of a title, any case, inactive left out",
         QStringLiteral("person"),
         QStringLiteral("ann"),
         {smithT}},
        {"percent matches only itself", QStringLiteral("person"), QStringLiteral("S%h"), {}},
        {"underscore matches only itself", QStringLiteral("person"), QStringLiteral("_r"), {}},
        {"nothing matches", QStringLiteral("person"), QStringLiteral("zzz"), {}},
        {"other type",
         QStringLiteral("org"),
         QString(),
         {QStringLiteral("Annex Ltd"), QStringLiteral("Globex")}},
        {"type given, title of another type", QStringLiteral("project"), QStringLiteral("Anna"), {}},
        {"no type: every active record by title",
         std::nullopt,
         QString(),
         {adamsT, QStringLiteral("Anna's notes"), QStringLiteral("Annex Ltd"), brownT,
          QStringLiteral("Call Anna"), QStringLiteral("Globex"), QStringLiteral("Kickoff with Anna"),
          QStringLiteral("Plan"), smithT}},
        {"no type, part of a title",
         std::nullopt,
         QStringLiteral("anna"),
         {QStringLiteral("Anna's notes"), QStringLiteral("Call Anna"), QStringLiteral("Kickoff with Anna"),
          smithT}},
        {"no type, underscore matches only itself", std::nullopt, QStringLiteral("o_e"), {}},
        {"no type, percent matches only itself", std::nullopt, QStringLiteral("G%x"), {}},
    };
    // Odd-numbered cases search with the button, even-numbered ones with Return.
    int index = 0;
    for (const SearchCase &c : cases) {
        SCOPED_TRACE(c.name);
        SearchRecordDialog::show(c.type, [](std::optional<SearchRecord>) {});
        auto *dialog = openSheet<SearchRecordDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->type(), c.type);
        // Nothing is listed before the first search.
        EXPECT_EQ(dialog->resultsList()->count(), 0);
        search(dialog->searchField(), c.text, index++ % 2 ? Trigger::Button : Trigger::Return);
        EXPECT_EQ(titlesOf(dialog->resultsList()), c.titles);
        EXPECT_EQ(titlesOf(dialog->results()), c.titles);
        if (c.type) {
            for (const SearchRecord &row : dialog->results())
                EXPECT_EQ(row.type, *c.type);
        }
        // Return in the field searched; it pressed no button.
        EXPECT_EQ(ModalSheet::current(), dialog);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    }
}

TEST_F(RecordDialogsTest, SearchRecordDialogLayout)
{
    SearchRecordDialog::show(QStringLiteral("person"), [](std::optional<SearchRecord>) {});
    auto *dialog = openSheet<SearchRecordDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Search Record"));
    EXPECT_EQ(dialog->searchField()->label()->text(), QStringLiteral("Search"));
    EXPECT_EQ(dialog->searchField()->label()->buddy(), dialog->searchField()->lineEdit());
    QToolButton *button = searchButtonOf(dialog->searchField());
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    // At the field's end.
    EXPECT_GT(button->geometry().center().x(), dialog->searchField()->lineEdit()->width() / 2);
    EXPECT_EQ(dialog->resultsList()->height(), 200);
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    // The only push button is Cancel, and it is not auto-default, so Return in the field cannot
    // trigger it.
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(buttons.first()->autoDefault());
}

TEST_F(RecordDialogsTest, ResultRowsShowTheIconOfTheirType)
{
    // Tasks share `Icons::error` with unknown and empty types.
    const std::vector<std::pair<QString, char16_t>> table = {
        {QStringLiteral("person"), Icons::person}, {QStringLiteral("note"), Icons::description},
        {QStringLiteral("org"), Icons::business},  {QStringLiteral("meeting"), Icons::meetingRoom},
        {QStringLiteral("project"), Icons::work},  {QStringLiteral("task"), Icons::error},
        {QStringLiteral("bogus"), Icons::error},   {QString(), Icons::error},
    };
    for (const auto &[type, glyph] : table)
        EXPECT_EQ(SearchRecordDialog::_getIconForRecordType(type), glyph) << type.toStdString();

    SearchRecordDialog::show(std::nullopt, [](std::optional<SearchRecord>) {});
    auto *dialog = openSheet<SearchRecordDialog>();
    ASSERT_NE(dialog, nullptr);
    search(dialog->searchField(), QString());
    QListWidget *list = dialog->resultsList();
    ASSERT_EQ(list->count(), static_cast<int>(dialog->results().size()));
    QSet<QString> typesSeen;
    // The icon colour comes from the current theme, as the list's icons do.
    const QColor colour = iconColorFor(themeData(AppState::instance().themeName()));
    for (int i = 0; i < list->count(); ++i) {
        const SearchRecord &row = dialog->results()[static_cast<size_t>(i)];
        SCOPED_TRACE(row.title.toStdString());
        typesSeen.insert(row.type);
        const char16_t glyph = SearchRecordDialog::_getIconForRecordType(row.type);
        EXPECT_EQ(list->item(i)->data(SearchRows::glyphRole).toInt(), static_cast<int>(glyph));
        // The icon drawn is that glyph.
        const QImage shown = list->item(i)->icon().pixmap(24, 24).toImage();
        const QImage wanted = materialIcon(glyph, colour).pixmap(24, 24).toImage();
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
                  wanted.convertToFormat(QImage::Format_ARGB32));
    }
    // Every type took part, the task with its error sign among them.
    EXPECT_EQ(typesSeen.size(), 6);
    // The position of the first task row. If none is found it equals the list size, and the
    // `ASSERT_LT` fails.
    const int taskRow =
        static_cast<int>(std::find_if(dialog->results().begin(), dialog->results().end(),
                                      [](const SearchRecord &r) { return r.type == QLatin1String("task"); }) -
                         dialog->results().begin());
    ASSERT_LT(taskRow, list->count());
    EXPECT_EQ(list->item(taskRow)->data(SearchRows::glyphRole).toInt(), static_cast<int>(Icons::error));
}

TEST_F(RecordDialogsTest, SearchRecordDialogCompletesWithTheTappedRow)
{
    int calls = 0;
    std::optional<SearchRecord> picked;
    SearchRecordDialog::show(QStringLiteral("person"), [&](std::optional<SearchRecord> row) {
        ++calls;
        picked = row;
    });
    auto *dialog = openSheet<SearchRecordDialog>();
    ASSERT_NE(dialog, nullptr);
    QPointer<ModalSheet> sheet(dialog);
    search(dialog->searchField(), QString());
    // Three active people in oldest-first order, so row 1 is Brown.
    ASSERT_EQ(dialog->resultsList()->count(), 3);
    clickRow(dialog->resultsList(), 1);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, (SearchRecord{brown->id(), QStringLiteral("Brown, Carl"), QStringLiteral("person")}));
    EXPECT_EQ(ModalSheet::current(), nullptr);
    EXPECT_TRUE(deleted(sheet));
}

TEST_F(RecordDialogsTest, SearchRecordDialogCancelledGivesNothing)
{
    for (Leave how : {Leave::Button, Leave::Escape, Leave::Outside}) {
        SCOPED_TRACE(leaveName(how));
        int calls = 0;
        // Starts as a value, so a cancelled sheet must set it to empty through the callback.
        // Escape goes to the search field.
        std::optional<SearchRecord> picked = SearchRecord{};
        SearchRecordDialog::show(std::nullopt, [&](std::optional<SearchRecord> row) {
            ++calls;
            picked = row;
        });
        auto *dialog = openSheet<SearchRecordDialog>();
        ASSERT_NE(dialog, nullptr);
        QPointer<ModalSheet> sheet(dialog);
        search(dialog->searchField(), QString());
        ASSERT_GT(dialog->resultsList()->count(), 0);
        if (how == Leave::Escape)
            QTest::keyClick(dialog->searchField()->lineEdit(), Qt::Key_Escape);
        else
            leave(dialog, how, dialog->cancelButton());
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(picked.has_value());
        EXPECT_TRUE(deleted(sheet));
    }
}

TEST_F(RecordDialogsTest, LastSearchStartedWins)
{
    SearchRecordDialog::show(QStringLiteral("person"), [](std::optional<SearchRecord>) {});
    auto *one = openSheet<SearchRecordDialog>();
    ASSERT_NE(one, nullptr);
    search(one->searchField(), QStringLiteral("Smith"));
    // Each search started raises the generation. The value saved here belongs to the "Smith"
    // search, which the "Brown" search then supersedes.
    const quint64 first = one->searchGeneration();
    search(one->searchField(), QStringLiteral("Brown"));
    EXPECT_EQ(titlesOf(one->resultsList()), QStringList{QStringLiteral("Brown, Carl")});
    // An answer to the earlier search that arrives late is dropped.
    one->_applyResults(first, {SearchRecord{smith->id(), smith->title(), smith->type()}});
    EXPECT_EQ(titlesOf(one->resultsList()), QStringList{QStringLiteral("Brown, Carl")});
    QTest::mouseClick(one->cancelButton(), Qt::LeftButton);

    SearchRecordsDialog::show([](std::optional<std::vector<SearchRecord>>) {});
    auto *many = openSheet<SearchRecordsDialog>();
    ASSERT_NE(many, nullptr);
    search(many->searchField(), QStringLiteral("Adams"));
    const quint64 early = many->searchGeneration();
    search(many->searchField(), QStringLiteral("Smith"), Trigger::Button);
    EXPECT_EQ(titlesOf(many->resultsList()), QStringList{QStringLiteral("Smith, Anna")});
    many->_applyResults(early, {SearchRecord{adams->id(), adams->title(), adams->type()}});
    EXPECT_EQ(titlesOf(many->resultsList()), QStringList{QStringLiteral("Smith, Anna")});
}

TEST_F(RecordDialogsTest, FailedSearchKeepsTheResultsAndReportsTheError)
{
    SearchRecordDialog::show(QStringLiteral("person"), [](std::optional<SearchRecord>) {});
    auto *one = openSheet<SearchRecordDialog>();
    ASSERT_NE(one, nullptr);
    search(one->searchField(), QString());
    const QStringList shown = titlesOf(one->resultsList());
    ASSERT_EQ(shown.size(), 3);

    // The many-records sheet is opened over the one-record sheet, and both fail their next search
    // once the index is closed.
    SearchRecordsDialog::show([](std::optional<std::vector<SearchRecord>>) {}, one);
    auto *many = openSheet<SearchRecordsDialog>();
    ASSERT_NE(many, nullptr);
    // "a" matches all three people; row 0 is selected so the failed search can be shown to keep
    // it.
    search(many->searchField(), QStringLiteral("a"));
    clickRow(many->resultsList(), 0);
    const QStringList manyShown = titlesOf(many->resultsList());
    ASSERT_FALSE(manyShown.isEmpty());

    store().index().close();
    search(many->searchField(), QStringLiteral("Smith"));
    // A failed search leaves the results and the selection as they were.
    EXPECT_EQ(titlesOf(many->resultsList()), manyShown);
    EXPECT_TRUE(many->isSelected(0));
    EXPECT_EQ(selectionTitles(many), QStringList{manyShown.first()});
    QTest::mouseClick(many->cancelButton(), Qt::LeftButton);

    // Reset so the line read below comes from the second failed search only.
    CustomLogPrinter::errorNotifier().setValue(std::nullopt);
    search(one->searchField(), QStringLiteral("Brown"));
    EXPECT_EQ(titlesOf(one->resultsList()), shown);
    const std::optional<QString> line = CustomLogPrinter::errorNotifier().value();
    ASSERT_TRUE(line.has_value());
    // The failure reaches the error notifier as an "[error]" line and is shown in the window's
    // error message.
    EXPECT_TRUE(line->contains(QStringLiteral("[error]")));
    EXPECT_TRUE(line->contains(QStringLiteral("The index database is not open")));
    EXPECT_TRUE(_window->errorMessage().contains(QStringLiteral("The index database is not open")));
}

// ---------------------------------------------------------------- search many

TEST_F(RecordDialogsTest, SearchRecordsDialogLayout)
{
    SearchRecordsDialog::show([](std::optional<std::vector<SearchRecord>>) {});
    auto *dialog = openSheet<SearchRecordsDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Search Records"));
    EXPECT_EQ(dialog->searchField()->label()->text(), QStringLiteral("Search"));
    // The results list is 150 high here, against 200 in the one-record dialog.
    EXPECT_EQ(dialog->resultsList()->height(), 150);
    EXPECT_EQ(dialog->selectionLabel()->text(), QStringLiteral("Selected Records:"));
    EXPECT_EQ(dialog->selectionList()->height(), 200);
    // Top to bottom: field, results, label, selection.
    auto top = [&](QWidget *w) { return w->mapTo(dialog, QPoint(0, 0)).y(); };
    EXPECT_LT(top(dialog->searchField()), top(dialog->resultsList()));
    EXPECT_LT(top(dialog->resultsList()), top(dialog->selectionLabel()));
    EXPECT_LT(top(dialog->selectionLabel()), top(dialog->selectionList()));
    QStringList buttons;
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        buttons.append(button->text());
    buttons.sort();
    // Sorted because `findChildren` gives no order a test can rely on.
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Close")}));
}

TEST_F(RecordDialogsTest, SearchRecordsDialogSearchesPeopleOnly)
{
    SearchRecordsDialog::show([](std::optional<std::vector<SearchRecord>>) {});
    auto *dialog = openSheet<SearchRecordsDialog>();
    ASSERT_NE(dialog, nullptr);
    // The type is fixed to person. "Anna" finds only Smith, because Anna Jones is inactive.
    EXPECT_EQ(dialog->type(), QStringLiteral("person"));
    search(dialog->searchField(), QStringLiteral("Anna"));
    EXPECT_EQ(titlesOf(dialog->resultsList()), QStringList{QStringLiteral("Smith, Anna")});
    search(dialog->searchField(), QString(), Trigger::Button);
    EXPECT_EQ(titlesOf(dialog->resultsList()),
              (QStringList{QStringLiteral("Smith, Anna"), QStringLiteral("Brown, Carl"),
                           QStringLiteral("Adams, Zoe")}));
    // Wildcards in the typed text match only themselves.
    search(dialog->searchField(), QStringLiteral("_d"));
    EXPECT_EQ(titlesOf(dialog->resultsList()), QStringList{});
}

TEST_F(RecordDialogsTest, TappingTogglesAndHighlightsResults)
{
    std::optional<std::vector<SearchRecord>> returned;
    SearchRecordsDialog::show([&](std::optional<std::vector<SearchRecord>> rows) { returned = rows; });
    auto *dialog = openSheet<SearchRecordsDialog>();
    ASSERT_NE(dialog, nullptr);
    search(dialog->searchField(), QString());
    QListWidget *results = dialog->resultsList();
    ASSERT_EQ(results->count(), 3);
    // The theme's highlight colour. The plain row colour must differ from it for the colour checks
    // to mean anything.
    const QColor highlight =
        paletteFor(themeData(AppState::instance().themeName())).color(QPalette::Highlight);
    const QColor plain = rowColour(results, 0);
    ASSERT_NE(plain, highlight);

    // Rows are tapped 2 then 0, so the selection lists them in tap order: Adams, then Smith.
    clickRow(results, 2);
    clickRow(results, 0);
    EXPECT_EQ(selectionTitles(dialog),
              (QStringList{QStringLiteral("Adams, Zoe"), QStringLiteral("Smith, Anna")}));
    EXPECT_TRUE(dialog->isSelected(0));
    EXPECT_FALSE(dialog->isSelected(1));
    EXPECT_TRUE(dialog->isSelected(2));
    EXPECT_EQ(rowColour(results, 0), highlight);
    EXPECT_EQ(rowColour(results, 1), plain);
    EXPECT_EQ(rowColour(results, 2), highlight);

    // Tapping a row twice leaves the selection as it was.
    clickRow(results, 1);
    clickRow(results, 1);
    EXPECT_EQ(selectionTitles(dialog),
              (QStringList{QStringLiteral("Adams, Zoe"), QStringLiteral("Smith, Anna")}));
    EXPECT_EQ(rowColour(results, 1), plain);
    // Tapping a selected row takes it out.
    clickRow(results, 2);
    EXPECT_EQ(selectionTitles(dialog), QStringList{QStringLiteral("Smith, Anna")});
    EXPECT_EQ(rowColour(results, 2), plain);
    EXPECT_EQ(rowColour(results, 0), highlight);

    // Selection rows show the type icon too.
    QListWidget *selection = dialog->selectionList();
    ASSERT_EQ(selection->count(), 1);
    // The glyph is stored on the item under `SearchRows::glyphRole`.
    EXPECT_EQ(selection->item(0)->data(SearchRows::glyphRole).toInt(), static_cast<int>(Icons::person));

    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(returned.has_value());
    ASSERT_EQ(returned->size(), 1u);
    EXPECT_EQ(returned->front(),
              (SearchRecord{smith->id(), QStringLiteral("Smith, Anna"), QStringLiteral("person")}));
}

TEST_F(RecordDialogsTest, DeletingFromTheSelectionRemovesTheHighlight)
{
    std::optional<std::vector<SearchRecord>> returned;
    SearchRecordsDialog::show([&](std::optional<std::vector<SearchRecord>> rows) { returned = rows; });
    auto *dialog = openSheet<SearchRecordsDialog>();
    ASSERT_NE(dialog, nullptr);
    search(dialog->searchField(), QString());
    QListWidget *results = dialog->resultsList();
    const QColor highlight =
        paletteFor(themeData(AppState::instance().themeName())).color(QPalette::Highlight);
    // Selects all three people, in order Smith, Brown, Adams.
    clickRow(results, 0);
    clickRow(results, 1);
    clickRow(results, 2);
    ASSERT_EQ(dialog->selectionList()->count(), 3);

    // The delete button of the middle selection row.
    QListWidget *selection = dialog->selectionList();
    QWidget *row = selection->itemWidget(selection->item(1));
    ASSERT_NE(row, nullptr);
    auto *remove = row->findChild<QToolButton *>(QStringLiteral("RemoveSelection"));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    // The removed row's widget is deleted later, so the deferred deletes run before the rows are
    // read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(selectionTitles(dialog),
              (QStringList{QStringLiteral("Smith, Anna"), QStringLiteral("Adams, Zoe")}));
    // Removing Brown from the selection clears the highlight of results row 1 only.
    EXPECT_FALSE(dialog->isSelected(1));
    EXPECT_NE(rowColour(results, 1), highlight);
    EXPECT_EQ(rowColour(results, 0), highlight);
    EXPECT_EQ(rowColour(results, 2), highlight);

    // And the first one, through the new first row's button.
    row = selection->itemWidget(selection->item(0));
    QTest::mouseClick(row->findChild<QToolButton *>(QStringLiteral("RemoveSelection")), Qt::LeftButton);
    EXPECT_EQ(selectionTitles(dialog), QStringList{QStringLiteral("Adams, Zoe")});
    EXPECT_NE(rowColour(results, 0), highlight);

    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(returned.has_value());
    EXPECT_EQ(titlesOf(*returned), QStringList{QStringLiteral("Adams, Zoe")});
}

// Close with nothing selected gives an empty list, not an empty optional, which is how it differs
// from Cancel.
TEST_F(RecordDialogsTest, CloseWithNothingSelectedGivesAnEmptyList)
{
    int calls = 0;
    std::optional<std::vector<SearchRecord>> returned;
    SearchRecordsDialog::show([&](std::optional<std::vector<SearchRecord>> rows) {
        ++calls;
        returned = rows;
    });
    auto *dialog = openSheet<SearchRecordsDialog>();
    ASSERT_NE(dialog, nullptr);
    QPointer<ModalSheet> sheet(dialog);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(returned.has_value());
    EXPECT_TRUE(returned->empty());
    EXPECT_TRUE(deleted(sheet));
}

TEST_F(RecordDialogsTest, SearchRecordsDialogCancelledGivesNothing)
{
    for (Leave how : {Leave::Button, Leave::Escape, Leave::Outside}) {
        SCOPED_TRACE(leaveName(how));
        int calls = 0;
        // Starts as an empty list, so the empty optional after cancelling must come from the
        // callback.
        std::optional<std::vector<SearchRecord>> returned = std::vector<SearchRecord>{};
        SearchRecordsDialog::show([&](std::optional<std::vector<SearchRecord>> rows) {
            ++calls;
            returned = rows;
        });
        auto *dialog = openSheet<SearchRecordsDialog>();
        ASSERT_NE(dialog, nullptr);
        QPointer<ModalSheet> sheet(dialog);
        search(dialog->searchField(), QString());
        clickRow(dialog->resultsList(), 0);
        ASSERT_EQ(dialog->selection().size(), 1u);
        if (how == Leave::Escape)
            QTest::keyClick(dialog->searchField()->lineEdit(), Qt::Key_Escape);
        else
            leave(dialog, how, dialog->cancelButton());
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(returned.has_value());
        EXPECT_TRUE(deleted(sheet));
    }
}

// Selection entries belong to the search that made them. After a new search, Smith's row is not
// highlighted, and tapping it adds a second entry rather than finding the first.
TEST_F(RecordDialogsTest, ANewSearchsEntriesAreNewEntries)
{
    std::optional<std::vector<SearchRecord>> returned;
    SearchRecordsDialog::show([&](std::optional<std::vector<SearchRecord>> rows) { returned = rows; });
    auto *dialog = openSheet<SearchRecordsDialog>();
    ASSERT_NE(dialog, nullptr);
    search(dialog->searchField(), QStringLiteral("Smith"));
    clickRow(dialog->resultsList(), 0);
    ASSERT_TRUE(dialog->isSelected(0));

    // The same person found again is not shown as selected, and the
    // selection is untouched by the search.
    search(dialog->searchField(), QString());
    ASSERT_EQ(dialog->resultsList()->item(0)->text(), QStringLiteral("Smith, Anna"));
    EXPECT_FALSE(dialog->isSelected(0));
    EXPECT_EQ(selectionTitles(dialog), QStringList{QStringLiteral("Smith, Anna")});
    const QColor highlight =
        paletteFor(themeData(AppState::instance().themeName())).color(QPalette::Highlight);
    EXPECT_NE(rowColour(dialog->resultsList(), 0), highlight);

    // Tapping it appends it a second time; tapping again takes out only the
    // new entry.
    clickRow(dialog->resultsList(), 0);
    EXPECT_EQ(selectionTitles(dialog),
              (QStringList{QStringLiteral("Smith, Anna"), QStringLiteral("Smith, Anna")}));
    // The second tap removes only the entry added from this search. The third adds it back, so two
    // Smith entries are returned.
    clickRow(dialog->resultsList(), 0);
    EXPECT_EQ(selectionTitles(dialog), QStringList{QStringLiteral("Smith, Anna")});
    clickRow(dialog->resultsList(), 0);

    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(returned.has_value());
    ASSERT_EQ(returned->size(), 2u);
    EXPECT_EQ((*returned)[0].id, smith->id());
    EXPECT_EQ((*returned)[1].id, smith->id());
}

// ---------------------------------------------------------------- pictures

// Writes a picture of each dialog over the main window when TESSARY_SHOTS
// is set (to a directory, or to anything for /tmp).
TEST_F(RecordDialogsTest, Shots)
{
    // Skips unless TESSARY_SHOTS is set. A value that is not an existing directory sends the files
    // to /tmp. Each picture is written as dialog_<name>.png.
    QString target = qEnvironmentVariable("TESSARY_SHOTS");
    if (target.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS to write the pictures";
    if (!QFileInfo(target).isDir())
        target = QStringLiteral("/tmp");
    // Sheets are kept on the screen, so the window must fit on it to show
    // them where a user would see them.
    const QRect screen = _window->screen()->availableGeometry();
    _window->setGeometry(screen);
    ASSERT_TRUE(waitFor([&] { return _window->size() == screen.size(); }));

    // The main window with the sheet drawn where it stands over it.
    auto shoot = [&](const QString &name) {
        QTest::qWait(50);
        ModalSheet *sheet = ModalSheet::current();
        ASSERT_NE(sheet, nullptr);
        QImage image = _window->grab().toImage();
        QPainter painter(&image);
        // The sheet's offset inside the window is the difference between the two global origins,
        // and the sheet's grab is painted there over the window's grab.
        const QPoint at = sheet->mapToGlobal(QPoint(0, 0)) - _window->mapToGlobal(QPoint(0, 0));
        painter.drawPixmap(at, sheet->grab());
        painter.end();
        EXPECT_TRUE(
            image.save(QDir(target).filePath(QStringLiteral("dialog_") + name + QStringLiteral(".png"))));
    };

    CreateRecordDialog::show(QStringLiteral("organization"), [](std::shared_ptr<KSRecord>) {});
    shoot(QStringLiteral("create"));
    // Each sheet is dismissed before the next dialog opens, so `current()` names the sheet being
    // shot.
    ModalSheet::current()->dismiss();

    RecordViewDialog::show(task->id());
    ASSERT_TRUE(waitFor([] {
        auto *d = openSheet<RecordViewDialog>();
        return d && d->recordView();
    }));
    shoot(QStringLiteral("view"));
    ModalSheet::current()->dismiss();

    SearchRecordDialog::show(std::nullopt, [](std::optional<SearchRecord>) {});
    search(openSheet<SearchRecordDialog>()->searchField(), QStringLiteral("an"));
    shoot(QStringLiteral("search_one"));
    ModalSheet::current()->dismiss();

    SearchRecordsDialog::show([](std::optional<std::vector<SearchRecord>>) {});
    auto *many = openSheet<SearchRecordsDialog>();
    search(many->searchField(), QString());
    clickRow(many->resultsList(), 0);
    clickRow(many->resultsList(), 2);
    shoot(QStringLiteral("search_many"));
    ModalSheet::current()->dismiss();
}

// The keyboard reaches the results from the search field with Tab, moves with
// the arrows and chooses with Return, Enter or Space, as a click does.
TEST_F(RecordDialogsTest, ResultsAreChosenFromTheKeyboard)
{
    // Each key must choose the current row, as a click does.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        int calls = 0;
        std::optional<SearchRecord> picked;
        SearchRecordDialog::show(QStringLiteral("person"), [&](std::optional<SearchRecord> row) {
            ++calls;
            picked = row;
        });
        auto *dialog = openSheet<SearchRecordDialog>();
        ASSERT_NE(dialog, nullptr);
        QPointer<ModalSheet> sheet(dialog);
        search(dialog->searchField(), QString());
        ASSERT_EQ(dialog->resultsList()->count(), 3);
        // What the window system does with a new window; the offscreen
        // platform leaves the previous window active.
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        dialog->searchField()->lineEdit()->setFocus();
        // Up to six Tabs, each sent to the widget holding the focus, until the results list has
        // it.
        for (int tab = 0; tab < 6 && QApplication::focusWidget() != dialog->resultsList(); ++tab)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), dialog->resultsList());
        // Down moves from row 0 to row 1, which is Brown.
        QTest::keyClick(dialog->resultsList(), Qt::Key_Down);
        ASSERT_EQ(dialog->resultsList()->currentRow(), 1);
        QTest::keyClick(dialog->resultsList(), key);
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(picked.has_value());
        EXPECT_EQ(picked->id, brown->id());
        EXPECT_TRUE(deleted(sheet));
    }
}

TEST_F(RecordDialogsTest, KeysAndADoubleClickToggleAResultOnce)
{
    SearchRecordsDialog::show([](std::optional<std::vector<SearchRecord>>) {});
    auto *dialog = openSheet<SearchRecordsDialog>();
    ASSERT_NE(dialog, nullptr);
    search(dialog->searchField(), QString());
    QListWidget *results = dialog->resultsList();
    ASSERT_EQ(results->count(), 3);
    results->setFocus();
    results->setCurrentRow(2);
    // Space toggles row 2 into the selection, and Return toggles it out.
    QTest::keyClick(results, Qt::Key_Space);
    EXPECT_TRUE(dialog->isSelected(2));
    QTest::keyClick(results, Qt::Key_Return);
    EXPECT_FALSE(dialog->isSelected(2));

    // A double click is one choice, not one for each click and one more for
    // the activation.
    const QPoint at = results->visualItemRect(results->item(0)).center();
    // Click, press, double click, release: the events of a real double click, which must together
    // toggle row 0 once.
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, at);
    QTest::mousePress(results->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(results->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(dialog->isSelected(0));
    EXPECT_EQ(selectionTitles(dialog), QStringList{results->item(0)->text()});
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
}
