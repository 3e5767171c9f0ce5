/*
 * Implements the sheet frame and the barrier that blocks the window beneath it. A sheet builds its
 * layout and theme in the constructor. present then sizes it within the host, lays a SheetBarrier
 * over the host and appends the sheet to a shared list of open sheets, whose last entry is
 * current(). The barrier filters user-input events application-wide and swallows those aimed at
 * the host window. It turns a left click or Escape on itself into dismiss, which calls the
 * subclass's outsideAction unless the sheet is finished. finish removes the sheet from the list,
 * removes the barrier, hides the sheet and then runs the delivery callback; the destructor repeats
 * both removals for a sheet that never finished.
 */
#include "widgets/dialogs/modal_sheet.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/tessary.h"
#include "records/ks_record.h"
#include "util/guard.h"
#include "views/record_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QList<ModalSheet *> &openSheets()
{
    // Function-local static: one list for the whole application, in order of presentation. finish
    // and the destructor remove their sheet from it, so it holds no deleted sheet.
    static QList<ModalSheet *> sheets;
    return sheets;
}

// Mouse, wheel, key, shortcut, context-menu, touch, tablet and drag-and-drop events are blocked.
// Paint, resize, focus and all other events are not listed, so the covered window still redraws.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The widget an event is really for: shortcut and action events go to
// objects that belong to a widget.
QWidget *owningWidget(QObject *object)
{
    // Walks up the parents until a widget is found, e.g. from an action to the widget that holds
    // it; gives null when there is none.
    while (object && !object->isWidgetType())
        object = object->parent();
    return static_cast<QWidget *>(object);
}

// sheetMargin pads the sheet's content on the left, top and right; hostInset keeps a presented
// sheet 24 pixels clear of each edge of the host.
constexpr int sheetMargin = 24;
constexpr int hostInset = 24;

} // namespace

SheetBarrier::SheetBarrier(QWidget *host, std::function<void()> onOutsideClick)
    : Scrim(host), _onOutsideClick(std::move(onOutsideClick))
{
    setObjectName(QStringLiteral("SheetBarrier"));
    // Strong focus lets the barrier take keyboard focus, so keyPressEvent can receive Escape.
    setFocusPolicy(Qt::StrongFocus);
    // Events for the covered window are stopped before they reach it, so
    // that keyboard shortcuts and widgets laid over the barrier later (the
    // error banner) stay out of reach as well.
    qApp->installEventFilter(this);
}

SheetBarrier::~SheetBarrier()
{
    qApp->removeEventFilter(this);
}

bool SheetBarrier::eventFilter(QObject *watched, QEvent *event)
{
    // Scrim's own filter still runs, but its return value is ignored; blocking is decided only
    // below.
    Scrim::eventFilter(watched, event);
    if (!isVisible() || !isUserInput(event->type()))
        return false;
    QWidget *target = owningWidget(watched);
    // Events for the barrier, its children or a widget in another window (the sheet is a window of
    // its own) pass. Returning true for a widget of the host window stops delivery.
    if (!target || target == this || isAncestorOf(target))
        return false;
    return target->window() == host();
}

void SheetBarrier::mousePressEvent(QMouseEvent *event)
{
    // Only a press that started on the barrier counts, so a release that arrives without such a
    // press does not dismiss.
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void SheetBarrier::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A click needs a left press and a left release, with the release inside the barrier;
    // releasing outside rect() cancels it.
    const bool click =
        _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    if (click && _onOutsideClick)
        guarded(ModalSheet::loggerName(), _onOutsideClick);
}

void SheetBarrier::keyPressEvent(QKeyEvent *event)
{
    // The covered window stays inert; Escape there means "outside" too.
    event->accept();
    if (event->key() == Qt::Key_Escape && _onOutsideClick)
        guarded(ModalSheet::loggerName(), _onOutsideClick);
}

const QString &ModalSheet::loggerName()
{
    static const QString name = QStringLiteral("RecordDialog");
    return name;
}

ModalSheet::ModalSheet(QWidget *host, const QString &title) : QDialog(host), _host(host)
{
    setObjectName(QStringLiteral("ModalSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    // A sheet is part of the window it covers, not a window the window
    // manager should decorate: the title is drawn inside.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(false);
    setWindowModality(Qt::NonModal);
    setWindowTitle(title);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(sheetMargin, sheetMargin, sheetMargin, 16);
    column->setSpacing(16);
    if (!title.isEmpty()) {
        _titleLabel = new QLabel(title, this);
        _titleLabel->setObjectName(QStringLiteral("SheetTitle"));
        _titleLabel->setTextFormat(Qt::PlainText);
        column->addWidget(_titleLabel);
    }
    _content = new QVBoxLayout;
    _content->setContentsMargins(0, 0, 0, 0);
    _content->setSpacing(8);
    // Stretch factor 1 gives the content all spare height, leaving the title and the button row at
    // their natural size.
    column->addLayout(_content, 1);
    _buttons = new QHBoxLayout;
    _buttons->setContentsMargins(0, 0, 0, 0);
    _buttons->setSpacing(8);
    // The leading stretch pushes every button added later to the right end of the row.
    _buttons->addStretch(1);
    column->addLayout(_buttons);

    _applyTheme();
    // The colours are applied now and again each time the theme changes.
    AppState::instance().addThemeListener(guard(loggerName(), [this] { _applyTheme(); }), this);
}

ModalSheet::~ModalSheet()
{
    // Covers a sheet deleted without finish. After finish, both calls find nothing left to do,
    // since removeAll and _removeBarrier are no-ops the second time.
    openSheets().removeAll(this);
    _removeBarrier();
}

ModalSheet *ModalSheet::current()
{
    const QList<ModalSheet *> &sheets = openSheets();
    return sheets.isEmpty() ? nullptr : sheets.last();
}

QWidget *ModalSheet::defaultHost()
{
    if (ModalSheet *top = current())
        return top;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto main = std::find_if(windows.cbegin(), windows.cend(),
                                   [](QWidget *w) { return w->isVisible() && qobject_cast<Tessary *>(w); });
    if (main != windows.cend())
        return *main;
    return QApplication::activeWindow();
}

void ModalSheet::dismiss()
{
    // After finish, a further Escape or outside click is ignored, so outsideAction never runs on a
    // finished sheet.
    if (!_finished)
        outsideAction();
}

// QDialog routes Escape inside the sheet and closing its window to reject, so these become the
// same outside action as a click on the barrier.
void ModalSheet::reject()
{
    dismiss();
}

void ModalSheet::present(QSize wanted)
{
    if (_host) {
        // For example, a 700 by 900 host leaves 652 by 852 of room, so 760 by 760 becomes 652 by
        // 760. expandedTo then keeps the size no smaller than the layout's minimum, even if that
        // exceeds the room.
        const QSize room = _host->size() - QSize(2 * hostInset, 2 * hostInset);
        wanted = wanted.boundedTo(room).expandedTo(minimumSizeHint());
        // The barrier's click and Escape lead to dismiss, which the _finished flag turns into a
        // no-op once the sheet has finished.
        _barrier = new SheetBarrier(_host, [this] { dismiss(); });
        _barrier->show();
        // Raised above the host's other children so it receives the clicks over all of them.
        _barrier->raise();
    }
    resize(wanted);
    // Appended before showing, so current(), and with it defaultHost, returns this sheet for
    // sheets opened from inside it.
    openSheets().append(this);
    QDialog::show();
    raise();
    activateWindow();
}

QPushButton *ModalSheet::addButton(const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    _buttons->addWidget(button);
    return button;
}

void ModalSheet::finish(const std::function<void()> &deliver)
{
    if (_finished)
        return;
    // Set before anything else, so a callback that leads back to dismiss or finish does nothing.
    _finished = true;
    openSheets().removeAll(this);
    _removeBarrier();
    // Hides the sheet; WA_DeleteOnClose deletes it once control is back in
    // the event loop, so deliver may still run while the object exists.
    done(QDialog::Accepted);
    if (deliver)
        guarded(loggerName(), deliver);
}

void ModalSheet::_removeBarrier()
{
    if (!_barrier)
        return;
    _barrier->hide();
    // deleteLater rather than delete, because this can run inside the barrier's own mouse or key
    // handler through the outside-click callback.
    _barrier->deleteLater();
    _barrier = nullptr;
}

void ModalSheet::_applyTheme()
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    const ColorScheme &s = theme.scheme;
    // Object-name selectors confine the rules to the sheet and its title, so widgets in the
    // content are not restyled.
    setStyleSheet(
        QStringLiteral("QDialog#ModalSheet { background-color: %1; border: 1px solid %2; }\n"
                       "QLabel#SheetTitle { font-size: 24px; color: %3; background: transparent; }\n")
            .arg(cssColor(s.surface), cssColor(s.outlineVariant), cssColor(s.onSurface)));
}

QWidget *ModalSheet::_buildRecordView(const std::shared_ptr<KSRecord> &record, QWidget *parent)
{
    if (record) {
        if (RecordView *view = createRecordView(record, true, parent))
            return view;
    }
    return centredText(QCoreApplication::translate("ModalSheet", "Unknown record type"), parent);
}

QScrollArea *ModalSheet::recordScrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("RecordScroll"));
    // Resizable so the card follows the viewport's width; with the horizontal bar off, content
    // never scrolls sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QLabel *ModalSheet::centredText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("SheetMessage"));
    // Plain text, so a message carrying error text is never interpreted as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Expanding in both directions makes the label fill its area, so the centred alignment places
    // the text in the middle of the content.
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return label;
}
