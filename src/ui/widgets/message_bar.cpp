#include "message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int margin = 16;
constexpr int minWidth = 344;
constexpr int maxWidth = 672;
constexpr int padX = 16;
constexpr int padY = 14;

} // namespace

MessageBar::MessageBar(QWidget *host, const QString &text) : QFrame(host)
{
    setObjectName(QStringLiteral("MessageBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Its own style sheet, so a theme's rules for frames and labels cannot make
    // the text unreadable on the dark background.
    setStyleSheet(
        QStringLiteral("QFrame#MessageBar { background-color: #323232; border: none; border-radius: 4px; }"
                       "QFrame#MessageBar QLabel { color: #FFFFFF; background: transparent;"
                       " font-size: 14px; }"
                       "QFrame#MessageBar QPushButton { color: #BB86FC; background: transparent;"
                       " border: none; font-size: 14px; font-weight: bold; padding: 4px 8px; }"
                       "QFrame#MessageBar QPushButton:focus { outline: none; border: 2px solid #BB86FC;"
                       " border-radius: 4px; }"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padX, padY, padX, padY);
    _label = new QLabel(text, this);
    _label->setObjectName(QStringLiteral("MessageBarText"));
    _label->setWordWrap(true);
    // The text takes whatever width the action leaves.
    row->addWidget(_label, 1);

    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &QObject::deleteLater);
    _timer->start(displayMs);

    host->installEventFilter(this);
}

MessageBar *MessageBar::current(QWidget *host)
{
    if (!host)
        return nullptr;
    return host->findChild<MessageBar *>(QStringLiteral("MessageBar"), Qt::FindDirectChildrenOnly);
}

MessageBar *MessageBar::show(QWidget *host, const QString &text)
{
    if (!host)
        return nullptr;
    // Deleted at once rather than later, so that the host never holds two
    // bars and whoever looks for "the" bar finds the new one.
    while (MessageBar *previous = current(host))
        delete previous;

    auto *bar = new MessageBar(host, text);
    bar->_place();
    bar->QWidget::show();
    bar->raise();
    return bar;
}

MessageBar *MessageBar::show(QWidget *host, const QString &text, const QString &actionText,
                             const std::function<void()> &action, const QKeySequence &key)
{
    MessageBar *bar = show(host, text);
    if (bar)
        bar->_addAction(actionText, action, key);
    return bar;
}

void MessageBar::_addAction(const QString &actionText, const std::function<void()> &action,
                            const QKeySequence &key)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    _action = new QPushButton(actionText, this);
    _action->setObjectName(QStringLiteral("MessageBarAction"));
    _action->setCursor(Qt::PointingHandCursor);
    // Reached by its key, not by Tab: the bar must not pull the focus away
    // from where the user works.
    _action->setFocusPolicy(Qt::NoFocus);
    _action->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    if (!key.isEmpty())
        _action->setToolTip(key.toString(QKeySequence::NativeText));
    layout()->addWidget(_action);
    // Runs once: the bar is gone (deleted later) as soon as it ran.
    const auto run = [this, action] {
        if (!isVisible())
            return;
        hide();
        deleteLater();
        if (action)
            action();
    };
    connect(_action, &QPushButton::clicked, this, run);
    if (!key.isEmpty()) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, run);
    }
    _timer->start(actionDisplayMs);
    _place();
}

QString MessageBar::text() const
{
    return _label->text();
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        _place();
    return QFrame::eventFilter(watched, event);
}

void MessageBar::_place()
{
    auto *host = parentWidget();
    if (!host)
        return;
    // The style sheet's fonts decide the widths: the label and the button
    // must have them before they are measured.
    ensurePolished();
    _label->ensurePolished();
    if (_action)
        _action->ensurePolished();
    // As wide as the text on one line, within the usual snack bar widths and
    // never wider than the host; a longer text wraps.
    const int available = std::max(0, host->width() - 2 * margin);
    const int actionWidth = _action ? _action->sizeHint().width() + layout()->spacing() + 2 : 0;
    const int textWidth =
        _label->fontMetrics().horizontalAdvance(_label->text()) + 2 * padX + 2 + actionWidth;
    const int width = std::min(available, std::clamp(textWidth, minWidth, maxWidth));
    const int labelHeight = _label->heightForWidth(width - 2 * padX - actionWidth);
    const int height = (labelHeight > 0 ? labelHeight : _label->sizeHint().height()) + 2 * padY;
    setGeometry((host->width() - width) / 2, host->height() - height - margin, width, height);
    raise();
}
