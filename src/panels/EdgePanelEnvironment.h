#pragma once

#include "panels/EdgePanelState.h"
#include "platform/Geometry.h"

#include <functional>

class QObject;

namespace quorvel {

class ToolbarEnvironment;

// What the panel controllers read and call of the application's environment beyond what the
// toolbar's views use. The environment implements it; tests script it. Main thread only.
class EdgePanelEnvironment {
public:
    virtual ~EdgePanelEnvironment() = default;

    // The toolbar state and the views' environment.
    virtual ToolbarEnvironment& toolbarEnvironment() = 0;
    // The panel state the panels are laid out for.
    virtual const EdgePanelState& edgePanelState() const = 0;
    // Calls onChange after each change of edgePanelState, for as long as context lives.
    virtual void observeEdgePanelState(QObject* context, std::function<void()> onChange) = 0;
    // The user moved the tool panel to this frame (Mac space): it stays there from now on.
    virtual void detachToolPanel(const Rect& frame) = 0;
};

} // namespace quorvel
