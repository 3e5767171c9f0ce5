/*
 * Lets accessibility tools see RecordListView as a list whose children are its rows. Painted rows
 * get small RecordRowAccessible objects, while a row with a real card answers through that card's
 * widget interface, wrapped as RecordCardAccessible. The factory that
 * installRecordListAccessibility installs once builds the list and card interfaces when Qt asks
 * for them. Row interfaces are registered with QAccessible and cached by row number in the list
 * interface. Any change to the model's rows or layout deletes them, because a cached number would
 * then name another row.
 */
#include "widgets/record_list_accessible.h"

#include "records/ks_record.h"
#include "views/record_view.h"
#include "widgets/record_list.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>

namespace {

// A card of a list sits in the list's viewport, so the list is the card's grandparent. Returns
// null for a card with no parent, or whose grandparent is not a RecordListView.
RecordListView *listOfCard(const QWidget *card)
{
    const QWidget *viewport = card->parentWidget();
    return viewport ? qobject_cast<RecordListView *>(viewport->parentWidget()) : nullptr;
}

// Sets all three flags together, so exactly one of expanded and collapsed is reported.
void addExpansion(QAccessible::State &state, bool expanded)
{
    state.expandable = true;
    state.expanded = expanded;
    state.collapsed = !expanded;
}

// A row painted by the list: a list item named by the record's title, which
// opens its card when pressed.
class RecordRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    RecordRowAccessible(RecordListView *view, const QModelIndex &index) : _view(view), _index(index) {}

    // Turns false once the view is destroyed (the QPointer goes null) or the row is removed (the
    // persistent index goes invalid).
    bool isValid() const override { return _view && _index.isValid(); }
    // No QObject, since the row is only painted; focusChild and indexOfChild rely on this to tell
    // painted rows from real cards.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _view ? _view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return _view ? QAccessible::queryAccessibleInterface(_view.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return _index.data(Qt::DisplayRole).toString();
        case QAccessible::Description:
            return recordTypeLabel(_index.data(RecordListModel::TypeRole).toString());
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect is in viewport coordinates, while accessibility rects are global, so the
        // top-left is mapped through the viewport.
        const QRect local = _view->visualRect(_index);
        return QRect(_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        // The current index stands for selection; focused also needs the view itself to hold
        // keyboard focus.
        const bool current = _view->currentIndex() == _index;
        state.selected = current;
        state.focused = current && _view->hasFocus();
        const QRect shown = _view->visualRect(_index);
        // Interfaces can exist for any row, so rows scrolled out of the viewport must say they are
        // offscreen.
        if (!shown.intersects(_view->viewport()->rect()))
            state.offscreen = true;
        addExpansion(state, _view->isRowExpanded(_index.row()));
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        if (name == setFocusAction()) {
            _view->setCurrentIndex(_index);
            _view->setFocus(Qt::OtherFocusReason);
        } else if (name == pressAction()) {
            // Pressing makes the row current and expands its card, the same result as opening it
            // with the mouse.
            _view->setCurrentIndex(_index);
            _view->setRowExpanded(_index.row(), true);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<RecordListView> _view;
    QPersistentModelIndex _index;
};

// The list itself: its children are its rows, nothing else (the scroll bars
// and the viewport are how it shows them, not what it holds).
class RecordListAccessible : public QAccessibleWidget
{
public:
    explicit RecordListAccessible(RecordListView *view) : QAccessibleWidget(view, QAccessible::List)
    {
        // Rows move when rows come and go; their interfaces are made again.
        QAbstractItemModel *model = view->recordModel();
        // _context is the connections' context object, so they are cut when this interface and its
        // member are destroyed.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            QObject::connect(model, signal, &_context, [this] { _dropRows(); });
        QObject::connect(model, &QAbstractItemModel::rowsMoved, &_context, [this] { _dropRows(); });
        QObject::connect(model, &QAbstractItemModel::modelReset, &_context, [this] { _dropRows(); });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &_context, [this] { _dropRows(); });
    }
    // Registered row interfaces would otherwise outlive the list that answers for them.
    ~RecordListAccessible() override { _dropRows(); }

    RecordListView *view() const { return static_cast<RecordListView *>(widget()); }

    // Counts every row the model holds, not only those on screen.
    int childCount() const override { return view()->recordModel()->rowCount(); }

    QAccessibleInterface *child(int index) const override
    {
        RecordListView *list = view();
        if (index < 0 || index >= list->recordModel()->rowCount())
            return nullptr;
        // A row with a real card answers with the card's interface, so its controls can be
        // reached.
        if (RecordView *card = list->cardAt(index))
            return QAccessible::queryAccessibleInterface(card);
        // For example, the first ask for row 3 creates and registers an interface, and later asks
        // return the same one until a model change drops it.
        auto it = _rows.constFind(index);
        if (it != _rows.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto *row = new RecordRowAccessible(list, list->recordModel()->index(index));
        _rows.insert(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        // Cards are found by their widget; a card that belongs to another list is not a child
        // here.
        if (auto *card = qobject_cast<RecordView *>(child->object())) {
            if (listOfCard(card) != view())
                return -1;
            return view()->rowOfCard(card);
        }
        // A linear scan, which stays short because only rows that were asked for are cached.
        for (auto it = _rows.constBegin(); it != _rows.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        RecordListView *list = view();
        // Qt passes global coordinates, but indexAt expects viewport coordinates.
        const QPoint pos = list->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = list->indexAt(pos);
        return index.isValid() ? child(index.row()) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        if (!current.isValid())
            return nullptr;
        QAccessibleInterface *row = child(current.row());
        // Only a real card has an object and controls that can hold focus; a painted row is itself
        // the focus.
        if (row && row->object()) {
            // Inside a card the focus is on one of its controls.
            if (QAccessibleInterface *inner = row->focusChild())
                return inner;
        }
        return row;
    }

private:
    void _dropRows()
    {
        // The cache is emptied before the deletions, so it never names an interface already
        // deleted.
        const auto ids = _rows.values();
        _rows.clear();
        for (QAccessible::Id id : ids)
            QAccessible::deleteAccessibleInterface(id);
    }

    QObject _context;
    // Mutable because the const child() fills it on demand.
    mutable QHash<int, QAccessible::Id> _rows;
};

// A real card in a list: a list item like the painted rows, whose parent is
// the list rather than the list's viewport.
class RecordCardAccessible : public QAccessibleWidget
{
public:
    explicit RecordCardAccessible(RecordView *card) : QAccessibleWidget(card, QAccessible::ListItem) {}

    QAccessibleInterface *parent() const override
    {
        // Skips the viewport, so a card's parent is the list that counts it among its children.
        if (RecordListView *list = listOfCard(widget()))
            return QAccessible::queryAccessibleInterface(list);
        return QAccessibleWidget::parent();
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        // The card's own description wins; without one, the record type's words are used.
        if (t == QAccessible::Description && text.isEmpty())
            return static_cast<RecordView *>(widget())->typeLabel();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // A card reports the same expansion flags as a painted row, taken from its own expanded
        // state.
        addExpansion(state, static_cast<RecordView *>(widget())->expanded());
        return state;
    }
};

QAccessibleInterface *recordListFactory(const QString &className, QObject *object)
{
    // Returning null for anything this factory does not handle leaves Qt to use its default
    // interfaces.
    if (!object || !object->isWidgetType())
        return nullptr;
    // Only an object that is a RecordListView and is asked with that exact class name gets the
    // list interface.
    if (className == QLatin1String("RecordListView")) {
        if (auto *list = qobject_cast<RecordListView *>(object))
            return new RecordListAccessible(list);
        return nullptr;
    }
    if (auto *card = qobject_cast<RecordView *>(object)) {
        // Asked once, with the card's own class name.
        if (className == QLatin1String(object->metaObject()->className()) && listOfCard(card))
            return new RecordCardAccessible(card);
    }
    return nullptr;
}

} // namespace

void installRecordListAccessibility()
{
    // A function-local static is initialised only once, so the factory is installed a single time
    // however often this runs.
    static const bool installed = [] {
        QAccessible::installFactory(recordListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString recordTypeLabel(const QString &type)
{
    // Shares the search page's words for the types.
    static const struct
    {
        // Each entry refers to the RecordType name string, so the label table and the type
        // constants cannot drift apart.
        const QString &type;
        const char *label;
    } labels[] = {{RecordType::Person, QT_TRANSLATE_NOOP("SearchFrame", "Person")},
                  {RecordType::Org, QT_TRANSLATE_NOOP("SearchFrame", "Organization")},
                  {RecordType::Meeting, QT_TRANSLATE_NOOP("SearchFrame", "Meeting")},
                  {RecordType::Note, QT_TRANSLATE_NOOP("SearchFrame", "Note")},
                  {RecordType::Project, QT_TRANSLATE_NOOP("SearchFrame", "Project")},
                  {RecordType::Task, QT_TRANSLATE_NOOP("SearchFrame", "Task")}};
    // Labels are translated at each call, so a language loaded later still applies; a name not in
    // the table is returned unchanged.
    for (const auto &entry : labels) {
        if (entry.type == type)
            return QCoreApplication::translate("SearchFrame", entry.label);
    }
    return type;
}
