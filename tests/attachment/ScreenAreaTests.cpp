/*
 * Checks the geometry that places a window among screens and other windows: choosing the best
 * matching rectangle, moving a frame into bounds, judging whether a frame is still usable, and
 * finding room beside attached windows. Most checks are tables of named cases run through one
 * parameterised test, so a new rule usually needs only a new row. Rectangles have y growing
 * upwards, so a window's top is y plus height. The last test compares the screen list with the
 * screens Qt reports and needs a running QGuiApplication.
 */
#include "AttachmentTestSupport.h"

#include "attachment/ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

struct BestMatchCase {
    // Becomes the suffix of the test's name, so it must be unique in its table and hold only
    // characters GoogleTest accepts there, such as letters and digits.
    const char* name;
    Rect rect;
    std::vector<Rect> candidates;
    // Index into candidates, not a rectangle; nullopt is expected only where there are no
    // candidates.
    std::optional<std::size_t> expected;
};

class BestMatchTest : public testing::TestWithParam<BestMatchCase> { };

TEST_P(BestMatchTest, PicksLargestOverlapElseNearestCentre)
{
    EXPECT_EQ(ScreenArea::bestMatch(GetParam().rect, GetParam().candidates), GetParam().expected);
}

const Rect left(0, 0, 1000, 800);
const Rect right(1000, 0, 1000, 800);

// Overlap area decides first: x 900 to 1200 covers 100 points of left and 200 of right, so index 1
// wins. A rectangle starting at x 2000 only touches right, which is no overlap, so the distance
// between centres decides. FarOffNearestCentre lists right first to show that the result follows
// the candidates' order. In the last case the centre (1000, 950) is equally far from (500, 400)
// and (1500, 400), and the earlier candidate wins.
INSTANTIATE_TEST_SUITE_P(
    Screens, BestMatchTest,
    testing::Values(BestMatchCase{"Empty", Rect(0, 0, 10, 10), {}, std::nullopt},
                    BestMatchCase{"LargerOverlapLater", Rect(900, 100, 300, 100), {left, right}, 1},
                    BestMatchCase{"EqualOverlapFirstWins", Rect(900, 100, 200, 100), {left, right}, 0},
                    BestMatchCase{"TouchingEdgeFallsThroughToNearest", Rect(2000, 100, 200, 100), {left, right}, 1},
                    BestMatchCase{"FarOffNearestCentre", Rect(-5000, 300, 100, 100), {right, left}, 1},
                    BestMatchCase{"EqualDistanceFirstWins", Rect(950, 900, 100, 100), {left, right}, 0}),
    [](const testing::TestParamInfo<BestMatchCase>& info) { return std::string(info.param.name); });

TEST(ClampedFrame, MovesIntoTheBoundsWithoutResizing)
{
    const Rect bounds(0, 0, 1000, 800);
    EXPECT_EQ(clampedFrame(Rect(100, 100, 200, 200), bounds), Rect(100, 100, 200, 200));
    // The right edge would be at 1100, so x moves back to 1000 - 200 = 800, while the negative y
    // rises to 0. Both axes are corrected independently.
    EXPECT_EQ(clampedFrame(Rect(900, -50, 200, 200), bounds), Rect(800, 0, 200, 200));
    EXPECT_EQ(clampedFrame(Rect(-30, 700, 200, 200), bounds), Rect(0, 600, 200, 200));
    // Wider or taller than the bounds: pinned to the left and bottom edges, size kept.
    EXPECT_EQ(clampedFrame(Rect(300, 300, 1200, 900), bounds), Rect(0, 0, 1200, 900));
}

struct UsableCase {
    const char* name;
    Rect frame;
    bool usable;
};

class UsableWindowFrameTest : public testing::TestWithParam<UsableCase> { };

// One screen whose visible part leaves 25 points for a menu bar at the top.
const std::vector<ScreenArea> oneScreen{{1, Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 775)}};

TEST_P(UsableWindowFrameTest, NeedsMostOfTheFrameAndItsTitleStripOnScreen)
{
    EXPECT_EQ(isUsableWindowFrame(GetParam().frame, oneScreen), GetParam().usable);
}

// Two conditions must hold together. At least 60% of the frame must be visible: x -400 leaves 600
// of 1000 points, x -410 only 590. The title strip is the top 28 points, and enough of its height
// and width must show. The width needed is 120 points, or the whole width of a narrower frame: 90
// of 100 fails, 100 of 150 fails and 120 of 150 passes, though all three have over 60% of their
// area visible.
INSTANTIATE_TEST_SUITE_P(Frames, UsableWindowFrameTest,
                         testing::Values(UsableCase{"Inside", Rect(100, 100, 500, 400), true},
                                         UsableCase{"SixtyPercentOnScreen", Rect(-400, 100, 1000, 400), true},
                                         UsableCase{"FiftyNinePercentOnScreen", Rect(-410, 100, 1000, 400), false},
                                         UsableCase{"TitleStripUnderMenuBar", Rect(100, 385, 500, 400),
                                                    false}, // 18 of its 28 points visible
                                         UsableCase{"TitleStripJustReachable", Rect(100, 383, 500, 400),
                                                    true}, // 20 of its 28 points visible
                                         UsableCase{"NarrowFrameNeedsItsWholeStrip", Rect(-10, 100, 100, 400), false},
                                         UsableCase{"NarrowFrameFullyOnScreen", Rect(0, 100, 100, 400), true},
                                         UsableCase{"WiderFrameNeeds120Points", Rect(-50, 100, 150, 400), false},
                                         UsableCase{"WiderFrameWith120Points", Rect(-30, 100, 150, 400), true},
                                         UsableCase{"ZeroHeight", Rect(100, 100, 500, 0), false}),
                         [](const testing::TestParamInfo<UsableCase>& info) { return std::string(info.param.name); });

TEST(UsableWindowFrame, NoScreensNoUse)
{
    EXPECT_FALSE(isUsableWindowFrame(Rect(0, 0, 100, 100), {}));
}

struct BesideCase {
    const char* name;
    std::vector<Rect> attached;
    std::vector<ScreenArea> screens;
    double width;
    double height;
    std::optional<FrameBesideAttachedWindows> expected;
};

class FrameBesideAttachedWindowsTest : public testing::TestWithParam<BesideCase> { };

TEST_P(FrameBesideAttachedWindowsTest, KeepsClearOfTheAttachedWindows)
{
    const BesideCase& c = GetParam();
    // 520 is the least width a side may offer and 12 the gap kept to the attached windows. Every
    // expected frame in the table below depends on these two values.
    EXPECT_EQ(frameBesideAttachedWindows(c.width, c.height, 520, 12, c.attached, c.screens), c.expected);
}

using Side = FrameBesideAttachedWindows::Side;
// Next to the spanning windows this leaves 300 - 12 = 288 points on the left and 1440 - 1152 = 288
// on the right, a tie with both below 520.
const std::vector<ScreenArea> laptop{{1, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875)}};
// Here the right side has 2200 - 1152 = 1048 points, enough for the full 760.
const std::vector<ScreenArea> wide{{2, Rect(0, 0, 2200, 1200), Rect(0, 0, 2200, 1175)}};
// The attached windows span x 300 to 1140, their tops at 860.
const std::vector<Rect> spanning{Rect(300, 100, 400, 700), Rect(712, 150, 428, 710)};

// New frames align their top with the highest attached top: 860 - 628 gives y 232. A top above the
// visible area is lowered to 875, giving y 247. With attached windows at x 500 to 900, the right
// side offers 1440 - 912 = 528 points, so the width shrinks to that. If neither side reaches 520,
// the frame overlaps at the right edge, x 1440 - 760 = 680. Fractions round outwards: 172.2 to
// 800.2 becomes 172 to 801, hence height 629.
INSTANTIATE_TEST_SUITE_P(
    Gallery, FrameBesideAttachedWindowsTest,
    testing::Values(
        BesideCase{"NoAttachedFrames", {}, laptop, 760, 628, std::nullopt},
        BesideCase{"OnlyEmptyFrames", {Rect(10, 10, 0, 50), Rect::null()}, laptop, 760, 628, std::nullopt},
        BesideCase{"NoScreens", spanning, {}, 760, 628, std::nullopt},
        BesideCase{"NoVisibleArea", spanning, {{1, Rect(0, 0, 1440, 900), Rect(0, 0, 0, 0)}}, 760, 628, std::nullopt},
        BesideCase{"TieOverlapsAgainstTheRightEdge", spanning, laptop, 760, 628,
                   FrameBesideAttachedWindows{Rect(680, 232, 760, 628), Side::withinScreen}},
        BesideCase{"RoomOnTheRight", spanning, wide, 760, 628,
                   FrameBesideAttachedWindows{Rect(1152, 232, 760, 628), Side::right}},
        BesideCase{"RoomOnTheLeft",
                   {Rect(1300, 100, 100, 700)},
                   laptop,
                   760,
                   628,
                   FrameBesideAttachedWindows{Rect(528, 172, 760, 628), Side::left}},
        BesideCase{"RoomierRightAtReducedWidth",
                   {Rect(500, 100, 400, 700)},
                   laptop,
                   760,
                   628,
                   FrameBesideAttachedWindows{Rect(912, 172, 528, 628), Side::right}},
        BesideCase{"RoomierLeftAtReducedWidth",
                   {Rect(540, 100, 400, 700)},
                   laptop,
                   760,
                   628,
                   FrameBesideAttachedWindows{Rect(0, 172, 528, 628), Side::left}},
        BesideCase{"TopKeptInsideTheVisibleFrame",
                   {Rect(300, 200, 840, 800)},
                   laptop,
                   760,
                   628,
                   FrameBesideAttachedWindows{Rect(680, 247, 760, 628), Side::withinScreen}},
        BesideCase{"HeightLimitedByTheScreen", spanning, laptop, 760, 2000,
                   FrameBesideAttachedWindows{Rect(680, 0, 760, 875), Side::withinScreen}},
        BesideCase{"EdgesMadeWhole",
                   {Rect(300.4, 100.2, 839.2, 700)},
                   laptop,
                   760,
                   628,
                   FrameBesideAttachedWindows{Rect(680, 172, 760, 629), Side::withinScreen}}),
    [](const testing::TestParamInfo<BesideCase>& info) { return std::string(info.param.name); });

TEST(ScreenArea, CurrentScreensAreInTheMacSpace)
{
    const std::vector<ScreenArea> screens = ScreenArea::current();
    ASSERT_EQ(screens.size(), std::size_t(QGuiApplication::screens().size()));
    // Stops the test here, as front() and first() below need at least one screen.
    ASSERT_FALSE(screens.empty());
    const QRect qt = QGuiApplication::screens().first()->geometry();
    // The first screen's bottom left corner is the origin of the upward y axis, so y is 0 whatever
    // Qt's own y is.
    EXPECT_EQ(screens.front().frame, Rect(qt.x(), 0, qt.width(), qt.height()));
    EXPECT_EQ(screenContainingMostOf(screens.front().frame), QGuiApplication::screens().first());
}

} // namespace
} // namespace quorvel
