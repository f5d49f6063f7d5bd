/*
 * Opens a saved workspace in two phases: make() works out a plan, and run() carries it out.
 * Planning resolves the workspace, then asks simctl for the current appearance only when the plan
 * may continue, the workspace wants one and the simulator is booted. Running takes the plan by
 * value, drives the selection, controls and location models in turn, and collects an outcome for
 * each step it reaches. Both phases are coroutines, so they hold models through QPointer and test
 * them after waits. The simulator has to be selected first, because the location step compares the
 * current selection with the plan's target.
 */
#include "tools/workspaces/WorkspaceRestore.h"

#include "selection/SharedTargetSelection.h"
#include "tools/controls/SimulatorControlsService.h"
#include "tools/controls/SimulatorControlsViewModel.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/workspaces/WorkspaceEnvironmentProviding.h"

#include <QPointer>

namespace quorvel {

namespace {

using Step = WorkspaceRestoreStep;

WorkspaceRestoreStepOutcome succeeded(Step step)
{
    return {.step = step, .succeeded = true, .errorDescription = std::nullopt};
}

WorkspaceRestoreStepOutcome failed(Step step, QString message)
{
    return {.step = step, .succeeded = false, .errorDescription = std::move(message)};
}

} // namespace

// openTool leaves the switch and meets the final return, so every path returns a value without a
// default case, and a compiler can still warn when a new step is not handled.
QString rawValue(WorkspaceRestoreStep step)
{
    switch (step) {
    case Step::selectSimulator:
        return QStringLiteral("selectSimulator");
    case Step::selectApp:
        return QStringLiteral("selectApp");
    case Step::applyAppearance:
        return QStringLiteral("applyAppearance");
    case Step::applyLocation:
        return QStringLiteral("applyLocation");
    case Step::openTool:
        break;
    }
    return QStringLiteral("openTool");
}

// Inverts rawValue() by trying each step, so the two directions share one set of names. A new step
// has to join this list as well, or its text is not recognised. The match is exact: "selectApp" is
// found, "selectapp" gives nothing.
std::optional<WorkspaceRestoreStep> workspaceRestoreStepFromRawValue(const QString& text)
{
    for (Step step :
         {Step::selectSimulator, Step::selectApp, Step::applyAppearance, Step::applyLocation, Step::openTool})
        if (rawValue(step) == text)
            return step;
    return std::nullopt;
}

QCoro::Task<WorkspaceRestorePlan> WorkspaceRestorePlan::make(Workspace workspace,
                                                             WorkspaceEnvironmentProviding& environment,
                                                             std::optional<QString> conflictReason)
{
    // The location model outlives every wait only while the environment does.
    const QPointer<LocationSimulatorViewModel> location(&environment.locationSimulator());
    // Taken before the first wait, so nothing after it has to reach through the environment
    // reference, which may be gone by then.
    const SimctlRunner run = environment.defaultRun();

    auto building = WorkspaceResolution::build(workspace, environment, std::move(conflictReason));
    WorkspaceResolution::Built built = co_await building;

    WorkspaceRestorePlan plan;
    plan.workspaceID = workspace.id;
    plan.workspaceName = workspace.name;
    plan.resolution = std::move(built.resolution);
    // Refers into the plan, which lives in the coroutine frame, so it stays valid across the
    // appearance wait below.
    const std::optional<WorkspaceSimulatorResolution>& simulator = plan.resolution.simulator;
    if (simulator) {
        plan.targetSimulatorUDID = simulator->device.udid;
        plan.targetSimulatorName = simulator->device.name;
    }
    // When no app was resolved, the plan still names the bundle identifier the workspace asks for.
    // run() does not select it, since it also requires the resolved app.
    if (plan.resolution.app)
        plan.targetBundleIdentifier = plan.resolution.app->bundleIdentifier;
    else if (workspace.appReference)
        plan.targetBundleIdentifier = workspace.appReference->bundleIdentifier;
    plan.targetTool = workspace.initialTool();
    plan.dashboardTools = workspace.dashboardTools();

    const std::optional<SimulatorAppearance> desired = workspace.appearancePreference();
    // Only a booted simulator is asked. In the other cases appearanceChange stays empty, and the
    // run then has no appearance step.
    if (built.mayContinue && desired && simulator && simulator->device.state == SimulatorState::booted) {
        // A failed reading is not reported: the appearance is then applied anyway.
        const SimulatorControlsService service(run);
        auto reading = service.perform(SimulatorControlsAction::QueryAppearance{}, simulator->device.udid);
        const SimulatorControlsService::Result read = co_await reading;
        plan.appearanceChange = WorkspaceAppearanceChange{
            .desired = *desired,
            .currentKnown = read ? simulatorAppearanceFromSimctlOutput(read->standardOutput) : std::nullopt,
        };
    }

    // The preset as listed now, after the waits.
    if (built.mayContinue && workspace.locationPresetID && location) {
        // A preset that is no longer listed leaves locationChange empty, so the run skips the
        // location without recording a failure. The search stops at the first matching id.
        for (const LocationPreset& preset : location->presets()) {
            if (preset.id == *workspace.locationPresetID) {
                plan.locationChange = WorkspaceLocationChange{preset};
                break;
            }
        }
    }
    co_return plan;
}

// Returns at once, with no outcomes and didOpen false, when the plan is blocked or names no
// simulator. Later steps the plan does not call for are left out of the outcomes rather than
// recorded as succeeded. If the models die during a wait, the outcomes gathered so far are
// returned.
QCoro::Task<WorkspaceRestoreResult> WorkspaceRestore::run(WorkspaceRestorePlan plan,
                                                          WorkspaceEnvironmentProviding& environment)
{
    // Copied rather than moved, because the steps below go on reading the plan.
    WorkspaceRestoreResult result{.plan = plan, .stepOutcomes = {}, .didOpen = false};
    if (plan.resolution.blockingReason || !plan.targetSimulatorUDID)
        co_return result;

    // The models die with the environment; a run that outlives them stops.
    const QPointer<SharedTargetSelection> selection(&environment.selection());
    const QPointer<SimulatorControlsViewModel> controls(&environment.simulatorControls());
    const QPointer<LocationSimulatorViewModel> location(&environment.locationSimulator());
    // A reference cannot tell whether its object still exists, so the three pointers answer for
    // the environment. Ask this after every co_await, before touching a model or the environment.
    auto environmentAlive = [&] {
        return selection && controls && location;
    };

    selection->selectSimulator(*plan.targetSimulatorUDID);
    result.stepOutcomes << succeeded(Step::selectSimulator);
    // Set as soon as the simulator is selected, so a later failed step or an early return still
    // counts as opened.
    result.didOpen = true;

    if (plan.targetBundleIdentifier && plan.resolution.app) {
        selection->selectApp(*plan.targetBundleIdentifier);
        result.stepOutcomes << succeeded(Step::selectApp);
    }

    // An empty optional differs from every value. With dark desired, a known light or an unknown
    // appearance leads to a change, while a known dark adds no step at all.
    if (const auto& change = plan.appearanceChange; change && change->currentKnown != change->desired) {
        // Judged by what the change answers: a refusal (another change running, no usable target)
        // is a failed step as much as a failed command.
        auto setting = controls->setAppearance(change->desired);
        const SimulatorControlsOutcome outcome = co_await setting;
        if (!environmentAlive())
            co_return result;
        if (const std::optional<QString> message = outcome.failureMessage())
            result.stepOutcomes << failed(Step::applyAppearance, *message);
        else
            result.stepOutcomes << succeeded(Step::applyAppearance);
    }

    if (const auto& change = plan.locationChange) {
        // The user may have picked another simulator during the appearance wait. setLocation() is
        // given no target, so the selection is checked here before it is called.
        if (selection->selectedSimulatorUDID() != plan.targetSimulatorUDID) {
            result.stepOutcomes << failed(Step::applyLocation, simulatorChangedMessage);
        } else {
            // setLocation() takes no coordinate, so the fields have to be filled first.
            location->fillCoordinate(change->preset.location.latitude(), change->preset.location.longitude());
            auto setting = location->setLocation();
            co_await setting;
            if (!environmentAlive())
                co_return result;
            // The awaited call's result is not used; the outcome is read from the model's state,
            // where anything but Failure is recorded as success.
            if (const auto* failure = location->state().as<LocationOperationState::Failure>())
                result.stepOutcomes << failed(Step::applyLocation, failure->error.message());
            else
                result.stepOutcomes << succeeded(Step::applyLocation);
        }
    }

    // The workspace's tool opens; a panel that shows it already stays, rather than closing with the
    // keyboard in it. Without a tool, the Workspaces list shows, on the opened workspace's row.
    const EdgeTool tool = plan.targetTool.value_or(EdgeTool::workspaces);
    // Dashboard tools take precedence: when there are some, targetTool is not opened. With
    // neither, the tool is the Workspaces list; if that is already expanded, closing the dashboard
    // brings the list back.
    if (!plan.dashboardTools.isEmpty())
        environment.showWorkspaceDashboard(
            WorkspaceDashboardPresentation{plan.workspaceID, plan.workspaceName, plan.dashboardTools});
    else if (environment.expandedTool() != tool)
        environment.toggleTool(tool);
    else if (tool == EdgeTool::workspaces)
        environment.closeWorkspaceDashboard();
    result.stepOutcomes << succeeded(Step::openTool);
    co_return result;
}

} // namespace quorvel
