/*
 * Computes the rectangles of the toolbar islands from plain values, without changing any state.
 * The column frame leads to the island frame, the Quick Access stack is placed against both, and
 * the cell frames divide the stack from its top. Since y grows downwards, a stack is placed by its
 * bottom edge and gains height upwards. The free functions do the same for the split island, and
 * size its panel and the labelled sidebar.
 */
#include "toolbar/DynamicIslandGeometry.h"

#include "toolbar/EdgeTool.h"
#include "ui-kit/Theme.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {
constexpr double side = DynamicIslandGeometry::cellSide;
constexpr double gap = DynamicIslandGeometry::cellGap;
} // namespace

// Stacked, the column is the whole of the bounds; otherwise it is a 48 pt strip along the hub
// edge.
Rect DynamicIslandGeometry::columnFrame() const
{
    if (placement == Placement::stacked)
        return bounds;
    const double x = hubEdge == HorizontalEdge::trailing ? bounds.maxX() - columnWidth : bounds.minX();
    return Rect(x, bounds.minY(), columnWidth, bounds.height());
}

Rect DynamicIslandGeometry::islandFrame() const
{
    if (placement == Placement::stacked) {
        if (reservedCells < 1)
            return bounds;
        // The room for the reserved cells is taken from both ends, which keeps the island centred.
        // In bounds 600 high, 3 reserved cells give an inset of 3 * 40 + 10 = 130 and an island
        // 340 high.
        const double inset = reservedCells * side + gap;
        return Rect(bounds.minX(), bounds.minY() + inset, bounds.width(), bounds.height() - 2 * inset);
    }
    const Rect column = columnFrame();
    // Without a set height the island fills the bounds, and a greater height is cut to them.
    const double h = std::min(bounds.height(), islandHeight.value_or(bounds.height()));
    return Rect(column.minX(), bounds.midY() - h / 2, column.width(), h);
}

Rect DynamicIslandGeometry::quickAccessFrame(int count, bool expanded) const
{
    Q_ASSERT(count >= 0);
    // An empty stack still has the height of one cell, though quickAccessCellFrames() then returns
    // no cells.
    const double height = std::max(count, 1) * side;
    double x = 0;
    double bottom = 0;
    if (placement == Placement::stacked) {
        x = bounds.midX() - side / 2;
        // Collapsed, the stack stands above the pill: in bounds from 0 to 600 the pill's top is
        // 300 - 13 = 287 and the stack ends at 277.
        const double top = expanded ? islandFrame().minY() : bounds.midY() - pillHeight / 2;
        bottom = top - gap;
    } else {
        // The place is worked out for the reserved cells even if fewer are shown, so the bottom
        // edge stays put while the stack grows within its reserve.
        const double reserved = side * std::max({count, reservedCells, 1});
        const double candidate = expanded ? islandFrame().minY() : bounds.midY() - reserved / 2;
        // Keeps the reserve inside the bounds. With bounds from 0 to 300 and 80 reserved, a
        // candidate of 250 becomes 220. The lower limit is applied last, so a reserve higher than
        // the bounds starts at their top.
        const double top = std::max(bounds.minY(), std::min(bounds.maxY() - reserved, candidate));
        bottom = top + reserved;
        const Rect column = columnFrame();
        x = hubEdge == HorizontalEdge::trailing ? column.minX() - side - gap : column.maxX() + gap;
    }
    return Rect(x, bottom - height, side, height);
}

QList<Rect> DynamicIslandGeometry::quickAccessCellFrames(int count, bool expanded) const
{
    QList<Rect> cells;
    const Rect frame = quickAccessFrame(count, expanded);
    for (int i = 0; i < count; ++i)
        cells << Rect(frame.minX(), frame.minY() + side * i, side, side);
    return cells;
}

Rect splitIslandQuickAccessFrame(int count, Rect in, HorizontalEdge hubEdge)
{
    Q_ASSERT(count >= 0);
    // The stack ends 10 pt above the 48 pt hub, which is centred on the rectangle.
    const double x = hubEdge == HorizontalEdge::trailing ? in.maxX() - side : in.minX();
    // The extra 8 pt are insets of 4 above and 4 below the cells, and the 4 in
    // splitIslandQuickAccessCellFrames() must match. For 2 cells and a middle at 200, the height
    // is 88 and the stack runs from 78 to 166, 10 above the hub's top at 176.
    const double height = std::max(count, 1) * side + 8;
    return Rect(x, in.midY() - 34 - height, side, height);
}

QList<Rect> splitIslandQuickAccessCellFrames(int count, Rect in, HorizontalEdge hubEdge)
{
    QList<Rect> cells;
    const Rect frame = splitIslandQuickAccessFrame(count, in, hubEdge);
    for (int i = 0; i < count; ++i)
        cells << Rect(frame.minX(), frame.minY() + 4 + side * i, side, side);
    return cells;
}

Size islandPanelSize(int quickActionCells, double toolColumnHeight)
{
    const double column = std::ceil(toolColumnHeight);
    // The two cases meet at 48, where both give 56, so the height doesn't jump as the column
    // grows.
    const double base = column <= 48 ? 56 : column + 8;
    // With cells, the height is the larger of the base and twice the upper half: 3 cells need 2 *
    // (120 + 48) = 336.
    if (quickActionCells < 1)
        return {104, base};
    // Above the centred hub: the stack with its insets, the gap and half the hub, mirrored below.
    return {104, std::max(base, 2 * (quickActionCells * side + 8 + 10 + 24 + 6))};
}

double sidebarWidth(double tileWidth, double labelPointSize)
{
    const QFontMetricsF metrics(Theme::fixedSystemFont(labelPointSize, FontWeight::semibold));
    double widest = 0;
    for (EdgeTool tool : allEdgeTools)
        widest = std::max(widest, metrics.horizontalAdvance(title(tool)));
    // The inset centres the tile in a width of 48. A 32 pt tile has an inset of 8, and with a
    // widest title of 70.2 the sum 8 + 32 + 8 + 70.2 + 8 + 8 = 134.2 is rounded up to 135.
    const double inset = (48 - tileWidth) / 2;
    return std::ceil(inset + tileWidth + 8 + widest + 8 + inset);
}

} // namespace quorvel
