#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tellaro::ui {

// Where a window whose frame (title bar and borders included) is `outer`
// first stands on a screen whose free area is `area`: centred in it; a window
// wider or taller than the area stands at its left or top edge instead, so
// that its title bar, by which it is moved, is on the screen.
QPoint CentredWindowPosition(const QRect& area, const QSize& outer);

} // namespace tellaro::ui
