#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>

namespace quorvel {

// The tools of the toolbar in their canonical order; the raw value is the stored tool id. A new
// tool is a value here and its row in EdgeTool.cpp; the rest comes from its folder's registration.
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
    EdgeTool::files,      EdgeTool::sandbox,    EdgeTool::apps,      EdgeTool::appData,  EdgeTool::userDefaults,
    EdgeTool::screenshot, EdgeTool::recording,  EdgeTool::openURL,   EdgeTool::push,     EdgeTool::location,
    EdgeTool::privacy,    EdgeTool::quickInput, EdgeTool::scenarios, EdgeTool::controls, EdgeTool::console,
    EdgeTool::settings,   EdgeTool::workspaces,
};

QString rawValue(EdgeTool tool);
// Exact match only: no trimming, no case folding.
std::optional<EdgeTool> edgeToolFromRawValue(const QString& rawValue);
QString title(EdgeTool tool);
QString symbolName(EdgeTool tool);
// The width of the tool's panel view.
double panelWidth(EdgeTool tool);
// More words the command palette finds the tool's Open command by.
QStringList paletteAliases(EdgeTool tool);
// Whether a workspace's dashboard can show the tool as a card, and whether that card scrolls.
bool hasDashboardCard(EdgeTool tool);
bool dashboardCardScrolls(EdgeTool tool);
inline bool isAvailable(EdgeTool)
{
    return true;
}

inline size_t qHash(EdgeTool tool, size_t seed = 0)
{
    return ::qHash(static_cast<int>(tool), seed);
}

// A tool encodes as its id; decoding an unknown id throws, there is no fallback.
void to_json(nlohmann::json& json, EdgeTool tool);
void from_json(const nlohmann::json& json, EdgeTool& tool);

} // namespace quorvel
