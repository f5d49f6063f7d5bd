#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quorvel {

// The tools of the toolbar in their canonical order; the raw value is the stored tool id.
enum class EdgeTool {
    files,
    sandbox,
    apps,
    appData,
    userDefaults,
    screenshot,
    recording,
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

inline constexpr std::array allEdgeTools{
    EdgeTool::files,     EdgeTool::sandbox,  EdgeTool::apps,      EdgeTool::appData,    EdgeTool::userDefaults,
    EdgeTool::screenshot, EdgeTool::recording, EdgeTool::openURL, EdgeTool::push,       EdgeTool::location,
    EdgeTool::privacy,   EdgeTool::quickInput, EdgeTool::scenarios, EdgeTool::controls, EdgeTool::console,
    EdgeTool::settings,  EdgeTool::workspaces,
};

QString rawValue(EdgeTool tool);
std::optional<EdgeTool> edgeToolFromRawValue(const QString& rawValue);

} // namespace quorvel
