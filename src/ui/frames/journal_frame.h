#pragma once

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <vector>

class EmptyListHint;
class QLabel;
class QPushButton;
class QToolButton;
class RecordListView;
class RecordView;
class SheetBarrier;

// The journal: the records created on one day as a list of cards, day
// navigation, and adding records of the six types to the day shown. The day's
// rows come from the index alone; collapsed cards are painted, and a row
// becomes a real card only while it is open (RecordListView).
class JournalFrame : public QWidget
{
    Q_OBJECT
public:
    explicit JournalFrame(QWidget *parent = nullptr);
    ~JournalFrame() override;

    const QDateTime &currentDate() const { return _currentDate; }
    // True until the first day has been listed.
    bool isLoading() const { return _initialLoadPending; }

    void getRecordsForCurrentDate();
    // Shows the day of the given moment.
    void showDate(const QDateTime &moment);
    // Shows the given day, keeping the time of day held.
    void goToDate(QDate day);
    // Opens a calendar under the date; picking a day shows it.
    void _showCalendar();
    void _previousPage();
    void _nextPage();
    void _resetToCurrentDate();
    void _showAddOptions();
    // Adds a new record of the type ("person", "org", ...) to the day shown,
    // as an expanded card at the bottom.
    RecordView *addRecord(const QString &type);
    void _scrollToBottom();
    void _onStoreUpdated();

    QLabel *dateLabel() const { return _dateLabel; }
    QToolButton *addButton() const { return _addButton; }
    QToolButton *calendarButton() const { return _calendarButton; }
    // The line saying the day has no records.
    EmptyListHint *emptyLine() const { return _emptyLine; }
    QWidget *calendar() const { return _calendar; }
    QToolButton *previousButton() const { return _previousButton; }
    QToolButton *nextButton() const { return _nextButton; }
    // The day's cards.
    RecordListView *list() const { return _list; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _updateDateLabel();
    void _refreshIcons();
    void _updateEmptyLine();
    // Drops the row of a record whose file turned out to hold none.
    void _dropUnreadable(const QString &id);

    QDateTime _currentDate;
    quint64 _storeListener = 0;
    bool _firstLoadDone = false;
    bool _initialLoadPending = true;

    QLabel *_dateLabel = nullptr;
    QToolButton *_previousButton = nullptr;
    QToolButton *_nextButton = nullptr;
    QToolButton *_addButton = nullptr;
    QToolButton *_calendarButton = nullptr;
    EmptyListHint *_emptyLine = nullptr;
    QPointer<QWidget> _calendar;
    RecordListView *_list = nullptr;
};

// The sheet of six add rows that slides up from the bottom of the window.
class AddRecordSheet : public QDialog
{
    Q_OBJECT
public:
    explicit AddRecordSheet(QWidget *parent = nullptr);
    ~AddRecordSheet() override;

    // The six rows, in order.
    const std::vector<QPushButton *> &rows() const { return _rows; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<QPushButton *> _rows;
    QPointer<SheetBarrier> _barrier;

Q_SIGNALS:
    // The type name of the row chosen ("person", "org", ...).
    void chosen(const QString &type);
};
