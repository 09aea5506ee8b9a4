#include "ui/WindowPlacement.h"

#include <algorithm>

namespace tellaro::ui {

QPoint CentredWindowPosition(const QRect& area, const QSize& outer)
{
    const int left = area.left() + (area.width() - outer.width()) / 2;
    const int top = area.top() + (area.height() - outer.height()) / 2;
    return { std::max(left, area.left()), std::max(top, area.top()) };
}

} // namespace tellaro::ui
