#include "widgets/check_box_style.h"

#include "app/app_themes.h"

#include <QCheckBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

CheckBoxStyle::CheckBoxStyle(int indicatorSize)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), _size(indicatorSize)
{
}

int CheckBoxStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
        return _size;
    if (metric == PM_CheckBoxLabelSpacing)
        return _size / 2;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void CheckBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QPalette &palette = option->palette;
    const bool on = option->state & State_On;
    const bool enabled = option->state & State_Enabled;
    const qreal pen = std::max(2.0, _size / 9.0);
    const QRectF box = QRectF(option->rect).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QColor outline = on ? palette.color(QPalette::Highlight) : palette.color(QPalette::WindowText);
    painter->setPen(QPen(enabled ? outline : palette.color(QPalette::Disabled, QPalette::WindowText), pen));
    painter->setBrush(on ? palette.brush(QPalette::Highlight) : Qt::NoBrush);
    painter->drawRoundedRect(box, pen, pen);
    if (on) {
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
        painter->setPen(QPen(palette.color(QPalette::HighlightedText), pen, Qt::SolidLine, Qt::RoundCap,
                             Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    }
    if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) {
        painter->setPen(QPen(palette.color(QPalette::Highlight), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(-1, -1, 1, 1), pen, pen);
    }
    painter->restore();
}

void sizeCheckBoxToFont(QCheckBox *box)
{
    const QFont font = box->font();
    const int size = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    auto *style = new CheckBoxStyle(size);
    style->setParent(box);
    box->setStyle(style);
}

void paintCheckBox(QCheckBox *box, const ThemeData &theme, const QColor &labelColor)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, labelColor);
    palette.setColor(QPalette::Highlight, theme.scheme.primary);
    palette.setColor(QPalette::HighlightedText, theme.scheme.onPrimary);
    box->setPalette(palette);
}
