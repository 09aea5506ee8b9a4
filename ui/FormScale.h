#pragma once

#include <QRect>
#include <QSize>

class QFont;

namespace tellaro::ui {

// How much larger than designed the windows are laid out: the ratio of the
// font in use to the font the windows were designed for, as forms were once
// scaled by the screen's pixels per inch.
//
// The font in use is the application's default font, which Qt takes from the
// desktop's own font setting (the platform theme: KDE's or GNOME's font
// settings, qt6ct), measured in logical pixels at the screen's logical DPI.
// The windows were designed for "MS Sans Serif" 8 points, that platform's
// normal interface font; its counterpart here is the normal desktop font of
// 9 points, 12 logical pixels at 96 DPI, the size Qt itself uses when no
// desktop names one. So a desktop at its normal font gets the design exactly,
// and one whose font is 18 pixels gets every place and font 1.5 times.
//
// Device-pixel scaling (QT_SCALE_FACTOR, QT_FONT_DPI, a high-density screen)
// is Qt's own and leaves the logical font, and so this ratio, unchanged: the
// windows are never scaled twice.
class FormScale
{
public:
    // The normal desktop font's height in logical pixels: ratio 1.
    static constexpr double NormalFontPixels = 12.0;
    // A desktop font smaller than normal keeps the design (its texts are
    // small already); an absurd one is held to four times.
    static constexpr double MaxRatio = 4.0;

    // Exactly 1: every length as designed.
    FormScale() = default;
    explicit FormScale(double ratio);

    // The scale for this font in use, its point size counted at this logical DPI.
    static FormScale ForFont(const QFont& font, double logicalDpi);
    // The scale for the application's font on the primary screen now.
    static FormScale Current();

    double Ratio() const { return m_ratio; }
    // A length, rounded to the nearest pixel.
    int Length(int designPixels) const;
    // A font's pixel height, rounded down: a font rounded up would outgrow
    // the box its text was designed to fill.
    int FontPixels(int designPixels) const;
    // A design rectangle. Its edges are scaled and rounded, not its size, so
    // that controls which touch or keep apart in the design still do.
    QRect Rect(int left, int top, int width, int height) const;
    QRect Rect(const QRect& design) const;
    QSize Size(int width, int height) const;

private:
    double m_ratio = 1.0;
};

} // namespace tellaro::ui
