/*
 * Turns a view's clicks, and its Return, Enter and Space presses on the current item, into one
 * handler call each, tagged with what triggered it. The object is a QObject child of the view, so
 * it lives as long as the view. Key presses come through an event filter on the view, and clicks
 * through the view's clicked signal. Both paths meet in _run, which calls a copy of the handler
 * through guarded under the logger name.
 */
#include "widgets/item_activation.h"

#include "util/guard.h"

#include <QAbstractItemView>
#include <QKeyEvent>

// The view owns the result through the QObject parent, so the caller need not keep or delete it.
ItemActivation *ItemActivation::install(QAbstractItemView *view, const QString &loggerName, Handler handler)
{
    return new ItemActivation(view, loggerName, std::move(handler));
}

bool ItemActivation::isActivationKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

ItemActivation::ItemActivation(QAbstractItemView *view, const QString &loggerName, Handler handler)
    : QObject(view), _view(view), _loggerName(loggerName), _handler(std::move(handler))
{
    setObjectName(QStringLiteral("ItemActivation"));
    // Tab cannot reach a view with NoFocus or ClickFocus, so these become StrongFocus; any other
    // policy is kept.
    if (view->focusPolicy() == Qt::NoFocus || view->focusPolicy() == Qt::ClickFocus)
        view->setFocusPolicy(Qt::StrongFocus);
    view->installEventFilter(this);
    connect(view, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { _run(index, Trigger::Click); });
}

bool ItemActivation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _view || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // An open editor has the keys itself; a modifier asks for something
    // else (Ctrl+Space toggles a selection).
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // KeypadModifier is masked off first, so Enter on the numeric keypad still counts as a plain
    // key.
    if (!isActivationKey(key->key()) || modifiers != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    const QModelIndex current = _view->currentIndex();
    if (!current.isValid())
        return QObject::eventFilter(watched, event);
    _run(current, Trigger::Key);
    // Returning true consumes the key, so the view's own key handling never sees it.
    return true;
}

void ItemActivation::_run(const QModelIndex &index, Trigger trigger)
{
    if (!index.isValid() || !_handler)
        return;
    // The handler may close the view's window; it runs on a copy.
    const Handler handler = _handler;
    // kept follows the row while the handler runs, even if the handler changes the model.
    const QPersistentModelIndex kept(index);
    guarded(_loggerName, [&] { handler(kept, trigger); });
}
