#include "views/nested_task_list.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "records/index_record.h"
#include "records/ks_record.h"
#include "records/record_sink.h"
#include "records/task.h"
#include "store/index.h"
#include "store/store.h"
#include "util/guard.h"
#include "views/card_parts.h"
#include "views/record_view.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

namespace {

const QString loggerName = QStringLiteral("RecordView");

} // namespace

NestedTaskList::NestedTaskList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NestedTaskList"));
    // As tall as the entries, and free to take more room than that.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

NestedTaskList::~NestedTaskList()
{
    // The next card for each of these tasks starts as the user left it.
    for (const Entry &entry : _entries) {
        if (entry.card)
            AppState::instance().setExpandedStatus(entry.id, entry.card->expanded());
    }
}

void NestedTaskList::remember(const std::shared_ptr<Task> &task)
{
    _remembered[task->id()] = task;
}

void NestedTaskList::forget(const QString &id)
{
    _remembered.erase(id);
}

NestedTaskList::Entry NestedTaskList::_resolve(const QString &id, const IndexRecord *row)
{
    Entry entry;
    entry.id = id;
    QString title;
    if (auto it = _remembered.find(id); it != _remembered.end()) {
        entry.record = it->second;
        entry.isTask = true;
        title = it->second->title();
    } else if (row) {
        entry.isTask = row->type() == RecordType::Task;
        title = row->title();
    }
    // A task still titled as new opens ready for its title to be typed.
    entry.expanded =
        entry.isTask && (title == QStringLiteral("Task") || AppState::instance().getExpandedStatus(id));
    return entry;
}

void NestedTaskList::setTaskIds(const QStringList &ids)
{
    // Entries shown already keep their cards and state; a task linked twice
    // gets an entry for each link.
    std::unordered_multimap<QString, size_t> old;
    for (size_t i = 0; i < _entries.size(); ++i)
        old.emplace(_entries[i].id, i);
    std::vector<bool> kept(_entries.size(), false);

    // The index answers for every new id in one query; only ids it does not
    // return (inactive or missing records) are asked for one by one.
    QStringList newIds;
    for (const QString &id : ids) {
        if (!old.contains(id) && !_remembered.contains(id))
            newIds.append(id);
    }
    std::unordered_map<QString, std::shared_ptr<IndexRecord>> rows;
    if (!newIds.isEmpty()) {
        guarded(loggerName, [&] {
            Store &store = AppState::instance().store();
            for (auto &row : store.index().getRecordsByIds(newIds))
                rows.emplace(row->id(), row);
            for (const QString &id : newIds) {
                if (!rows.contains(id))
                    rows.emplace(id, store.getIndexRecord(id));
            }
        });
    }

    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(ids.size()));
    for (const QString &id : ids) {
        auto range = old.equal_range(id);
        auto it = range.first;
        while (it != range.second && kept[it->second])
            ++it;
        if (it != range.second) {
            kept[it->second] = true;
            entries.push_back(std::move(_entries[it->second]));
            continue;
        }
        auto row = rows.find(id);
        entries.push_back(_resolve(id, row != rows.end() ? row->second.get() : nullptr));
    }
    for (size_t i = 0; i < _entries.size(); ++i) {
        if (!kept[i])
            _dropCard(_entries[i]);
    }
    _entries = std::move(entries);
    for (const QString &id : ids)
        _remembered.erase(id);
    _relayout();
    _fill();
}

int NestedTaskList::_height(const Entry &entry)
{
    if (!entry.isTask)
        return 0;
    return (entry.expanded ? RecordView::expandedHeight : RecordView::collapsedHeight) + spacing;
}

void NestedTaskList::_relayout()
{
    int top = 0;
    for (size_t i = 0; i < _entries.size(); ++i) {
        Entry &entry = _entries[i];
        entry.top = top;
        top += _height(entry);
        if (entry.card) {
            entry.card->setGeometry(0, entry.top, width(), _height(entry) - spacing);
            entry.card->setRowShade(i % 2 == 0 ? 1 : 2);
        }
    }
    if (top != _contentHeight) {
        _contentHeight = top;
        _tellOwnerCard();
    }
}

void NestedTaskList::_tellOwnerCard()
{
    // A hidden tab's layouts do not pass a new minimum on by themselves:
    // each level up to the owner's card is told, and the card lays out anew.
    updateGeometry();
    for (QWidget *parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (qobject_cast<RecordView *>(parent)) {
            QCoreApplication::postEvent(parent, new QEvent(QEvent::LayoutRequest));
            break;
        }
        parent->updateGeometry();
    }
}

QSize NestedTaskList::sizeHint() const
{
    return minimumSizeHint();
}

QSize NestedTaskList::minimumSizeHint() const
{
    // Only while shown: the owner's other tabs keep the card's own height.
    return QSize(0, isVisible() ? _contentHeight : 0);
}

QRect NestedTaskList::visiblePart() const
{
    if (!isVisible())
        return {};
    // The list's rectangle cut by every ancestor up to the window: what an
    // outer scroll area shows of it.
    QRect part = rect();
    const QWidget *child = this;
    QPoint offset; // the child's origin in the list's coordinates
    for (const QWidget *parent = parentWidget(); parent && !child->isWindow();
         parent = parent->parentWidget()) {
        offset -= child->pos();
        part &= parent->rect().translated(offset);
        if (part.isEmpty() || parent->isWindow())
            break;
        child = parent;
    }
    return part;
}

void NestedTaskList::_watchAncestors()
{
    for (const QPointer<QWidget> &watched : _watched) {
        if (watched)
            watched->removeEventFilter(this);
    }
    _watched.clear();
    for (QWidget *parent = parentWidget(); parent; parent = parent->parentWidget()) {
        parent->installEventFilter(this);
        _watched.emplace_back(parent);
        if (parent->isWindow())
            break;
    }
}

bool NestedTaskList::eventFilter(QObject *watched, QEvent *event)
{
    // Scrolling an outer list moves the owner's card or a widget above it;
    // a resized window or dialog shows more or less of the list.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        _scheduleFill();
    return QWidget::eventFilter(watched, event);
}

bool NestedTaskList::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange && isVisible())
        _watchAncestors();
    return QWidget::event(event);
}

QList<RecordView *> NestedTaskList::cards() const
{
    QList<RecordView *> result;
    for (const Entry &entry : _entries) {
        if (entry.card)
            result.append(entry.card);
    }
    return result;
}

void NestedTaskList::_scheduleFill()
{
    if (_fillPending)
        return;
    _fillPending = true;
    QTimer::singleShot(0, this, guard(loggerName, [this] {
                           _fillPending = false;
                           _fill();
                       }));
}

void NestedTaskList::_fill()
{
    if (!isVisible() || _entries.empty())
        return;
    const QRect part = visiblePart();
    // Scrolled out of sight: the cards already made stay until the list
    // comes back near the screen, and none are made.
    const int viewTop = part.isEmpty() ? -overscan * 4 : part.top();
    const int viewHeight = part.isEmpty() ? 0 : part.height();
    const int low = viewTop - overscan;
    const int high = viewTop + viewHeight + overscan;

    // Cards well outside the built range go, unless the user is working in one.
    QWidget *focus = QApplication::focusWidget();
    for (Entry &entry : _entries) {
        if (!entry.card)
            continue;
        const int bottom = entry.top + _height(entry);
        if ((bottom < low - overscan || entry.top > high + overscan) &&
            !(focus && entry.card->isAncestorOf(focus)))
            _dropCard(entry);
    }

    // The first entry that reaches into the range.
    auto first = std::partition_point(_entries.begin(), _entries.end(),
                                      [&](const Entry &entry) { return entry.top + _height(entry) <= low; });
    QDeadlineTimer deadline(sliceBudgetMs);
    bool heightsChanged = false;
    bool more = false;
    int made = 0;
    // Visible entries first, then the margins around them.
    for (int pass = 0; pass < 2 && !more; ++pass) {
        for (auto it = first; it != _entries.end() && it->top < high; ++it) {
            const bool visible = it->top + _height(*it) > viewTop && it->top < viewTop + viewHeight;
            if ((pass == 0) != visible || !it->isTask || it->card)
                continue;
            if (made > 0 && deadline.hasExpired()) {
                more = true;
                break;
            }
            if (!_makeCard(static_cast<size_t>(it - _entries.begin())))
                heightsChanged = true;
            ++made;
        }
    }
    if (heightsChanged) {
        _relayout();
        more = true;
    }
    if (more)
        _scheduleFill();
}

bool NestedTaskList::_makeCard(size_t index)
{
    Entry &entry = _entries[index];
    if (!entry.record)
        guarded(loggerName, [&] { entry.record = AppState::instance().store().getRecord(entry.id); });
    auto task = std::dynamic_pointer_cast<Task>(entry.record);
    if (!task) {
        // Missing file or not a task: the entry stays, empty.
        entry.isTask = false;
        entry.record.reset();
        return false;
    }
    RecordView *card = createRecordView(task, entry.expanded, this);
    if (!card) {
        entry.isTask = false;
        return false;
    }
    card->setRowShade(index % 2 == 0 ? 1 : 2);
    card->setGeometry(0, entry.top, width(), _height(entry) - spacing);
    connect(card, &RecordView::expandedChanged, this,
            guard(loggerName, [this, card](bool expanded) { _onCardExpanded(card, expanded); }));
    entry.card = card;
    card->show();
    if (!_focusId.isEmpty() && entry.id == _focusId) {
        _focusId.clear();
        card->focusFirstField();
    }
    return true;
}

void NestedTaskList::_dropCard(Entry &entry)
{
    if (!entry.card)
        return;
    AppState::instance().setExpandedStatus(entry.id, entry.card->expanded());
    RecordView *card = entry.card;
    entry.card = nullptr;
    entry.record.reset();
    disconnect(card, nullptr, this, nullptr);
    card->hide();
    card->deleteLater();
}

void NestedTaskList::_onCardExpanded(RecordView *card, bool expanded)
{
    for (Entry &entry : _entries) {
        if (entry.card == card) {
            entry.expanded = expanded;
            // Remembered at once: a card made for this task before this list
            // is gone (the owner's card collapsed and expanded again) must
            // start the same way.
            AppState::instance().setExpandedStatus(entry.id, expanded);
            break;
        }
    }
    _relayout();
    _scheduleFill();
}

void NestedTaskList::scrollToEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(_entries.size()))
        return;
    const Entry &entry = _entries[static_cast<size_t>(index)];
    // The nearest scrolling ancestor brings the entry's top into view, and
    // as much of the entry below it as fits.
    for (QWidget *parent = parentWidget(); parent; parent = parent->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(parent);
        if (!area || !area->viewport()->isAncestorOf(this))
            continue;
        QScrollBar *bar = area->verticalScrollBar();
        const int top = mapTo(area->viewport(), QPoint(0, entry.top)).y();
        const int bottom = top + std::max(_height(entry) - spacing, 1);
        const int view = area->viewport()->height();
        int delta = 0;
        if (top < 0 || bottom - top > view)
            delta = top;
        else if (bottom > view)
            delta = bottom - view;
        if (delta != 0)
            bar->setValue(bar->value() + delta);
        break;
    }
    _fill();
}

void NestedTaskList::focusEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(_entries.size()))
        return;
    _focusId = _entries[static_cast<size_t>(index)].id;
    scrollToEntry(index);
    if (RecordView *card = _entries[static_cast<size_t>(index)].card) {
        _focusId.clear();
        card->focusFirstField();
    }
}

void NestedTaskList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _relayout();
    _fill();
}

void NestedTaskList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _watchAncestors();
    // The list's height counts again.
    _tellOwnerCard();
    _relayout();
    _fill();
}

void NestedTaskList::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _tellOwnerCard();
}

NestedTasksTab::NestedTasksTab(std::shared_ptr<KSRecord> owner, const QString &tag, const QString &loggerName,
                               QWidget *parent)
    : QWidget(parent), _owner(std::move(owner)), _tag(tag), _loggerName(loggerName)
{
    setObjectName(QStringLiteral("NestedTasksTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    QVBoxLayout *column = nullptr;
    QFrame *card = cardparts::sectionCard(this, &column, QStringLiteral("TasksCard"));
    outer->addWidget(card);

    auto *headingRow = new QHBoxLayout;
    _title = cardparts::heading(tr("Tasks"), card);
    headingRow->addWidget(_title, 1);
    _add = cardparts::textButton(tr("Add"), card);
    _add->setObjectName(QStringLiteral("TasksAdd"));
    headingRow->addWidget(_add);
    column->addLayout(headingRow);

    _list = new NestedTaskList(card);
    column->addWidget(_list, 1);

    connect(_add, &QToolButton::clicked, this, guard(_loggerName, [this] { addTask(); }));
    connect(_owner.get(), &KSRecord::changed, this, guard(_loggerName, [this] { rebuild(); }));
    rebuild();
}

void NestedTasksTab::rebuild()
{
    QStringList ids;
    for (const KSRecordLinkPtr &link : _owner->getLinksByTag(_tag))
        ids.append(link->recordId());
    _list->setTaskIds(ids);
}

std::shared_ptr<Task> NestedTasksTab::addTask()
{
    auto task = std::make_shared<Task>();
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(task->id());
    link->setRecordTitle(task->title());
    link->setRecordType(RecordType::Task);
    link->addTag(_tag);
    // The card for the new task edits this very object.
    _list->remember(task);
    // The owner first: it is stored at once with the new link.
    _owner->addLink(link);
    try {
        AppState::instance().recordSink().storeRecord(*task);
    } catch (const std::exception &e) {
        // Left in place, the link would point at a record that was never written.
        _list->forget(task->id());
        _owner->removeLink(task->id());
        rebuild();
        getLogger(_loggerName)
            .error(QStringLiteral("Could not add a task to \"%1\": %2")
                       .arg(_owner->title(), QString::fromUtf8(e.what())));
        return nullptr;
    }
    rebuild();
    const auto &entries = _list->entries();
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
        if (entries[static_cast<size_t>(i)].id == task->id()) {
            _list->focusEntry(i);
            break;
        }
    }
    return task;
}
