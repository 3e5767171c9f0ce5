#include "journal_frame.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "app/theme_follower.h"
#include "records/ks_record.h"
#include "store/store.h"
#include "util/guard.h"
#include "views/record_view.h"
#include "widgets/dialogs/modal_sheet.h"
#include "widgets/empty_list_hint.h"
#include "widgets/record_list.h"
#include "widgets/title_bar.h"

#include <QApplication>
#include <QCalendarWidget>

#include "widgets/date_picker.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

const QString loggerName = QStringLiteral("JournalFrame");

const Logger &log()
{
    static const Logger logger = getLogger(loggerName);
    return logger;
}

struct AddRow
{
    QString text;
    char16_t icon;
    QString type;
    QString logLine;
};

const std::vector<AddRow> &addRows()
{
    static const std::vector<AddRow> rows = {
        {QStringLiteral(QT_TRANSLATE_NOOP("AddRecordSheet", "Add Person")), Icons::person, RecordType::Person,
         QStringLiteral("Storing person")},
        {QStringLiteral(QT_TRANSLATE_NOOP("AddRecordSheet", "Add Organization")), Icons::business,
         RecordType::Org, QStringLiteral("Storing org")},
        {QStringLiteral(QT_TRANSLATE_NOOP("AddRecordSheet", "Add Note")), Icons::description,
         RecordType::Note, QStringLiteral("Storing note")},
        {QStringLiteral(QT_TRANSLATE_NOOP("AddRecordSheet", "Add Meeting")), Icons::meetingRoom,
         RecordType::Meeting, QStringLiteral("Storing meeting")},
        {QStringLiteral(QT_TRANSLATE_NOOP("AddRecordSheet", "Add Task")), Icons::task, RecordType::Task,
         QStringLiteral("Storing task")},
        {QStringLiteral(QT_TRANSLATE_NOOP("AddRecordSheet", "Add Project")), Icons::work, RecordType::Project,
         QStringLiteral("Storing project")},
    };
    return rows;
}

// The icon is set by _refreshIcons(), which follows the theme.
QToolButton *makeIconButton(QWidget *parent, const QString &tooltip, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIconSize(QSize(28, 28));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip.section(QStringLiteral(" ("), 0, 0));
    button->setAutoRaise(true);
    return button;
}

// Set by the start-up benchmark: report the first paint and quit.
bool startupTimingRequested()
{
    static const bool requested = !qEnvironmentVariableIsEmpty("TESSARY_STARTUP_TIMING");
    return requested;
}

} // namespace

AddRecordSheet::AddRecordSheet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddRecordSheet"));
    setAccessibleName(tr("Add a record"));
    setWindowTitle(tr("Add a record"));
    // A frameless window of its own rather than a popup: popups are left out
    // of the accessibility tree, so a screen reader could not reach the rows.
    // Not Qt-modal, like the other sheets: the barrier over the window keeps
    // input away from it and turns a click on it into a close.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_StyledBackground, true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    const QColor iconColor = iconColorFor(themeData(AppState::instance().themeName()));
    for (const AddRow &row : addRows()) {
        const QString text = tr(row.text.toUtf8().constData());
        auto *button = new QPushButton(materialIcon(row.icon, iconColor, 24), text, this);
        button->setObjectName(QStringLiteral("Add_") + row.type);
        button->setAccessibleName(text);
        button->setFlat(true);
        button->setIconSize(QSize(24, 24));
        button->setMinimumHeight(48);
        button->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding-left: 16px; font-size: 15px; }"
                           "QPushButton:focus { background-color: palette(alternate-base); }"));
        button->installEventFilter(this);
        const QString type = row.type;
        connect(button, &QPushButton::clicked, this, [this, type] {
            // The sheet closes first, then the row's operation runs.
            accept();
            Q_EMIT chosen(type);
        });
        column->addWidget(button);
        _rows.push_back(button);
    }
    if (parent) {
        QWidget *top = parent->window();
        const int width = top->width();
        resize(width, sizeHint().height());
        move(top->mapToGlobal(QPoint(0, top->height() - height())));
        _barrier = new SheetBarrier(top, [this] { reject(); });
    }
}

AddRecordSheet::~AddRecordSheet()
{
    delete _barrier;
}

void AddRecordSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (_barrier) {
        _barrier->show();
        _barrier->raise();
    }
    raise();
    activateWindow();
    // The arrow keys move through the rows at once; Return picks one. Again
    // once the window is active: activation hands the focus back to where
    // it was before.
    if (!_rows.empty()) {
        _rows.front()->setFocus(Qt::PopupFocusReason);
        QTimer::singleShot(0, this, [this] {
            // The window exists on the screen only now.
            activateWindow();
            if (!std::any_of(_rows.begin(), _rows.end(), [](QPushButton *row) { return row->hasFocus(); }))
                _rows.front()->setFocus(Qt::PopupFocusReason);
        });
    }
}

void AddRecordSheet::hideEvent(QHideEvent *event)
{
    if (_barrier)
        _barrier->hide();
    QDialog::hideEvent(event);
}

bool AddRecordSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const auto row = std::find(_rows.begin(), _rows.end(), watched);
        if (row != _rows.end()) {
            const auto count = static_cast<std::ptrdiff_t>(_rows.size());
            const std::ptrdiff_t index = row - _rows.begin();
            switch (key) {
            case Qt::Key_Down:
                _rows[static_cast<size_t>((index + 1) % count)]->setFocus(Qt::TabFocusReason);
                return true;
            case Qt::Key_Up:
                _rows[static_cast<size_t>((index + count - 1) % count)]->setFocus(Qt::BacktabFocusReason);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                (*row)->click();
                return true;
            default:
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

JournalFrame::JournalFrame(QWidget *parent) : QWidget(parent), _currentDate(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("JournalFrame"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget *bar = nullptr;
    QHBoxLayout *barRow = addFrameTitleBar(this, tr("Journal"), &bar);

    _previousButton = makeIconButton(bar, tr("Previous day (Alt+Left)"), QStringLiteral("PreviousDay"));
    barRow->addWidget(_previousButton);
    _dateLabel = new QLabel(bar);
    _dateLabel->setObjectName(QStringLiteral("JournalDate"));
    _dateLabel->setProperty("headline", QStringLiteral("large"));
    useThemeStyle(_dateLabel);
    _dateLabel->setToolTip(tr("Show today (Alt+Home)"));
    _dateLabel->setCursor(Qt::PointingHandCursor);
    _dateLabel->installEventFilter(this);
    barRow->addWidget(_dateLabel);
    _nextButton = makeIconButton(bar, tr("Next day (Alt+Right)"), QStringLiteral("NextDay"));
    barRow->addWidget(_nextButton);
    _calendarButton = makeIconButton(bar, tr("Go to a date (Ctrl+G)"), QStringLiteral("GoToDate"));
    barRow->addWidget(_calendarButton);
    _previousButton->setAccessibleName(tr("Previous day"));
    _nextButton->setAccessibleName(tr("Next day"));
    _calendarButton->setAccessibleName(tr("Go to a date"));
    // The label's name is the day it shows (set with its text); what the
    // label is and does is its description.
    _dateLabel->setAccessibleDescription(tr("Day shown") + QStringLiteral(". ") + tr("Click to show today"));

    _addButton = new QToolButton(bar);
    _addButton->setObjectName(QStringLiteral("AddButton"));
    useThemeStyle(_addButton);
    _addButton->setIconSize(QSize(28, 28));
    _addButton->setFixedSize(44, 44);
    _addButton->setToolTip(tr("Add a record"));
    _addButton->setAccessibleName(tr("Add a record"));
    barRow->addSpacing(8);
    barRow->addWidget(_addButton);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("ScaffoldBody"));
    useThemeStyle(body);
    body->setAttribute(Qt::WA_StyledBackground, true);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 3, 0, 0);
    bodyColumn->setSpacing(0);
    _list = new RecordListView(body);
    _list->setObjectName(QStringLiteral("JournalList"));
    _list->setSideMargin(8);
    // A card whose file cannot be read, or holds no record, leaves the day
    // (the error goes to the banner); the rest of the day stays.
    _list->setLoader([this](const SearchRecord &row) -> std::shared_ptr<KSRecord> {
        if (!AppState::instance().hasStore())
            return nullptr;
        std::shared_ptr<KSRecord> record;
        guarded(loggerName,
                [&] { record = AppState::instance().store().readIndexedRecord(row.id, row.type); });
        if (!record) {
            const QString id = row.id;
            QTimer::singleShot(0, this, guard(loggerName, [this, id] { _dropUnreadable(id); }));
        }
        return record;
    });
    bodyColumn->addWidget(_list, 1);
    // Shown while the day has no cards: says so, and how to add one.
    _emptyLine = new EmptyListHint(_list, tr("Nothing recorded on this day. Press + to add a record."));
    _emptyLine->setObjectName(QStringLiteral("EmptyDayLine"));
    column->addWidget(body, 1);

    const auto g = [](auto fn) { return guard(loggerName, std::move(fn)); };
    connect(_previousButton, &QToolButton::clicked, this, g([this] { _previousPage(); }));
    connect(_nextButton, &QToolButton::clicked, this, g([this] { _nextPage(); }));
    connect(_addButton, &QToolButton::clicked, this, g([this] { _showAddOptions(); }));
    connect(_calendarButton, &QToolButton::clicked, this, g([this] { _showCalendar(); }));

    const struct
    {
        QKeySequence keys;
        std::function<void()> action;
    } shortcuts[] = {
        {QKeySequence(Qt::ALT | Qt::Key_Left), [this] { _previousPage(); }},
        {QKeySequence(Qt::ALT | Qt::Key_Right), [this] { _nextPage(); }},
        {QKeySequence(Qt::ALT | Qt::Key_Home), [this] { _resetToCurrentDate(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_G), [this] { _showCalendar(); }},
    };
    for (const auto &s : shortcuts) {
        auto *shortcut = new QShortcut(s.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, g(s.action));
    }

    _updateDateLabel();
    _refreshIcons();
    AppState::instance().addThemeListener([this] { _refreshIcons(); }, this);
    _storeListener = AppState::instance().addStoreListener(
        [this] { guarded(loggerName, [this] { _onStoreUpdated(); }); }, this);
    log().debug(QStringLiteral("JournalFrame initialized"));
    // The first load runs after the frame's first turn of the event loop, so
    // the window shows at once.
    QTimer::singleShot(0, this, g([this] {
                           if (_initialLoadPending)
                               getRecordsForCurrentDate();
                       }));
}

JournalFrame::~JournalFrame()
{
    AppState::instance().removeStoreListener(_storeListener);
    _list->rememberExpanded();
}

void JournalFrame::_refreshIcons()
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    _previousButton->setIcon(materialIcon(Icons::chevronLeft, iconColorFor(theme), 28));
    _nextButton->setIcon(materialIcon(Icons::chevronRight, iconColorFor(theme), 28));
    _addButton->setIcon(materialIcon(Icons::add, iconColorFor(theme, IconRole::AddButton), 28));
    _calendarButton->setIcon(materialIcon(Icons::calendarToday, iconColorFor(theme), 24));
}

void JournalFrame::_updateEmptyLine()
{
    _emptyLine->setBusy(isLoading());
}

void JournalFrame::_showCalendar()
{
    if (_calendar) {
        _calendar->window()->close();
        return;
    }
    // The one date picker, under the date; the journal jumps to the day
    // picked, at the time of day it holds.
    DatePicker *picker =
        DatePicker::open(_dateLabel, _currentDate.date(), QDate(1900, 1, 1), QDate(2200, 12, 31),
                         guard(loggerName, [this](std::optional<QDate> day) {
                             if (day)
                                 goToDate(*day);
                         }));
    picker->setObjectName(QStringLiteral("JournalCalendar"));
    picker->calendar()->setAccessibleName(tr("Go to a date"));
    _calendar = picker->calendar();
}

void JournalFrame::goToDate(QDate day)
{
    if (!day.isValid())
        return;
    showDate(QDateTime(day, _currentDate.time()));
}

void JournalFrame::_updateDateLabel()
{
    _dateLabel->setText(QLocale(QLocale::English, QLocale::UnitedStates)
                            .toString(_currentDate, QStringLiteral("dd MMM yyyy")));
    _dateLabel->setAccessibleName(_dateLabel->text());
}

void JournalFrame::getRecordsForCurrentDate()
{
    _initialLoadPending = false;
    _list->rememberExpanded();
    RecordListModel *model = _list->recordModel();
    if (!AppState::instance().hasStore()) {
        model->clear();
    } else {
        // One index query: the rows hold id, title and type only, so even a
        // day of thousands of records is listed at once, and the scroll range
        // is whole from the start. Files are read only for the cards open on
        // screen.
        const QDate day = _currentDate.date();
        std::vector<SearchRecord> rows;
        guarded(loggerName, [&] {
            rows = AppState::instance().store().getJournalRows(day.year(), day.month(), day.day());
        });
        model->setRows(std::move(rows));
        // A day is shown from its top. The open cards on screen are made now
        // rather than on the next turn, so the day never shows them
        // collapsed for a moment.
        _list->scrollToTop();
        if (_list->isVisible()) {
            _list->doItemsLayout();
            _list->ensureCards();
        }
    }
    _updateEmptyLine();
    if (!_firstLoadDone) {
        _firstLoadDone = true;
        if (startupTimingRequested())
            update();
    }
}

void JournalFrame::_dropUnreadable(const QString &id)
{
    RecordListModel *model = _list->recordModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->recordRow(row).id == id && !model->heldRecord(row) && !_list->cardAt(row)) {
            model->removeRecordRow(row);
            break;
        }
    }
    _updateEmptyLine();
}

void JournalFrame::showDate(const QDateTime &moment)
{
    _currentDate = moment;
    _updateDateLabel();
    getRecordsForCurrentDate();
}

void JournalFrame::_previousPage()
{
    _currentDate = _currentDate.addSecs(-86400);
    _updateDateLabel();
    getRecordsForCurrentDate();
}

void JournalFrame::_nextPage()
{
    _currentDate = _currentDate.addSecs(86400);
    _updateDateLabel();
    getRecordsForCurrentDate();
}

void JournalFrame::_resetToCurrentDate()
{
    _currentDate = QDateTime::currentDateTime();
    _updateDateLabel();
    getRecordsForCurrentDate();
}

void JournalFrame::_onStoreUpdated()
{
    getRecordsForCurrentDate();
}

void JournalFrame::_showAddOptions()
{
    auto *sheet = new AddRecordSheet(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &AddRecordSheet::chosen, this,
            guard(loggerName, [this](const QString &type) { addRecord(type); }));
    sheet->show();
}

RecordView *JournalFrame::addRecord(const QString &type)
{
    std::shared_ptr<KSRecord> record = KSRecord::create(type);
    if (!record)
        return nullptr;
    const QDate day = _currentDate.date();
    record->assignCreateDay(day.year(), day.month(), day.day());

    QString logLine;
    for (const AddRow &row : addRows()) {
        if (row.type == type)
            logLine = row.logLine;
    }
    // Every change notification stores the record once more, as the journal
    // owns records it created until they are saved.
    KSRecord *raw = record.get();
    connect(raw, &KSRecord::changed, this, guard(loggerName, [raw, logLine] {
                log().info(logLine);
                AppState::instance().store().storeRecord(*raw);
            }));

    // New cards stay at the bottom until the next reload lists the day
    // from the index again.
    AppState::instance().setExpandedStatus(record->id(), true);
    RecordListModel *model = _list->recordModel();
    model->appendRecordRow(SearchRecord{record->id(), record->title(), record->type()}, record);
    RecordView *card = _list->openCard(model->rowCount() - 1, true);
    if (!card) {
        model->removeRecordRow(model->rowCount() - 1);
        return nullptr;
    }
    _updateEmptyLine();
    _scrollToBottom();
    card->focusFirstField();
    return card;
}

void JournalFrame::_scrollToBottom()
{
    QTimer::singleShot(0, this, [this] {
        // The new card's height is known by now; lay the rows out with it so
        // that the range ends below it.
        _list->doItemsLayout();
        QScrollBar *bar = _list->verticalScrollBar();
        auto *animation = new QPropertyAnimation(bar, "value", this);
        animation->setDuration(300);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(bar->value());
        animation->setEndValue(bar->maximum());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

bool JournalFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _dateLabel && event->type() == QEvent::MouseButtonRelease) {
        guarded(loggerName, [this] { _resetToCurrentDate(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void JournalFrame::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (startupTimingRequested()) {
        static bool reported = false;
        if (!reported && _firstLoadDone) {
            reported = true;
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
            std::printf("TESSARY_FIRST_PAINT_EPOCH_US=%lld\n", static_cast<long long>(us));
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        }
    }
}
