/*
 * Lists one destructive palette entry per resettable app and runs the chosen one against the state
 * at that moment, not the state it was listed from. A run selects the app, opens the panel, has
 * the model prepare a reset and then reports that the user must confirm.
 */
#include "tools/app-data/AppDataCommands.h"
#include "platform/ShownName.h"

#include "selection/SharedTargetSelection.h"
#include "tools/CommandEnvironmentProviding.h"
#include "tools/ToolCommands.h"
#include "tools/app-data/AppDataResetViewModel.h"

namespace quorvel::AppDataCommands {
namespace {

using Result = CommandExecutionResult;

bool isResettable(const SimulatorApp& app)
{
    // Only a value equal to false rules a user app out; anything else passes.
    return app.kind == SimulatorAppKind::user && app.isRemovable != false;
}

QCoro::Task<Result> runResetAppData(SimulatorApp app, ToolModelGetter<AppDataResetViewModel> getModel,
                                    CommandEnvironmentProviding& environment)
{
    AppDataResetViewModel* model = getModel ? getModel() : nullptr;
    // The app may have gone or changed since the palette listed it, so the current record decides;
    // the captured one supplies just the identifier and the name in the refusal.
    const std::optional<SimulatorApp> current = environment.listedApp(app.bundleIdentifier);
    if (!model || !current || !isResettable(*current))
        co_return Result::unavailable(noLongerInstalledReason(app));
    // requestReset is passed no app, so the selection has to be in place before it is called.
    environment.selection().selectApp(current->bundleIdentifier);
    // Opened, never toggled closed: the confirmation this reports must be on screen.
    if (environment.expandedTool() != EdgeTool::appData)
        environment.toggleTool(EdgeTool::appData);
    model->requestReset(false);
    // On this failure the new selection and the open panel stay as they are.
    if (!model->pendingPlan())
        co_return Result::failed(QStringLiteral("Couldn't prepare a reset plan."));
    co_return Result::requiresConfirmation(EdgeTool::appData);
}

} // namespace

QList<CommandEntry> entries(const SharedCommandContext& context, ToolModelGetter<AppDataResetViewModel> model)
{
    QList<CommandEntry> list;
    if (!context.isSimulatorBooted)
        return list;
    for (const SimulatorApp& app : context.installedApps) {
        if (!isResettable(app))
            continue;
        // The bundle identifier in the id keeps the rows apart, as in
        // "testing.resetAppData:com.example.notes".
        list << makeCommandEntry({.id = {QStringLiteral("testing.resetAppData:") + app.bundleIdentifier},
                                  .title = QStringLiteral("Reset App Data — ") + shownName(app.label()),
                                  .subtitle = context.selectedSimulatorName,
                                  .category = CommandCategory::testing,
                                  .symbolName = QStringLiteral("arrow.counterclockwise"),
                                  .aliases = {},
                                  .isDestructive = true,
                                  .availability = CommandAvailability::available()},
                                 [app, model](CommandEnvironmentProviding& environment) {
                                     return runResetAppData(app, model, environment);
                                 });
    }
    return list;
}

void add(ToolRegistry& registry, ToolModelGetter<AppDataResetViewModel> model)
{
    // Relies on the default whileModelIsThere, so no rows are listed when the getter yields null.
    addToolCommands(registry, EdgeTool::appData, CommandOrder::resetAppData, model, &entries);
}

} // namespace quorvel::AppDataCommands
