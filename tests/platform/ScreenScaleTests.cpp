#include "platform/ScreenScale.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quorvel {

void PrintTo(const Rect& rect, std::ostream* out)
{
    *out << "(" << rect.minX() << ", " << rect.minY() << ", " << rect.width() << " x " << rect.height() << ")";
}

namespace {

// Qt's screens as Qt on the X server reports them: the device pixel ratio comes from QT_SCALE_FACTOR
// or from the logical DPI (Xft.dpi or QT_FONT_DPI over 96), the size is the server's divided by it,
// and the top-left stays where the server puts the screen.
ScreenScale screen(double x, double y, double nativeWidth, double nativeHeight, double ratio)
{
    return {Rect(x, y, nativeWidth / ratio, nativeHeight / ratio), ratio};
}

TEST(ScreenScale, FramesFromTheServerBecomeQtsDeviceIndependentFrames)
{
    struct Case {
        const char* name;
        std::vector<ScreenScale> screens;
        Rect native;
        Rect expected;
    };
    // Two screens side by side: a plain one, and one of twice the density right of it.
    const std::vector<ScreenScale> mixed{screen(0, 0, 1920, 1080, 1), screen(1920, 0, 2560, 1440, 2)};
    const std::vector<Case> cases{
        {"scale 1, 96 dpi: as the server reports it",
         {screen(0, 0, 1440, 900, 1)},
         Rect(100, 60, 304, 651),
         Rect(100, 60, 304, 651)},
        {"Xft.dpi 120 or QT_FONT_DPI=120: 1.25",
         {screen(0, 0, 1440, 900, 1.25)},
         Rect(100, 60, 305, 650),
         Rect(80, 48, 244, 520)},
        {"QT_SCALE_FACTOR=1.5 or Xft.dpi 144",
         {screen(0, 0, 1920, 1200, 1.5)},
         Rect(270, 90, 456, 960),
         Rect(180, 60, 304, 640)},
        {"QT_SCALE_FACTOR=2 or Xft.dpi 192",
         {screen(0, 0, 2560, 1600, 2)},
         Rect(1112, 120, 608, 1290),
         Rect(556, 60, 304, 645)},
        {"on the plain screen beside a denser one", mixed, Rect(100, 100, 400, 600), Rect(100, 100, 400, 600)},
        {"on the denser screen: scaled about that screen's top-left", mixed, Rect(2020, 100, 400, 600),
         Rect(1970, 50, 200, 300)},
        {"its title bar above the screen: the screen it overlaps most", mixed, Rect(2000, -30, 400, 600),
         Rect(1960, -15, 200, 300)},
        {"across both screens: the one that holds its top-left", mixed, Rect(1800, 100, 400, 600),
         Rect(1800, 100, 400, 600)},
        {"off every screen: the first screen's scale",
         {screen(0, 0, 2560, 1600, 2)},
         Rect(-500, -400, 100, 80),
         Rect(-250, -200, 50, 40)},
        {"no screens of Qt's (off screen): as the server reports it",
         {},
         Rect(1112, 120, 608, 1290),
         Rect(1112, 120, 608, 1290)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deviceIndependentFrame(c.native, c.screens), c.expected);
    }
}

} // namespace
} // namespace quorvel
