/*
 * Checks the toolbar's island layouts with worked coordinates, from the state that builds a
 * geometry, through the frames computed from it, to the painted outlines and style metrics. Most
 * cases use small round bounds so that the expected rectangles can be worked out by hand. The hub
 * edge is the side facing the window: trailing when the toolbar stands on the left, leading when
 * it stands on the right.
 */
#include "ManualScheduler.h"
#include "Printers.h"

#include "toolbar/DynamicIslandGeometry.h"
#include "toolbar/EdgeToolbarState.h"
#include "toolbar/EdgeToolbarStyle.h"
#include "toolbar/SideIslandShape.h"
#include "toolbar/ToolbarLayoutStore.h"

#include <gtest/gtest.h>

namespace quorvel {

namespace {

using Placement = DynamicIslandGeometry::Placement;

TEST(IslandGeometry, StateBuildsTheDynamicIslandGeometry)
{
    test::ManualScheduler clock;
    EdgeToolbarState state(EdgeToolbarPresentation::dynamicIsland, {}, allEdgeToolsList(), clock.scheduler());
    // A fractional height shows the rounding: the collapsed island ignores it and stays 32 high,
    // while the expanded one below rounds 100.4 up to 101.
    state.setToolColumnHeight(100.4);

    auto collapsed = state.dynamicIslandGeometry({100, 300});
    EXPECT_EQ(collapsed.bounds, Rect(0, 0, 100, 300));
    EXPECT_EQ(collapsed.reservedCells, 0);
    EXPECT_EQ(collapsed.islandHeight, 32);
    EXPECT_EQ(collapsed.hubEdge, HorizontalEdge::trailing) << "the toolbar stands left of the window";
    EXPECT_EQ(collapsed.islandFrame(), collapsed.bounds);

    // The morph must be moved first, since the reserved cell and the measured height appear only
    // in the expanded geometry.
    state.morph().transition(EdgeToolbarMorph::Kind::dynamicIsland, true, false, false);
    state.updatePlacement(EdgeToolbarPlacement::right);
    state.setDynamicIslandPlacement(Placement::sideColumn);
    auto expanded = state.dynamicIslandGeometry({100, 300});
    EXPECT_EQ(expanded.reservedCells, 1) << "the add cell";
    EXPECT_EQ(expanded.islandHeight, 101);
    EXPECT_EQ(expanded.hubEdge, HorizontalEdge::leading);
    EXPECT_EQ(expanded.placement, Placement::sideColumn);
}

TEST(IslandGeometry, DynamicIslandFramesForBothPlacements)
{
    struct Case {
        const char* name;
        DynamicIslandGeometry geometry;
        int count;
        bool expanded;
        Rect column;
        Rect island;
        Rect quickAccess;
    };
    using enum HorizontalEdge;
    // In the stacked case two reserved 40-high cells plus a gap of 10 take 90 from both top and
    // bottom, leaving 300 - 180 = 120 for the island. In a side column the island is centred in a
    // 48-wide strip: a height of 32 in 100 starts at y 34. The quick access frame sits 10 beyond
    // the strip, at 152 - 10 - 40 = 102 or 48 + 10 = 58. Without an island height the island fills
    // the strip.
    const std::vector<Case> cases{
        {"stacked, expanded, two reserved",
         {Rect(0, 0, 100, 300), 2, Placement::stacked, trailing, 32},
         2,
         true,
         Rect(0, 0, 100, 300),
         Rect(0, 90, 100, 120),
         Rect(30, 0, 40, 80)},
        {"stacked, collapsed",
         {Rect(0, 0, 100, 300), 0, Placement::stacked, trailing, 32},
         1,
         false,
         Rect(0, 0, 100, 300),
         Rect(0, 0, 100, 300),
         Rect(30, 87, 40, 40)},
        {"stacked, no cell",
         {Rect(0, 0, 100, 300), 0, Placement::stacked, trailing, 32},
         0,
         false,
         Rect(0, 0, 100, 300),
         Rect(0, 0, 100, 300),
         Rect(30, 87, 40, 40)},
        {"side column, trailing, clamped",
         {Rect(0, 0, 200, 100), 4, Placement::sideColumn, trailing, 32},
         2,
         false,
         Rect(152, 0, 48, 100),
         Rect(152, 34, 48, 32),
         Rect(102, 80, 40, 80)},
        {"side column, leading, expanded",
         {Rect(0, 0, 200, 100), 1, Placement::sideColumn, leading, 60},
         1,
         true,
         Rect(0, 0, 48, 100),
         Rect(0, 20, 48, 60),
         Rect(58, 20, 40, 40)},
        {"side column without island height",
         {Rect(0, 0, 200, 100), 1, Placement::sideColumn, leading, std::nullopt},
         1,
         true,
         Rect(0, 0, 48, 100),
         Rect(0, 0, 48, 100),
         Rect(58, 0, 40, 40)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.geometry.columnFrame(), c.column) << c.name;
        EXPECT_EQ(c.geometry.islandFrame(), c.island) << c.name;
        EXPECT_EQ(c.geometry.quickAccessFrame(c.count, c.expanded), c.quickAccess) << c.name;
        const auto cells = c.geometry.quickAccessCellFrames(c.count, c.expanded);
        // With a count of 0 the frame is still one cell high, but there must be no cell frames.
        // The assertion also stops the test before the loop could index past the end.
        ASSERT_EQ(cells.size(), c.count) << c.name;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(cells[i], Rect(c.quickAccess.minX(), c.quickAccess.minY() + 40 * i, 40, 40)) << c.name;
    }
}

TEST(IslandGeometry, SplitIslandQuickAccessAndPanelSize)
{
    const Rect r(0, 0, 104, 400);
    // The height is 40 per cell plus 8, so three cells give 128. With no cells the frame keeps
    // room for one, 48. Both frames end at y 166, so added cells grow upwards. On the trailing
    // edge x is 104 - 40 = 64.
    EXPECT_EQ(splitIslandQuickAccessFrame(3, r, HorizontalEdge::leading), Rect(0, 38, 40, 128));
    EXPECT_EQ(splitIslandQuickAccessFrame(3, r, HorizontalEdge::trailing), Rect(64, 38, 40, 128));
    EXPECT_EQ(splitIslandQuickAccessFrame(0, r, HorizontalEdge::leading), Rect(0, 118, 40, 48));
    const auto cells = splitIslandQuickAccessCellFrames(3, r, HorizontalEdge::leading);
    ASSERT_EQ(cells.size(), 3);
    // Cells are inset by 4 from the frame's ends: the first starts at 38 + 4 = 42, and the last
    // ends at 162, 4 short of 166.
    EXPECT_EQ(cells.first(), Rect(0, 42, 40, 40));
    EXPECT_EQ(cells.last(), Rect(0, 122, 40, 40));
    EXPECT_TRUE(splitIslandQuickAccessCellFrames(0, r, HorizontalEdge::leading).isEmpty());

    struct Case {
        int cells;
        double column;
        Size size;
    };
    // The column counts as at least 48 high, and 8 is added: 30 and 48 both give 56, 200.2 rounds
    // up to 209, and 400 gives 408. With three cells the cells decide, since a column of 100 alone
    // would need only 108.
    for (const auto& c : {Case{0, 30, {104, 56}}, Case{0, 48, {104, 56}}, Case{0, 200.2, {104, 209}},
                          Case{3, 100, {104, 336}}, Case{1, 400, {104, 408}}})
        EXPECT_EQ(islandPanelSize(c.cells, c.column), c.size) << c.cells << " " << c.column;
}

TEST(IslandGeometry, SideIslandShapeAndSlices)
{
    const QRectF tab(0, 0, 20, 100);
    const QPainterPath square = SideIslandShape{HorizontalEdge::leading, 0}.path(tab);
    // With no shoulder the outline fills the tab exactly, so the rounding only cuts corners and
    // never shrinks the bounds.
    EXPECT_EQ(square.boundingRect(), tab);
    EXPECT_TRUE(square.contains(QPointF(0.5, 0.5))) << "square on the hub edge";
    EXPECT_FALSE(square.contains(QPointF(19.5, 0.5))) << "rounded on the far side";
    const QPainterPath mirrored = SideIslandShape{HorizontalEdge::trailing, 0}.path(tab);
    EXPECT_FALSE(mirrored.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(mirrored.contains(QPointF(19.5, 0.5)));

    const QPainterPath shouldered = SideIslandShape{HorizontalEdge::leading, 5}.path(tab);
    // A shoulder of 5 cuts into the hub-edge corner, so a point near the top falls outside while
    // the same x at mid-height stays inside.
    EXPECT_FALSE(shouldered.contains(QPointF(3, 1))) << "the shoulder flares from the hub edge";
    EXPECT_TRUE(shouldered.contains(QPointF(3, 50)));

    // A cell's slice of the island keeps only its own piece.
    const IslandSliceShape<SideIslandShape> slice{{HorizontalEdge::leading, 0}, QRectF(0, -40, 20, 100)};
    const QPainterPath piece = slice.path(QRectF(0, 0, 20, 20));
    EXPECT_EQ(piece.boundingRect(), QRectF(0, 0, 20, 20));
    EXPECT_TRUE(piece.contains(QPointF(19, 10)));
}

TEST(ToolbarMetrics, StandardAndPresentationStyles)
{
    // Fields not set here, such as the label size, are compared at their defaults.
    EdgeToolbarStyle built;
    built.tileWidth = 32;
    built.tileHeight = 32;
    built.tileCornerRadius = 6;
    built.iconPointSize = 15;
    built.spacing = 6;
    built.verticalPadding = 8;
    built.showsHandle = true;
    built.showsDivider = true;
    built.toolLayout = EdgeToolbarStyle::Flat{};
    built.selection = EdgeToolbarStyle::AccentFill{0.25, false};
    built.hoverHighlight = false;
    built.sidebarWidth = 0;
    EXPECT_EQ(EdgeToolbarStyle::standard(), built);
    // One changed field must break equality; otherwise the comparison above would prove little.
    built.iconPointSize = 16;
    EXPECT_NE(EdgeToolbarStyle::standard(), built);

    using Style = EdgeToolbarStyle;
    EXPECT_EQ(Style::ToolLayout(Style::Flat{}), Style::ToolLayout(Style::Flat{}));
    // Equality must look inside the chosen alternative as well as at which one is chosen, so each
    // pair differs in a single value or in kind.
    EXPECT_NE(Style::ToolLayout(Style::Grouped{4, true}), Style::ToolLayout(Style::Grouped{4, false}));
    EXPECT_NE(Style::ToolLayout(Style::Grouped{4, true}), Style::ToolLayout(Style::Grouped{6, true}));
    EXPECT_NE(Style::Selection(Style::AccentFill{0.25, false}), Style::Selection(Style::AccentFill{0.25, true}));
    EXPECT_NE(Style::Selection(Style::AccentFill{0.25, false}), Style::Selection(Style::NeutralFill{}));

    // Starts from the standard style, so anything not overridden here, such as the 32 by 32 tile,
    // must be the same in the split island.
    Style split = Style::standard();
    split.tileCornerRadius = 16;
    split.spacing = 4;
    split.verticalPadding = 12;
    split.showsHandle = false;
    split.showsDivider = false;
    split.selection = Style::OnDark{};
    split.hoverHighlight = true;
    EXPECT_EQ(Style::forPresentation(EdgeToolbarPresentation::splitIsland), split);

    const Style& dynamic = Style::forPresentation(EdgeToolbarPresentation::dynamicIsland);
    EXPECT_EQ(dynamic.spacing, 6);
    EXPECT_TRUE(dynamic.showsHandle);
    EXPECT_EQ(dynamic.verticalPadding, 10);
    EXPECT_FALSE(dynamic.labelPointSize);
    EXPECT_EQ(dynamic.sidebarWidth, 0);

    // The labelled sidebar fits the widest title of the semibold font, plus 64.
    const double small = sidebarWidth(32, 11);
    EXPECT_GT(small, 64);
    EXPECT_GT(sidebarWidth(32, 18), small);
    EXPECT_EQ(small, std::ceil(small));
}

} // namespace
} // namespace quorvel
