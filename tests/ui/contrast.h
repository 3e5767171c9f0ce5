#pragma once

// Contrast as the web's accessibility guidelines measure it, for checking
// what the user can see in a grabbed image.

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace testsupport {

// The relative luminance of an opaque colour.
inline double luminance(const QColor &color)
{
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

inline double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixels that changed between two grabs of the same widget to a colour
// at least 3:1 away from what was there: the part of the change a person
// sees, a focus ring rather than a faint hint. -1 when the sizes differ.
inline int visiblyChanged(const QImage &before, const QImage &after)
{
    if (before.size() != after.size())
        return -1;
    int count = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (contrast(before.pixelColor(x, y), after.pixelColor(x, y)) >= 3.0)
                ++count;
        }
    }
    return count;
}

} // namespace testsupport
