/*
 * Builds the root window and keeps its overlays in step with the application state. The
 * constructor applies the theme, puts the main screen in a scroll area and makes three overlays:
 * the error banner, the index-rebuild strip and the sync-notice strip. These are children of the
 * window but not of any layout, so _placeBanner sets their geometry by hand after each resize and
 * whenever one appears. Store listeners rerun _fillIndexIfNeeded and _watchStore when another
 * store opens, so the index rebuild and the folder watcher follow the open record set, while
 * _fitMinimumToScreen keeps the minimum size within the window's current screen.
 */
#include "tessary.h"

#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/error_banner.h"
#include "app/index_rebuild.h"
#include "app/main_screen.h"
#include "app/record_folder_watcher.h"
#include "app/theme_follower.h"
#include "app/translations.h"
#include "store/index_builder.h"
#include "store/store.h"
#include "util/guard.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/message_bar.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>

Tessary::Tessary(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Tessary"));
    setWindowTitle(QStringLiteral("Tessary(Beta)"));
    // Calendars and other dates without a fixed pattern follow the language
    // of the texts.
    setLocale(translations::uiLocale());
    // Applied before the theme listener below is added, so this first application takes no
    // snapshot and starts no fade.
    applyTheme(themeData(AppState::instance().themeName()));
    // First among the theme's listeners: the snapshot of the old look is
    // taken before any widget changes.
    AppState::instance().addThemeListener(
        [this] { guarded(QStringLiteral("Main"), [this] { _onThemeChanged(); }); }, this);

    // On a screen smaller than the content's minimum the window still fits
    // the screen, and the content scrolls.
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("ScreenScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    // Not a stop of its own for Tab: it still scrolls to the control that
    // takes the focus.
    _scroll->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(_scroll);
    // The minimum size sits on this inner widget, so a window smaller than minimumWindowSize
    // scrolls the content instead of squeezing it.
    auto *screen = new QWidget;
    screen->setObjectName(QStringLiteral("Screen"));
    useThemeStyle(screen);
    screen->setAttribute(Qt::WA_StyledBackground, true);
    screen->setMinimumSize(minimumWindowSize);
    _scroll->setWidget(screen);
    _mainScreen = new MainScreen(screen);
    auto *layout = new QHBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_mainScreen);

    // Restoring a size keeps to the minimum as well.
    _fitMinimumToScreen();

    // A child of the window outside every layout: _placeBanner alone decides where it sits.
    _banner = new ErrorBanner(this);
    // Errors logged from now on show in the banner; earlier ones do not.
    connect(&CustomLogPrinter::errorNotifier(), &ErrorNotifier::changed, this, [this] { _showError(); });

    _rebuildStrip = new QFrame(this);
    _rebuildStrip->setObjectName(QStringLiteral("IndexRebuildProgress"));
    _rebuildStrip->setFrameShape(QFrame::StyledPanel);
    _rebuildStrip->setAutoFillBackground(true);
    auto *stripRow = new QHBoxLayout(_rebuildStrip);
    stripRow->setContentsMargins(12, 6, 12, 6);
    stripRow->addWidget(new QLabel(tr("Building the index"), _rebuildStrip));
    _rebuildBar = new QProgressBar(_rebuildStrip);
    _rebuildBar->setFixedWidth(240);
    _rebuildBar->setFormat(QStringLiteral("%v / %m"));
    stripRow->addWidget(_rebuildBar);
    _rebuildStrip->hide();
    connect(&IndexRebuild::instance(), &IndexRebuild::started, this,
            guard(QStringLiteral("Main"), [this](IndexBuildJob *job) { _followRebuild(job); }));
    // A rebuild started before this window existed sent its started signal to nobody here, so it
    // is followed directly.
    if (IndexBuildJob *job = IndexRebuild::running())
        _followRebuild(job);

    _syncStrip = new QFrame(this);
    _syncStrip->setObjectName(QStringLiteral("SyncNotice"));
    _syncStrip->setFrameShape(QFrame::StyledPanel);
    _syncStrip->setAutoFillBackground(true);
    auto *syncRow = new QHBoxLayout(_syncStrip);
    syncRow->setContentsMargins(12, 6, 6, 6);
    _syncLabel = new QLabel(_syncStrip);
    _syncLabel->setWordWrap(true);
    _syncLabel->setMinimumWidth(420);
    _syncLabel->setMaximumWidth(560);
    syncRow->addWidget(_syncLabel, 1);
    _syncBar = new QProgressBar(_syncStrip);
    _syncBar->setFixedWidth(200);
    _syncBar->setFormat(QStringLiteral("%v / %m"));
    syncRow->addWidget(_syncBar);
    _syncOpen = new QPushButton(tr("Open both"), _syncStrip);
    _syncOpen->setObjectName(QStringLiteral("SyncNoticeOpen"));
    syncRow->addWidget(_syncOpen);
    _syncClose = new QPushButton(tr("Close"), _syncStrip);
    _syncClose->setObjectName(QStringLiteral("SyncNoticeClose"));
    syncRow->addWidget(_syncClose);
    _syncStrip->hide();
    connect(_syncOpen, &QPushButton::clicked, this, guard(QStringLiteral("Main"), [this] {
                // One dialog per id in _conflictIds; _showSyncNotice shows this button only while
                // that list is non-empty.
                for (const QString &id : std::as_const(_conflictIds))
                    RecordViewDialog::show(id, this);
            }));
    // Emptying the list lets later progress and conflict-file counts write the notice again, since
    // both leave it alone while a conflict is listed.
    connect(_syncClose, &QPushButton::clicked, this, [this] {
        _syncStrip->hide();
        _conflictIds.clear();
    });

    _mainScreen->restoreWindowSize(this);
    AppState::instance().addStoreListener(
        [this] {
            guarded(QStringLiteral("Main"), [this] {
                _fillIndexIfNeeded();
                _watchStore();
            });
        },
        this);
    // create() opens the store before this constructor adds the listener above, so that store is
    // handled here directly.
    _fillIndexIfNeeded();
    _watchStore();
}

void Tessary::_watchStore()
{
    const std::shared_ptr<Store> store =
        AppState::instance().hasStore() ? AppState::instance().storePtr() : nullptr;
    // Nothing to do when the same store is already watched, or when there is no store and nothing
    // is watched; a destroyed store locks to null, so it counts as changed.
    if (store == _watchedStore.lock() && (_watcher || !store))
        return;
    // The old watcher goes first, so two watchers never report at once.
    delete _watcher;
    _watcher = nullptr;
    _watchedStore = store;
    if (!store)
        return;
    store->setConflictHandler(
        [this](const QString &id, const QString &copyId) { _showConflict(id, copyId); });
    _watcher = new RecordFolderWatcher(store, this);
    // Files taken in from outside change the store's contents, so every list reloads.
    connect(_watcher, &RecordFolderWatcher::takenIn, this,
            [](const Store::TakenIn &) { AppState::instance().storeContentsReplaced(); });
    connect(_watcher, &RecordFolderWatcher::progress, this, [this](int done, int total) {
        // A finished burst hides the strip unless a conflict notice is on it.
        if (done >= total) {
            if (_conflictIds.isEmpty())
                _syncStrip->hide();
            return;
        }
        // A listed conflict keeps its text; the bar is still set, so 3 of 10 files shows as "3 /
        // 10".
        if (_conflictIds.isEmpty())
            _showSyncNotice(tr("Taking in record files changed by another program"), false);
        _syncBar->setRange(0, total);
        _syncBar->setValue(done);
        _syncBar->setVisible(true);
        _placeBanner();
    });
    connect(_watcher, &RecordFolderWatcher::conflictFilesChanged, this, [this](int count) {
        // A zero count hides nothing, and a listed conflict is not replaced by the count.
        if (count == 0 || !_conflictIds.isEmpty())
            return;
        _showSyncNotice(count == 1
                            ? tr("1 conflict file left by a sync tool holds another computer's version "
                                 "of a record; 'tessary-cli check' lists it")
                            : tr("%1 conflict files left by a sync tool hold another computer's versions "
                                 "of records; 'tessary-cli check' lists them")
                                  .arg(count),
                        true);
    });
    _watcher->start();
}

void Tessary::_showSyncNotice(const QString &text, bool closable)
{
    // The bar is hidden here; the progress handler shows it again after this call.
    _syncLabel->setText(text);
    _syncBar->setVisible(false);
    _syncOpen->setVisible(!_conflictIds.isEmpty());
    _syncClose->setVisible(closable);
    _syncStrip->show();
    // Sized to the new text before placing, since _placeBanner uses its size hint.
    _syncStrip->adjustSize();
    _placeBanner();
}

void Tessary::_showConflict(const QString &id, const QString &copyId)
{
    Store &store = AppState::instance().store();
    // The titles fall back to the ids when either record is not found.
    const std::shared_ptr<KSRecord> record = store.liveRecord(id);
    const std::shared_ptr<KSRecord> copy = store.getRecord(copyId);
    // Replaces any pair listed before, so "Open both" opens only the latest conflict.
    _conflictIds = {id, copyId};
    // The copy is a new record of today's: every list shows it.
    QTimer::singleShot(0, this, [] { AppState::instance().storeContentsReplaced(); });
    _showSyncNotice(
        tr("\"%1\" was changed by another program while you edited it; your edit is kept as \"%2\"")
            .arg(record ? record->title() : id, copy ? copy->title() : copyId),
        true);
}

QString Tessary::syncNoticeText() const
{
    return _syncStrip->isVisible() ? _syncLabel->text() : QString();
}

void Tessary::_fillIndexIfNeeded()
{
    // A running rebuild is left alone; its finished handler calls back here when another store
    // opened meanwhile.
    if (!AppState::instance().hasStore() || IndexRebuild::running())
        return;
    const Store::IndexFill fill = AppState::instance().store().indexFill();
    if (fill == Store::IndexFill::None)
        return;
    const QString name = AppConfig::currentRecordSet().name;
    const bool damaged = fill == Store::IndexFill::Damaged;
    // The log gets the untranslated text, the message bar the translated one.
    getLogger(QStringLiteral("Main"))
        .warning(
            (damaged
                 ? QStringLiteral(
                       "The index of record set \"%1\" was damaged; rebuilding it from the record files")
                 : QStringLiteral("The index of record set \"%1\" is new; building it from the record files"))
                .arg(name));
    const QString message =
        (damaged ? tr("The index of record set \"%1\" was damaged; rebuilding it from the record files")
                 : tr("The index of record set \"%1\" is new; building it from the record files"))
            .arg(name);
    // Through the guarded pointer the rebuild gets this window only while it exists and is
    // visible, null otherwise.
    QPointer<Tessary> self(this);
    IndexRebuild::start([self]() -> QWidget * { return self && self->isVisible() ? self.data() : nullptr; });
    MessageBar::show(this, message);
}

void Tessary::_followRebuild(IndexBuildJob *job)
{
    _rebuildBar->setRange(0, 0); // busy until the first report of progress
    _rebuildStrip->show();
    _placeBanner();
    // The bar turns from busy to determinate on the first report, e.g. 40 of 200 shows "40 / 200".
    connect(job, &IndexBuildJob::progress, this, [this](int done, int total) {
        _rebuildBar->setRange(0, total);
        _rebuildBar->setValue(done);
    });
    // A weak pointer only records which store the rebuild started for, without keeping it open.
    const std::weak_ptr<Store> startedFor = AppState::instance().storePtr();
    connect(job, &IndexBuildJob::finished, this, guard(QStringLiteral("Main"), [this, startedFor] {
                _rebuildStrip->hide();
                // A set opened while another set's index was rebuilt waits
                // for its own rebuild until now.
                if (AppState::instance().storePtr() != startedFor.lock())
                    _fillIndexIfNeeded();
            }));
}

QSize Tessary::minimumSizeFor(QSize available)
{
    // An invalid or empty size, as from an unknown screen, gives the full minimum.
    if (!available.isValid() || available.isEmpty())
        return minimumWindowSize;
    // Each side is cut on its own: 1280x720 gives 720x540, 600x800 gives 600x540.
    return minimumWindowSize.boundedTo(available);
}

void Tessary::fitMinimumTo(QSize available)
{
    setMinimumSize(minimumSizeFor(available));
}

void Tessary::_fitMinimumToScreen()
{
    QScreen *current = screen();
    if (!current)
        return;
    // Only the current screen is followed: the previous one's connections are dropped before
    // connecting the new one.
    if (current != _followedScreen) {
        if (_followedScreen)
            disconnect(_followedScreen, nullptr, this, nullptr);
        _followedScreen = current;
        connect(current, &QScreen::availableGeometryChanged, this, [this] { _fitMinimumToScreen(); });
    }
    // The frame is known once the window is shown; before, its size is
    // only guessed as none.
    const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
    // E.g. an available area of 1366x728 less a frame of 0x30 gives 1366x698, which leaves the
    // minimum at 720x540.
    fitMinimumTo(current->availableGeometry().size() - frame);
}

void Tessary::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The native window exists only from the first show on, and a new handle gets its own
    // connection once.
    if (QWindow *handle = windowHandle(); handle && handle != _followedWindow) {
        _followedWindow = handle;
        connect(handle, &QWindow::screenChanged, this, [this] { _fitMinimumToScreen(); });
    }
    _fitMinimumToScreen();
}

Tessary *Tessary::create()
{
    // The store opens first, so the constructor's _fillIndexIfNeeded and _watchStore find it.
    AppState::instance().updateStore();
    return new Tessary();
}

QString Tessary::errorMessage() const
{
    return _banner->message();
}

void Tessary::_showError()
{
    const std::optional<QString> line = CustomLogPrinter::errorNotifier().value();
    // No error line means nothing to show.
    if (!line)
        return;
    _banner->showMessage(*line);
    _placeBanner();
}

void Tessary::_closeErrorView()
{
    _banner->_closeErrorView();
}

void Tessary::_onThemeChanged()
{
    // The new theme replaces the old one at once; a snapshot of the old
    // window fades out over it in 200 ms.
    QWidget *content = centralWidget();
    QLabel *snapshot = nullptr;
    // The snapshot is grabbed before applyTheme, so it holds the old look.
    if (content && isVisible()) {
        snapshot = new QLabel(this);
        snapshot->setPixmap(grab());
        snapshot->setGeometry(rect());
        snapshot->show();
        snapshot->raise();
    }
    applyTheme(themeData(AppState::instance().themeName()));
    if (snapshot) {
        auto *effect = new QGraphicsOpacityEffect(snapshot);
        snapshot->setGraphicsEffect(effect);
        // The animation and effect belong to the snapshot, so deleting it when the fade ends
        // removes all three.
        auto *fade = new QPropertyAnimation(effect, "opacity", snapshot);
        fade->setDuration(200);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
        fade->start();
    }
    // The snapshot was raised above everything; this puts the banner back on top of it.
    _banner->raise();
}

void Tessary::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    _placeBanner();
}

void Tessary::_placeBanner()
{
    // Over the page only: the rail's settings and record-set buttons stay
    // usable while an error shows.
    QWidget *page = _mainScreen->pageArea();
    // The page's left edge in window coordinates; every overlay starts at or after it.
    const int left = page ? page->mapTo(this, QPoint(0, 0)).x() : 0;
    const int w = width() - left;
    int bottom = height();
    if (_banner->isVisible()) {
        // A banner without height-for-width gives a non-positive value, so its size hint gives the
        // height.
        const int h =
            _banner->heightForWidth(w) > 0 ? _banner->heightForWidth(w) : _banner->sizeHint().height();
        _banner->setGeometry(left, height() - h, w, h);
        _banner->raise();
        bottom -= h;
    }
    // Notices of other programs' changes sit above the banner, left-aligned.
    if (_syncStrip && _syncStrip->isVisible()) {
        // Kept 16 pixels from each side of the page, so it never runs wider than the page minus
        // 32.
        const QSize size = _syncStrip->sizeHint().boundedTo(QSize(w - 32, height()));
        _syncStrip->setGeometry(left + 16, bottom - size.height() - 16, size.width(), size.height());
        _syncStrip->raise();
    }
    // The rebuild's progress sits above the banner, right-aligned.
    if (_rebuildStrip && _rebuildStrip->isVisible()) {
        const QSize size = _rebuildStrip->sizeHint();
        // 16 pixels in from the right edge and 16 above the banner, or above the window's bottom
        // when no banner shows.
        _rebuildStrip->setGeometry(width() - size.width() - 16, bottom - size.height() - 16, size.width(),
                                   size.height());
        _rebuildStrip->raise();
    }
}
