/*
 * Draws the label's text cut to the present content width and keeps the tooltip in step with it.
 * The tooltip holds the whole text only while the drawn text is cut. It is checked again on every
 * resize, font or style change, and setFullText().
 */
#include "widgets/elided_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // Plain text on one line, so eliding text() to the content width matches what is drawn.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setFullText(const QString &text)
{
    setText(text);
    _updateToolTip();
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(),
                          shownText(), foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    _updateToolTip();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A style sheet may bring a larger font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        _updateToolTip();
}

void ElidedLabel::_updateToolTip()
{
    const QString tip = isElided() ? text() : QString();
    // The tooltip is set only when it differs, so repeated resizes don't keep resetting it.
    if (toolTip() != tip)
        setToolTip(tip);
}
