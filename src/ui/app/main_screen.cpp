/*
 * Builds the main widget: a fixed-width rail of page buttons, settings and record-set buttons, a
 * divider, and a page area that holds one page at a time. The _pages table drives everything per
 * page: a button's group id, its Ctrl+digit shortcut and its icon all use the page's index, and
 * make builds the page on demand. It also keeps the window size. restoreWindowSize applies the
 * configured size and then watches that window. Each Resize event restarts a single-shot timer,
 * and the timeout writes the size back. Sizes are saved only after restoreWindowSize has named a
 * window.
 */
#include "main_screen.h"

#include "app/app_config.h"
#include "app/app_config_dialog.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "app/record_set_dialog.h"
#include "app/theme_follower.h"
#include "frames/journal_frame.h"
#include "frames/orgs_frame.h"
#include "frames/people_frame.h"
#include "frames/project_frame.h"
#include "frames/search_frame.h"
#include "frames/tasks_frame.h"
#include "records/ks_record.h"
#include "util/guard.h"
#include "widgets/quick_switcher.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Shared by all instances and read each time the timer starts, so a new value takes effect from
// the next resize.
int g_resizeDelayMs = 2000;

const Logger &log()
{
    static const Logger logger = getLogger(QStringLiteral("Main"));
    return logger;
}

QString jsonText(const std::optional<Json> &value)
{
    if (!value)
        return QStringLiteral("null");
    if (value->is_string())
        return toQString(value->get<std::string>());
    return toQString(value->dump());
}

} // namespace

int MainScreen::resizeDelayMs()
{
    return g_resizeDelayMs;
}

void MainScreen::setResizeDelayMs(int ms)
{
    g_resizeDelayMs = ms;
}

QString MainScreen::sizeText(double value)
{
    // Shortest text that reads back as the same number, in plain notation,
    // always with a fraction part.
    char buffer[64];
    // With fixed format and no precision, to_chars gives the shortest text that parses back to the
    // same double: 1280.5 gives "1280.5", but 800 gives "800", which the next step extends.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

MainScreen::MainScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainScreen"));
    // Order matters: index i becomes button id i and shortcut Ctrl+(i+1), and index 0 is the page
    // shown at start. The Search maker passes the shared _lastSearchText, so the text survives the
    // page being deleted.
    _pages = {
        {tr("Journal"), Icons::book, [](QWidget *p) -> QWidget * { return new JournalFrame(p); }},
        {tr("Search"), Icons::search,
         [this](QWidget *p) -> QWidget * { return new SearchFrame(_lastSearchText, p); }},
        {tr("People"), Icons::group, [](QWidget *p) -> QWidget * { return new PeopleFrame(p); }},
        {tr("Orgs"), Icons::business, [](QWidget *p) -> QWidget * { return new OrgsFrame(p); }},
        {tr("Tasks"), Icons::checkBox, [](QWidget *p) -> QWidget * { return new TasksFrame(p); }},
        {tr("Projects"), Icons::work, [](QWidget *p) -> QWidget * { return new ProjectFrame(p); }},
    };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *rail = new QWidget(this);
    rail->setObjectName(QStringLiteral("NavigationRail"));
    useThemeStyle(rail);
    rail->setAttribute(Qt::WA_StyledBackground, true);
    rail->setFixedWidth(88);
    auto *railColumn = new QVBoxLayout(rail);
    railColumn->setContentsMargins(4, 8, 4, 8);
    railColumn->setSpacing(4);
    _railGroup = new QButtonGroup(this);
    _railGroup->setExclusive(true);
    // Key_1 + i relies on Qt's digit key codes being consecutive; with six pages the shortcuts are
    // Ctrl+1 to Ctrl+6.
    for (int i = 0; i < static_cast<int>(_pages.size()); ++i) {
        auto *button = new QToolButton(rail);
        button->setObjectName(QStringLiteral("Rail%1").arg(i));
        button->setProperty("railItem", true);
        useThemeStyle(button);
        button->setText(_pages[static_cast<size_t>(i)].label);
        button->setToolTip(
            tr("%1 (Ctrl+%2)").arg(_pages[static_cast<size_t>(i)].label, QString::number(i + 1)));
        button->setAccessibleName(_pages[static_cast<size_t>(i)].label);
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFixedSize(80, 64);
        _railGroup->addButton(button, i);
        railColumn->addWidget(button, 0, Qt::AlignHCenter);

        // WindowShortcut: fires only while this widget's window is active.
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                guard(QStringLiteral("Main"), [this, i] { _onItemTapped(i); }));
    }
    // The stretch pushes the settings and record-set row to the bottom of the rail.
    railColumn->addStretch(1);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(0);
    _settingsButton = new QToolButton(rail);
    _settingsButton->setObjectName(QStringLiteral("SettingsButton"));
    _settingsButton->setIconSize(QSize(24, 24));
    _settingsButton->setToolTip(tr("Settings (Ctrl+,)"));
    _settingsButton->setAccessibleName(tr("Settings"));
    _settingsButton->setAutoRaise(true);
    _recordSetButton = new QToolButton(rail);
    _recordSetButton->setObjectName(QStringLiteral("RecordSetButton"));
    _recordSetButton->setIconSize(QSize(24, 24));
    _recordSetButton->setToolTip(tr("Record set"));
    _recordSetButton->setAccessibleName(tr("Record set"));
    _recordSetButton->setAutoRaise(true);
    buttons->addWidget(_settingsButton);
    buttons->addWidget(_recordSetButton);
    railColumn->addLayout(buttons);
    row->addWidget(rail);

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("RailDivider"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setStyleSheet(
        QStringLiteral("QFrame#RailDivider { background: rgba(0,0,0,0.12); border: none; }"));
    row->addWidget(divider);

    auto *host = new QWidget(this);
    host->setObjectName(QStringLiteral("PageArea"));
    _pageArea = host;
    _pageHost = new QVBoxLayout(host);
    _pageHost->setContentsMargins(0, 0, 0, 0);
    // Stretch factor 1 gives the page area all width left after the 88-pixel rail and the 1-pixel
    // divider.
    row->addWidget(host, 1);

    // idClicked passes the id given in addButton, which is the page index.
    connect(_railGroup, &QButtonGroup::idClicked, this,
            guard(QStringLiteral("Main"), [this](int id) { _onItemTapped(id); }));
    connect(_settingsButton, &QToolButton::clicked, this,
            guard(QStringLiteral("Main"), [this] { _showSettingsDialog(); }));
    connect(_recordSetButton, &QToolButton::clicked, this,
            guard(QStringLiteral("Main"), [this] { _showRecordSetDialog(); }));

    // The quick switcher lies over whatever destination is shown.
    _quickSwitcher = new QuickSwitcher(this);
    auto *switchShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    switchShortcut->setContext(Qt::WindowShortcut);
    connect(switchShortcut, &QShortcut::activated, this,
            guard(QStringLiteral("Main"), [this] { _quickSwitcher->popup(); }));
    // Finds Search by its translated label, so renaming that label in _pages silently skips this
    // tooltip.
    for (int i = 0; i < static_cast<int>(_pages.size()); ++i) {
        if (_pages[static_cast<size_t>(i)].label == tr("Search"))
            railButton(i)->setToolTip(tr("%1 (Ctrl+%2); go to a record by its title: Ctrl+P")
                                          .arg(_pages[static_cast<size_t>(i)].label, QString::number(i + 1)));
    }

    auto *settingsShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    settingsShortcut->setContext(Qt::WindowShortcut);
    connect(settingsShortcut, &QShortcut::activated, this,
            guard(QStringLiteral("Main"), [this] { _showSettingsDialog(); }));

    // Quit ends the program as the window's close button does: every pending
    // save is written first, then the windows close.
    auto *quitShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    // ApplicationShortcut: Ctrl+Q works even while another window, such as a dialog, has focus.
    // Saves are flushed before closing.
    quitShortcut->setContext(Qt::ApplicationShortcut);
    connect(quitShortcut, &QShortcut::activated, this, guard(QStringLiteral("Main"), [] {
                KSRecord::flushAllPendingSaves();
                QApplication::closeAllWindows();
            }));

    // Single-shot, and started again on each resize, so a burst of resizes gives one save.
    _resizeTimer = new QTimer(this);
    _resizeTimer->setSingleShot(true);
    connect(_resizeTimer, &QTimer::timeout, this,
            guard(QStringLiteral("Main"), [this] { _saveWindowSize(); }));

    _refreshIcons();
    // The rail colours come from the theme, so the icons are rebuilt on each theme change.
    AppState::instance().addThemeListener([this] { _refreshIcons(); }, this);
    // _page is still null here, so this builds the first page and checks its button.
    _onItemTapped(0);
}

void MainScreen::_refreshIcons()
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    for (int i = 0; i < static_cast<int>(_pages.size()); ++i) {
        if (auto *button = railButton(i))
            button->setIcon(materialToggleIcon(_pages[static_cast<size_t>(i)].icon,
                                               iconColorFor(theme, IconRole::RailUnselected),
                                               iconColorFor(theme, IconRole::RailSelected), 24));
    }
    _settingsButton->setIcon(materialIcon(Icons::settings, iconColorFor(theme), 24));
    _recordSetButton->setIcon(materialIcon(Icons::folder, iconColorFor(theme), 24));
}

MainScreen::~MainScreen()
{
    if (_watchedWindow)
        _watchedWindow->removeEventFilter(this);
}

QToolButton *MainScreen::railButton(int index) const
{
    return qobject_cast<QToolButton *>(_railGroup->button(index));
}

void MainScreen::_onItemTapped(int index)
{
    // Out-of-range indexes are ignored, with no page change.
    if (index < 0 || index >= static_cast<int>(_pages.size()))
        return;
    if (auto *button = _railGroup->button(index))
        button->setChecked(true);
    // Choosing the destination shown keeps its page as it is.
    if (_page && index == _selectedIndex)
        return;
    _selectedIndex = index;
    // Only the selected page exists: the page that is left is disposed, and a
    // page selected again starts anew.
    if (_page) {
        _pageHost->removeWidget(_page);
        delete _page;
        _page = nullptr;
    }
    // The page is created with this as parent; addWidget then reparents it into the page area.
    _page = _pages[static_cast<size_t>(index)].make(this);
    _pageHost->addWidget(_page);
    _page->show();
}

void MainScreen::_showSettingsDialog()
{
    // open() shows the dialog window-modal and returns at once; WA_DeleteOnClose frees it when
    // closed, so each click makes a fresh dialog.
    auto *dialog = new AppConfigDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainScreen::_showRecordSetDialog()
{
    auto *dialog = new RecordSetDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainScreen::restoreWindowSize(QWidget *window)
{
    const auto width = AppConfig::getValue({QStringLiteral("window"), QStringLiteral("width")});
    const auto height = AppConfig::getValue({QStringLiteral("window"), QStringLiteral("height")});
    log().debug(QStringLiteral("Window size: ") + jsonText(width) + QStringLiteral(" x ") + jsonText(height));
    // Needs both keys present, parsed as numbers and above zero; otherwise the window keeps its
    // current geometry, yet is still watched below.
    if (width && height) {
        bool okW = false;
        bool okH = false;
        // Parsed through jsonText, so numbers and numeric strings are both accepted. lround turns
        // 1279.6 into 1280.
        const double w = jsonText(width).toDouble(&okW);
        const double h = jsonText(height).toDouble(&okH);
        if (okW && okH && w > 0 && h > 0) {
            const QRect placed = fitToScreen(
                window, QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))));
            window->resize(placed.size());
            window->move(placed.topLeft());
        }
    }
    // Only one window is watched at a time; a second call detaches from the first.
    if (_watchedWindow)
        _watchedWindow->removeEventFilter(this);
    _watchedWindow = window;
    window->installEventFilter(this);
}

QRect MainScreen::fitToScreen(QWidget *window, QSize wanted)
{
    // A size remembered on another screen, or at another scale factor, may
    // not fit this one: the window would open with its controls off-screen.
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    QRect available =
        screen ? screen->availableGeometry() : QRect(0, 0, wanted.width() + 100, wanted.height() + 100);
    // Room for the window frame, which is not known before the window shows.
    const QMargins frame = window->isVisible()
                               ? QMargins(window->geometry().left() - window->frameGeometry().left(),
                                          window->geometry().top() - window->frameGeometry().top(),
                                          window->frameGeometry().right() - window->geometry().right(),
                                          window->frameGeometry().bottom() - window->geometry().bottom())
                               : QMargins();
    available = available.marginsRemoved(frame);
    // The minimum size wins over the screen: a window whose minimum exceeds the area comes back
    // larger than it. Example: wanted 2560x1440 on an area 1920x1040 at 0,0 gives 1920x1040.
    const QSize size = wanted.boundedTo(available.size()).expandedTo(window->minimumSize());
    QPoint origin(100, 100);
    // The upper bound is raised to at least the lower so std::clamp's precondition holds. In the
    // example, x gives clamp(100, 0, max(0, 1920 - 1920)) = 0, and y is 0 the same way.
    origin.setX(std::clamp(origin.x(), available.left(),
                           std::max(available.left(), available.right() + 1 - size.width())));
    origin.setY(std::clamp(origin.y(), available.top(),
                           std::max(available.top(), available.bottom() + 1 - size.height())));
    return {origin, size};
}

bool MainScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Returns the base result, so the Resize event still reaches the window.
    if (watched == _watchedWindow && event->type() == QEvent::Resize)
        onWindowResize();
    return QWidget::eventFilter(watched, event);
}

void MainScreen::onWindowResize()
{
    // start restarts a running timer. Resizing every 100 ms for 5 seconds saves once, 2000 ms
    // after the last resize.
    _resizeTimer->start(g_resizeDelayMs);
}

void MainScreen::_saveWindowSize()
{
    // Nothing to save until restoreWindowSize has named a window.
    if (!_watchedWindow)
        return;
    const QSize size = _watchedWindow->size();
    const QString width = sizeText(size.width());
    const QString height = sizeText(size.height());
    log().debug(QStringLiteral("Window size after 2 seconds: ") + width + QStringLiteral(" x ") + height);
    AppConfig::setValue({QStringLiteral("window"), QStringLiteral("width")}, width);
    AppConfig::setValue({QStringLiteral("window"), QStringLiteral("height")}, height);
}
