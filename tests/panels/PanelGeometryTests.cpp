// The arithmetic of the panels: where the toolbar stands beside the window, where the tool panel
// stands beside the toolbar, and how the toolbar is measured.

#include "ApplicationFont.h"

#include "panels/EdgePanelPositioner.h"
#include "panels/EdgePanelSizing.h"
#include "panels/ToolPanelPlacementGeometry.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using EdgePanelPositioner::Placement;
using Fit = ToolPanelPlacementGeometry::OutwardFit;
using IslandPlacement = EdgePanelSizing::IslandPlacement;
// Short names for the two presentations, which the tables below repeat in many rows.
constexpr auto splitIsland = EdgeToolbarPresentation::splitIsland;
constexpr auto dynamicIsland = EdgeToolbarPresentation::dynamicIsland;

// The visible frame for rows that need no other. The y axis grows upward in these tests: a frame's
// y is its bottom edge and y plus height its top, so "pushed down" means a smaller y.
const Rect screen(0, 0, 1440, 900);

// One row for EdgePanelPositioner::position. The inputs stand in the order of its parameters, so a
// row reads like the call.
struct PositionCase {
    const char* name;
    Rect target;
    Size panel;
    Rect visible;
    Placement preferred;
    double gap;
    // Holds the side as well as the frame, because the side can't be read off a clamped frame: a
    // panel pushed over the window still reports the side whose candidate was used.
    EdgePanelPositioner::Position expected;
};

// The panel is centred on the window's height and stands a gap away from the preferred side: for a
// window at 400 and a 48-point panel with a gap of 8, x is 400 - 8 - 48 = 344, and y is 100 + (700
// - 300) / 2 = 300. The other side is tried when that place leaves the visible frame, and clamping
// comes last.
TEST(EdgePanelPositioner, ChoosesASideThatFitsAndClampsIntoTheVisibleFrame)
{
    // The rows work on edges. Near the left edge, 20 - 8 - 48 = -36 is off the screen, so the
    // panel goes to 520 + 8 = 528. When the panel is taller than the frame the two vertical limits
    // contradict each other, and the lower one wins: y is 25, not 900 - 1000 = -100, so the bottom
    // of the panel stays visible and its top runs over.
    const PositionCase cases[] = {
        {"left fits",
         Rect(400, 100, 500, 700),
         {46, 300},
         screen,
         Placement::left,
         0,
         {Rect(354, 300, 46, 300), Placement::left}},
        {"the gap stands between window and panel",
         Rect(400, 100, 500, 700),
         {48, 300},
         screen,
         Placement::left,
         8,
         {Rect(344, 300, 48, 300), Placement::left}},
        {"near the left edge the panel goes right with the same gap",
         Rect(20, 100, 500, 700),
         {48, 300},
         screen,
         Placement::left,
         8,
         {Rect(528, 300, 48, 300), Placement::right}},
        {"preferred right when it fits",
         Rect(400, 100, 500, 700),
         {48, 300},
         screen,
         Placement::right,
         8,
         {Rect(908, 300, 48, 300), Placement::right}},
        {"preferred right against the right edge falls back left",
         Rect(900, 100, 530, 700),
         {48, 300},
         screen,
         Placement::right,
         8,
         {Rect(844, 300, 48, 300), Placement::left}},
        {"neither side fits: the left candidate clamped over the window",
         Rect(0, 100, 1440, 700),
         {48, 300},
         screen,
         Placement::left,
         8,
         {Rect(0, 300, 48, 300), Placement::left}},
        {"a panel taller than the visible frame stands at its minimum y",
         Rect(400, 100, 500, 700),
         {48, 1000},
         Rect(0, 25, 1440, 875),
         Placement::left,
         8,
         {Rect(344, 25, 48, 1000), Placement::left}},
        {"centred on a window low on the screen, kept above the bottom",
         Rect(400, 0, 500, 200),
         {48, 400},
         screen,
         Placement::left,
         8,
         {Rect(344, 0, 48, 400), Placement::left}},
        {"without a screen the panel is pinned to the origin",
         Rect(400, 100, 500, 700),
         {48, 300},
         Rect::zero(),
         Placement::left,
         8,
         {Rect(0, 0, 48, 300), Placement::left}},
    };
    // The trace puts the row's name into a failure, and EXPECT rather than ASSERT lets the
    // remaining rows run after one fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EdgePanelPositioner::position(c.target, c.panel, c.visible, c.preferred, c.gap), c.expected);
    }
}

// Fixes which rounding the panels use, since frames are compared exactly elsewhere.
TEST(EdgePanelPositioner, RoundsHalvesAwayFromZero)
{
    // Origin and size are rounded separately. Rounding the edges instead would give a width of 110
    // - 11 = 99 here, not 100, so a panel's size would change with its position.
    EXPECT_EQ(roundedFrame(Rect(10.5, -10.5, 99.5, 0.49)), Rect(11, -11, 100, 0));
    // Both values rule out a near miss: adding a half and flooring would turn -0.5 into 0, and
    // rounding halves to even would turn 2.5 into 2.
    EXPECT_EQ(roundedPoint(Point{-0.5, 2.5}), (Point{-1, 3}));
    // The integral frame grows outward to cover the original: 10.2 to 15.3 becomes 10 to 16, and
    // 20.7 to 25.7 becomes 20 to 26, so both sizes are 6.
    EXPECT_EQ(integralFrame(Rect(10.2, 20.7, 5.1, 5)), Rect(10, 20, 6, 6));
}

// One row for attachedLayout, with the width the tool would like, the side of the window the
// toolbar stands on, and the frames to fit between.
struct AttachedCase {
    const char* name;
    double width;
    EdgeToolbarPlacement toolbar;
    Rect target;
    // The toolbar's frame. It decides more than the horizontal place: the panel also takes its y
    // and height from it, which is why the rows below share 300 and 300.
    Rect anchor;
    Rect visible;
    // Both frame and fit are compared, as a frame alone doesn't say which step of the fallback
    // produced it.
    ToolPanelPlacementGeometry::AttachedLayout expected;
};

// The steps in order: outward with a gap of 8, outward with less gap, outward but narrower, the
// far side of the window, and last over the window itself. A step that would leave less than the
// minimum width is passed over; the minimum is 260, or the tool's own width when that is smaller.
TEST(ToolPanelPlacementGeometry, FitsOutwardThenFallsBackStepByStep)
{
    // The window spans 600 to 994, the toolbar 994 to 1040 on its right; the screen's right edge
    // leaves `free` points beyond the toolbar.
    const Rect target(600, 100, 394, 700);
    // Touches the window's right edge at 994, so room outward counts from 1040, while a panel laid
    // over the window has to end at 994 - 8 = 986.
    const Rect toolbar(994, 300, 46, 300);
    // The width is worked out from both ends, so the right edge stays at 1040 + free whatever
    // `left` is. A row can then change the room on the far side without touching the room outward.
    const auto visible = [](double free, double left = 0) {
        return Rect(left, 0, 1040 + free - left, 900);
    };
    // Mirrored: the window spans 446 to 840, the toolbar 400 to 446 on its left.
    const Rect leftTarget(446, 100, 394, 700);
    // Touches the window's left edge at 446. Room outward counts down from 400, and a panel over
    // the window starts at 446 + 8 = 454.
    const Rect leftToolbar(400, 300, 46, 300);
    // Here the left edge is 400 - free and the right edge is `right`, again independent of each
    // other. A left edge below zero is meant: 528 free puts it at -128.
    const auto leftVisible = [](double free, double right = 1440) {
        return Rect(400 - free, 0, right - 400 + free, 900);
    };

    // The numbers sit on the thresholds. A width of 520 with its gap needs 528, so 527 free
    // already costs a point of gap. On the far side, a left edge of 341 leaves 600 - 341 = 259,
    // one short of the minimum, so the panel goes over the window at 986 - 260 = 726. With the
    // left edge at 786 only 986 - 786 = 200 is left there, and the panel shrinks below the minimum
    // rather than cover the toolbar.
    const AttachedCase cases[] = {
        {"528 free: outward with the full gap",
         520,
         EdgeToolbarPlacement::right,
         target,
         toolbar,
         visible(528),
         {Rect(1048, 300, 520, 300), Fit::outward}},
        {"527 free: pushed against the edge",
         520,
         EdgeToolbarPlacement::right,
         target,
         toolbar,
         visible(527),
         {Rect(1047, 300, 520, 300), Fit::reducedGap}},
        {"520 free: no gap left",
         520,
         EdgeToolbarPlacement::right,
         target,
         toolbar,
         visible(520),
         {Rect(1040, 300, 520, 300), Fit::reducedGap}},
        {"300 free: narrower at the outer edge",
         520,
         EdgeToolbarPlacement::right,
         target,
         toolbar,
         visible(300),
         {Rect(1040, 300, 300, 300), Fit::constrainedWidth}},
        {"200 free with 528 beyond the window's left: the far side",
         520,
         EdgeToolbarPlacement::right,
         target,
         toolbar,
         visible(200, 72),
         {Rect(72, 300, 520, 300), Fit::farSide}},
        {"200 free and 527 on the far side: the far side, narrower",
         520,
         EdgeToolbarPlacement::right,
         target,
         toolbar,
         visible(200, 73),
         {Rect(73, 300, 527, 300), Fit::farSide}},
        {"200 free and less than the minimum on the far side: the minimum width over the window",
         520,
         EdgeToolbarPlacement::right,
         target,
         toolbar,
         visible(200, 341),
         {Rect(726, 300, 260, 300), Fit::insufficientSpace}},
        {"200 free and 200 over the window: narrower than the minimum over the window, clear of the toolbar",
         520,
         EdgeToolbarPlacement::right,
         target,
         toolbar,
         visible(200, 786),
         {Rect(786, 300, 200, 300), Fit::insufficientSpace}},
        {"a narrow tool keeps its own width as the minimum",
         200,
         EdgeToolbarPlacement::right,
         target,
         toolbar,
         visible(100, 500),
         {Rect(786, 300, 200, 300), Fit::insufficientSpace}},
        {"left: 528 free, outward",
         520,
         EdgeToolbarPlacement::left,
         leftTarget,
         leftToolbar,
         leftVisible(528),
         {Rect(-128, 300, 520, 300), Fit::outward}},
        {"left: 524 free, against the edge",
         520,
         EdgeToolbarPlacement::left,
         leftTarget,
         leftToolbar,
         leftVisible(524),
         {Rect(-124, 300, 520, 300), Fit::reducedGap}},
        {"left: 300 free, narrower",
         520,
         EdgeToolbarPlacement::left,
         leftTarget,
         leftToolbar,
         leftVisible(300),
         {Rect(100, 300, 300, 300), Fit::constrainedWidth}},
        {"left: 200 free, the far side",
         520,
         EdgeToolbarPlacement::left,
         leftTarget,
         leftToolbar,
         leftVisible(200, 1368),
         {Rect(848, 300, 520, 300), Fit::farSide}},
        {"left: 200 free and 527 on the far side, narrower there",
         520,
         EdgeToolbarPlacement::left,
         leftTarget,
         leftToolbar,
         leftVisible(200, 1367),
         {Rect(840, 300, 527, 300), Fit::farSide}},
        {"left: 200 free and 200 over the window: narrower than the minimum there",
         520,
         EdgeToolbarPlacement::left,
         leftTarget,
         leftToolbar,
         leftVisible(200, 654),
         {Rect(454, 300, 200, 300), Fit::insufficientSpace}},
        {"left: nowhere, the minimum width over the window",
         520,
         EdgeToolbarPlacement::left,
         leftTarget,
         leftToolbar,
         leftVisible(200, 1099),
         {Rect(454, 300, 260, 300), Fit::insufficientSpace}},
    };
    // The call leaves out the last argument, so these rows cover the ordinary panel; the next test
    // passes true for a dashboard.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToolPanelPlacementGeometry::attachedLayout(c.width, c.toolbar, c.target, c.anchor, c.visible),
                  c.expected);
    }
}

// With the dashboard flag, full width counts for more than standing beside the window. On a
// 1440-point screen an ordinary panel would be narrowed into the 400 points outward; the dashboard
// goes over the window instead and keeps 864, from 986 - 864 = 122.
TEST(ToolPanelPlacementGeometry, ADashboardStandsOverTheWindowRatherThanLosingItsColumns)
{
    // The window spans 600 to 994, the toolbar 994 to 1040 on its right, as above; a dashboard of
    // 864 points.
    const Rect target(600, 100, 394, 700);
    const Rect toolbar(994, 300, 46, 300);
    const Rect leftTarget(446, 100, 394, 700);
    const Rect leftToolbar(400, 300, 46, 300);
    // When the full width fits nowhere, the widest place wins. With the screen from 300 to 1440
    // there are 400 points outward, 300 on the far side and 986 - 300 = 686 over the window. With
    // the screen from 700 to 1740, outward has 700 against 286 over the window, so the panel stays
    // outward.
    const AttachedCase cases[] = {
        {"room outward: outward",
         864,
         EdgeToolbarPlacement::right,
         target,
         toolbar,
         Rect(0, 0, 1912, 900),
         {Rect(1048, 300, 864, 300), Fit::outward}},
        {"room on neither side: over the window at its width",
         864,
         EdgeToolbarPlacement::right,
         target,
         toolbar,
         Rect(0, 0, 1440, 900),
         {Rect(122, 300, 864, 300), Fit::insufficientSpace}},
        {"not even over the window: the widest place, over the window",
         864,
         EdgeToolbarPlacement::right,
         target,
         toolbar,
         Rect(300, 0, 1140, 900),
         {Rect(300, 300, 686, 300), Fit::insufficientSpace}},
        {"more room outward than over the window: narrower outward",
         864,
         EdgeToolbarPlacement::right,
         target,
         toolbar,
         Rect(700, 0, 1040, 900),
         {Rect(1040, 300, 700, 300), Fit::constrainedWidth}},
        {"left: room on neither side: over the window at its width",
         864,
         EdgeToolbarPlacement::left,
         leftTarget,
         leftToolbar,
         Rect(0, 0, 1440, 900),
         {Rect(454, 300, 864, 300), Fit::insufficientSpace}},
        {"left: not even over the window: the widest place",
         864,
         EdgeToolbarPlacement::left,
         leftTarget,
         leftToolbar,
         Rect(0, 0, 1100, 900),
         {Rect(454, 300, 646, 300), Fit::insufficientSpace}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToolPanelPlacementGeometry::attachedLayout(c.width, c.toolbar, c.target, c.anchor, c.visible, true),
                  c.expected);
    }
}

// Every tool's panel on every screen from 533 x 400 (800 x 600 at one and a half) to 2560 x 1440
// (Qt's units), the device window at either edge, leaving the toolbar (the dynamic island's or the
// split island's width) in the middle or at the screen's edge, or as wide as the screen: whatever
// the fit, the panel stays inside the visible frame and clear of the toolbar.
TEST(ToolPanelPlacementGeometry, EveryToolPanelStaysOnTheScreenClearOfTheToolbar)
{
    // The smallest sizes matter most, as there the panels can't have their preferred widths and
    // the later fallbacks come into play.
    const Size screens[] = {{533, 400},   {720, 450},   {1024, 600},  {1280, 720},
                            {1440, 900}, {1920, 1080}, {2560, 1440}};
    // 48 and 104 are also the widths that the toolbar size test below expects for the stacked
    // dynamic island and the expanded split island.
    for (const double toolbarWidth : {48.0, 104.0})
    for (const Size& size : screens) {
        // A top bar takes the screen's first 24 points.
        const Rect visible(0, 0, size.width, size.height - 24);
        // A phone of 390 points, cut to 40 percent of the width on small screens: 213.2 on the
        // 533-point one. The fraction is kept, so the layout is also tried with targets off whole
        // points.
        const double phone = std::min(390.0, size.width * 0.4);
        // Leaves at least 20 points above and below the window, as the next line centres it.
        const double height = std::min(844.0, visible.height() - 40);
        const double y = (visible.height() - height) / 2;
        // The 56 points left free are exactly a 48-point toolbar and its gap of 8. The 104-point
        // toolbar doesn't fit there and is clamped over the window, as either toolbar is when the
        // window fills the width, so these rows also cover a toolbar that isn't beside its window.
        const struct {
            const char* name;
            Rect target;
        } windows[] = {
            {"at the left edge", Rect(0, y, phone, height)},
            {"at the right edge", Rect(size.width - phone, y, phone, height)},
            {"toolbar in the middle", Rect(size.width / 2 + 24, y, size.width / 2 - 24, height)},
            {"toolbar at the right edge", Rect(0, y, size.width - 56, height)},
            {"toolbar at the left edge", Rect(56, y, size.width - 56, height)},
            {"as wide as the screen", Rect(0, y, size.width, height)},
        };
        for (const auto& window : windows) {
            // Uses the real positioner rather than fixed frames, so the layout gets toolbar places
            // and sides that belong together. The height is capped because the toolbar itself has
            // to fit on the smallest screens.
            auto toolbar = EdgePanelPositioner::position(
                window.target, Size{toolbarWidth, std::min(600.0, visible.height())}, visible, Placement::left, 8);
            // At whole points, as the edge panel controller places it.
            toolbar.frame = Rect(roundedPoint(toolbar.frame.origin), toolbar.frame.size);
            // Every tool's panel, and a dashboard that keeps its columns.
            for (const bool dashboard : {false, true})
            for (EdgeTool tool : dashboard ? std::vector<EdgeTool>{EdgeTool::workspaces}
                                           : std::vector<EdgeTool>(allEdgeTools.begin(), allEdgeTools.end())) {
                // Names the whole combination, since one failing assertion in these nested loops
                // would otherwise not say which tool, window, screen and toolbar it came from.
                SCOPED_TRACE(testing::Message() << rawValue(tool).toStdString() << ", window " << window.name << " on "
                                                << size.width << "x" << size.height << ", toolbar " << toolbarWidth);
                // The toolbar's reported side is passed on, not the preferred one: near the left
                // edge the positioner may have chosen the right, and outward then points the other
                // way.
                const auto layout = ToolPanelPlacementGeometry::attachedLayout(
                    ToolPanelPlacementGeometry::preferredWidth(
                        tool, dashboard ? QList<EdgeTool>{EdgeTool::console, EdgeTool::apps} : QList<EdgeTool>{}),
                    toolbar.placement, window.target, toolbar.frame, visible, dashboard);
                // A frame equals its intersection with the visible frame only when no part of it
                // sticks out, so this one comparison covers all four edges.
                EXPECT_EQ(layout.frame.intersection(visible), layout.frame)
                    << layout.frame.minX() << " " << layout.frame.width() << ", fit " << int(layout.fit);
                EXPECT_FALSE(layout.frame.intersects(toolbar.frame))
                    << layout.frame.minX() << " " << layout.frame.width() << " beside toolbar at "
                    << toolbar.frame.minX();
            }
        }
    }
}

// The vertical half of the layout. A 280-point panel needs 288 points with its gap and has 354 to
// the left of the toolbar, so the horizontal fit is outward in each row and only y and height
// vary.
TEST(ToolPanelPlacementGeometry, StandsLevelWithTheAnchorInsideTheVisibleFrame)
{
    const Rect target(400, 100, 500, 700);
    const struct {
        const char* name;
        Rect anchor;
        Rect visible;
        double y;
        double height;
    } cases[] = {
        {"top level with the anchor", Rect(354, 250.4, 46, 300.2), screen, 250, 300},
        {"pushed down below the top", Rect(354, 700, 46, 300), screen, 600, 300},
        {"pushed up above the bottom", Rect(354, 10, 46, 300), Rect(0, 25, 1440, 875), 25, 300},
        {"cut to the visible height", Rect(354, 0, 46, 1200), Rect(0, 25, 1440, 875), 25, 875},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout =
            ToolPanelPlacementGeometry::attachedLayout(280, EdgeToolbarPlacement::left, target, c.anchor, c.visible);
        EXPECT_EQ(layout.frame.minY(), c.y);
        EXPECT_EQ(layout.frame.height(), c.height);
        EXPECT_EQ(layout.fit, Fit::outward);
    }
}

// A detached panel is placed by its top left corner, so its y is the corner's y minus the height:
// 800 - 400 = 400.
TEST(ToolPanelPlacementGeometry, DetachedPanelsArePulledOntoTheBestScreen)
{
    const std::vector<Rect> screens{Rect(0, 25, 1440, 875), Rect(1440, 0, 1920, 1080)};
    // A height is cut before the frame is moved. The screen is the one holding most of the panel:
    // from 1400 to 1680 only 40 points lie on the first and 240 on the second, so x becomes 1440.
    // When none holds any of it, the nearest is used, and the panel ends in its corner at 3360 -
    // 280 = 3080 and 1080 - 400 = 680.
    const struct {
        const char* name;
        Point topLeft;
        double height;
        double width;
        std::vector<Rect> visible;
        Rect expected;
    } cases[] = {
        {"as placed", {100, 800}, 400, 280, screens, Rect(100, 400, 280, 400)},
        {"taller than the screen: cut to its height", {100, 1000}, 1200, 280, screens, Rect(100, 25, 280, 875)},
        {"above the visible frame: pulled down", {100, 950}, 400, 280, screens, Rect(100, 500, 280, 400)},
        {"mostly on the second screen", {1400, 800}, 400, 280, screens, Rect(1440, 400, 280, 400)},
        {"far off every screen: onto the nearest", {5000, 3000}, 400, 280, screens, Rect(3080, 680, 280, 400)},
        {"wider than the screen", {0, 800}, 400, 1600, {Rect(0, 0, 1440, 900)}, Rect(0, 400, 1440, 400)},
        {"no screen: the wanted frame", {10.4, 800.6}, 400, 280, {}, Rect(10, 401, 280, 400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToolPanelPlacementGeometry::detachedFrame(c.topLeft, c.height, c.width, c.visible), c.expected);
    }
}

// With a toolbar frame as last argument, a panel that would cover the toolbar is moved to one side
// of it with a gap of 8: it starts at 358 or ends at 292. Inside this test `screen` is a list of
// frames and hides the single frame of that name above.
TEST(ToolPanelPlacementGeometry, ADetachedPanelMadeWiderStandsBesideTheToolbar)
{
    // The toolbar stands at 300 to 350 on a screen 1,440 points wide.
    const std::vector<Rect> screen{Rect(0, 0, 1440, 900)};
    const Rect toolbar(300, 200, 50, 500);
    // The nearer side is the one with the shorter move, if the panel fits there. From x 30 a
    // 280-point panel moves 18 points to 12; from x 10 a 520-point one has only 292 points on the
    // left, so it goes right. If neither side is wide enough, the roomier one sets the width: 800
    // - 358 = 442. In the last row the panel's bottom meets the toolbar's top at 700, which
    // doesn't count as covering it.
    const struct {
        const char* name;
        Point topLeft;
        double height;
        double width;
        std::vector<Rect> visible;
        Rect expected;
    } cases[] = {
        {"clear of the toolbar: where it was put", {400, 800}, 400, 520, screen, Rect(400, 400, 520, 400)},
        {"over the toolbar: to its nearer side", {320, 800}, 400, 520, screen, Rect(358, 400, 520, 400)},
        {"over it from the left: to the left", {30, 800}, 400, 280, screen, Rect(12, 400, 280, 400)},
        {"the nearer side too small: the other", {10, 800}, 400, 520, screen, Rect(358, 400, 520, 400)},
        {"no side holds it: narrower into the roomier",
         {320, 800},
         400,
         520,
         {Rect(0, 0, 800, 900)},
         Rect(358, 400, 442, 400)},
        {"no side holds even its minimum width: narrower still into the roomier",
         {320, 800},
         400,
         520,
         {Rect(100, 0, 500, 900)},
         Rect(358, 400, 242, 400)},
        {"above the toolbar: where it was put", {320, 900}, 200, 520, screen, Rect(320, 700, 520, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToolPanelPlacementGeometry::detachedFrame(c.topLeft, c.height, c.width, c.visible, toolbar),
                  c.expected);
    }
}

// These are the widths at the base font size; the next test gets the same 280, 520 and 584 at 8
// and 9 points and larger ones from 11, so a large application font would change the results here.
TEST(ToolPanelPlacementGeometry, WidthsFollowTheToolAndTheDashboard)
{
    using ToolPanelPlacementGeometry::preferredWidth;
    EXPECT_EQ(preferredWidth(EdgeTool::files), 280);
    EXPECT_EQ(preferredWidth(EdgeTool::settings), 280);
    EXPECT_EQ(preferredWidth(EdgeTool::sandbox), 340);
    EXPECT_EQ(preferredWidth(EdgeTool::location), 360);
    EXPECT_EQ(preferredWidth(EdgeTool::scenarios), 380);
    EXPECT_EQ(preferredWidth(EdgeTool::recording), 420);
    EXPECT_EQ(preferredWidth(EdgeTool::console), 520);
    // A dashboard's width follows the tools it shows. The empty one still has a width of its own,
    // and a second column adds to the first: files and console give 280 + 520 + 64 = 864.
    const struct {
        QList<EdgeTool> tools;
        double width;
    } dashboards[] = {
        {{}, 380},
        {{EdgeTool::console}, 520},
        {{EdgeTool::files, EdgeTool::controls}, 584},
        {{EdgeTool::files, EdgeTool::apps}, 784},
        {{EdgeTool::files, EdgeTool::console}, 864},
    };
    // Three of the rows have two tools, so it is the expected width in the failure that tells them
    // apart.
    for (const auto& d : dashboards)
        EXPECT_EQ(preferredWidth(EdgeTool::workspaces, d.tools), d.width) << d.tools.size() << " tools";
}

// The widths grow in proportion to the font size over 9 points and are rounded: at 11 points files
// is 280 * 11 / 9 = 342.2, so 342, and console 635.6, so 636. Below 9 points the factor stays at
// 1.
TEST(ToolPanelPlacementGeometry, WidthsGrowWithALargerApplicationFont)
{
    using ToolPanelPlacementGeometry::preferredWidth;
    const struct {
        qreal points;
        double files, console, twoToolDashboard;
    } table[] = {
        {8, 280, 520, 584}, // never narrower than laid out
        {9, 280, 520, 584},
        {11, 342, 636, 714},
        {14, 436, 809, 908},
        {18, 560, 1040, 1168},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << row.points << " pt");
        // Needs a name: an unnamed object would be destroyed at the end of its own line, before
        // the widths are asked for.
        test::ScopedApplicationFont font(row.points);
        EXPECT_EQ(preferredWidth(EdgeTool::files), row.files);
        EXPECT_EQ(preferredWidth(EdgeTool::console), row.console);
        EXPECT_EQ(preferredWidth(EdgeTool::workspaces, {EdgeTool::files, EdgeTool::controls}), row.twoToolDashboard);
    }
}

// The toolbar is centred on the window, so it can only grow by the same amount up and down, and
// the shorter distance from the window's centre to the screen's edge sets the limit, less 8
// points.
TEST(EdgePanelSizing, RoomIsTheTighterSideOfTheWindowsCentre)
{
    EXPECT_EQ(EdgePanelSizing::quickActionRoom(Rect(400, 0, 500, 900), screen), 442);
    // The centre is at 50 + 100 = 150, nearer the bottom than the top, which leaves 150 - 8 = 142.
    EXPECT_EQ(EdgePanelSizing::quickActionRoom(Rect(400, 50, 500, 200), screen), 142);
    // Without a screen the top edge is 0, so the result is 0 - 150 - 8 = -158. The room may be
    // negative, and the functions that take it have to cope with that.
    EXPECT_EQ(EdgePanelSizing::quickActionRoom(Rect(400, 50, 500, 200), Rect::zero()), -158);
}

// The room is half the height available, so n cells fit when half of their toolbar's height does:
// (80n + 96) / 2 for the split island, (80n + 52) / 2 for the stacked dynamic island and 40n / 2
// for the side column. Six split cells thus need 288, and 287.9 gives five. The result stays
// between 1 and 6, even for a negative room.
TEST(EdgePanelSizing, CapacityTiers)
{
    const struct {
        double room;
        int splitCells;
        int stackedCells;
        int sideColumnCells;
    } cases[] = {
        {442, 6, 6, 6}, {288, 6, 6, 6}, {287.9, 5, 6, 6}, {266, 5, 6, 6}, {248, 5, 5, 6},
        {226, 4, 5, 6}, {208, 4, 4, 6}, {186, 3, 4, 6},   {168, 3, 3, 6}, {146, 2, 3, 6},
        {142, 2, 2, 6}, {128, 2, 2, 6}, {120, 1, 2, 6},   {106, 1, 2, 5}, {100, 1, 1, 5},
        {80, 1, 1, 4},  {60, 1, 1, 3},  {40, 1, 1, 2},    {39, 1, 1, 1},  {-158, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(EdgePanelSizing::quickActionCapacity(c.room, splitIsland, IslandPlacement::stacked), c.splitCells);
        EXPECT_EQ(EdgePanelSizing::quickActionCapacity(c.room, dynamicIsland, IslandPlacement::stacked), c.stackedCells);
        EXPECT_EQ(EdgePanelSizing::quickActionCapacity(c.room, dynamicIsland, IslandPlacement::sideColumn),
                  c.sideColumnCells);
    }
}

// The stack is the column, 20 points, and 80 for each cell; it stays stacked while that is no
// taller than the visible height. The cells counted are the pinned ones plus the add cell, up to
// six and up to what the room allows.
TEST(EdgePanelSizing, TheDynamicIslandGoesToASideColumnWhenTheStackIsTooTall)
{
    const struct {
        const char* name;
        double room;
        int pinned;
        double column;
        double visibleHeight;
        IslandPlacement expected;
    } cases[] = {
        // Six pinned, a 400-point column: 400 + 20 + 480 = 900.
        {"six pinned, tall column, room for six, 900 high", 442, 6, 400, 900, IslandPlacement::stacked},
        {"the same one point shorter", 442, 6, 400, 899, IslandPlacement::sideColumn},
        {"the tier limits the cells", 150, 6, 400, 700, IslandPlacement::stacked}, // 3 cells: 660
        {"the add cell counts while fewer than six", 442, 2, 400, 659, IslandPlacement::sideColumn},
        {"nothing pinned still shows one cell", 442, 0, 0, 131, IslandPlacement::sideColumn}, // 32 + 20 + 80
        {"no screen at all", -158, 0, 0, 0, IslandPlacement::sideColumn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EdgePanelSizing::dynamicIslandPlacement(c.room, c.pinned, c.column, c.visibleHeight), c.expected);
    }
}

// The size of the panel window for each state of the toolbar. Cells beside the column set the
// height only when they are taller than it; cells stacked with it add to it.
TEST(EdgePanelSizing, ToolbarPanelSizes)
{
    using Shape = EdgePanelSizing::ToolbarShape;
    // Fractions are rounded up so that the column isn't cut off: 200.2 + 8 gives 209, and 300.5 +
    // 20 + 80 gives 401, where an expanded stack keeps one cell even with nothing pinned. In the
    // row expanding from collapsed, the short column alone would need 48 + 8 = 56, but the panel
    // keeps the collapsed height of 60 and doesn't shrink first.
    const struct {
        const char* name;
        Shape shape;
        Size expected;
    } cases[] = {
        {"split, collapsed, nothing pinned", {splitIsland, IslandPlacement::stacked, false, false, 0, 0}, {46, 60}},
        {"split, collapsed, three cells", {splitIsland, IslandPlacement::stacked, false, false, 3, 0}, {46, 336}},
        {"split, expanded", {splitIsland, IslandPlacement::stacked, true, false, 0, 200.2}, {104, 209}},
        {"split, expanded, three cells", {splitIsland, IslandPlacement::stacked, true, false, 3, 100}, {104, 336}},
        {"split, expanding from collapsed", {splitIsland, IslandPlacement::stacked, true, true, 0, 30}, {104, 60}},
        {"dynamic, collapsed, stacked, nothing pinned",
         {dynamicIsland, IslandPlacement::stacked, false, false, 0, 0},
         {48, 32}},
        {"dynamic, collapsed, stacked, two cells", {dynamicIsland, IslandPlacement::stacked, false, false, 2, 0}, {48, 212}},
        {"dynamic, collapsed, side column", {dynamicIsland, IslandPlacement::sideColumn, false, false, 0, 0}, {98, 32}},
        {"dynamic, collapsed, side column, three cells",
         {dynamicIsland, IslandPlacement::sideColumn, false, false, 3, 0},
         {98, 120}},
        {"dynamic, expanded, stacked", {dynamicIsland, IslandPlacement::stacked, true, false, 0, 300.5}, {48, 401}},
        {"dynamic, expanded, stacked, two cells", {dynamicIsland, IslandPlacement::stacked, true, false, 2, 300}, {48, 480}},
        {"dynamic, expanded, side column", {dynamicIsland, IslandPlacement::sideColumn, true, false, 6, 200}, {98, 240}},
        {"dynamic, expanded, side column, short column",
         {dynamicIsland, IslandPlacement::sideColumn, true, false, 1, 10},
         {98, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EdgePanelSizing::toolbarPanelSize(c.shape), c.expected);
    }
}

// The inset is half of what the quick action cells add to the toolbar's height, so that taking it
// off both ends leaves the column.
TEST(EdgePanelSizing, AnchorInsetsLeaveOutTheQuickActionsCells)
{
    // For the stacked dynamic island it applies when collapsed too: two cells give (212 - 32) / 2
    // = 90. Expanded with nothing pinned, the one cell kept gives (400 - 300) / 2 = 50. In a side
    // column only the excess counts: six cells are 240 high beside a column of 100, so 70, and two
    // cells beside 300 give 0.
    const struct {
        const char* name;
        EdgeToolbarPresentation presentation;
        IslandPlacement placement;
        int cells;
        double column;
        bool expanded;
        double inset;
    } cases[] = {
        {"split, collapsed", splitIsland, IslandPlacement::stacked, 3, 300, false, 0},
        {"split, no column measured", splitIsland, IslandPlacement::stacked, 3, 0, true, 0},
        {"split, expanded, the column decides", splitIsland, IslandPlacement::stacked, 0, 300, true, 0},
        {"split, expanded, the cells decide", splitIsland, IslandPlacement::stacked, 3, 100, true, 114}, // (336 - 108) / 2
        {"split, a short column counts as 48", splitIsland, IslandPlacement::stacked, 1, 20, true, 60}, // (176 - 56) / 2
        {"dynamic stacked, collapsed, nothing pinned", dynamicIsland, IslandPlacement::stacked, 0, 300, false, 0},
        {"dynamic stacked, collapsed, two cells", dynamicIsland, IslandPlacement::stacked, 2, 300, false, 90},
        {"dynamic stacked, expanded, nothing pinned keeps one cell", dynamicIsland, IslandPlacement::stacked, 0, 300, true,
         50},
        {"dynamic side column, collapsed", dynamicIsland, IslandPlacement::sideColumn, 6, 100, false, 0},
        {"dynamic side column, expanded, cells taller", dynamicIsland, IslandPlacement::sideColumn, 6, 100, true, 70},
        {"dynamic side column, expanded, column taller", dynamicIsland, IslandPlacement::sideColumn, 2, 300, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EdgePanelSizing::anchorInset(c.presentation, c.placement, c.cells, c.column, c.expanded), c.inset);
    }
}

} // namespace
} // namespace quorvel
