#pragma once

#include <QWidget>

// A translucent dark layer over the whole of a window, behind a sheet or
// dialog shown above it. It paints itself, so it darkens the window without a
// compositor, and follows the window's size.
class Scrim : public QWidget
{
    Q_OBJECT
public:
    explicit Scrim(QWidget *host);

    static QColor scrimColor();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    QWidget *host() const { return _host; }

private:
    QWidget *_host;
};
