// Every control the keyboard can reach has a name a screen reader can say:
// the accessible tree of the main window on each page, of each card type
// expanded on each of its tabs, and of each dialog, is walked, and any
// focusable control without a name is reported by its path of object names.

#include "app/app_config_dialog.h"
#include "app/app_state.h"
#include "app/main_screen.h"
#include "app/record_set_dialog.h"
#include "app/tessary.h"
#include "frames/journal_frame.h"
#include "records/ks_record.h"
#include "records/note.h"
#include "records/person.h"
#include "records/task.h"
#include "store/store.h"
#include "test_support.h"
#include "views/linked_records_dialog.h"
#include "views/record_view.h"
#include "widgets/dialogs/create_record_dialog.h"
#include "widgets/dialogs/modal_sheet.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/dialogs/search_record_dialog.h"
#include "widgets/dialogs/search_records_dialog.h"
#include "widgets/record_list.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// Polls the predicate while processing events until it holds or ms milliseconds pass, three
// seconds by default, and reports whether it held.
bool waitFor(const std::function<bool()> &predicate, int ms = 3000)
{
    return QTest::qWaitFor(predicate, ms);
}

// Builds a slash-separated path from the outermost ancestor down to the object, using each name
// or, for an unnamed object, its class name; an unnamed QToolButton under "Card" under "Main"
// gives Main/Card/QToolButton.
QString pathOf(const QObject *object)
{
    QStringList parts;
    for (const QObject *o = object; o; o = o->parent()) {
        const QString name = o->objectName();
        parts.prepend(name.isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : name);
    }
    return parts.join(QLatin1Char('/'));
}

// Walks the accessible tree depth first and appends the path and hexadecimal role of every
// visible, focusable, non-container control whose name is blank after trimming; the depth cap of
// 60 bounds the walk.
void collectUnnamed(QAccessibleInterface *iface, QStringList &unnamed, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 60)
        return;
    const QAccessible::State state = iface->state();
    // A hidden or offscreen interface is skipped together with its whole subtree.
    if (state.invisible || state.offscreen)
        return;
    // A plain container (a scroll area, the page of a tab) takes the focus
    // only to pass it on; what it holds is checked below.
    const bool container = iface->role() == QAccessible::Client;
    if (state.focusable && !container && iface->text(QAccessible::Name).trimmed().isEmpty()) {
        // The role is printed in hexadecimal, so an unnamed push button, role 0x2B, appears as
        // "Main/Card/QPushButton (2b)".
        unnamed.append(QStringLiteral("%1 (%2)").arg(pathOf(iface->object()),
                                                     QString::number(static_cast<int>(iface->role()), 16)));
    }
    // The rows and cells of a list are its data, named by what they show;
    // a record list's open cards are checked like any other widget.
    const bool recordList = qobject_cast<RecordListView *>(iface->object());
    // Item views other than the record list stop the walk here, so their rows and cells are never
    // checked for names.
    if (qobject_cast<QAbstractItemView *>(iface->object()) && !recordList)
        return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        // Inside a record list only children backed by a QObject, the open cards, are walked;
        // painted rows have no object and are skipped.
        if (!recordList || (child && child->object()))
            collectUnnamed(child, unnamed, depth + 1);
    }
}

// The first interface under root, depth first, whose object is target.
QAccessibleInterface *findInTree(QAccessibleInterface *root, const QObject *target, int depth = 0)
{
    // The same depth cap of 60 as collectUnnamed, so a cycle or a very deep tree ends the search
    // with null.
    if (!root || !root->isValid() || depth > 60)
        return nullptr;
    // Matches by object identity, returning the first hit in depth-first order.
    if (root->object() == target)
        return root;
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface *found = findInTree(root->child(i), target, depth + 1))
            return found;
    }
    return nullptr;
}

// An empty result means every focusable control reached under root has a name.
QStringList unnamedControls(QWidget *root)
{
    QStringList unnamed;
    collectUnnamed(QAccessible::queryAccessibleInterface(root), unnamed);
    return unnamed;
}

class AccessibleTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The real delay is kept so TearDown can put it back after the test has shortened it to 30
        // ms.
        _previousDelay = KSRecord::saveDelayMs();
        KSRecord::setSaveDelayMs(30);
        // The window is created, sized, shown and made active, then set-up waits for the journal
        // page to finish its first load, so every test starts from a settled journal.
        _window.reset(Tessary::create());
        _window->resize(1400, 1000);
        _window->show();
        QApplication::setActiveWindow(_window.get());
        // Set-up fails when the journal has not loaded within three seconds; journal() is checked
        // first because the current page may not be the journal yet.
        ASSERT_TRUE(waitFor([&] { return journal() && !journal()->isLoading(); }));
    }

    void TearDown() override
    {
        // Deletes the current modal sheet again and again until none is left, so no sheet outlives
        // the window it was opened over.
        while (ModalSheet *sheet = ModalSheet::current())
            delete sheet;
        _window.reset();
        KSRecord::setSaveDelayMs(_previousDelay);
    }

    MainScreen *screen() { return _window->mainScreen(); }
    JournalFrame *journal() { return qobject_cast<JournalFrame *>(screen()->currentPage()); }

    void expectAllNamed(QWidget *root, const QString &where)
    {
        // A zero wait lets posted events run, so layout and accessibility updates are in place
        // before the walk.
        QTest::qWait(0);
        const QStringList unnamed = unnamedControls(root);
        EXPECT_TRUE(unnamed.isEmpty()) << where.toStdString() << ": focusable controls without a name:\n  "
                                       << unnamed.join(QStringLiteral("\n  ")).toStdString();
    }

    // Built before SetUp runs, so the window is created inside the temporary profile.
    testsupport::TempProfile _profile;
    std::unique_ptr<Tessary> _window;
    // SetUp overwrites this with the real delay before it is ever restored.
    int _previousDelay = 2000;
};

} // namespace

TEST_F(AccessibleTreeTest, EveryPageOfTheMainWindow)
{
    // railButton returns null past the last button, which ends the loop.
    for (int i = 0; screen()->railButton(i); ++i) {
        screen()->railButton(i)->click();
        // 20 ms lets the page switch and its layout settle before the walk.
        QTest::qWait(20);
        expectAllNamed(_window.get(),
                       QStringLiteral("page %1").arg(screen()->railButton(i)->accessibleName()));
    }
}

TEST_F(AccessibleTreeTest, EveryCardTypeOnEachTabAndItsInfo)
{
    // Each record type gets a titled card, walked on every tab when its body is a tab widget, then
    // walked again with its record info showing, and finally collapsed before the next type is
    // added.
    for (const QString &type : RecordType::all()) {
        SCOPED_TRACE(type.toStdString());
        RecordView *card = journal()->addRecord(type);
        ASSERT_NE(card, nullptr);
        card->setTitle(QStringLiteral("Call with Ana"));
        QTest::qWait(20);
        // Types whose body is not a tab widget are walked once as they stand.
        if (auto *tabs = qobject_cast<QTabWidget *>(card->body())) {
            for (int t = 0; t < tabs->count(); ++t) {
                tabs->setCurrentIndex(t);
                QTest::qWait(20);
                expectAllNamed(card, QStringLiteral("%1 card, tab %2").arg(type, tabs->tabText(t)));
            }
        } else {
            expectAllNamed(card, QStringLiteral("%1 card").arg(type));
        }
        // Toggles to the record-info side so its controls are checked as well.
        card->toggleSecondContainer();
        QTest::qWait(20);
        expectAllNamed(card, QStringLiteral("%1 card, record info").arg(type));
        card->setExpanded(false);
    }
}

TEST_F(AccessibleTreeTest, EveryDialog)
{
    // The task is stored first, so Record View and Linked Records have a real id to open.
    auto task = std::make_shared<Task>();
    task->assignTitle(QStringLiteral("Call with Ana"));
    AppState::instance().store().storeRecord(*task);

    struct Case
    {
        const char *name;
        std::function<void()> open;
    };
    // Each case opens one sheet; afterwards ModalSheet::current must return it.
    const Case cases[] = {
        {"Search Record", [] { SearchRecordDialog::show(std::nullopt, [](auto) {}); }},
        {"Search Records", [] { SearchRecordsDialog::show([](auto) {}); }},
        {"Create Person", [] { CreateRecordDialog::show(RecordType::Person, [](auto) {}); }},
        {"Create Task", [] { CreateRecordDialog::show(RecordType::Task, [](auto) {}); }},
        {"Record View", [&] { RecordViewDialog::show(task->id()); }},
        {"Linked Records", [&] { LinkedRecordsDialog::show(QStringLiteral("Links"), {task->id()}); }},
    };
    for (const Case &c : cases) {
        c.open();
        ModalSheet *sheet = ModalSheet::current();
        ASSERT_NE(sheet, nullptr) << c.name;
        QTest::qWait(20);
        expectAllNamed(sheet, QString::fromLatin1(c.name));
        // Deleted at once, so the next case finds only its own sheet as current.
        delete sheet;
    }

    // The two QDialog-based dialogs are opened with open, and WA_DeleteOnClose makes close delete
    // them, so the loop keeps no pointer afterwards.
    for (QDialog *dialog : {static_cast<QDialog *>(new AppConfigDialog(_window.get())),
                            static_cast<QDialog *>(new RecordSetDialog(_window.get()))}) {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        QTest::qWait(20);
        // The dialog's class name labels any failure.
        expectAllNamed(dialog, QString::fromLatin1(dialog->metaObject()->className()));
        dialog->close();
    }

    // The add sheet is found as a child of the journal rather than through ModalSheet::current.
    journal()->addButton()->click();
    QTest::qWait(20);
    auto *addSheet = journal()->findChild<AddRecordSheet *>();
    ASSERT_NE(addSheet, nullptr);
    expectAllNamed(addSheet, QStringLiteral("Add a record"));
    addSheet->close();
}

TEST_F(AccessibleTreeTest, CardButtonsNameTheirCardAndFollowItsTitle)
{
    RecordView *card = journal()->addRecord(RecordType::Task);
    ASSERT_NE(card, nullptr);
    card->setTitle(QStringLiteral("Call with Ana"));
    const auto name = [](QWidget *widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    // The card's own accessible name is its title alone.
    EXPECT_EQ(name(card), QStringLiteral("Call with Ana"));
    // The buttons join their action with the title: an expanded card's expand button says
    // Collapse, and the icon button says Record Info.
    EXPECT_EQ(name(card->expandButton()), QStringLiteral("Collapse Call with Ana"));
    EXPECT_EQ(name(card->iconButton()), QStringLiteral("Record Info Call with Ana"));
    card->setExpanded(false);
    EXPECT_EQ(name(card->expandButton()), QStringLiteral("Expand Call with Ana"));
    // The record's title is changed rather than the card's, so the names must follow through the
    // card's update from its record; hence the wait.
    card->record()->setTitle(QStringLiteral("Call with Bo"));
    EXPECT_TRUE(waitFor([&] { return name(card->expandButton()) == QStringLiteral("Expand Call with Bo"); }))
        << name(card->expandButton()).toStdString();
    EXPECT_EQ(name(card->iconButton()), QStringLiteral("Record Info Call with Bo"));
    // The tooltip stays the short word.
    EXPECT_EQ(card->expandButton()->toolTip(), QStringLiteral("Expand"));
}

TEST_F(AccessibleTreeTest, FieldsAreNamedByTheirCaptionNotTheirValue)
{
    RecordView *task = journal()->addRecord(RecordType::Task);
    ASSERT_NE(task, nullptr);
    QTest::qWait(20);
    // Fields are found by object name anywhere under the card.
    auto *priority = task->findChild<QWidget *>(QStringLiteral("PriorityBox"));
    ASSERT_NE(priority, nullptr);
    // On Linux a combo box speaks its value as its name and its caption
    // through the label relation; elsewhere the name is the caption.
    EXPECT_EQ(priority->accessibleName(), QStringLiteral("Priority"));
    QStringList labels;
    // Every label relation's name is gathered; exactly one, Priority, is expected.
    for (const auto &[label, relation] :
         QAccessible::queryAccessibleInterface(priority)->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    EXPECT_EQ(labels, QStringList{QStringLiteral("Priority")});
    auto *description = task->findChild<QWidget *>(QStringLiteral("DescriptionField"));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(description)->text(QAccessible::Name),
              QStringLiteral("Description"));
    // Collapsed so the person card added next is the one searched.
    task->setExpanded(false);

    RecordView *person = journal()->addRecord(RecordType::Person);
    ASSERT_NE(person, nullptr);
    QTest::qWait(20);
    // Pairs of object name and expected accessible name; the buttons beside a field are named by
    // what they do, not by the field.
    const struct
    {
        const char *field;
        const char *name;
    } fields[] = {{"FirstName", "First Name"},
                  {"LastName", "Last Name"},
                  {"Manager", "Manager"},
                  {"ManagerSearch", "Choose the manager"},
                  {"ManagerClear", "Remove the manager"},
                  {"Website", "Website"},
                  {"OpenWebsite", "Open in the browser"},
                  {"Birthday", "Birthday"},
                  {"PickBirthday", "Pick the birthday"}};
    for (const auto &f : fields) {
        // A missing widget fails the test with its object name.
        auto *widget = person->findChild<QWidget *>(QString::fromLatin1(f.field));
        ASSERT_NE(widget, nullptr) << f.field;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name),
                  QString::fromLatin1(f.name))
            << f.field;
    }
}

TEST_F(AccessibleTreeTest, TheJournalDateIsNamedByTheDayItShows)
{
    QLabel *label = journal()->dateLabel();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
    // Before any change, the name tracks the label's text for whatever day is shown.
    EXPECT_EQ(iface->text(QAccessible::Name), label->text());
    EXPECT_EQ(iface->text(QAccessible::Description), QStringLiteral("Day shown. Click to show today"));
    // After a jump to 17 December 2026, the name reads day, short month and year.
    journal()->goToDate(QDate(2026, 12, 17));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("17 Dec 2026"));
}

TEST_F(AccessibleTreeTest, ANewCardTakesTheKeyboardOnItsFirstField)
{
    struct Case
    {
        QString type;
        const char *field;
    };
    // Task and note cards start on their title field, a person card on its first name.
    const Case cases[] = {{RecordType::Task, "CardTitleField"},
                          {RecordType::Note, "CardTitleField"},
                          {RecordType::Person, "FirstName"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        RecordView *card = journal()->addRecord(c.type);
        ASSERT_NE(card, nullptr);
        auto *field = card->findChild<QWidget *>(QString::fromLatin1(c.field));
        ASSERT_TRUE(waitFor([&] {
            // The field is looked up again inside the wait, because it may be created after the
            // card appears.
            field = card->findChild<QWidget *>(QString::fromLatin1(c.field));
            return field && QApplication::focusWidget() == field;
        })) << "focus on "
            << (QApplication::focusWidget() ? pathOf(QApplication::focusWidget()).toStdString() : "nothing");
        // Collapsed so the next case's card is the one that takes the focus.
        card->setExpanded(false);
    }
}

TEST_F(AccessibleTreeTest, AnExpandedCardNearTheBottomIsScrolledIntoView)
{
    // Thirty notes stored for the current day give the list more rows than its viewport holds.
    for (int i = 0; i < 30; ++i) {
        auto note = std::make_shared<Note>();
        note->assignTitle(QStringLiteral("Note %1").arg(i));
        AppState::instance().store().storeRecord(*note);
    }
    journal()->getRecordsForCurrentDate();
    ASSERT_TRUE(waitFor([&] { return !journal()->isLoading(); }));
    RecordListView *list = journal()->list();
    const int rows = list->recordModel()->rowCount();
    ASSERT_GE(rows, 30);
    // room is the viewport's height, the fold below which a row is out of view.
    const int room = list->viewport()->height();
    // The last row whose top is on screen: its card opens below the fold.
    int row = 0;
    // Advances while the next row's top is still inside the viewport, so row ends as the last row
    // starting on screen; with 40-pixel rows from 0 in a 1000-pixel viewport it stops at row 24,
    // top 960, because row 25 starts at 1000.
    while (row + 1 < rows && list->visualRect(list->recordModel()->index(row + 1)).top() < room)
        ++row;
    // A precondition: growing this row by the difference between expanded and collapsed height
    // must push its bottom past the viewport, so passing really needs a scroll.
    ASSERT_GT(list->visualRect(list->recordModel()->index(row)).bottom() + RecordView::expandedHeight -
                  RecordView::collapsedHeight,
              room);
    list->setRowExpanded(row, true);
    EXPECT_TRUE(waitFor([&] {
        const QRect rect = list->visualRect(list->recordModel()->index(row));
        // Holds once the row lies wholly inside the viewport and is taller than a collapsed row,
        // that is, expanded and scrolled into view.
        return rect.top() >= 0 && rect.bottom() < room && rect.height() > RecordView::collapsedHeight;
    })) << "card at "
        << list->visualRect(list->recordModel()->index(row)).top();

    // Collapsed again and opened from its own expand button.
    RecordView *card = list->cardAt(row);
    ASSERT_NE(card, nullptr);
    card->setExpanded(false);
    // After scrolling to the top the row again starts on screen, but may run past the fold once
    // expanded.
    list->scrollToTop();
    QTest::qWait(20);
    ASSERT_LT(list->visualRect(list->recordModel()->index(row)).top(), room);
    // openCard may return null, and then the second half is not checked.
    if (RecordView *again = list->openCard(row, false)) {
        again->expandButton()->click();
        EXPECT_TRUE(waitFor([&] {
            const QRect rect = list->visualRect(list->recordModel()->index(row));
            return rect.top() >= 0 && rect.bottom() < room;
        }));
    }
}

TEST_F(AccessibleTreeTest, ARecordListShowsItsRowsAndTheControlsOfItsCards)
{
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("Plan the trip"));
    AppState::instance().store().storeRecord(*note);
    journal()->getRecordsForCurrentDate();
    ASSERT_TRUE(waitFor([&] { return !journal()->isLoading(); }));
    RecordView *card = journal()->addRecord(RecordType::Task);
    ASSERT_NE(card, nullptr);
    card->setTitle(QStringLiteral("Call with Ana"));
    QTest::qWait(20);

    // Down from the window to a control inside the open card.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(_window.get());
    // Searches down from the window's interface to reach the card's expand button through the
    // list.
    QAccessibleInterface *expand = findInTree(window, card->expandButton());
    ASSERT_NE(expand, nullptr) << "the card's Expand button is not in the window's tree";
    EXPECT_EQ(expand->text(QAccessible::Name), QStringLiteral("Collapse Call with Ana"));

    // And back up: every parent names the step down as one of its children.
    QStringList broken;
    QAccessibleInterface *step = expand;
    // Climbs from the button towards the window, at most 60 steps, checking at each step that the
    // parent's indexOfChild and child agree on this object.
    for (int depth = 0; step && step->object() != _window.get() && depth < 60; ++depth) {
        QAccessibleInterface *parent = step->parent();
        if (!parent) {
            broken << pathOf(step->object()) + QStringLiteral(" has no parent");
            break;
        }
        const int index = parent->indexOfChild(step);
        // A negative index means the parent does not list this child at all.
        QAccessibleInterface *again = index >= 0 ? parent->child(index) : nullptr;
        if (!again || again->object() != step->object())
            broken << pathOf(step->object()) + QStringLiteral(" is not a child of ") +
                          pathOf(parent->object());
        step = parent;
    }
    EXPECT_TRUE(broken.isEmpty()) << broken.join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(step, nullptr);
    // The climb must end at the window itself, not at a missing parent or at the depth cap.
    EXPECT_EQ(step->object(), _window.get());

    // The list's children are its rows: the open card as itself, the
    // painted note as an item named by its title that opens when pressed.
    RecordListView *list = journal()->list();
    QAccessibleInterface *listIface = QAccessible::queryAccessibleInterface(list);
    // One accessible child per model row, whether that row is an open card or painted.
    ASSERT_EQ(listIface->childCount(), list->recordModel()->rowCount());
    const int cardRow = list->rowOfCard(card);
    ASSERT_GE(cardRow, 0);
    QAccessibleInterface *cardIface = listIface->child(cardRow);
    ASSERT_NE(cardIface, nullptr);
    EXPECT_EQ(cardIface->object(), card);
    EXPECT_EQ(cardIface->role(), QAccessible::ListItem);
    EXPECT_TRUE(cardIface->state().expanded);
    EXPECT_EQ(cardIface->parent(), listIface);

    int noteRow = -1;
    for (int row = 0; row < list->recordModel()->rowCount(); ++row) {
        // The note's row is found by comparing record ids.
        if (list->recordModel()->recordRow(row).id == note->id())
            noteRow = row;
    }
    ASSERT_GE(noteRow, 0);
    // A precondition: the note must still be a painted row, not an open card.
    ASSERT_EQ(list->cardAt(noteRow), nullptr) << "the note should still be painted";
    QAccessibleInterface *row = listIface->child(noteRow);
    ASSERT_NE(row, nullptr);
    // A painted row has no QObject behind it, yet it still gives a role, a name, a description, a
    // state and a rectangle.
    EXPECT_EQ(row->object(), nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Plan the trip"));
    EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("Note"));
    EXPECT_TRUE(row->state().collapsed);
    EXPECT_TRUE(row->state().focusable);
    EXPECT_EQ(listIface->indexOfChild(row), noteRow);
    EXPECT_EQ(row->parent(), listIface);
    EXPECT_FALSE(row->rect().isEmpty());
    QAccessibleActionInterface *actions = row->actionInterface();
    ASSERT_NE(actions, nullptr);
    // Pressing the row's action opens it as a card, makes it the current row, and makes the card
    // the row's accessible child in its place.
    actions->doAction(QAccessibleActionInterface::pressAction());
    RecordView *noteCard = list->cardAt(noteRow);
    ASSERT_NE(noteCard, nullptr);
    EXPECT_TRUE(noteCard->expanded());
    EXPECT_EQ(listIface->child(noteRow)->object(), noteCard);
    EXPECT_EQ(list->currentIndex().row(), noteRow);
}

TEST_F(AccessibleTreeTest, EveryTabStopIsAControlWithAName)
{
    RecordView *card = journal()->addRecord(RecordType::Task);
    ASSERT_NE(card, nullptr);
    card->setTitle(QStringLiteral("Call with Ana"));
    QTest::qWait(20);
    // The walk starts on the first rail button and ends when Tab comes back to it or after 80
    // presses.
    QWidget *first = screen()->railButton(0);
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == first; }));
    QStringList unnamed;
    QList<QWidget *> visited;
    for (int step = 0; step < 80; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // Null focus means Tab moved the keyboard out of the window.
        ASSERT_NE(focus, nullptr) << "the focus left the window after " << step << " tabs";
        if (focus == first)
            break;
        visited << focus;
        // Names are read through the accessible interface, so names given only there count as
        // well.
        const QString name = QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name);
        if (name.trimmed().isEmpty())
            unnamed << pathOf(focus);
    }
    EXPECT_TRUE(unnamed.isEmpty()) << "Tab stops without a name:\n  "
                                   << unnamed.join(QStringLiteral("\n  ")).toStdString();
    // The walk went through the open card, not around it.
    EXPECT_TRUE(visited.contains(card->expandButton()));
    EXPECT_TRUE(visited.contains(journal()->addButton()));
}

TEST_F(AccessibleTreeTest, KeysAControlInACardLeavesAloneDoNotMoveAlongTheList)
{
    // A note is added before the task, so the list has another row the arrows could move to.
    journal()->addRecord(RecordType::Note);
    RecordView *card = journal()->addRecord(RecordType::Task);
    ASSERT_NE(card, nullptr);
    card->setTitle(QStringLiteral("Quarter report"));
    auto *tabs = qobject_cast<QTabWidget *>(card->body());
    ASSERT_NE(tabs, nullptr);
    // The third tab is brought to the front so the attachments table is shown and can take the
    // focus.
    tabs->setCurrentIndex(2);
    QTest::qWait(20);
    auto *table = card->findChild<QAbstractItemView *>(QStringLiteral("AttachmentsTable"));
    ASSERT_NE(table, nullptr);
    // With nothing to move to, the table passes the arrows on.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown}) {
        // Focus is set again before each key, so one key that moved it away does not spoil the
        // next case.
        table->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitFor([&] { return table->hasFocus(); }));
        QTest::keyClick(table, key);
        // A zero wait lets any focus change the key caused take effect before it is checked.
        QTest::qWait(0);
        EXPECT_EQ(QApplication::focusWidget(), table)
            << key << ": focus went to "
            << (QApplication::focusWidget() ? pathOf(QApplication::focusWidget()).toStdString() : "nothing");
    }
}

TEST_F(AccessibleTreeTest, CollapsingACardFromItsButtonLeavesTheKeyboardOnItsRow)
{
    RecordView *card = journal()->addRecord(RecordType::Note);
    ASSERT_NE(card, nullptr);
    card->setTitle(QStringLiteral("Plan the trip"));
    RecordListView *list = journal()->list();
    // The card's row is kept, since after collapsing there is no card left to ask.
    const int row = list->rowOfCard(card);
    ASSERT_GE(row, 0);
    QToolButton *collapse = card->expandButton();
    collapse->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return collapse->hasFocus(); }));
    // Space on the focused button collapses the card, as a click would.
    QTest::keyClick(collapse, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return list->cardAt(row) == nullptr; })) << "the card should go back to paint";
    // The keyboard lands on the list itself, with its current index on the collapsed card's row.
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentIndex().row(), row);
    // And Return opens it again from there.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return list->cardAt(row) && list->cardAt(row)->expanded(); }));
}
