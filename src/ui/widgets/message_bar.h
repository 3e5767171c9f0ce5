#pragma once

#include <QFrame>
#include <QKeySequence>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// A short confirmation shown inline at the bottom of a screen or dialog for a
// few seconds ("snack bar"). A host shows one bar at a time: a new message
// replaces the bar it holds. A bar without an action lets clicks through, so
// it never hides a control from the user while it fades out of relevance; a
// bar with one ("Undo") takes clicks on itself and stays a little longer.
class MessageBar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int displayMs = 4000;
    static constexpr int actionDisplayMs = 8000;

    // Shows text at the bottom of host, replacing the bar host shows now.
    // The bar belongs to host and deletes itself after displayMs.
    static MessageBar *show(QWidget *host, const QString &text);
    // The same with a button that runs action and closes the bar. The key
    // runs it too while the bar is shown, unless the focused control takes
    // the key for itself (a text field's own undo).
    static MessageBar *show(QWidget *host, const QString &text, const QString &actionText,
                            const std::function<void()> &action, const QKeySequence &key = {});
    // The bar host shows now, or nullptr.
    static MessageBar *current(QWidget *host);

    QString text() const;
    // The action's button, or nullptr.
    QPushButton *actionButton() const { return _action; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MessageBar(QWidget *host, const QString &text);
    void _addAction(const QString &actionText, const std::function<void()> &action, const QKeySequence &key);
    void _place();

    QLabel *_label = nullptr;
    QPushButton *_action = nullptr;
    QTimer *_timer = nullptr;
};
