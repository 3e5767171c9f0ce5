#include "journal_frame.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "records/ks_record.h"
#include "records/index_record.h"
#include "store/store.h"
#include "util/guard.h"
#include "widgets/dialogs/modal_sheet.h"
#include "views/record_view.h"
#include "widgets/title_bar.h"
#include "app/theme_follower.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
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
        {QStringLiteral("Add Person"), Icons::person, RecordType::Person, QStringLiteral("Storing person")},
        {QStringLiteral("Add Organization"), Icons::business, RecordType::Org, QStringLiteral("Storing org")},
        {QStringLiteral("Add Note"), Icons::description, RecordType::Note, QStringLiteral("Storing note")},
        {QStringLiteral("Add Meeting"), Icons::meetingRoom, RecordType::Meeting,
         QStringLiteral("Storing meeting")},
        {QStringLiteral("Add Task"), Icons::task, RecordType::Task, QStringLiteral("Storing task")},
        {QStringLiteral("Add Project"), Icons::work, RecordType::Project, QStringLiteral("Storing project")},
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

// Secondary text: the text colour laid over its background at 62 %.
QColor toned(const QColor &background, const QColor &text)
{
    const auto mix = [](float under, float over) { return under + (over - under) * 0.62f; };
    return QColor::fromRgbF(mix(background.redF(), text.redF()), mix(background.greenF(), text.greenF()),
                            mix(background.blueF(), text.blueF()));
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
    setAccessibleName(QStringLiteral("Add a record"));
    setWindowTitle(QStringLiteral("Add a record"));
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
        auto *button = new QPushButton(materialIcon(row.icon, iconColor, 24), row.text, this);
        button->setObjectName(QStringLiteral("Add_") + row.type);
        button->setAccessibleName(row.text);
        button->setFlat(true);
        button->setIconSize(QSize(24, 24));
        button->setMinimumHeight(48);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 16px; font-size: 15px; }"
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

    _previousButton = makeIconButton(bar, tr("Previous day (Alt+Left)"),
                                     QStringLiteral("PreviousDay"));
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
    _dateLabel->setAccessibleName(tr("Day shown"));
    _dateLabel->setAccessibleDescription(tr("Click to show today"));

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
    _scroll = new QScrollArea(body);
    _scroll->setObjectName(QStringLiteral("JournalScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->viewport()->setAutoFillBackground(false);
    _list = new QWidget(_scroll);
    _list->setObjectName(QStringLiteral("JournalList"));
    _list->setAutoFillBackground(false);
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(8, 0, 8, 8);
    _listLayout->setSpacing(0);
    // Shown while the day has no cards: says so, and how to add one.
    _emptyLine = new QLabel(tr("Nothing recorded on this day. Press + to add a record."), _list);
    _emptyLine->setObjectName(QStringLiteral("EmptyDayLine"));
    _emptyLine->setAlignment(Qt::AlignCenter);
    _emptyLine->setContentsMargins(16, 32, 16, 16);
    _emptyLine->hide();
    _listLayout->addWidget(_emptyLine);
    _listLayout->addStretch(1);
    _scroll->setWidget(_list);
    bodyColumn->addWidget(_scroll);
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
    _storeListener = AppState::instance().addStoreListener([this] { guarded(loggerName, [this] { _onStoreUpdated(); }); },
                                                           this);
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
    _rememberExpanded();
}

void JournalFrame::_refreshIcons()
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    _previousButton->setIcon(materialIcon(Icons::chevronLeft, iconColorFor(theme), 28));
    _nextButton->setIcon(materialIcon(Icons::chevronRight, iconColorFor(theme), 28));
    _addButton->setIcon(materialIcon(Icons::add, iconColorFor(theme, IconRole::AddButton), 28));
    _calendarButton->setIcon(materialIcon(Icons::calendarToday, iconColorFor(theme), 24));
    const CustomScaffoldBodyTheme body =
        theme.scaffoldBody.value_or(CustomScaffoldBodyTheme{theme.screenBackground, theme.scheme.onBackground});
    // Secondary text: the body's text colour, toned down towards its background.
    _emptyLine->setStyleSheet(
        QStringLiteral("QLabel#EmptyDayLine { color: %1; font-size: 16px; background: transparent; }")
            .arg(cssColor(toned(body.backgroundColor, body.textColor))));
}

void JournalFrame::_updateEmptyLine()
{
    _emptyLine->setVisible(_recordViews.empty() && !isLoading());
}

void JournalFrame::_showCalendar()
{
    if (_calendar) {
        _calendar->close();
        return;
    }
    // Qt's own calendar, as a popup under the date; the journal jumps to
    // the day picked, at the time of day it holds.
    auto *calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setObjectName(QStringLiteral("JournalCalendar"));
    calendar->setAccessibleName(tr("Go to a date"));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    calendar->setSelectedDate(_currentDate.date());
    connect(calendar, &QCalendarWidget::activated, this, guard(loggerName, [this, calendar](QDate day) {
                calendar->close();
                goToDate(day);
            }));
    connect(calendar, &QCalendarWidget::clicked, this, guard(loggerName, [this, calendar](QDate day) {
                calendar->close();
                goToDate(day);
            }));
    calendar->adjustSize();
    const QPoint below = _dateLabel->mapToGlobal(QPoint(0, _dateLabel->height()));
    calendar->move(below);
    _calendar = calendar;
    calendar->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

void JournalFrame::goToDate(QDate day)
{
    if (!day.isValid())
        return;
    showDate(QDateTime(day, _currentDate.time()));
}

void JournalFrame::_updateDateLabel()
{
    _dateLabel->setText(QLocale(QLocale::English, QLocale::UnitedStates).toString(_currentDate, QStringLiteral("dd MMM yyyy")));
}

void JournalFrame::_rememberExpanded()
{
    for (RecordView *card : _recordViews) {
        if (card->record())
            AppState::instance().setExpandedStatus(card->record()->id(), card->expanded());
    }
}

void JournalFrame::_clearCards()
{
    // Hiding is cheap; deleting a day's worth of cards at once is not, so
    // they go a few at a time in the slices that make the new day's cards.
    for (RecordView *card : _recordViews) {
        _listLayout->removeWidget(card);
        card->hide();
        _discarded.push_back(card);
    }
    _recordViews.clear();
}

bool JournalFrame::_deleteDiscarded(const QDeadlineTimer &deadline)
{
    while (!_discarded.empty() && !deadline.hasExpired()) {
        delete _discarded.back();
        _discarded.pop_back();
    }
    return _discarded.empty();
}

void JournalFrame::_appendCard(RecordView *card)
{
    // Even positions get the first grey, odd ones the second.
    card->setRowShade(_recordViews.size() % 2 == 0 ? 1 : 2);
    _listLayout->insertWidget(_listLayout->count() - 1, card);
    _recordViews.push_back(card);
    card->show();
    _updateEmptyLine();
}

void JournalFrame::getRecordsForCurrentDate()
{
    _initialLoadPending = false;
    _rememberExpanded();
    setUpdatesEnabled(false);
    _clearCards();
    setUpdatesEnabled(true);
    // A newer reload makes the slices of an older one stop: the list only
    // ever holds the cards of the day shown.
    const quint64 generation = ++_generation;

    // Only the index is asked now; the record files are read with the cards,
    // from the next turn on, so the new date shows at once.
    const QDate day = _currentDate.date();
    _pending = AppState::instance().store().getIndexRecordsByDate(day.year(), day.month(), day.day());
    std::reverse(_pending.begin(), _pending.end()); // taken from the back, in order
    _loading = true;
    _updateEmptyLine();
    QTimer::singleShot(0, this, guard(loggerName, [this, generation] { _makeNextCards(generation); }));
}

void JournalFrame::_makeNextCards(quint64 generation)
{
    if (generation != _generation)
        return;
    QDeadlineTimer deadline(sliceBudgetMs);
    bool madeOne = false;
    if (_deleteDiscarded(deadline)) {
        Store &store = AppState::instance().store();
        setUpdatesEnabled(false);
        while (!_pending.empty() && (!madeOne || !deadline.hasExpired())) {
            const std::shared_ptr<IndexRecord> row = std::move(_pending.back());
            _pending.pop_back();
            // One bad record file must not hide the rest of the day.
            guarded(loggerName, [&] {
                if (row->type() == RecordType::Task
                    && !store.getLinksByTargetIdAndTags(row->id(), {LinkTag::ProjectTask, LinkTag::MeetingTask})
                            .empty())
                    return; // shown inside its project or meeting
                std::shared_ptr<KSRecord> record = store.readIndexedRecord(row->id(), row->type());
                if (!record)
                    return;
                const bool expanded = AppState::instance().getExpandedStatus(record->id());
                if (RecordView *card = createRecordView(record, expanded, _list)) {
                    _appendCard(card);
                    madeOne = true;
                }
            });
        }
        setUpdatesEnabled(true);
    }
    if (!_pending.empty() || !_discarded.empty()) {
        QTimer::singleShot(0, this, guard(loggerName, [this, generation] { _makeNextCards(generation); }));
        return;
    }
    _loading = false;
    _updateEmptyLine();
    if (!_firstLoadDone) {
        _firstLoadDone = true;
        if (startupTimingRequested())
            update();
    }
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
    connect(sheet, &AddRecordSheet::chosen, this, guard(loggerName, [this](const QString &type) { addRecord(type); }));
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

    RecordView *card = createRecordView(record, true, _list);
    if (!card)
        return nullptr;
    _appendCard(card);
    _scrollToBottom();
    return card;
}

void JournalFrame::_scrollToBottom()
{
    QTimer::singleShot(0, this, [this] {
        QScrollBar *bar = _scroll->verticalScrollBar();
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
