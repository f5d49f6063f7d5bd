/*
 * Builds one palette command per stored scenario and starts the chosen scenario when its command
 * is run. The registry is given the function that reads the scenarios and the one that turns them
 * into entries. Each entry keeps its own copy of the summary and the link getter, and fetches the
 * model only when run. The command's result therefore says only that the panel was opened, not how
 * the run ended.
 */
#include "tools/scenarios/ScenarioCommands.h"

#include "tools/CommandEnvironmentProviding.h"
#include "tools/ToolCommands.h"

#include <algorithm>

namespace quorvel::ScenarioCommands {
namespace {

using Result = CommandExecutionResult;

// The summary and the getter are taken by value so that the coroutine owns them even if the entry
// that started it goes away. The environment is a reference and must outlive the task.
QCoro::Task<Result> runScenario(ScenarioCommandSummary scenario, ToolModelGetter<ScenarioCommandsLink> getLink,
                                CommandEnvironmentProviding& environment)
{
    ScenarioCommandsLink* scenarios = getLink ? getLink() : nullptr;
    // Looked up again by id, since the scenario may have been deleted after the entry was built.
    // An empty getter or a null link ends the same way.
    const bool exists = scenarios
        && std::ranges::any_of(scenarios->commandScenarios(), [&](const auto& s) { return s.id == scenario.id; });
    if (!exists)
        co_return Result::unavailable(QStringLiteral("This scenario no longer exists."));
    // Opened, never toggled closed: the confirmation the run may ask for shows in that panel.
    if (environment.expandedTool() != EdgeTool::scenarios)
        environment.toggleTool(EdgeTool::scenarios);
    // The run goes on in the scenario's own task; the Scenarios panel reports it.
    scenarios->runScenario(scenario.id);
    co_return Result::openedTool(EdgeTool::scenarios);
}

} // namespace

QList<CommandEntry> entries(const SharedCommandContext& context, const QList<ScenarioCommandSummary>& scenarios,
                            ToolModelGetter<ScenarioCommandsLink> link)
{
    QList<CommandEntry> list;
    // The command id is built from the scenario's id, so two scenarios with the same name still
    // get separate commands.
    for (const ScenarioCommandSummary& scenario : scenarios)
        list << makeCommandEntry({.id = {QStringLiteral("testing.scenario.run:") + commandEntityKey(scenario.id)},
                                  .title = QStringLiteral("Run Scenario — ") + scenario.name,
                                  .subtitle = context.selectedSimulatorName,
                                  .category = CommandCategory::testing,
                                  .symbolName = QStringLiteral("list.bullet.rectangle"),
                                  .aliases = {},
                                  .isDestructive = scenario.resetsAppData,
                                  .availability = CommandAvailability::available()},
                                 [scenario, link](CommandEnvironmentProviding& environment) {
                                     return runScenario(scenario, link, environment);
                                 });
    return list;
}

void add(ToolRegistry& registry, ToolModelGetter<ScenarioCommandsLink> link)
{
    addToolCommands(
        registry, EdgeTool::scenarios, CommandOrder::scenarios, link,
        [](const ScenarioCommandsLink& current) { return current.commandScenarios(); }, &entries);
}

} // namespace quorvel::ScenarioCommands
