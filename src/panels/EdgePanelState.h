#pragma once

#include "attachment/AttachmentState.h"
#include "panels/ToolPanelPlacement.h"
#include "platform/Geometry.h"
#include "toolbar/EdgePanelMode.h"
#include "toolbar/EdgeTool.h"
#include "toolbar/WorkspaceDashboardPresentation.h"

#include <cstdint>
#include <optional>

namespace quorvel {

// Everything the panel controllers read of the environment and of the attachment, as one value.
// The environment publishes it whenever a part of it changes; the controllers follow it.
struct EdgePanelState {
    EdgePanelMode mode = EdgePanelMode::Hidden{};
    AttachmentState attachment;
    // The docking window's frame (Mac space): its live frame while it moves, else the target's own;
    // absent without a target.
    std::optional<Rect> targetFrame;
    std::optional<EdgeTool> expandedTool;
    std::optional<WorkspaceDashboardPresentation> workspaceDashboard;
    ToolPanelPlacement toolPanelPlacement;
    bool toolPanelKeepsToolbarCollapsed = false;
    bool isManuallyHidden = false;
    // Raised each time the user opens a tool's panel (a tile, the palette, a menu): that panel takes
    // the keyboard; one that comes back by itself (the docking window in front again) does not.
    std::uint64_t userToolOpenings = 0;

    bool operator==(const EdgePanelState&) const = default;

    // Equal in everything but where the docking window stands.
    bool equalsApartFromTargetFrame(const EdgePanelState& other) const
    {
        EdgePanelState moved = other;
        moved.targetFrame = targetFrame;
        return *this == moved;
    }
};

} // namespace quorvel
