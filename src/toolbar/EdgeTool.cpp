#include "toolbar/EdgeTool.h"

#include <nlohmann/json.hpp>

namespace quorvel {

namespace {

struct ToolEntry {
    const char* rawValue;
    const char* title;
    const char* symbolName;
};

constexpr std::array<ToolEntry, allEdgeTools.size()> toolTable{{
    {"files", "Files", "folder"},
    {"sandbox", "Sandbox", "shippingbox"},
    {"apps", "Apps", "square.grid.2x2"},
    {"appData", "App Data & Reset", "arrow.counterclockwise"},
    {"userDefaults", "UserDefaults", "switch.2"},
    {"screenshot", "Screenshot", "camera.viewfinder"},
    {"recording", "Screen Recording", "record.circle"},
    {"openURL", "Open URL", "link"},
    {"push", "Push", "paperplane"},
    {"location", "Location", "location"},
    {"privacy", "Privacy & Permissions", "hand.raised"},
    {"quickInput", "Quick Input", "character.cursor.ibeam"},
    {"scenarios", "Scenarios", "list.bullet.rectangle"},
    {"controls", "Controls", "slider.horizontal.3"},
    {"console", "Console", "terminal"},
    {"settings", "Settings", "gearshape"},
    {"workspaces", "Workspaces", "square.stack.3d.up"},
}};

const ToolEntry& entry(EdgeTool tool)
{
    return toolTable[static_cast<size_t>(tool)];
}

} // namespace

QString rawValue(EdgeTool tool)
{
    return QString::fromLatin1(entry(tool).rawValue);
}
QString title(EdgeTool tool)
{
    return QString::fromUtf8(entry(tool).title);
}
QString symbolName(EdgeTool tool)
{
    return QString::fromLatin1(entry(tool).symbolName);
}

std::optional<EdgeTool> edgeToolFromRawValue(const QString& text)
{
    for (EdgeTool tool : allEdgeTools) {
        if (text == QLatin1String(entry(tool).rawValue))
            return tool;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, EdgeTool tool)
{
    json = entry(tool).rawValue;
}

void from_json(const nlohmann::json& json, EdgeTool& tool)
{
    if (!json.is_string())
        throw nlohmann::json::type_error::create(302, "a tool id must be a string", &json);
    const auto found = edgeToolFromRawValue(QString::fromStdString(json.get<std::string>()));
    if (!found)
        throw nlohmann::json::other_error::create(501, "unknown tool id \"" + json.get<std::string>() + "\"", &json);
    tool = *found;
}

} // namespace quorvel
