#pragma once

#include "panels/ToolPanelPlacement.h"
#include "platform/Geometry.h"

namespace quorvel {

class AttachmentTracking;
class ToolbarEnvironment;

// What the panel controllers read and call of the application's environment beyond what the
// toolbar's views use. The environment implements it; tests script it. Main thread only.
class EdgePanelEnvironment {
public:
    virtual ~EdgePanelEnvironment() = default;

    // The panel mode, the toolbar state, the open tool and the views' environment.
    virtual ToolbarEnvironment& toolbarEnvironment() = 0;
    virtual AttachmentTracking* attachmentTracker() const = 0;
    virtual bool isManuallyHidden() const = 0;
    virtual const ToolPanelPlacement& toolPanelPlacement() const = 0;
    // The user moved the tool panel to this frame (Mac space): it stays there from now on.
    virtual void detachToolPanel(const Rect& frame) = 0;
};

} // namespace quorvel
