#include "widgets/check_box_style.h"

#include "app/app_themes.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cstdlib>

namespace controlcolors {

QColor fieldBorder(const QPalette &palette)
{
    // The palette's Dark role carries the theme's outline colour.
    return palette.color(QPalette::Dark);
}

QColor checkBoxOutline(const QPalette &palette)
{
    return palette.color(QPalette::WindowText);
}

} // namespace controlcolors

namespace {

void drawCheckBoxIndicator(const QStyleOption *option, QPainter *painter)
{
    const QPalette &palette = option->palette;
    const bool on = option->state & QStyle::State_On;
    const bool enabled = option->state & QStyle::State_Enabled;
    const int side = std::min(option->rect.width(), option->rect.height());
    const qreal pen = std::max(2.0, side / 9.0);
    const QRectF square(option->rect.x() + (option->rect.width() - side) / 2.0,
                        option->rect.y() + (option->rect.height() - side) / 2.0, side, side);
    const QRectF box = square.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QColor outline = on ? palette.color(QPalette::Highlight) : controlcolors::checkBoxOutline(palette);
    painter->setPen(QPen(enabled ? outline : palette.color(QPalette::Disabled, QPalette::WindowText), pen));
    // Unticked, the box is only an outline: whatever it lies on shows through.
    painter->setBrush(on ? palette.brush(QPalette::Highlight) : Qt::NoBrush);
    painter->drawRoundedRect(box, pen, pen);
    if (on) {
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
        painter->setPen(
            QPen(palette.color(QPalette::HighlightedText), pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    }
    if ((option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange)) {
        painter->setPen(QPen(palette.color(QPalette::Highlight), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(square.adjusted(-1, -1, 1, 1), pen, pen);
    }
    painter->restore();
}

// The keyboard focus of what the style draws itself (tabs, check box and
// radio labels, item view cells, plain tool buttons): a ring in the
// selection colour, two pixels wide and inside the rectangle so that it
// covers nothing around it. Fusion's own frame is a faint line that all but
// vanishes on light cards.
void drawFocusRing(const QStyleOption *option, QPainter *painter)
{
    const QRectF ring = QRectF(option->rect).adjusted(1, 1, -1, -1);
    if (ring.width() <= 0 || ring.height() <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(ring, 3, 3);
    painter->restore();
}

// Fusion draws every border in the window colour darkened by 140 %; a copy
// of the option whose window colour darkens to the field border makes it
// draw the border in that colour, and leaves the rest of its look alone.
template <typename Option> Option withFieldBorder(const Option &option)
{
    Option copy(option);
    const QColor border = controlcolors::fieldBorder(option.palette);
    QColor window = border.lighter(140);
    // lighter() cannot go past white; such a border is left as it is.
    if (std::abs(window.darker(140).value() - border.value()) > 2)
        window = border;
    copy.palette.setColor(QPalette::Window, window);
    return copy;
}

bool drawnWithFieldBorder(QStyle::PrimitiveElement element)
{
    return element == QStyle::PE_FrameLineEdit || element == QStyle::PE_Frame;
}

} // namespace

ControlStyle::ControlStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    if (element == PE_IndicatorCheckBox) {
        drawCheckBoxIndicator(option, painter);
        return;
    }
    if (element == PE_FrameFocusRect) {
        drawFocusRing(option, painter);
        return;
    }
    if (drawnWithFieldBorder(element)) {
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option)) {
            const QStyleOptionFrame copy = withFieldBorder(*frame);
            QProxyStyle::drawPrimitive(element, &copy, painter, widget);
            return;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ControlStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // Fusion marks no tab as focused: the tab bar's current tab gets the ring.
    if (element == CE_TabBarTabLabel && (option->state & State_HasFocus)) {
        QStyleOption ring(*option);
        ring.rect = option->rect.adjusted(2, 2, -2, -2);
        drawFocusRing(&ring, painter);
    }
}

void ControlStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                      QPainter *painter, const QWidget *widget) const
{
    if (control == CC_SpinBox) {
        if (const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option)) {
            const QStyleOptionSpinBox copy = withFieldBorder(*spin);
            QProxyStyle::drawComplexControl(control, &copy, painter, widget);
            return;
        }
    }
    if (control == CC_ComboBox) {
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
            const QStyleOptionComboBox copy = withFieldBorder(*combo);
            QProxyStyle::drawComplexControl(control, &copy, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void useControlStyle()
{
    // Once: under a style sheet the application's style is a wrapper around
    // this one, and setting a style again would restyle every widget.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QApplication::setStyle(new ControlStyle);
}

CheckBoxStyle::CheckBoxStyle(int indicatorSize) : QProxyStyle(new ControlStyle), _size(indicatorSize) {}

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
    if (element == PE_IndicatorCheckBox) {
        drawCheckBoxIndicator(option, painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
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
