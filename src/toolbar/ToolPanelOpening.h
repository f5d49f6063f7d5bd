#pragma once

#include "toolbar/EdgeTool.h"

#include <optional>

namespace quorvel {

// What the toolbar's rules call of the environment to open and close tool panels. The environment
// implements it; tests script it.
class ToolPanelOpening {
public:
    virtual ~ToolPanelOpening() = default;

    // The tool whose panel is open.
    virtual std::optional<EdgeTool> expandedTool() const = 0;
    // Opens the tool's panel, or closes it when it is the open one.
    virtual void toggleTool(EdgeTool tool) = 0;
    // Opens the tool's panel, keeping a collapsed toolbar collapsed.
    virtual void showTool(EdgeTool tool) = 0;
    virtual void closeTool() = 0;
};

} // namespace quorvel
