#pragma once

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class IndexRecord;
class KSRecord;
class QDeadlineTimer;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class RecordView;
class SheetBarrier;

// The journal: the records created on one day as a list of cards, day
// navigation, and adding records of the six types to the day shown.
class JournalFrame : public QWidget
{
    Q_OBJECT
public:
    explicit JournalFrame(QWidget *parent = nullptr);
    ~JournalFrame() override;

    const QDateTime &currentDate() const { return _currentDate; }
    const std::vector<RecordView *> &recordViews() const { return _recordViews; }
    // True while cards of the last reload are still being made.
    bool isLoading() const { return _initialLoadPending || _loading; }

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
    // Adds a new record of the type ("person", "org", ...) to the day shown.
    RecordView *addRecord(const QString &type);
    void _scrollToBottom();
    void _onStoreUpdated();

    QLabel *dateLabel() const { return _dateLabel; }
    QToolButton *addButton() const { return _addButton; }
    QToolButton *calendarButton() const { return _calendarButton; }
    // The line saying the day has no records.
    QLabel *emptyLine() const { return _emptyLine; }
    QWidget *calendar() const { return _calendar; }
    QToolButton *previousButton() const { return _previousButton; }
    QToolButton *nextButton() const { return _nextButton; }
    QScrollArea *scrollArea() const { return _scroll; }

    // Cards are read and made in slices of about this many milliseconds per
    // event-loop turn (and at least one card), so that a day with many
    // records never makes the window stutter. The cards of the day before are
    // deleted in the same slices.
    static constexpr int sliceBudgetMs = 6;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _rememberExpanded();
    void _clearCards();
    void _appendCard(RecordView *card);
    void _makeNextCards(quint64 generation);
    // Deletes discarded cards until the deadline; true when none are left.
    bool _deleteDiscarded(const QDeadlineTimer &deadline);
    void _updateDateLabel();
    void _refreshIcons();
    void _updateEmptyLine();

    QDateTime _currentDate;
    std::vector<RecordView *> _recordViews;
    // Index rows of the day shown whose cards are still to be made, in
    // reverse order (taken from the back).
    std::vector<std::shared_ptr<IndexRecord>> _pending;
    // Hidden cards of the day shown before, deleted a few at a time.
    std::vector<RecordView *> _discarded;
    bool _loading = false;
    quint64 _generation = 0;
    quint64 _storeListener = 0;
    bool _firstLoadDone = false;
    bool _initialLoadPending = true;

    QLabel *_dateLabel = nullptr;
    QToolButton *_previousButton = nullptr;
    QToolButton *_nextButton = nullptr;
    QToolButton *_addButton = nullptr;
    QToolButton *_calendarButton = nullptr;
    QLabel *_emptyLine = nullptr;
    QPointer<QWidget> _calendar;
    QScrollArea *_scroll = nullptr;
    QWidget *_list = nullptr;
    QVBoxLayout *_listLayout = nullptr;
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
