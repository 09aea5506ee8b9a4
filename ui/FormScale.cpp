#include "ui/FormScale.h"

#include <QApplication>
#include <QFont>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tellaro::ui {

namespace {

constexpr double NormalDpi = 96.0;
constexpr double PointsPerInch = 72.0;

} // namespace

FormScale::FormScale(double ratio)
    // NaN falls to 1 as well: it fails every comparison.
    : m_ratio(ratio > 1.0 ? std::min(ratio, MaxRatio) : 1.0)
{ }

FormScale FormScale::ForFont(const QFont& font, double logicalDpi)
{
    if (logicalDpi <= 0)
        logicalDpi = NormalDpi;
    double pixels = 0;
    if (font.pixelSize() > 0)
        pixels = font.pixelSize();
    else if (font.pointSizeF() > 0)
        pixels = font.pointSizeF() * logicalDpi / PointsPerInch;
    else
        return FormScale();
    // A font within a hundredth of a pixel of the normal one is the normal
    // one (a point size times a DPI is not always exact).
    if (std::abs(pixels - NormalFontPixels) < 0.01)
        return FormScale();
    return FormScale(pixels / NormalFontPixels);
}

FormScale FormScale::Current()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return ForFont(QApplication::font(), screen ? screen->logicalDotsPerInchY() : NormalDpi);
}

int FormScale::Length(int designPixels) const
{
    return static_cast<int>(std::lround(designPixels * m_ratio));
}

int FormScale::FontPixels(int designPixels) const
{
    // The small allowance keeps an exact product (12 x 1.5) from falling a
    // pixel short through the ratio's rounding.
    return static_cast<int>(std::floor(designPixels * m_ratio + 1e-9));
}

QRect FormScale::Rect(int left, int top, int width, int height) const
{
    const int scaledLeft = Length(left);
    const int scaledTop = Length(top);
    return QRect(scaledLeft, scaledTop, Length(left + width) - scaledLeft, Length(top + height) - scaledTop);
}

QRect FormScale::Rect(const QRect& design) const
{
    return Rect(design.x(), design.y(), design.width(), design.height());
}

QSize FormScale::Size(int width, int height) const
{
    return QSize(Length(width), Length(height));
}

} // namespace tellaro::ui
