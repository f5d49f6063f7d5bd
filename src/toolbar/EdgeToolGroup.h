#pragma once

#include "toolbar/EdgeTool.h"

#include <array>
#include <span>

namespace quorvel {

// The fixed division of the tools used by the grouped tool layout.
enum class EdgeToolGroup { files, apps, capture, simulate, inspect, global };

inline constexpr std::array allEdgeToolGroups{
    EdgeToolGroup::files,    EdgeToolGroup::apps,    EdgeToolGroup::capture,
    EdgeToolGroup::simulate, EdgeToolGroup::inspect, EdgeToolGroup::global,
};

// The group's tools in canonical order.
std::span<const EdgeTool> tools(EdgeToolGroup group);
EdgeToolGroup group(EdgeTool tool);

} // namespace quorvel
