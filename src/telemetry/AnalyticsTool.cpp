#include "telemetry/AnalyticsTool.h"

#include <algorithm>

namespace quorvel {

QString rawValue(AnalyticsTool tool)
{
    switch (tool) {
    case AnalyticsTool::files:
        return QStringLiteral("files");
    case AnalyticsTool::sandbox:
        return QStringLiteral("sandbox");
    case AnalyticsTool::apps:
        return QStringLiteral("apps");
    case AnalyticsTool::appData:
        return QStringLiteral("app_data");
    case AnalyticsTool::userDefaults:
        return QStringLiteral("user_defaults");
    case AnalyticsTool::screenshot:
        return QStringLiteral("screenshot");
    case AnalyticsTool::screenRecording:
        return QStringLiteral("screen_recording");
    case AnalyticsTool::openURL:
        return QStringLiteral("open_url");
    case AnalyticsTool::push:
        return QStringLiteral("push");
    case AnalyticsTool::location:
        return QStringLiteral("location");
    case AnalyticsTool::privacy:
        return QStringLiteral("privacy");
    case AnalyticsTool::quickInput:
        return QStringLiteral("quick_input");
    case AnalyticsTool::scenarios:
        return QStringLiteral("scenarios");
    case AnalyticsTool::controls:
        return QStringLiteral("controls");
    case AnalyticsTool::console:
        return QStringLiteral("console");
    case AnalyticsTool::settings:
        return QStringLiteral("settings");
    case AnalyticsTool::workspaces:
        return QStringLiteral("workspaces");
    }
    return {};
}

std::optional<AnalyticsTool> analyticsToolFromRawValue(const QString& text)
{
    for (AnalyticsTool tool : allAnalyticsTools) {
        if (rawValue(tool) == text)
            return tool;
    }
    return std::nullopt;
}

AnalyticsTool analyticsTool(EdgeTool tool)
{
    const auto position = std::find(allEdgeTools.begin(), allEdgeTools.end(), tool) - allEdgeTools.begin();
    return allAnalyticsTools[static_cast<size_t>(position)];
}

} // namespace quorvel
