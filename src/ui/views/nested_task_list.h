#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class IndexRecord;
class KSRecord;
class QLabel;
class QToolButton;
class RecordView;
class Task;

// The nested task cards of a meeting or a project, one entry per linked task
// in link order. The list is as tall as its entries, so that a whole task
// card can be seen and used: it has no scroll bar of its own, and the list
// or dialog that shows the owner's card scrolls instead (the owner's card
// grows with it). A project can hold hundreds of tasks, so the list makes a
// card only for the entries in or near the part of it that is on screen and
// drops cards that have scrolled far away; the cards are made in time-boxed
// slices, so that a jump through the list never holds the window for long.
//
// Each entry's height is known before its card exists: the index row of its
// target tells whether it is a task and whether it opens expanded (a task
// still titled "Task", or one whose card was last left expanded).
class NestedTaskList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int spacing = 4;
    // Card making stops after this long in one turn of the event loop and
    // goes on in the next. A collapsed task card takes about a millisecond
    // to make, and the turn still has to paint the cards in view.
    static constexpr int sliceBudgetMs = 4;
    // Cards are made this far beyond the visible part, so that scrolling
    // finds them ready.
    static constexpr int overscan = 240;

    struct Entry
    {
        QString id;
        // False for a link whose target is missing or not a task: an empty
        // entry without height.
        bool isTask = false;
        bool expanded = false;
        int top = 0;
        // Held only while the entry has a card.
        std::shared_ptr<KSRecord> record;
        QPointer<RecordView> card;
    };

    explicit NestedTaskList(QWidget *parent = nullptr);
    ~NestedTaskList() override;

    // Shows these tasks, in order. Entries already shown for the same ids
    // keep their cards.
    void setTaskIds(const QStringList &ids);
    // A task that the index may not know yet (just created): its entry shows
    // this very object.
    void remember(const std::shared_ptr<Task> &task);
    void forget(const QString &id);

    const std::vector<Entry> &entries() const { return _entries; }
    // The cards that exist now, in list order.
    QList<RecordView *> cards() const;
    // Whether card making goes on in a later turn of the event loop.
    bool isFilling() const { return _fillPending; }
    // The height of every entry together: the list's height while shown.
    int contentHeight() const { return _contentHeight; }
    // The part of the list that is on screen now, in the list's coordinates
    // (empty while it is hidden or scrolled out of sight).
    QRect visiblePart() const;
    // Scrolls the nearest scrolling ancestor so that the entry is in view,
    // and makes its card.
    void scrollToEntry(int index);
    // Scrolls to the entry and puts the keyboard in its card's first field,
    // once the card is made if it is not yet.
    void focusEntry(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Follows the moves and resizes of every ancestor: scrolling an outer
    // list moves one of them.
    void _watchAncestors();
    // The list's height changed, or whether it counts (it counts only while
    // shown): the owner's card fits its height to it.
    void _tellOwnerCard();
    Entry _resolve(const QString &id, const IndexRecord *row);
    static int _height(const Entry &entry);
    void _relayout();
    void _fill();
    void _scheduleFill();
    bool _makeCard(size_t index);
    void _dropCard(Entry &entry);
    void _onCardExpanded(RecordView *card, bool expanded);

    std::vector<Entry> _entries;
    std::map<QString, std::shared_ptr<Task>> _remembered;
    // The entry whose card takes the focus when it is made.
    QString _focusId;
    std::vector<QPointer<QWidget>> _watched;
    int _contentHeight = 0;
    bool _fillPending = false;
};

// The "Tasks" tab of a meeting or a project: a card with the heading, an
// "Add" button that creates a task linked with the tab's tag, and the nested
// task cards. It follows the owner's links whenever the owner notifies.
class NestedTasksTab : public QWidget
{
    Q_OBJECT
public:
    NestedTasksTab(std::shared_ptr<KSRecord> owner, const QString &tag, const QString &loggerName,
                   QWidget *parent = nullptr);

    const QString &tag() const { return _tag; }
    QLabel *titleLabel() const { return _title; }
    QToolButton *addButton() const { return _add; }
    NestedTaskList *list() const { return _list; }

    // Creates a task, links it from the owner (which stores the owner at
    // once) and stores the task. When the task cannot be stored, the link is
    // taken out again, so that the owner never points at a record that was
    // never written, and the error is shown; returns null then.
    std::shared_ptr<Task> addTask();
    // Shows the owner's current links with the tag.
    void rebuild();

private:
    std::shared_ptr<KSRecord> _owner;
    QString _tag;
    QString _loggerName;
    QLabel *_title = nullptr;
    QToolButton *_add = nullptr;
    NestedTaskList *_list = nullptr;
};
