#pragma once

#include <QObject>
#include <QPersistentModelIndex>

#include <functional>

class QAbstractItemView;

// Makes a list or table answer the keyboard the way it answers a click:
// Return, Enter and Space on the current item act as a click on it does, and
// the view takes the focus from Tab so that the keyboard can get there.
//
// A double click acts once: its first click has acted, and the activation Qt
// sends for the double click is not passed on (nor the one some desktops
// send after every single click).
class ItemActivation : public QObject
{
    Q_OBJECT
public:
    enum class Trigger { Click, Key };
    using Handler = std::function<void(const QModelIndex &index, Trigger trigger)>;

    // Connects view to handler for as long as the view lives; the handler
    // runs guarded against exceptions under loggerName.
    static ItemActivation *install(QAbstractItemView *view, const QString &loggerName, Handler handler);

    // Whether the key activates an item.
    static bool isActivationKey(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ItemActivation(QAbstractItemView *view, const QString &loggerName, Handler handler);
    void _run(const QModelIndex &index, Trigger trigger);

    QAbstractItemView *_view = nullptr;
    QString _loggerName;
    Handler _handler;
};
