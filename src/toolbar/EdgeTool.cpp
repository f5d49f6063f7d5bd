/*
 * Answers what the program asks about a tool from one constant table, using the enum value as the
 * row index. The lookups convert one column each to a Qt type. JSON encoding writes the id column
 * and decoding searches that same column, so an encoded tool decodes to itself.
 */
#include "toolbar/EdgeTool.h"

#include <nlohmann/json.hpp>

namespace quorvel {

namespace {

enum class DashboardCard { none, fixed, scrolls };

// Everything the toolbar, the panels and the dashboards know of a tool, one row each.
struct ToolEntry {
    const char* rawValue;
    const char* title;
    const char* symbolName;
    // The width of the tool's own view.
    double panelWidth;
    // Whether a workspace's dashboard can show the tool, and whether its card then scrolls.
    DashboardCard dashboardCard;
    // More words the command palette finds the tool's Open command by, separated by '|'.
    const char* paletteAliases;
};

// Rows must stand in the order of the enum, since nothing but the position ties a row to its tool.
// The compiler rejects a surplus row, but a missing one leaves null strings in the last entry.
constexpr std::array<ToolEntry, allEdgeTools.size()> toolTable{{
    {"files", "Files", "folder", 280, DashboardCard::fixed, ""},
    {"sandbox", "Sandbox", "shippingbox", 340, DashboardCard::fixed, ""},
    {"apps", "Apps", "square.grid.2x2", 380, DashboardCard::fixed, ""},
    {"appData", "App Data & Reset", "arrow.counterclockwise", 380, DashboardCard::fixed, "reset"},
    {"userDefaults", "UserDefaults", "switch.2", 280, DashboardCard::fixed, "defaults|preferences|prefs|plist"},
    {"screenshot", "Screenshot", "camera.viewfinder", 340, DashboardCard::scrolls, ""},
    {"recording", "Screen Recording", "record.circle", 420, DashboardCard::scrolls, ""},
    {"openURL", "Open URL", "link", 360, DashboardCard::fixed, "deep link|deeplink"},
    {"push", "Push", "paperplane", 360, DashboardCard::fixed, ""},
    {"location", "Location", "location", 360, DashboardCard::fixed, ""},
    {"privacy", "Privacy & Permissions", "hand.raised", 280, DashboardCard::fixed, "permissions"},
    {"quickInput", "Quick Input", "character.cursor.ibeam", 280, DashboardCard::fixed,
     "login|credentials|paste|clipboard|otp"},
    {"scenarios", "Scenarios", "list.bullet.rectangle", 380, DashboardCard::fixed, ""},
    {"controls", "Controls", "slider.horizontal.3", 280, DashboardCard::fixed, ""},
    {"console", "Console", "terminal", 520, DashboardCard::fixed, ""},
    {"settings", "Settings", "gearshape", 280, DashboardCard::none, ""},
    {"workspaces", "Workspaces", "square.stack.3d.up", 380, DashboardCard::none, ""},
}};

const ToolEntry& entry(EdgeTool tool)
{
    // The enum gives no explicit values, so files is 0 and workspaces is 16, the last of the 17
    // rows. A number outside that range cast to EdgeTool would read past the table.
    return toolTable[static_cast<size_t>(tool)];
}

} // namespace

QString rawValue(EdgeTool tool)
{
    return QString::fromLatin1(entry(tool).rawValue);
}
QString title(EdgeTool tool)
{
    // Titles are the one text column read as UTF-8; ids, symbol names and aliases are read as
    // Latin-1 and must stay within it.
    return QString::fromUtf8(entry(tool).title);
}
QString symbolName(EdgeTool tool)
{
    return QString::fromLatin1(entry(tool).symbolName);
}

double panelWidth(EdgeTool tool)
{
    return entry(tool).panelWidth;
}
QStringList paletteAliases(EdgeTool tool)
{
    const QString aliases = QString::fromLatin1(entry(tool).paletteAliases);
    // Splitting an empty string would give a list with one empty alias, so that case returns an
    // empty list. The userDefaults row splits into four: defaults, preferences, prefs and plist.
    return aliases.isEmpty() ? QStringList() : aliases.split(u'|');
}
bool hasDashboardCard(EdgeTool tool)
{
    return entry(tool).dashboardCard != DashboardCard::none;
}
bool dashboardCardScrolls(EdgeTool tool)
{
    return entry(tool).dashboardCard == DashboardCard::scrolls;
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
    // Assigned only once both checks have passed, so a throw leaves the caller's value as it was.
    tool = *found;
}

} // namespace quorvel
