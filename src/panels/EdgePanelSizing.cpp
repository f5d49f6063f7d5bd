/*
 * Turns the space around the target window into a cell count, and cell counts with a column height
 * into panel sizes and insets. Room measured from the target's centre is looked up in a threshold
 * table; the count, presentation and placement then fix the panel's width and height.
 * columnHeightWithin works the other way, shrinking the column by trial until the panel fits.
 * Nothing here keeps state, so each result depends on the arguments alone.
 */
#include "EdgePanelSizing.h"

#include "toolbar/QuickActionTools.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvel::EdgePanelSizing {

namespace {

constexpr double cell = DynamicIslandGeometry::cellSide;

// The room each cell count from 6 down to 2 needs.
using Thresholds = std::array<double, 5>;
constexpr Thresholds splitIslandThresholds{288, 248, 208, 168, 128};
constexpr Thresholds stackedThresholds{266, 226, 186, 146, 106};
constexpr Thresholds sideColumnThresholds{120, 100, 80, 60, 40};

// The thresholds must descend, since the first one reached gives the answer. A room of 170 in the
// stacked table misses 266, 226 and 186 and reaches 146 at index 3, giving 3 cells. Less than the
// last threshold, even a negative room, still gives 1.
int cellsFor(double room, const Thresholds& thresholds)
{
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
        if (room >= thresholds[i])
            return 6 - int(i);
    }
    return 1;
}

double columnHeight(double toolColumnHeight)
{
    return std::max(32.0, std::ceil(toolColumnHeight));
}

// The collapsed split island: the hub alone, or the cell stack above and mirrored below it.
double collapsedSplitIslandHeight(int cells)
{
    return cells == 0 ? 60 : 2 * (cell * cells + 48);
}

} // namespace

double quickActionRoom(const Rect& targetFrame, const Rect& visibleFrame)
{
    return std::min(targetFrame.midY() - visibleFrame.minY(), visibleFrame.maxY() - targetFrame.midY()) - 8;
}

int dynamicIslandTier(double room)
{
    return cellsFor(room, stackedThresholds);
}

IslandPlacement dynamicIslandPlacement(double room, int pinnedCount, double toolColumnHeight, double visibleHeight)
{
    // One cell more than the pinned count is reserved until the limit is reached.
    const int withAddCell = pinnedCount < quickActionToolsLimit ? pinnedCount + 1 : pinnedCount;
    const int cells = std::max(1, std::min(dynamicIslandTier(room), withAddCell));
    // This is the stacked height that dynamicIslandPanelSize returns, so the two formulas must
    // change together. A height equal to the visible one still stacks.
    return columnHeight(toolColumnHeight) + 20 + 2 * cell * cells > visibleHeight ? IslandPlacement::sideColumn
                                                                                  : IslandPlacement::stacked;
}

int quickActionCapacity(double room, EdgeToolbarPresentation presentation, IslandPlacement placement)
{
    if (presentation == EdgeToolbarPresentation::splitIsland)
        return cellsFor(room, splitIslandThresholds);
    return cellsFor(room, placement == IslandPlacement::stacked ? stackedThresholds : sideColumnThresholds);
}

Size dynamicIslandPanelSize(int quickActionCells, double toolColumnHeight, IslandPlacement placement)
{
    const double column = columnHeight(toolColumnHeight);
    // One cell's space is kept even for a count of 0; anchorInset makes the same assumption when
    // expanded.
    const double cells = cell * std::max(quickActionCells, 1);
    if (placement == IslandPlacement::sideColumn)
        return {98, std::max(column, cells)};
    return {48, column + 2 * (cells + 10)};
}

Size toolbarPanelSize(const ToolbarShape& shape)
{
    const int n = shape.displayedQuickActions;
    if (shape.presentation == EdgeToolbarPresentation::dynamicIsland) {
        if (shape.hostExpanded)
            return dynamicIslandPanelSize(n, shape.expandedColumnHeight, shape.placement);
        if (shape.placement == IslandPlacement::stacked)
            return {48, n == 0 ? 32 : 2 * (cell * n + 10) + 32};
        return {98, std::max(cell * n, 32.0)};
    }
    if (!shape.hostExpanded)
        return {46, collapsedSplitIslandHeight(n)};
    Size size = islandPanelSize(n, shape.expandedColumnHeight);
    if (shape.isTransitioning) {
        // Mid-morph the panel never gets smaller than the collapsed island it grows from.
        size.width = std::max(size.width, 46.0);
        size.height = std::max(size.height, collapsedSplitIslandHeight(n));
    }
    return size;
}

double columnHeightWithin(const ToolbarShape& shape, double room)
{
    // The collapse handle's row and one tile.
    constexpr double leastColumn = 80;
    // Measured as expanded and settled whatever the shape says, because the minimum height used
    // during a transition would hide how much the column can shrink.
    ToolbarShape expanded = shape;
    expanded.hostExpanded = true;
    expanded.isTransitioning = false;
    double column = shape.expandedColumnHeight;
    if (!(room > 0) || column <= leastColumn)
        return column;
    // The panel grows with the column one for one once the column is past its least height; a
    // second pass covers the rounding.
    for (int pass = 0; pass < 3; ++pass) {
        // With a room of 500 and a column of 300 in a panel of 560, the excess of 60 cuts the
        // column to 240 and the next pass stops. If the cells alone set the height, shrinking
        // gains nothing, and the least column or the third pass ends the loop.
        const double excess = toolbarPanelSize(expanded).height - room;
        if (excess <= 0 || column <= leastColumn)
            break;
        column = std::max(leastColumn, std::floor(column - excess));
        expanded.expandedColumnHeight = column;
    }
    return column;
}

double anchorInset(EdgeToolbarPresentation presentation, IslandPlacement placement, int displayedQuickActions,
                   double toolColumnHeight, bool expanded)
{
    const double c = toolColumnHeight;
    if (presentation == EdgeToolbarPresentation::splitIsland) {
        if (!(c > 0 && expanded))
            return 0;
        const double panelHeight = islandPanelSize(displayedQuickActions, c).height;
        // Half of what the column and its 8 extra leave over: a panel of 328 with a column of 200
        // gives (328 - 208) / 2 = 60.
        return std::max(0.0, (panelHeight - (std::max(48.0, std::ceil(c)) + 8)) / 2);
    }
    const int n = expanded ? std::max(displayedQuickActions, 1) : displayedQuickActions;
    if (placement == IslandPlacement::stacked)
        return n > 0 ? cell * n + 10 : 0;
    if (!(c > 0 && expanded))
        return 0;
    // Cells taller than the column overhang it equally at both ends: 240 against 200 gives 20. A
    // taller column gives 0.
    return std::max(0.0, (cell * n - columnHeight(c)) / 2);
}

} // namespace quorvel::EdgePanelSizing
