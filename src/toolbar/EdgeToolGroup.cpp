/*
 * Maps each group to a constant array of tools and finds a tool's group by searching those arrays,
 * so membership is written down once. The returned spans point at static storage and stay valid.
 */
#include "toolbar/EdgeToolGroup.h"

namespace quorvel {

namespace {

using enum EdgeTool;
constexpr std::array filesTools{files, sandbox};
constexpr std::array appsTools{apps, appData, userDefaults};
constexpr std::array captureTools{screenshot, recording};
constexpr std::array simulateTools{openURL, push, location, privacy, quickInput};
constexpr std::array inspectTools{scenarios, controls, console};
constexpr std::array globalTools{settings, workspaces};

} // namespace

std::span<const EdgeTool> tools(EdgeToolGroup group)
{
    switch (group) {
    case EdgeToolGroup::files:
        return filesTools;
    case EdgeToolGroup::apps:
        return appsTools;
    case EdgeToolGroup::capture:
        return captureTools;
    case EdgeToolGroup::simulate:
        return simulateTools;
    case EdgeToolGroup::inspect:
        return inspectTools;
    case EdgeToolGroup::global:
        return globalTools;
    }
    return {};
}

EdgeToolGroup group(EdgeTool tool)
{
    for (EdgeToolGroup candidate : allEdgeToolGroups) {
        for (EdgeTool member : tools(candidate)) {
            if (member == tool)
                return candidate;
        }
    }
    // The present tools are each in one array, so the search finds them. A new tool left out of
    // the arrays would end up here and count as global without an error.
    return EdgeToolGroup::global;
}

} // namespace quorvel
