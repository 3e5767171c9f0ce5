#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QTimer;

// A short confirmation shown inline at the bottom of a screen or dialog for a
// few seconds ("snack bar"). A host shows one bar at a time: a new message
// replaces the bar it holds. The bar lets clicks through, so it never hides a
// control from the user while it fades out of relevance.
class MessageBar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int displayMs = 4000;

    // Shows text at the bottom of host, replacing the bar host shows now.
    // The bar belongs to host and deletes itself after displayMs.
    static MessageBar *show(QWidget *host, const QString &text);
    // The bar host shows now, or nullptr.
    static MessageBar *current(QWidget *host);

    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MessageBar(QWidget *host, const QString &text);
    void _place();

    QLabel *_label = nullptr;
    QTimer *_timer = nullptr;
};
