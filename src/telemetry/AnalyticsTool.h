#pragma once

#include "toolbar/EdgeTool.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace quorvel {

// The tools as usage analytics reports them: the toolbar's tools, case for case in the same order.
enum class AnalyticsTool {
    files,
    sandbox,
    apps,
    appData,
    userDefaults,
    screenshot,
    screenRecording,
    openURL,
    push,
    location,
    privacy,
    quickInput,
    scenarios,
    controls,
    console,
    settings,
    workspaces,
};

inline constexpr std::array allAnalyticsTools{
    AnalyticsTool::files,      AnalyticsTool::sandbox,    AnalyticsTool::apps,
    AnalyticsTool::appData,    AnalyticsTool::userDefaults, AnalyticsTool::screenshot,
    AnalyticsTool::screenRecording, AnalyticsTool::openURL, AnalyticsTool::push,
    AnalyticsTool::location,   AnalyticsTool::privacy,    AnalyticsTool::quickInput,
    AnalyticsTool::scenarios,  AnalyticsTool::controls,   AnalyticsTool::console,
    AnalyticsTool::settings,   AnalyticsTool::workspaces,
};
static_assert(allAnalyticsTools.size() == allEdgeTools.size(), "every toolbar tool is reportable");

// The text sent in an event's "tool" field.
QString rawValue(AnalyticsTool tool);
// Exact match only.
std::optional<AnalyticsTool> analyticsToolFromRawValue(const QString& rawValue);
// The tool at the same position of the toolbar's canonical order.
AnalyticsTool analyticsTool(EdgeTool tool);

inline size_t qHash(AnalyticsTool tool, size_t seed = 0)
{
    return ::qHash(static_cast<int>(tool), seed);
}

} // namespace quorvel
