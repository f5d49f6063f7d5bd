#pragma once

#include "platform/Geometry.h"
#include "toolbar/EdgeToolbarPlacement.h"

#include <QList>

#include <optional>

namespace quorvel {

// The frames of the toolbar islands and their Quick Access cells, so that views, the panel
// controller and the animations agree. Frames are in the island panel's space, y growing downwards.
struct DynamicIslandGeometry {
    enum class Placement { stacked, sideColumn };

    static constexpr double cellSide = 40;
    static constexpr double cellGap = 10;
    static constexpr double columnWidth = 48;
    static constexpr double pillWidth = 44;
    static constexpr double pillHeight = 26;

    Rect bounds;
    int reservedCells = 0;
    Placement placement = Placement::stacked;
    HorizontalEdge hubEdge = HorizontalEdge::trailing;
    std::optional<double> islandHeight;

    bool operator==(const DynamicIslandGeometry&) const = default;

    Rect columnFrame() const;
    Rect islandFrame() const;
    // A stack of count cells (at least one cell high).
    Rect quickAccessFrame(int count, bool expanded) const;
    // One frame per cell, top first.
    QList<Rect> quickAccessCellFrames(int count, bool expanded) const;
};

// The split island's Quick Access stack in a rectangle with a hub edge.
Rect splitIslandQuickAccessFrame(int count, Rect in, HorizontalEdge hubEdge);
QList<Rect> splitIslandQuickAccessCellFrames(int count, Rect in, HorizontalEdge hubEdge);

// The size of the expanded split-island panel.
Size islandPanelSize(int quickActionCells, double toolColumnHeight);

// The width of a labelled sidebar: the widest tool title in the semibold system font, plus insets.
double sidebarWidth(double tileWidth, double labelPointSize);

} // namespace quorvel
