#pragma once

#include <QFont>

namespace tellaro::ui {

// The windows' default face ("MS Sans Serif", 11 pixels, or the nearest the
// system has) and other faces by name, size in pixels and weight. The sizes
// are design pixels, scaled for the font in use as the windows' places are
// (FormScale).
QFont DefaultFont(int pixelSize = 11, bool bold = false);
QFont Font(const QString& family, int pixelSize, bool bold);

} // namespace tellaro::ui
