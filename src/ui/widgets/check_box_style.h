#pragma once

#include <QProxyStyle>

class QCheckBox;
struct ThemeData;

// Draws a check box's box at the size of its label's text, in the theme's
// colours: an outline in the text colour, filled with the primary colour and
// ticked when checked. Fusion's own box is 13 px and takes its outline from
// the window colour, which all but vanishes on the dark theme.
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
