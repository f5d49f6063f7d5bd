/*
 * Builds the palette entries that open saved workspaces and runs the chosen one. add() registers
 * the tool with a way to read the current workspaces, entries() makes an entry for each, and
 * running one goes through runWorkspace(), which asks the model again before it opens anything.
 * Failures come back as results with a sentence to show, and paletteMessage() words the blocked
 * restores.
 */
#include "tools/workspaces/WorkspaceCommands.h"

#include "tools/CommandEnvironmentProviding.h"
#include "tools/ToolCommands.h"

#include <algorithm>

namespace quorvel {
namespace WorkspaceCommands {
namespace {

using Result = CommandExecutionResult;

// The summary and the getter are taken by value, so the coroutine has its own copies across the
// suspension at co_await. The environment is only referred to and has to outlive the task.
QCoro::Task<Result> runWorkspace(WorkspaceCommandSummary workspace, ToolModelGetter<WorkspaceCommandsLink> getLink,
                                 CommandEnvironmentProviding& environment)
{
    WorkspaceCommandsLink* workspaces = getLink ? getLink() : nullptr;
    if (!workspaces)
        co_return Result::failed(QStringLiteral("Workspaces are unavailable in this context."));
    // The summary dates from when the entry was built and the workspace may have been deleted
    // since, so its id is looked up afresh.
    const bool exists =
        std::ranges::any_of(workspaces->commandWorkspaces(), [&](const auto& w) { return w.id == workspace.id; });
    if (!exists)
        co_return Result::unavailable(QStringLiteral("This Workspace no longer exists."));
    auto opening = workspaces->openWorkspace(workspace.id, environment);
    const std::optional<WorkspaceCommandOpenResult> result = co_await opening;
    if (!result)
        co_return Result::failed(QStringLiteral("Couldn't open this Workspace."));
    if (!result->didOpen)
        co_return Result::failed(WorkspaceBlockingReason::paletteMessage(result->blockingReason));
    co_return Result::openedTool(result->targetTool.value_or(EdgeTool::workspaces));
}

} // namespace

QList<CommandEntry> entries(const SharedCommandContext&, const QList<WorkspaceCommandSummary>& workspaces,
                            ToolModelGetter<WorkspaceCommandsLink> link)
{
    QList<CommandEntry> list;
    for (const WorkspaceCommandSummary& workspace : workspaces)
        list << makeCommandEntry(
            {.id = {QStringLiteral("workspace.open:") + commandEntityKey(workspace.id)},
             .title = QStringLiteral("Open Workspace — ") + workspace.name,
             .subtitle = workspace.targetSummary.isEmpty() ? std::nullopt : std::optional(workspace.targetSummary),
             .category = CommandCategory::navigation,
             .symbolName = QStringLiteral("square.stack.3d.up"),
             .aliases = {QStringLiteral("ws"), QStringLiteral("workspace")},
             .isDestructive = false,
             .availability = CommandAvailability::available()},
            [workspace, link](CommandEnvironmentProviding& environment) {
                // The getter is captured, not the pointer it gives, so the model is looked up when
                // the command runs.
                return runWorkspace(workspace, link, environment);
            });
    return list;
}

void add(ToolRegistry& registry, ToolModelGetter<WorkspaceCommandsLink> link)
{
    addToolCommands(
        registry, EdgeTool::workspaces, CommandOrder::workspaces, link,
        [](const WorkspaceCommandsLink& current) { return current.commandWorkspaces(); }, &entries);
}

} // namespace WorkspaceCommands

QString WorkspaceBlockingReason::paletteMessage(const std::optional<WorkspaceBlockingReason>& reason)
{
    if (!reason)
        return QStringLiteral("This Workspace couldn't be opened.");
    // With a count of 2 and the name Test Phone this reads: 2 Simulators match “Test Phone”. Open
    // the Workspace to choose one.
    if (const auto* ambiguous = std::get_if<AmbiguousSimulator>(&reason->value))
        return QString::number(ambiguous->matchCount) + QStringLiteral(" Simulators match “") + ambiguous->name
            + QStringLiteral("”. Open the Workspace to choose one.");
    if (const auto* conflicting = std::get_if<ConflictingOperation>(&reason->value))
        return conflicting->reason;
    // MissingSimulator is what remains here; an alternative added to the variant would get this
    // sentence too unless it is handled above.
    return QStringLiteral("No matching Simulator could be found.");
}

} // namespace quorvel
