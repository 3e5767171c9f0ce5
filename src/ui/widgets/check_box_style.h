#pragma once

#include <QProxyStyle>

class QCheckBox;
class QPainter;
class QStyleOption;
struct ThemeData;

// The colours the program's controls are drawn with, from the palette the
// control is painted with. Fusion takes its borders from a darker window
// colour, which all but vanishes on a dark theme and is faint on the light
// ones; these stay at a contrast of at least 3:1 on every theme's cards,
// fields and screens.
namespace controlcolors {
// The border of text fields, combo boxes and spin boxes.
QColor fieldBorder(const QPalette &palette);
// The outline of an unticked check box: its label's colour.
QColor checkBoxOutline(const QPalette &palette);
} // namespace controlcolors

// The program's style: Fusion, with check boxes drawn as an outline in the
// label's colour (filled with the primary colour and ticked when checked;
// Fusion's own box is filled with the base colour, a near-black square on a
// dark card), field borders in controlcolors::fieldBorder, and the keyboard
// focus as a two-pixel ring in the selection colour.
class ControlStyle : public QProxyStyle
{
    Q_OBJECT
public:
    ControlStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
};

// Makes ControlStyle the application's style; later calls do nothing.
void useControlStyle();

// A check box's box at the size of its label's text, drawn as ControlStyle
// draws every box.
class CheckBoxStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit CheckBoxStyle(int indicatorSize);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

private:
    int _size;
};

// Gives the box the style above, sized to its font; the style lives with it.
void sizeCheckBoxToFont(QCheckBox *box);
// Colours the box and its label for the theme, on a panel of that theme.
void paintCheckBox(QCheckBox *box, const ThemeData &theme, const QColor &labelColor);
