#pragma once

#include "platform/Geometry.h"
#include "toolbar/DynamicIslandGeometry.h"
#include "toolbar/EdgeToolbarPresentation.h"

namespace quorvel {

// The arithmetic of measuring the toolbar panel: how many Quick Actions cells fit beside the target
// window, how the dynamic island lays them out, the panel's size and where the tool column lies in it.
namespace EdgePanelSizing {

using IslandPlacement = DynamicIslandGeometry::Placement;

// The vertical room on the tighter side of the target window's centre, less 8.
double quickActionRoom(const Rect& targetFrame, const Rect& visibleFrame);

// How many cells the stacked dynamic island would show for the room.
int dynamicIslandTier(double room);

// Cells beside the island in a side column when the stacked layout would be taller than the screen.
IslandPlacement dynamicIslandPlacement(double room, int pinnedCount, double toolColumnHeight, double visibleHeight);

// The most cells whose threshold the room reaches, in the row of the presentation and placement.
int quickActionCapacity(double room, EdgeToolbarPresentation presentation, IslandPlacement placement);

// The expanded dynamic island for n cells and a column of the given height.
Size dynamicIslandPanelSize(int quickActionCells, double toolColumnHeight, IslandPlacement placement);

struct ToolbarShape {
    EdgeToolbarPresentation presentation = EdgeToolbarPresentation::splitIsland;
    IslandPlacement placement = IslandPlacement::stacked;
    bool hostExpanded = false;
    bool isTransitioning = false;
    int displayedQuickActions = 0;
    // The tool column's height while expanded (0 when the column is not shown).
    double expandedColumnHeight = 0;
};

// The toolbar panel's size for a shown toolbar.
Size toolbarPanelSize(const ToolbarShape& shape);

// The tool column's height in an expanded toolbar that may stand no taller than `room` (its
// screen's visible height): the shape's own column height when the toolbar fits, else as much as
// fits, the column scrolling the rest, and never less than its handle and one tile. No room (0)
// leaves the column whole.
double columnHeightWithin(const ToolbarShape& shape, double room);

// How far the tool column lies inside the toolbar panel from its top and bottom, so that an
// anchor made from the panel leaves out the Quick Actions cells.
double anchorInset(EdgeToolbarPresentation presentation, IslandPlacement placement, int displayedQuickActions,
                   double toolColumnHeight, bool expanded);

} // namespace EdgePanelSizing

} // namespace quorvel
