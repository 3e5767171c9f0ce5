#include "journal_frame.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "records/ks_record.h"
#include "records/index_record.h"
#include "store/store.h"
#include "util/guard.h"
#include "views/record_view.h"
#include "widgets/title_bar.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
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
        {QStringLiteral("Add Meeting"), Icons::meetingRoom, RecordType::Meeting, QStringLiteral("Storing meeting")},
        {QStringLiteral("Add Task"), Icons::checkBox, RecordType::Task, QStringLiteral("Storing task")},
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

AddRecordSheet::AddRecordSheet(QWidget *parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AddRecordSheet"));
    setModal(true);
    setAttribute(Qt::WA_StyledBackground, true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    const QColor iconColor = iconColorFor(themeData(AppState::instance().themeName()));
    for (const AddRow &row : addRows()) {
        auto *button = new QPushButton(materialIcon(row.icon, iconColor, 24), row.text, this);
        button->setObjectName(QStringLiteral("Add_") + row.type);
        button->setFlat(true);
        button->setIconSize(QSize(24, 24));
        button->setMinimumHeight(48);
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 16px; font-size: 15px;"));
        const QString type = row.type;
        connect(button, &QPushButton::clicked, this, [this, type] {
            // The sheet closes first, then the row's operation runs.
            accept();
            Q_EMIT chosen(type);
        });
        column->addWidget(button);
    }
    if (parent) {
        QWidget *top = parent->window();
        const int width = top->width();
        resize(width, sizeHint().height());
        move(top->mapToGlobal(QPoint(0, top->height() - height())));
    }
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
    _dateLabel->setToolTip(tr("Show today (Alt+Home)"));
    _dateLabel->setCursor(Qt::PointingHandCursor);
    _dateLabel->installEventFilter(this);
    barRow->addWidget(_dateLabel);
    _nextButton = makeIconButton(bar, tr("Next day (Alt+Right)"), QStringLiteral("NextDay"));
    barRow->addWidget(_nextButton);

    _addButton = new QToolButton(bar);
    _addButton->setObjectName(QStringLiteral("AddButton"));
    _addButton->setIconSize(QSize(28, 28));
    _addButton->setFixedSize(44, 44);
    _addButton->setToolTip(tr("Add a record"));
    barRow->addSpacing(8);
    barRow->addWidget(_addButton);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("ScaffoldBody"));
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
    _listLayout->addStretch(1);
    _scroll->setWidget(_list);
    bodyColumn->addWidget(_scroll);
    column->addWidget(body, 1);

    const auto g = [](auto fn) { return guard(loggerName, std::move(fn)); };
    connect(_previousButton, &QToolButton::clicked, this, g([this] { _previousPage(); }));
    connect(_nextButton, &QToolButton::clicked, this, g([this] { _nextPage(); }));
    connect(_addButton, &QToolButton::clicked, this, g([this] { _showAddOptions(); }));

    const struct
    {
        QKeySequence keys;
        std::function<void()> action;
    } shortcuts[] = {
        {QKeySequence(Qt::ALT | Qt::Key_Left), [this] { _previousPage(); }},
        {QKeySequence(Qt::ALT | Qt::Key_Right), [this] { _nextPage(); }},
        {QKeySequence(Qt::ALT | Qt::Key_Home), [this] { _resetToCurrentDate(); }},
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
    sheet->open();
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
