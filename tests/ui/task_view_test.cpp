/*
 * Tests for the task card: a TaskView built over a Task whose first tab, a DetailsTab, holds the
 * completed box, the priority choices, the due date field with its DatePicker, the duration field,
 * the description and the owner row. The TaskCardTest fixture gives each test a temporary profile
 * and a save delay of 30 ms, and stacks cards in one window column. Each test sends real key and
 * mouse events to the widgets. It then checks both the in-memory Task and the JSON held in the
 * record's file, through stored() and storedMatches(), which poll until the delayed save has been
 * written. A standalone DatePicker test and a picture writer that runs only on request close the
 * file.
 */
#include "views/task_details_tab.h"
#include "views/task_view.h"

#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/main_screen.h"
#include "app/tessary.h"
#include "frames/journal_frame.h"
#include "records/person.h"
#include "records/task.h"
#include "store/store.h"
#include "store/store_file.h"
#include "test_support.h"
#include "widgets/date_picker.h"
#include "widgets/dialogs/modal_sheet.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/dialogs/search_field.h"
#include "widgets/dialogs/search_record_dialog.h"
#include "widgets/editor/editor_text_edit.h"
#include "widgets/editor/simple_editor.h"
#include "widgets/views/notes_view.h"
#include "widgets/views/record_tabs.h"
#include "widgets/views/titled_card.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <optional>

// Readable failures.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// QTest::qWaitFor keeps the event loop running until the condition holds or the time runs out, and
// gives false on a timeout. Three seconds leaves ample room for saves held back by the 30 ms
// delay.
bool waitFor(const std::function<bool()> &condition, int ms = 3000)
{
    return QTest::qWaitFor(condition, ms);
}

// The tag that marks a link as the task's owner. The stored JSON is compared against the same
// literal text, "Owner".
const QString ownerTag = QStringLiteral("Owner");

// Task cards in a window over a real store in a temporary profile, with a
// short save delay.
class TaskCardTest : public ::testing::Test
{
protected:
    // The store is refreshed here, after the _profile member has been constructed, so each test
    // works on its own store. The save delay is a static setting shared by every record, so the
    // previous value is kept and TearDown puts it back. The window is tall enough that both cards
    // and the lines under them are laid out without clipping.
    void SetUp() override
    {
        AppState::instance().updateStore();
        applyTheme(themeData(AppState::instance().themeName()));
        _previousDelay = KSRecord::saveDelayMs();
        KSRecord::setSaveDelayMs(30);
        _window.resize(1100, 1400);
        _column = new QVBoxLayout(&_window);
    }

    // The loop runs until ModalSheet::current() reports no sheet left, so a dialog a test left
    // open cannot leak into the next test. Flushing the deferred deletes then destroys widgets
    // scheduled with deleteLater, such as closed pickers, while this test's store is still in
    // place.
    void TearDown() override
    {
        while (ModalSheet *sheet = ModalSheet::current())
            delete sheet;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KSRecord::setSaveDelayMs(_previousDelay);
    }

    Store &store() { return AppState::instance().store(); }

    // The card is parented to the window, so the window owns it and deletes it. Showing the window
    // and making it active lets focus and key events reach the card's fields. Two zero waits run
    // the events queued while showing, including those posted while the first batch was handled.
    TaskView *addCard(const std::shared_ptr<Task> &task)
    {
        auto *card = new TaskView(true, task, &_window);
        _column->addWidget(card);
        _window.show();
        QApplication::setActiveWindow(&_window);
        QTest::qWait(0);
        QTest::qWait(0);
        return card;
    }

    // qobject_cast gives null when the body is not a tab widget, so a test then fails on its
    // ASSERT_NE instead of crashing. Details is tab 0, as the first test checks.
    static QTabWidget *tabs(TaskView *card) { return qobject_cast<QTabWidget *>(card->body()); }
    static DetailsTab *details(TaskView *card)
    {
        QTabWidget *t = tabs(card);
        return t ? qobject_cast<DetailsTab *>(t->widget(0)) : nullptr;
    }

    // The task as its record file holds it now; null while it has none.
    std::optional<Json> stored(const KSRecord &record)
    {
        // Reads the "record" entry of the record's file and closes the file before parsing. It
        // gives nullopt when the entry is missing, for example for a task that was never stored.
        std::unique_ptr<TextFileSystem> file = store().loadFile(record);
        std::optional<QString> text = file->readEntry(QStringLiteral("record"));
        file->close();
        if (!text)
            return std::nullopt;
        return Json::parse(text->toStdString());
    }

    // Stores the person, then waits up to three seconds for its pending save to finish. The result
    // of waitFor is not checked, so after a timeout the test carries on regardless.
    std::shared_ptr<Person> addPerson(const QString &first, const QString &last)
    {
        auto person = std::make_shared<Person>();
        person->setFirstName(first);
        person->setLastName(last);
        store().storeRecord(*person);
        // The name setters' own save is let through before a test starts
        // counting saves.
        waitFor([&] { return !person->hasPendingSave(); });
        return person;
    }

    // A stored task, with nothing pending.
    std::shared_ptr<Task> storedTask(const std::function<void(Json &)> &edit = {})
    {
        // A new Task's own JSON is round-tripped so that the edit callback can change fields by
        // their stored keys, such as "priority". fromJson then loads those values back into the
        // task, and storeRecord writes the file before any card is shown.
        auto task = std::make_shared<Task>();
        Json object = Json::parse(task->toJson().toStdString());
        if (edit)
            edit(object);
        task->fromJson(toQString(object.dump()));
        store().storeRecord(*task);
        return task;
    }

    // Waits until the record's file holds what the check wants.
    bool storedMatches(const KSRecord &record, const std::function<bool(const Json &)> &check)
    {
        // Polls until the file parses and the check passes, because changes reach the file only
        // once the delay timer has run. It gives false after three seconds.
        return waitFor([&] {
            const std::optional<Json> json = stored(record);
            return json && check(*json);
        });
    }

    // Builds a link in memory only, pointing to a person by default and carrying a single tag.
    // Nothing is stored until a task takes the link.
    static KSRecordLinkPtr link(const QString &to, const QString &tag,
                                const QString &type = RecordType::Person)
    {
        auto l = std::make_shared<KSRecordLink>();
        l->setRecordId(to);
        l->setRecordType(type);
        l->addTag(tag);
        return l;
    }

    // Members are destroyed in reverse order, so the window and its cards are gone before the
    // temporary profile is.
    testsupport::TempProfile _profile;
    int _previousDelay = 0;
    QWidget _window;
    QVBoxLayout *_column = nullptr;
};

// Gives the text "null" for a JSON null so that a missing date compares like any other value.
// get<std::string> throws when the value is neither null nor a string.
std::string dateText(const Json &object, const char *key)
{
    const Json &value = object.at(key);
    return value.is_null() ? std::string("null") : value.get<std::string>();
}

// A click on the box itself: the check box spans the card, but only its
// box and text take clicks.
void clickBox(QCheckBox *box)
{
    // The point sits 8 px from the left edge at half the height, for example at (8, 15) on a box
    // 30 px high, which lands on the indicator.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Looks up the table inside QCalendarWidget by the object name Qt gives it, so that keys and
// clicks go where a user's would. The tests assert it is not null before using it.
QTableView *calendarView(DatePicker *picker)
{
    return picker->calendar()->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
}

} // namespace

// The task is new and never stored, so every value shown on the card is a default.
TEST_F(TaskCardTest, CardHasFourTabsOnDetailsAndANewTaskShowsItsDefaults)
{
    auto task = std::make_shared<Task>();
    TaskView *card = addCard(task);
    EXPECT_EQ(card->typeLabel(), QStringLiteral("Task"));
    EXPECT_EQ(card->title(), QStringLiteral("Task"));
    EXPECT_TRUE(card->titleEditable());
    EXPECT_EQ(card->task(), task);

    QTabWidget *t = tabs(card);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count(), 4);
    const QStringList labels = {QStringLiteral("Details"), QStringLiteral("Notes"),
                                QStringLiteral("Attachments"), QStringLiteral("Links")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(t->tabText(i), labels[i]);
    EXPECT_EQ(t->currentIndex(), 0);

    DetailsTab *tab = details(card);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->task(), task);
    EXPECT_EQ(tab->detailsCard()->heading()->text(), QStringLiteral("Details"));
    EXPECT_EQ(tab->descriptionCard()->heading()->text(), QStringLiteral("Description"));
    EXPECT_EQ(tab->completedBox()->text(), QStringLiteral("Completed"));
    EXPECT_FALSE(tab->completedBox()->isChecked());
    ASSERT_EQ(tab->priorityBox()->count(), 3);
    // Both the text and the item data of each choice are the priority number, 1 to 3.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tab->priorityBox()->itemText(i), QString::number(i + 1));
        EXPECT_EQ(tab->priorityBox()->itemData(i).toInt(), i + 1);
    }
    // A new task shows priority 3.
    EXPECT_EQ(tab->priorityBox()->currentText(), QStringLiteral("3"));
    EXPECT_TRUE(tab->dueDateField()->text().isEmpty());
    EXPECT_TRUE(tab->dueDateField()->isReadOnly());
    EXPECT_TRUE(tab->durationField()->text().isEmpty());
    EXPECT_TRUE(tab->descriptionField()->toPlainText().isEmpty());
    EXPECT_FALSE(tab->completedOnLabel()->isVisible());
    EXPECT_TRUE(tab->noOwnerLabel()->isVisible());
    EXPECT_EQ(tab->noOwnerLabel()->text(), QStringLiteral("No owner selected"));
    EXPECT_TRUE(tab->ownerSearchButton()->isVisible());
    EXPECT_FALSE(tab->ownerTitle()->isVisible());
    EXPECT_FALSE(tab->ownerDeleteButton()->isVisible());

    // The two cards share the width and both start at the top.
    EXPECT_LE(std::abs(tab->detailsCard()->width() - tab->descriptionCard()->width()), 1);
    EXPECT_EQ(tab->detailsCard()->y(), tab->descriptionCard()->y());

    // Showing the task wrote nothing into it.
    QTest::qWait(100);
    // The 100 ms wait is longer than the 30 ms save delay, so any save triggered by showing the
    // card would already have been written.
    EXPECT_FALSE(task->hasPendingSave());
    EXPECT_FALSE(stored(*task).has_value());
}

TEST_F(TaskCardTest, StoredValuesAreShown)
{
    auto owner = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto task = storedTask([](Json &o) {
        o["completed"] = true;
        o["completedDate"] = "2024-03-02T16:20:05.123456";
        o["priority"] = 1;
        o["dueDate"] = "2024-05-17T00:00:00.000";
        o["estimatedDurationDays"] = 12;
        o["description"] = "First line\nSecond line";
    });
    // The link is set on the in-memory task before the card exists, so the card reads the owner
    // when it is built.
    task->assignLinks({link(owner->id(), ownerTag)});
    DetailsTab *tab = details(addCard(task));
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->completedBox()->isChecked());
    EXPECT_EQ(tab->priorityBox()->currentText(), QStringLiteral("1"));
    // Only the date part of the stored due date is shown.
    EXPECT_EQ(tab->dueDateField()->text(), QStringLiteral("2024-05-17"));
    EXPECT_EQ(tab->durationField()->text(), QStringLiteral("12"));
    EXPECT_EQ(tab->descriptionField()->toPlainText(), QStringLiteral("First line\nSecond line"));
    EXPECT_TRUE(tab->completedOnLabel()->isVisible());
    EXPECT_EQ(tab->completedOnLabel()->text(), QStringLiteral("Completed on: 2024-03-02"));
    // The line belongs under the details card.
    EXPECT_GE(tab->completedOnLabel()->y(), tab->detailsCard()->geometry().bottom());
    // Being to the left of the description card places the line in the details column.
    EXPECT_LT(tab->completedOnLabel()->x(), tab->descriptionCard()->x());
    EXPECT_FALSE(tab->noOwnerLabel()->isVisible());
    EXPECT_FALSE(tab->ownerSearchButton()->isVisible());
    EXPECT_TRUE(tab->ownerTitle()->isVisible());
    // The owner is shown as "Last, First".
    EXPECT_EQ(tab->ownerTitle()->text(), QStringLiteral("Smith, Anna"));
    EXPECT_TRUE(tab->ownerDeleteButton()->isVisible());
    EXPECT_EQ(tab->ownerId(), owner->id());
}

TEST_F(TaskCardTest, CompletedWritesItsDateAndClearingItRemovesIt)
{
    auto task = storedTask();
    DetailsTab *tab = details(addCard(task));
    ASSERT_NE(tab, nullptr);

    // Widening the window by 1 ms on each side allows for rounding of the recorded completion
    // time.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    clickBox(tab->completedBox());
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
    EXPECT_TRUE(task->completed());
    ASSERT_TRUE(task->completedDate().has_value());
    // The completion time is recorded in local time, not in UTC.
    EXPECT_FALSE(task->completedDate()->isUtc());
    const QDateTime completed = task->completedDate()->toQDateTime();
    EXPECT_GE(completed, before);
    EXPECT_LE(completed, after);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(tab->completedOnLabel()->isVisible());
    EXPECT_EQ(tab->completedOnLabel()->text(), QStringLiteral("Completed on: ") + today);
    // startsWith is needed because the stored text carries the time after the date.
    EXPECT_TRUE(storedMatches(*task, [&](const Json &j) {
        return j.at("completed") == true &&
               QString::fromStdString(dateText(j, "completedDate")).startsWith(today);
    }));

    clickBox(tab->completedBox());
    EXPECT_FALSE(task->completed());
    // Clearing the box also removes the date, and the file then holds null for it.
    EXPECT_FALSE(task->completedDate().has_value());
    EXPECT_FALSE(tab->completedOnLabel()->isVisible());
    EXPECT_TRUE(storedMatches(
        *task, [](const Json &j) { return j.at("completed") == false && j.at("completedDate").is_null(); }));
}

TEST_F(TaskCardTest, PriorityIsTheChosenNumber)
{
    struct Case
    {
        int stored;
        Qt::Key key;
        int expected;
    };
    // 5 is none of the choices: nothing is selected, and the first choice
    // down from there is 1.
    const Case cases[] = {{3, Qt::Key_Up, 2}, {2, Qt::Key_Up, 1}, {1, Qt::Key_Down, 2}, {5, Qt::Key_Down, 1}};
    // Each case builds its own card and deletes it, so the column holds a single card at a time.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        auto task = storedTask([&](Json &o) { o["priority"] = c.stored; });
        TaskView *card = addCard(task);
        DetailsTab *tab = details(card);
        ASSERT_NE(tab, nullptr);
        // Only a stored value above 3 leaves the box with no selection and the number shown as
        // placeholder text.
        if (c.stored > 3) {
            EXPECT_EQ(tab->priorityBox()->currentIndex(), -1);
            EXPECT_EQ(tab->priorityBox()->placeholderText(), QString::number(c.stored));
        }
        tab->priorityBox()->setFocus();
        // Up moves to the item above, which has the smaller number: from 3 it goes to 2.
        QTest::keyClick(tab->priorityBox(), c.key);
        EXPECT_EQ(task->priority(), c.expected);
        EXPECT_EQ(tab->priorityBox()->currentText(), QString::number(c.expected));
        EXPECT_TRUE(storedMatches(*task, [&](const Json &j) { return j.at("priority") == c.expected; }));
        delete card;
    }
}

TEST_F(TaskCardTest, DueDateIsPickedInTheCalendarWithinItsBounds)
{
    struct Case
    {
        const char *stored; // null: no due date
        QDate shown;        // where the picker opens
    };
    const Case cases[] = {
        {nullptr, QDate::currentDate()},
        {"2024-05-17T00:00:00.000", QDate(2024, 5, 17)},
        // Outside the bounds: the picker opens on the nearest day it offers.
        {"1990-06-01T00:00:00.000", QDate(2000, 1, 1)},
        {"2150-06-01T00:00:00.000", QDate(2100, 1, 1)},
    };
    // Each case builds and deletes its own card. The calendar's bounds are checked on every open.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        auto task = storedTask([&](Json &o) {
            if (c.stored)
                o["dueDate"] = c.stored;
        });
        TaskView *card = addCard(task);
        DetailsTab *tab = details(card);
        ASSERT_NE(tab, nullptr);
        tab->dueDateAction()->trigger();
        DatePicker *picker = tab->datePicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(picker->isVisible());
        EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2000, 1, 1));
        EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2100, 1, 1));
        EXPECT_EQ(picker->calendar()->selectedDate(), c.shown);

        // Return picks the highlighted day; the arrow keys only move.
        QTableView *view = calendarView(picker);
        ASSERT_NE(view, nullptr);
        // On the upper bound a Right would step outside the range, so Left is used there. The
        // expected day is the shown day moved by one in that direction.
        const Qt::Key move = c.shown == QDate(2100, 1, 1) ? Qt::Key_Left : Qt::Key_Right;
        const QDate expected = c.shown.addDays(move == Qt::Key_Left ? -1 : 1);
        QTest::keyClick(view, move);
        // After the arrow key alone the task must not yet hold the new day.
        EXPECT_FALSE(task->dueDate().has_value() && task->dueDate()->date() == expected);
        QTest::keyClick(view, Qt::Key_Return);
        // The picker is removed by a deferred delete, so those events are flushed before the test
        // checks that the tab no longer holds it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(tab->datePicker(), nullptr);
        ASSERT_TRUE(task->dueDate().has_value());
        // A picked day is stored as local midnight, and the file holds it as the date followed by
        // "T00:00:00.000".
        EXPECT_EQ(*task->dueDate(), IsoDateTime::local(expected, QTime(0, 0)));
        EXPECT_EQ(tab->dueDateField()->text(), expected.toString(QStringLiteral("yyyy-MM-dd")));
        const std::string text =
            expected.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "T00:00:00.000";
        EXPECT_TRUE(storedMatches(*task, [&](const Json &j) { return dateText(j, "dueDate") == text; }));
        delete card;
    }
}

TEST_F(TaskCardTest, DueDateTakesAClickedDayAndDismissingChangesNothing)
{
    auto task = storedTask([](Json &o) { o["dueDate"] = "2024-05-17T00:00:00.000"; });
    DetailsTab *tab = details(addCard(task));
    ASSERT_NE(tab, nullptr);

    // Escape closes the picker without a date.
    tab->dueDateAction()->trigger();
    ASSERT_NE(tab->datePicker(), nullptr);
    // The arrow moves the highlight first, so the Escape that follows is known to drop a real
    // change.
    QTest::keyClick(calendarView(tab->datePicker()), Qt::Key_Right);
    QTest::keyClick(calendarView(tab->datePicker()), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tab->datePicker(), nullptr);
    EXPECT_EQ(*task->dueDate(), IsoDateTime::local(QDate(2024, 5, 17)));
    EXPECT_EQ(tab->dueDateField()->text(), QStringLiteral("2024-05-17"));
    // Nothing is pending, so dismissing the picker caused no save at all.
    EXPECT_FALSE(task->hasPendingSave());

    // A click on the field opens it too; a click on a day picks that day.
    QTest::mouseClick(tab->dueDateField(), Qt::LeftButton);
    DatePicker *picker = tab->datePicker();
    ASSERT_NE(picker, nullptr);
    QTableView *view = calendarView(picker);
    ASSERT_NE(view, nullptr);
    QModelIndex day;
    // The grid's first rows can show the last days of the previous month, so a "28" is accepted
    // only below row 2, where it belongs to the month on show. The outer loop stops as soon as one
    // has been found.
    for (int row = 0; row < view->model()->rowCount() && !day.isValid(); ++row)
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            const QModelIndex index = view->model()->index(row, column);
            if (index.data().toString() == QStringLiteral("28") && row > 2)
                day = index;
        }
    ASSERT_TRUE(day.isValid());
    // The click goes to the viewport at the centre of that cell, as a real click would.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(day).center());
    EXPECT_EQ(*task->dueDate(), IsoDateTime::local(QDate(2024, 5, 28)));
    EXPECT_EQ(tab->dueDateField()->text(), QStringLiteral("2024-05-28"));
}

TEST_F(TaskCardTest, TheDueDatePickerOpensFromTheKeyboard)
{
    auto task = storedTask([](Json &o) { o["dueDate"] = "2024-05-17T00:00:00.000"; });
    DetailsTab *tab = details(addCard(task));
    ASSERT_NE(tab, nullptr);
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    } cases[] = {{Qt::Key_Return, Qt::NoModifier, true}, {Qt::Key_Enter, Qt::KeypadModifier, true},
                 {Qt::Key_Space, Qt::NoModifier, true},  {Qt::Key_F4, Qt::NoModifier, true},
                 {Qt::Key_Down, Qt::AltModifier, true},  {Qt::Key_A, Qt::NoModifier, false},
                 {Qt::Key_Down, Qt::NoModifier, false}};
    // Return, keypad Enter, Space, F4 and Alt+Down open the picker. A letter or a plain Down does
    // not.
    for (const auto &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        tab->dueDateField()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tab->dueDateField(), c.key, c.modifiers);
        EXPECT_EQ(tab->datePicker() != nullptr, c.opens);
        // Each opened picker is closed with Escape and its deletion flushed, so the next key
        // starts with no picker. The ASSERT_EQ below stops the loop if one is left over.
        if (DatePicker *picker = tab->datePicker()) {
            QTest::keyClick(calendarView(picker), Qt::Key_Escape);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ASSERT_EQ(tab->datePicker(), nullptr);
    }
    // None of these keys changed the shown date.
    EXPECT_EQ(tab->dueDateField()->text(), QStringLiteral("2024-05-17"));
}

TEST_F(TaskCardTest, DurationFollowsTheNumberTypedAndIgnoresOtherText)
{
    struct Case
    {
        const char *typed;
        int expected; // the stored value before typing is 5
    };
    // Accepted forms include surrounding spaces, a sign and a hex prefix in either case: "0x1A"
    // gives 26 and "-0x10" gives -16. Empty text means 0. The last rejected case is more than a
    // 32-bit int holds.
    const Case cases[] = {
        {"12", 12},
        {"  7 ", 7},
        {"-3", -3},
        {"+4", 4},
        {"0x1A", 26},
        {"0x1a", 26},
        {"-0x10", -16},
        {"", 0},
        // Not a whole number: the value stays.
        {"abc", 5},
        {"1.5", 5},
        {"1 2", 5},
        {"0xZZ", 5},
        {"   ", 5},
        {"99999999999", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        auto task = storedTask([](Json &o) { o["estimatedDurationDays"] = 5; });
        TaskView *card = addCard(task);
        DetailsTab *tab = details(card);
        ASSERT_NE(tab, nullptr);
        QLineEdit *field = tab->durationField();
        EXPECT_EQ(field->text(), QStringLiteral("5"));
        field->setFocus();
        field->selectAll();
        // Pasted whole: typed key by key, a prefix such as the "1" of "1.5"
        // would be a number of its own.
        const QString typed = QString::fromUtf8(c.typed);
        // Pasting an empty clipboard would insert nothing, so Backspace deletes the selected "5"
        // instead.
        if (typed.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QApplication::clipboard()->setText(typed);
            QTest::keySequence(field, QKeySequence::Paste);
        }
        // The field keeps what was typed, whatever it means.
        EXPECT_EQ(field->text(), typed);
        EXPECT_EQ(task->estimatedDurationDays(), c.expected);
        // value_or(5) maps a rejected parse to the unchanged value, so one table checks both the
        // static parser and the field.
        EXPECT_EQ(DetailsTab::parseDuration(typed).value_or(5), c.expected);
        // For a rejected text the file already holds 5, so there is no save to wait for.
        if (c.expected != 5) {
            EXPECT_TRUE(storedMatches(
                *task, [&](const Json &j) { return j.at("estimatedDurationDays") == c.expected; }));
        }
        delete card;
    }
}

TEST_F(TaskCardTest, DurationShownEmptyForZeroAndTakesPastedAndCutText)
{
    auto task = storedTask([](Json &o) { o["estimatedDurationDays"] = 0; });
    DetailsTab *tab = details(addCard(task));
    ASSERT_NE(tab, nullptr);
    QLineEdit *field = tab->durationField();
    // A stored 0 is shown as an empty field.
    EXPECT_TRUE(field->text().isEmpty());

    field->setFocus();
    // The task follows each key, going first to 4 and then to 42.
    QTest::keyClicks(field, QStringLiteral("42"));
    EXPECT_EQ(task->estimatedDurationDays(), 42);
    // Cutting a digit is a change like typing.
    field->setSelection(1, 1);
    QTest::keySequence(field, QKeySequence::Cut);
    EXPECT_EQ(field->text(), QStringLiteral("4"));
    EXPECT_EQ(task->estimatedDurationDays(), 4);
    QTest::keySequence(field, QKeySequence::Paste);
    EXPECT_EQ(field->text(), QStringLiteral("42"));
    EXPECT_EQ(task->estimatedDurationDays(), 42);
}

TEST_F(TaskCardTest, DescriptionIsWrittenOnEveryChangeAndTheFieldGrowsToSeventeenLines)
{
    auto task = storedTask();
    DetailsTab *tab = details(addCard(task));
    ASSERT_NE(tab, nullptr);
    QPlainTextEdit *field = tab->descriptionField();
    // The description field is drawn without a frame.
    EXPECT_EQ(field->frameShape(), QFrame::NoFrame);
    const int oneLine = field->height();

    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Call the"));
    EXPECT_EQ(task->description(), QStringLiteral("Call the"));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral("supplier"));
    EXPECT_EQ(task->description(), QStringLiteral("Call the\nsupplier"));
    // The file receives the description as well as the task.
    EXPECT_TRUE(
        storedMatches(*task, [](const Json &j) { return j.at("description") == "Call the\nsupplier"; }));
    // Processing events lets the field's height follow its new line count before it is measured.
    QCoreApplication::processEvents();
    const int twoLines = field->height();
    EXPECT_GT(twoLines, oneLine);

    QStringList lines;
    for (int i = 1; i <= DetailsTab::descriptionMaxLines; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    // Text set from code is taken into the task too, as the last check shows.
    field->setPlainText(lines.join(QLatin1Char('\n')));
    QCoreApplication::processEvents();
    const int full = field->height();
    EXPECT_GT(full, twoLines);
    // With exactly the maximum number of lines the field grows to show them all, so there is
    // nothing to scroll.
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);
    // More lines than that scroll inside the field.
    field->appendPlainText(QStringLiteral("one more\nand another"));
    QCoreApplication::processEvents();
    // Past the maximum the height stays fixed and the extra lines scroll.
    EXPECT_EQ(field->height(), full);
    EXPECT_GT(field->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(task->description(), lines.join(QLatin1Char('\n')) + QStringLiteral("\none more\nand another"));
}

TEST_F(TaskCardTest, DescriptionFieldShowsEveryWrappedLineAfterTheCardNarrows)
{
    // One long line of text: how many lines it takes depends on the width.
    const QString text = QStringLiteral("Today pending later probably questions will again plan a contract "
                                        "with the supplier and the lab before the review on Monday.");
    auto task = storedTask([&](Json &o) { o["description"] = text.toStdString(); });
    TaskView *card = addCard(task);
    DetailsTab *tab = details(card);
    ASSERT_NE(tab, nullptr);
    QPlainTextEdit *field = tab->descriptionField();
    // Each narrower width wraps the text onto more lines. The two zero waits let the resize and
    // the relayout settle before the check.
    for (int width : {1400, 700, 420}) {
        SCOPED_TRACE(width);
        _window.resize(width, _window.height());
        QTest::qWait(0);
        QTest::qWait(0);
        // Nothing hidden: the whole text fits without scrolling.
        EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);
    }
}

TEST_F(TaskCardTest, ChoosingAnOwnerStoresTheLinkAtOnce)
{
    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto carl = addPerson(QStringLiteral("Carl"), QStringLiteral("Brown"));
    auto task = storedTask();
    DetailsTab *tab = details(addCard(task));
    ASSERT_NE(tab, nullptr);

    // The search button opens a SearchRecordDialog limited to the "person" type.
    QTest::mouseClick(tab->ownerSearchButton(), Qt::LeftButton);
    auto *dialog = qobject_cast<SearchRecordDialog *>(ModalSheet::current());
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->type(), std::optional<QString>(QStringLiteral("person")));
    // Return in the empty search field lists both stored persons.
    QTest::keyClick(dialog->searchField()->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(dialog->resultsList()->count(), 2);
    // The test does not rely on the order of the results, so it finds Carl's row by id.
    const int carlRow = dialog->results()[0].id == carl->id() ? 0 : 1;
    ASSERT_EQ(dialog->results()[carlRow].id, carl->id());
    const QRect row = dialog->resultsList()->visualItemRect(dialog->resultsList()->item(carlRow));
    QTest::mouseClick(dialog->resultsList()->viewport(), Qt::LeftButton, {}, row.center());
    // Clicking a row closes the sheet.
    EXPECT_EQ(ModalSheet::current(), nullptr);

    ASSERT_EQ(task->links().size(), 1u);
    const KSRecordLinkPtr &made = task->links().front();
    EXPECT_EQ(made->recordId(), carl->id());
    EXPECT_EQ(made->recordType(), QStringLiteral("person"));
    // The new link carries only the owner tag, an empty title and description, and an id of its
    // own.
    EXPECT_EQ(made->tags(), QStringList{ownerTag});
    EXPECT_TRUE(made->recordTitle().isEmpty());
    EXPECT_TRUE(made->description().isEmpty());
    EXPECT_FALSE(made->id().isEmpty());
    // Stored without waiting for a timer.
    std::optional<Json> file = stored(*task);
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ(file->at("_links").size(), 1u);
    EXPECT_EQ(file->at("_links")[0].at("_recordId"), carl->id().toStdString());
    EXPECT_EQ(file->at("_links")[0].at("_tags"), Json::array({"Owner"}));

    EXPECT_FALSE(tab->noOwnerLabel()->isVisible());
    EXPECT_TRUE(tab->ownerTitle()->isVisible());
    EXPECT_EQ(tab->ownerTitle()->text(), QStringLiteral("Brown, Carl"));
    EXPECT_EQ(tab->ownerId(), carl->id());
    (void)anna;
}

TEST_F(TaskCardTest, CancellingTheOwnerSearchChangesNothing)
{
    addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto task = storedTask();
    // A snapshot of the file before the card is shown. After cancelling, and waiting longer than
    // the save delay, the file must still be identical.
    const std::optional<Json> before = stored(*task);
    DetailsTab *tab = details(addCard(task));
    ASSERT_NE(tab, nullptr);
    QTest::mouseClick(tab->ownerSearchButton(), Qt::LeftButton);
    auto *dialog = qobject_cast<SearchRecordDialog *>(ModalSheet::current());
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog->searchField()->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(dialog->resultsList()->count(), 1);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(ModalSheet::current(), nullptr);
    EXPECT_TRUE(task->links().empty());
    EXPECT_TRUE(tab->noOwnerLabel()->isVisible());
    QTest::qWait(100);
    EXPECT_EQ(stored(*task), before);
}

TEST_F(TaskCardTest, RemovingTheOwnerRemovesEveryLinkToThatPersonAtOnce)
{
    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto carl = addPerson(QStringLiteral("Carl"), QStringLiteral("Brown"));
    auto task = storedTask();
    // The first "Owner" link counts; the plain link to the same person goes
    // with it, the link to someone else stays.
    task->assignLinks({link(anna->id(), LinkTag::Link), link(anna->id(), ownerTag),
                       link(carl->id(), ownerTag), link(carl->id(), LinkTag::Link)});
    store().storeRecord(*task);
    DetailsTab *tab = details(addCard(task));
    ASSERT_NE(tab, nullptr);
    // Anna's "Owner" link is the first one, so she is shown as the owner.
    ASSERT_EQ(tab->ownerTitle()->text(), QStringLiteral("Smith, Anna"));

    // Both of Anna's links go. Carl's two links stay, and the file holds the new list at once.
    QTest::mouseClick(tab->ownerDeleteButton(), Qt::LeftButton);
    ASSERT_EQ(task->links().size(), 2u);
    for (const KSRecordLinkPtr &l : task->links())
        EXPECT_EQ(l->recordId(), carl->id());
    std::optional<Json> file = stored(*task);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->at("_links").size(), 2u);
    // Carl's "Owner" link is now the first one.
    EXPECT_EQ(tab->ownerTitle()->text(), QStringLiteral("Brown, Carl"));

    // The second removal takes Carl's links as well, which leaves the owner row in its empty
    // state.
    QTest::mouseClick(tab->ownerDeleteButton(), Qt::LeftButton);
    EXPECT_TRUE(task->links().empty());
    EXPECT_TRUE(stored(*task)->at("_links").empty());
    EXPECT_TRUE(tab->noOwnerLabel()->isVisible());
    EXPECT_TRUE(tab->ownerSearchButton()->isVisible());
    EXPECT_FALSE(tab->ownerTitle()->isVisible());
    EXPECT_FALSE(tab->ownerDeleteButton()->isVisible());
}

TEST_F(TaskCardTest, AnOwnerMissingFromTheIndexLeavesTheRowEmpty)
{
    auto task = storedTask();
    // A link to an id that no person in this profile has.
    task->assignLinks({link(QStringLiteral("0c8f5a52-8a43-4bde-9d2f-1b1f5f8e0000"), ownerTag)});
    DetailsTab *tab = details(addCard(task));
    ASSERT_NE(tab, nullptr);
    // The whole owner row stays hidden: neither the empty-state text nor the search button shows,
    // and the owner id is empty.
    EXPECT_FALSE(tab->noOwnerLabel()->isVisible());
    EXPECT_FALSE(tab->ownerSearchButton()->isVisible());
    EXPECT_FALSE(tab->ownerTitle()->isVisible());
    EXPECT_FALSE(tab->ownerDeleteButton()->isVisible());
    EXPECT_TRUE(tab->ownerId().isEmpty());
}

TEST_F(TaskCardTest, TappingTheOwnerOpensTheirRecord)
{
    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto task = storedTask();
    task->assignLinks({link(anna->id(), ownerTag)});
    DetailsTab *tab = details(addCard(task));
    ASSERT_NE(tab, nullptr);
    // The owner's name shows a pointing-hand cursor as a sign that it can be clicked.
    EXPECT_EQ(tab->ownerTitle()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(tab->ownerTitle(), Qt::LeftButton);
    auto *dialog = qobject_cast<RecordViewDialog *>(ModalSheet::current());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->id(), anna->id());
    // The record loads asynchronously, so the test waits until the dialog leaves the Pending state
    // before reading the record view.
    ASSERT_TRUE(waitFor([&] { return dialog->loadState() != RecordViewDialog::LoadState::Pending; }));
    ASSERT_NE(dialog->recordView(), nullptr);
    EXPECT_EQ(dialog->recordView()->record()->id(), anna->id());
}

TEST_F(TaskCardTest, OwnerChangesAreStoredAtOnceAndOtherChangesOnceAfterTheDelay)
{
    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto task = storedTask();
    // From here on saves are recorded rather than written.
    testsupport::ScopedRecordingSink sink(200);
    DetailsTab *tab = details(addCard(task));
    ASSERT_NE(tab, nullptr);

    // Four edits of different fields are made, none of which is recorded straight away.
    clickBox(tab->completedBox());
    tab->priorityBox()->setFocus();
    QTest::keyClick(tab->priorityBox(), Qt::Key_Up);
    tab->durationField()->setFocus();
    QTest::keyClicks(tab->durationField(), QStringLiteral("3"));
    tab->descriptionField()->setFocus();
    QTest::keyClicks(tab->descriptionField(), QStringLiteral("Soon"));
    EXPECT_TRUE(sink.sink().storedJson.isEmpty());

    task->addLink(link(anna->id(), ownerTag)); // as the search would
    // Adding the owner link records a save immediately.
    ASSERT_EQ(sink.sink().storedJson.size(), 1);
    // The earlier edits then produce exactly one further save after the delay, and waiting another
    // 300 ms shows no more saves arrive.
    ASSERT_TRUE(waitFor([&] { return sink.sink().storedJson.size() == 2; }));
    QTest::qWait(300);
    ASSERT_EQ(sink.sink().storedJson.size(), 2);
    // The last recorded save holds all four edits.
    const Json last = Json::parse(sink.sink().storedJson.back().toStdString());
    EXPECT_EQ(last.at("completed"), true);
    EXPECT_EQ(last.at("priority"), 2);
    EXPECT_EQ(last.at("estimatedDurationDays"), 3);
    EXPECT_EQ(last.at("description"), "Soon");

    // Removing the owner also records a save immediately.
    tab->removeOwner();
    EXPECT_EQ(sink.sink().storedJson.size(), 3);
}

TEST_F(TaskCardTest, TwoCardsOfOneTaskEditOneObjectAndBothEditsReachTheFile)
{
    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto task = storedTask();
    // Both cards are built over the same shared Task object.
    DetailsTab *a = details(addCard(task));
    DetailsTab *b = details(addCard(task));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    // An edit made on each card reaches the single file.
    clickBox(a->completedBox());
    b->durationField()->setFocus();
    QTest::keyClicks(b->durationField(), QStringLiteral("9"));
    EXPECT_TRUE(storedMatches(*task, [](const Json &j) {
        return j.at("completed") == true && j.at("estimatedDurationDays") == 9;
    }));
    // The other card follows the task once it has been saved.
    EXPECT_TRUE(b->completedBox()->isChecked());
    EXPECT_TRUE(b->completedOnLabel()->isVisible());

    task->addLink(link(anna->id(), ownerTag));
    // A link added to the task shows on both cards at once.
    EXPECT_EQ(a->ownerTitle()->text(), QStringLiteral("Smith, Anna"));
    EXPECT_EQ(b->ownerTitle()->text(), QStringLiteral("Smith, Anna"));
}

TEST_F(TaskCardTest, NotesTabWritesTheTasksNotes)
{
    auto task = storedTask();
    TaskView *card = addCard(task);
    // Tab 1 is the notes tab. The two zero waits let the queued events of the switch run before
    // its content is looked up.
    tabs(card)->setCurrentIndex(1);
    QTest::qWait(0);
    QTest::qWait(0);
    auto *notes = qobject_cast<NotesView *>(tabContent(tabs(card), 1));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->id(), task->id());
    QTest::keyClicks(notes->editor()->textEdit(), QStringLiteral("Hi"));
    // The notes are stored as a JSON array of inserts ending in a newline.
    EXPECT_EQ(task->notes(), QStringLiteral(R"([{"insert":"Hi\n"}])"));
    EXPECT_TRUE(
        storedMatches(*task, [](const Json &j) { return j.at("notes") == R"([{"insert":"Hi\n"}])"; }));
}

// DatePicker tested on its own, anchored to a plain line edit, with its answer counted through the
// callback.
TEST(DatePickerTest, ADayOutsideTheRangeIsNotPickedAndTheAnswerComesOnce)
{
    QWidget window;
    auto *anchor = new QLineEdit(&window);
    window.show();
    QTest::qWait(0);
    int calls = 0;
    std::optional<QDate> answer;
    QPointer<DatePicker> picker = DatePicker::open(anchor, QDate(2020, 2, 10), QDate(2020, 1, 1),
                                                   QDate(2020, 12, 31), [&](std::optional<QDate> d) {
                                                       ++calls;
                                                       answer = d;
                                                   });
    // A day after the maximum: no answer is given and the picker stays open.
    picker->pick(QDate(2021, 1, 1));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(picker->isVisible());
    // A day in range gives exactly one answer with that day.
    picker->pick(QDate(2020, 3, 4));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer, QDate(2020, 3, 4));
    // Once its deferred delete has been flushed the picker is gone, and deleting it did not call
    // the callback a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull());
    EXPECT_EQ(calls, 1);
}

// Pictures of a task card in the journal for a person to look at; written
// only when TESSARY_SHOTS is set.
TEST(TaskViewShots, TaskCardInTheJournal)
{
    const QString target = qEnvironmentVariable("TESSARY_SHOTS");
    if (target.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS to write the pictures";
    // The system's /tmp is used when the given folder does not exist.
    const QDir dir(QDir(target).exists() ? target : QStringLiteral("/tmp"));
    // This test runs outside the fixture, so it sets up its own temporary profile and save delay.
    testsupport::TempProfile profile;
    const int previousDelay = KSRecord::saveDelayMs();
    KSRecord::setSaveDelayMs(50);
    // Each theme gets a fresh window, so one theme's cards do not carry into the other's pictures.
    for (const QString &theme : {QStringLiteral("blue"), QStringLiteral("dark")}) {
        std::unique_ptr<Tessary> window(Tessary::create());
        window->resize(1200, 900);
        window->show();
        auto *journal = qobject_cast<JournalFrame *>(window->mainScreen()->currentPage());
        ASSERT_NE(journal, nullptr);
        // Cards are added only once the journal has finished loading.
        ASSERT_TRUE(waitFor([&] { return !journal->isLoading(); }));
        AppState::instance().setThemeData(theme);
        auto owner = std::make_shared<Person>();
        owner->setFirstName(QStringLiteral("Anna"));
        owner->setLastName(QStringLiteral("Smith"));
        // The person is stored so that the owner row can show a name.
        AppState::instance().store().storeRecord(*owner);

        // The first card is left untouched, for a picture of a new task.
        RecordView *plain = journal->addRecord(RecordType::Task);
        ASSERT_NE(plain, nullptr);
        QTest::qWait(50);
        auto *empty = plain->findChild<DetailsTab *>();
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(plain->grab().save(dir.filePath(QStringLiteral("task_card_%1_new.png").arg(theme))));

        RecordView *card = journal->addRecord(RecordType::Task);
        ASSERT_NE(card, nullptr);
        QTest::qWait(50);
        auto *tab = card->findChild<DetailsTab *>();
        ASSERT_NE(tab, nullptr);
        card->setTitle(QStringLiteral("Prepare the quarterly report"));
        // The link is built inline, just as the fixture's link helper does.
        tab->task()->addLink([&] {
            auto l = std::make_shared<KSRecordLink>();
            l->setRecordId(owner->id());
            l->setRecordType(RecordType::Person);
            l->addTag(QStringLiteral("Owner"));
            return l;
        }());
        clickBox(tab->completedBox());
        tab->task()->setDueDate(IsoDateTime::local(QDate(2026, 12, 31)));
        tab->task()->setPriority(1);
        QTest::keyClicks(tab->durationField(), QStringLiteral("5"));
        tab->descriptionField()->setPlainText(
            QStringLiteral("Collect the figures from finance and sales.\nDraft the summary for the board.\n"
                           "Send it to Anna for review before Friday."));
        // Waiting lets the delayed saves and the repaints finish before the card is grabbed.
        QTest::qWait(300);
        EXPECT_TRUE(card->grab().save(dir.filePath(QStringLiteral("task_card_%1.png").arg(theme))));
        // The picker is opened only for its own picture and is closed before the whole window is
        // grabbed.
        tab->dueDateAction()->trigger();
        QTest::qWait(50);
        ASSERT_NE(tab->datePicker(), nullptr);
        EXPECT_TRUE(
            tab->datePicker()->grab().save(dir.filePath(QStringLiteral("task_picker_%1.png").arg(theme))));
        tab->datePicker()->close();
        EXPECT_TRUE(window->grab().save(dir.filePath(QStringLiteral("task_window_%1.png").arg(theme))));
    }
    KSRecord::setSaveDelayMs(previousDelay);
}
