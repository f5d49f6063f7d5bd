#include "palette/CommandPaletteLayout.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using CommandPaletteLayout::Screen;

TEST(CommandPaletteLayoutTest, SitsCentredATenthAboveTheMiddle)
{
    EXPECT_EQ(CommandPaletteLayout::frame(Rect(0, 25, 1440, 875)), Rect(400, 330, 640, 440));
}

TEST(CommandPaletteLayoutTest, TakesTheWidthAndTwoThirdsOfTheHeightOfASmallFrameAndStaysInside)
{
    // Narrower and lower than the palette: the whole width, two thirds of the height.
    EXPECT_EQ(CommandPaletteLayout::frame(Rect(100, 50, 600, 400)), Rect(100, 157, 600, 267));
    // Two thirds of a frame at scale 2 on 1,440 x 900.
    EXPECT_EQ(CommandPaletteLayout::frame(Rect(0, 0, 720, 450)), Rect(40, 120, 640, 300));
    // Never lower than the palette's minimum height, nor than the frame.
    EXPECT_EQ(CommandPaletteLayout::frame(Rect(0, 0, 800, 300)), Rect(80, 60, 640, 240));
    EXPECT_EQ(CommandPaletteLayout::frame(Rect(0, 0, 800, 200)), Rect(80, 0, 640, 200));
    // The raised palette would stick out at the top: its top is the frame's top.
    EXPECT_EQ(CommandPaletteLayout::frame(Rect(0, 0, 800, 280)), Rect(80, 40, 640, 240));
    // Half points are snapped away from zero.
    EXPECT_EQ(CommandPaletteLayout::frame(Rect(0.5, 0, 1440, 875)), Rect(401, 305, 640, 440));
}

TEST(CommandPaletteLayoutTest, ChoosesTheScreenOfTheReferenceRectangle)
{
    const std::vector<Screen> one{{Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 875)}};
    const std::vector<Screen> two{one[0], {Rect(1440, -200, 1920, 1080), Rect(1440, -200, 1920, 1055)}};

    EXPECT_EQ(CommandPaletteLayout::visibleFrame(Rect(5000, 5000, 1, 1), one), one[0].visibleFrame);
    // The larger overlap wins.
    EXPECT_EQ(CommandPaletteLayout::visibleFrame(Rect(1300, 100, 400, 300), two), two[1].visibleFrame);
    // No overlap: the nearest centre.
    EXPECT_EQ(CommandPaletteLayout::visibleFrame(Rect(3500, 300, 1, 1), two), two[1].visibleFrame);
    EXPECT_EQ(CommandPaletteLayout::visibleFrame(Rect(100, 100, 1, 1), two), two[0].visibleFrame);
    EXPECT_EQ(CommandPaletteLayout::visibleFrame(Rect(0, 0, 1, 1), {}), std::nullopt);
    EXPECT_EQ(CommandPaletteLayout::frame(*CommandPaletteLayout::visibleFrame(Rect(2000, 0, 1, 1), two)),
              Rect(2080, 213, 640, 440));
}

} // namespace
} // namespace quorvel
