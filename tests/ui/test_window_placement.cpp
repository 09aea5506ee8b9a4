// Where a window first stands: centred in the screen's free area, and never
// with its title bar above or left of it, however large the window is drawn
// (QT_SCALE_FACTOR=2 on a 1280 x 1024 screen makes the main window larger
// than the screen).

#include "ui/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

using tellaro::ui::CentredWindowPosition;

TEST(WindowPlacement, CentredWithTheTitleBarOnTheScreen)
{
    struct Case
    {
        const char* what;
        QRect area;
        QSize outer;
        QPoint place;
    };
    const Case cases[] = {
        { "fits: centred", { 0, 0, 1280, 1024 }, { 722, 576 }, { 279, 224 } },
        { "fits, a panel on top: centred below it", { 0, 30, 1280, 994 }, { 722, 576 }, { 279, 239 } },
        { "the main window at scale 2 on 1280 x 1024", { 0, 0, 640, 512 }, { 722, 576 }, { 0, 0 } },
        { "too wide only: at the left edge, centred up and down", { 0, 0, 640, 800 }, { 722, 576 },
            { 0, 112 } },
        { "too tall only, a panel on the left", { 48, 0, 1232, 512 }, { 722, 576 }, { 303, 0 } },
        { "a second screen to the right, too small", { 1280, 0, 200, 150 }, { 254, 170 }, { 1280, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CentredWindowPosition(c.area, c.outer), c.place);
    }
}

} // namespace
