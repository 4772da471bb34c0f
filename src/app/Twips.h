#pragma once

#include <QWidget>

#include <cmath>

namespace vbfleet {

// Window sizes are kept in twips (1/1440 inch) and turned into pixels with
// the screen's logical DPI.
constexpr double kTwipsPerInch = 1440.0;

inline int twipsToPx(double twips, const QWidget *widget)
{
    return int(std::lround(twips * widget->logicalDpiY() / kTwipsPerInch));
}

inline double pxToTwips(int px, const QWidget *widget)
{
    return px * kTwipsPerInch / widget->logicalDpiY();
}

} // namespace vbfleet
