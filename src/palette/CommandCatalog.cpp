#include "palette/CommandCatalog.h"

#include "tools/CommandEnvironmentProviding.h"

#include <algorithm>

namespace quorvel::CommandCatalog {
namespace {

using Result = CommandExecutionResult;

QCoro::Task<Result> runNavigation(EdgeTool tool, CommandEnvironmentProviding& environment)
{
    environment.toggleTool(tool);
    co_return Result::openedTool(tool);
}

} // namespace

QList<CommandEntry> navigationEntries(const SharedCommandContext& context)
{
    QList<CommandEntry> list;
    for (const EdgeTool tool : allEdgeTools) {
        if (!isAvailable(tool))
            continue;
        std::optional<QString> subtitle;
        if (tool == EdgeTool::recording && context.recording == CommandRecordingAvailability::active)
            subtitle = QStringLiteral("Recording in progress");
        list << makeCommandEntry(
            {.id = {QStringLiteral("navigation.") + rawValue(tool)},
             .title = QStringLiteral("Open ") + quorvel::title(tool),
             .subtitle = subtitle,
             .category = CommandCategory::navigation,
             .symbolName = symbolName(tool),
             .aliases = paletteAliases(tool),
             .isDestructive = false,
             .availability = CommandAvailability::available()},
            [tool](CommandEnvironmentProviding& environment) { return runNavigation(tool, environment); });
    }
    return list;
}

QList<CommandEntry> entries(const CommandContext& context)
{
    // The palette's own section and those the tools listed, each at its place in the list.
    std::vector<std::pair<int, const ToolCommandList*>> sections;
    for (const auto& [order, list] : context.toolCommands)
        sections.emplace_back(order, &list);
    std::ranges::stable_sort(sections, {}, [](const auto& section) { return section.first; });
    QList<CommandEntry> list = navigationEntries(context);
    for (const auto& [order, section] : sections)
        if (*section)
            list << (*section)(context);
    // Commands about the selected simulator are refused once the selection has moved; navigation
    // (opening tools and workspaces) is tied to no simulator, nor are the commands that say so.
    for (CommandEntry& entry : list) {
        if (entry.action.category == CommandCategory::navigation || !entry.isAboutSelectedSimulator)
            continue;
        entry.boundSimulatorUDID = context.selectedSimulatorUDID;
    }
    return list;
}

} // namespace quorvel::CommandCatalog
