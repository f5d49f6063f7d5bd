/*
 * Translates between toolbar tools, the analytics cases and the text that events carry. A toolbar
 * tool goes through analyticsTool() to its case, and rawValue() gives that case its text;
 * analyticsToolFromRawValue() goes back from text to case by trying rawValue() on each listed
 * tool. The functions keep no state and can be called in any order.
 */
#include "telemetry/AnalyticsTool.h"

#include <utility>

namespace quorvel {

QString rawValue(AnalyticsTool tool)
{
    // There is no default label, so a compiler that checks enum switches can point out a case
    // added without its text.
    switch (tool) {
    case AnalyticsTool::files:
        return QStringLiteral("files");
    case AnalyticsTool::sandbox:
        return QStringLiteral("sandbox");
    case AnalyticsTool::apps:
        return QStringLiteral("apps");
    case AnalyticsTool::appData:
        // The texts are written out and not derived from the case names: appData is sent as
        // "app_data". Renaming a case leaves the sent text alone; changing a text changes what the
        // receiving side sees.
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
    // Reached only with a value outside the enum; the result is then a null string.
    return {};
}

std::optional<AnalyticsTool> analyticsToolFromRawValue(const QString& text)
{
    // Searching with rawValue() avoids a second table of texts. "open_url" gives openURL, while
    // "openURL" matches nothing. A case left out of allAnalyticsTools is not found here, even if
    // rawValue() knows it.
    for (AnalyticsTool tool : allAnalyticsTools) {
        if (rawValue(tool) == text)
            return tool;
    }
    return std::nullopt;
}

std::optional<AnalyticsTool> analyticsTool(EdgeTool tool)
{
    // Pairs the cases by name and not by number, so the two enums may differ in order.
    // EdgeTool::recording is the one whose case has another name, screenRecording.
    static constexpr std::pair<EdgeTool, AnalyticsTool> cases[]{
        {EdgeTool::files, AnalyticsTool::files},
        {EdgeTool::sandbox, AnalyticsTool::sandbox},
        {EdgeTool::apps, AnalyticsTool::apps},
        {EdgeTool::appData, AnalyticsTool::appData},
        {EdgeTool::userDefaults, AnalyticsTool::userDefaults},
        {EdgeTool::screenshot, AnalyticsTool::screenshot},
        {EdgeTool::recording, AnalyticsTool::screenRecording},
        {EdgeTool::openURL, AnalyticsTool::openURL},
        {EdgeTool::push, AnalyticsTool::push},
        {EdgeTool::location, AnalyticsTool::location},
        {EdgeTool::privacy, AnalyticsTool::privacy},
        {EdgeTool::quickInput, AnalyticsTool::quickInput},
        {EdgeTool::scenarios, AnalyticsTool::scenarios},
        {EdgeTool::controls, AnalyticsTool::controls},
        {EdgeTool::console, AnalyticsTool::console},
        {EdgeTool::settings, AnalyticsTool::settings},
        {EdgeTool::workspaces, AnalyticsTool::workspaces},
    };
    for (const auto& [edgeTool, reported] : cases)
        if (edgeTool == tool)
            return reported;
    // A toolbar tool without a row ends here; as this is a table and not a switch, no compiler
    // warning shows that the row is absent.
    return std::nullopt;
}

} // namespace quorvel
