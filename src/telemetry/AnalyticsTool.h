#pragma once

#include "toolbar/EdgeTool.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace quorvel {

// The tools as usage analytics reports them: one case for each toolbar tool, in the toolbar's order,
// each with the name the events carry. A tool new to the toolbar is reported once it has its case
// here, as the receiving side must know its name.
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
    AnalyticsTool::files,           AnalyticsTool::sandbox,      AnalyticsTool::apps,
    AnalyticsTool::appData,         AnalyticsTool::userDefaults, AnalyticsTool::screenshot,
    AnalyticsTool::screenRecording, AnalyticsTool::openURL,      AnalyticsTool::push,
    AnalyticsTool::location,        AnalyticsTool::privacy,      AnalyticsTool::quickInput,
    AnalyticsTool::scenarios,       AnalyticsTool::controls,     AnalyticsTool::console,
    AnalyticsTool::settings,        AnalyticsTool::workspaces,
};

// The text sent in an event's "tool" field.
QString rawValue(AnalyticsTool tool);
// Exact match only.
std::optional<AnalyticsTool> analyticsToolFromRawValue(const QString& rawValue);
// The case of a toolbar tool; none for a tool without one.
std::optional<AnalyticsTool> analyticsTool(EdgeTool tool);

inline size_t qHash(AnalyticsTool tool, size_t seed = 0)
{
    return ::qHash(static_cast<int>(tool), seed);
}

} // namespace quorvel
