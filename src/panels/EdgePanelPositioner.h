#pragma once

#include "platform/Geometry.h"
#include "toolbar/EdgeToolbarPlacement.h"

namespace quorvel {

// Where the toolbar panel stands beside the target window.
namespace EdgePanelPositioner {

// right: the panel stands to the right of the target window; left: to its left.
using Placement = EdgeToolbarPlacement;

struct Position {
    Rect frame;
    Placement placement = Placement::left;
    bool operator==(const Position&) const = default;
};

// The preferred side when the panel fits there horizontally, else the other side when it fits,
// else the preferred side; centred on the target vertically and clamped into the visible frame.
Position position(const Rect& target, Size panelSize, const Rect& visibleFrame, Placement preferred, double gap);

} // namespace EdgePanelPositioner

// Halves away from zero, as every frame the controllers apply.
Rect roundedFrame(const Rect& frame);
Point roundedPoint(Point point);
// The smallest rectangle with whole-point edges that holds the rectangle.
Rect integralFrame(const Rect& frame);

} // namespace quorvel
