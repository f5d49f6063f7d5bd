/*
 * Converts tools to their stored ids and back; the reverse lookup runs the forward one over
 * allEdgeTools, so the spelling of an id stands in one place.
 */
#include "app/EdgeTool.h"

namespace quorvel {

QString rawValue(EdgeTool tool)
{
    switch (tool) {
    case EdgeTool::files: return QStringLiteral("files");
    case EdgeTool::sandbox: return QStringLiteral("sandbox");
    case EdgeTool::apps: return QStringLiteral("apps");
    case EdgeTool::appData: return QStringLiteral("appData");
    case EdgeTool::userDefaults: return QStringLiteral("userDefaults");
    case EdgeTool::screenshot: return QStringLiteral("screenshot");
    case EdgeTool::recording: return QStringLiteral("recording");
    case EdgeTool::openURL: return QStringLiteral("openURL");
    case EdgeTool::push: return QStringLiteral("push");
    case EdgeTool::location: return QStringLiteral("location");
    case EdgeTool::privacy: return QStringLiteral("privacy");
    case EdgeTool::quickInput: return QStringLiteral("quickInput");
    case EdgeTool::scenarios: return QStringLiteral("scenarios");
    case EdgeTool::controls: return QStringLiteral("controls");
    case EdgeTool::console: return QStringLiteral("console");
    case EdgeTool::settings: return QStringLiteral("settings");
    case EdgeTool::workspaces: return QStringLiteral("workspaces");
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

std::optional<EdgeTool> edgeToolFromRawValue(const QString& text)
{
    // A tool needs its entry in allEdgeTools as well as its case above, or its id is not found
    // here. The comparison is exact: "appData" gives the tool, "appdata" and an empty text give
    // nullopt.
    for (EdgeTool tool : allEdgeTools) {
        if (rawValue(tool) == text)
            return tool;
    }
    return std::nullopt;
}

} // namespace quorvel
