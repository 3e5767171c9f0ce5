/*
 * Scrim is a child of its host window that it fills with one translucent colour. An event filter
 * on the host keeps it at the host's size on every resize and never consumes an event.
 */
#include "widgets/scrim.h"

#include <QEvent>
#include <QPainter>

Scrim::Scrim(QWidget *host) : QWidget(host), _host(host)
{
    setGeometry(host->rect());
    host->installEventFilter(this);
}

QColor Scrim::scrimColor()
{
    return QColor(0, 0, 0, 138);
}

bool Scrim::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host && event->type() == QEvent::Resize)
        setGeometry(_host->rect());
    return false;
}

void Scrim::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), scrimColor());
}
