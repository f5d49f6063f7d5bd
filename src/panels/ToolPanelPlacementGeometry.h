#pragma once

#include "platform/Geometry.h"
#include "toolbar/EdgeTool.h"
#include "toolbar/EdgeToolbarPlacement.h"

#include <QList>

#include <optional>
#include <vector>

namespace quorvel {

// The frames of the tool panel, attached beside the toolbar or detached where the user put it.
namespace ToolPanelPlacementGeometry {

// How an attached panel fitted, from the roomiest to the last resort.
enum class OutwardFit {
    outward, // beyond the toolbar and the window with the full gap
    reducedGap, // against the screen edge, the gap narrowed
    constrainedWidth, // at the toolbar's outer edge, narrower than wanted
    farSide, // on the other side of the toolbar and the window
    insufficientSpace, // the minimum width over the window, beside the toolbar's inner side
};

inline constexpr double gap = 8;
inline constexpr double minimumWidth = 260;

struct AttachedLayout {
    Rect frame;
    OutwardFit fit = OutwardFit::outward;
    bool operator==(const AttachedLayout&) const = default;
};

// The panel of the given width outward of the toolbar (toolbar placement right: to the right),
// top-aligned with the anchor and kept inside the visible frame vertically. Whole points. A panel
// that keeps its width (a dashboard and its columns) stands over the window at its width rather
// than narrower beside it; where no place clear of the toolbar holds that width, it takes the
// widest, beside the window or over it. Where not even the minimum width fits beside the toolbar,
// the panel takes the roomier side narrower still, never the toolbar's place.
AttachedLayout attachedLayout(double width, EdgeToolbarPlacement toolbarPlacement, const Rect& target,
                              const Rect& anchor, const Rect& visibleFrame, bool keepsWidth = false);

// A detached panel pulled onto the visible frame that best matches it and cut to its size; the
// wanted frame itself without any. A panel that would cover the toolbar (a wider tool opened in it,
// the toolbar docked where it stands) moves beside the toolbar, to the nearer side that holds it,
// else narrower into the roomier side, below its minimum width where it must. Whole points.
Rect detachedFrame(Point topLeft, double height, double width, const std::vector<Rect>& visibleFrames,
                   std::optional<Rect> toolbar = std::nullopt);

// The panel width a tool asks for, wider with a larger application font; the Workspaces tool sizes
// itself after its dashboard's tools.
double preferredWidth(EdgeTool tool, const QList<EdgeTool>& dashboardTools = {});

// The width of a workspace dashboard of these tools: one tool's own width, two columns for several.
double dashboardPanelWidth(const QList<EdgeTool>& tools);

} // namespace ToolPanelPlacementGeometry

} // namespace quorvel
