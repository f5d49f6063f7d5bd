#include "StandinSupport.h"
#include "WorkspacesTestSupport.h"

#include "palette/CommandContext.h"
#include "tools/workspaces/WorkspaceCommands.h"

#include "../support/SelectionTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <nlohmann/json.hpp>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel::test {
namespace {

using Step = WorkspaceRestoreStep;

// demo::phone, an iPhone 15 Pro, and demo::pad, an iPad Air, are booted.
const QString se = demo::shutDownPhone; // iPhone SE, shut down

// The stand-in's demo set, the workspace environment over the production closure with the phone
// selected, and the Workspaces model over a store of its own.
class WorkspaceStandin : public ::testing::Test {
protected:
    TempDir dir;
    StandinHome standin{dir.filePath("standin")};
    std::unique_ptr<WorkspaceEnvironment> environment;
    std::unique_ptr<WorkspacesViewModel> model;

    // The devices are laid out before discovery lists them, and the phone is selected before its
    // apps are refreshed, so that a test starts with a filled shared listing.
    void SetUp() override
    {
        ASSERT_TRUE(standin.layOutDemo());
        environment = std::make_unique<WorkspaceEnvironment>(makeSimctlRunner());
        await(environment->discovery->refresh());
        ASSERT_EQ(environment->discovery->devices().size(), 3);
        environment->selection().selectSimulator(demo::phone);
        await(environment->selection().refreshApps(demo::phone));
        model = std::make_unique<WorkspacesViewModel>(
            WorkspaceStore::load(WorkspaceStore::filePath(dir.filePath("support"))));
    }
    void TearDown() override
    {
        model.reset();
        environment.reset();
    }

    // Saves through the draft and returns the store's copy looked up by id, so tests work with
    // what was kept, not with what was passed in.
    Workspace stored(WorkspaceParts parts)
    {
        const Workspace workspace = Workspace::make(std::move(parts));
        model->setDraft(workspace);
        EXPECT_TRUE(model->saveDraft());
        return *model->store().workspace(workspace.id);
    }

    static QString simctl(QStringList arguments)
    {
        return QString::fromUtf8(test::simctl(arguments).stdoutData).trimmed();
    }
    nlohmann::json locationOf(const QString& udid) const
    {
        const QString path = dir.filePath("standin/devices/" + udid + "/services/location.json");
        return QFile::exists(path) ? nlohmann::json::parse(readFile(path).toStdString()) : nlohmann::json();
    }
    static QList<Step> steps(const WorkspaceRestoreResult& result)
    {
        QList<Step> list;
        for (const WorkspaceRestoreStepOutcome& outcome : result.stepOutcomes)
            list << outcome.step;
        return list;
    }
};

TEST_F(WorkspaceStandin, OpensAWorkspaceOnAnotherSimulator)
{
    const QUuid preset = environment->addPreset("Office", "52.52", "13.405");
    const Workspace workspace = stored({.name = "Shop on the iPad",
                                        .simulatorPreference = {.exactUDID = demo::pad},
                                        .appReference = WorkspaceAppReference{"com.example.Shop", "Shop"},
                                        .initialTool = EdgeTool::console,
                                        .appearancePreference = SimulatorAppearance::dark,
                                        .locationPresetID = preset});
    // The plan is published before anything is restored.
    bool selectedWhenPlanned = true;
    // selectedWhenPlanned starts as true, so a signal that is never emitted fails the check after
    // the await just as a plan published too late does. The checks inside run during the open:
    // restoring is already on and no result exists yet.
    QObject::connect(model.get(), &WorkspacesViewModel::currentPlanChanged, [&] {
        selectedWhenPlanned = environment->selection().selectedSimulatorUDID() == demo::pad;
        EXPECT_TRUE(model->isRestoring());
        EXPECT_FALSE(model->lastRestoreResult());
    });

    const auto result = await(model->openWorkspace(workspace.id, *environment));
    ASSERT_TRUE(result);
    EXPECT_FALSE(selectedWhenPlanned);
    EXPECT_TRUE(result->didOpen);
    for (const WorkspaceRestoreStepOutcome& outcome : result->stepOutcomes)
        EXPECT_TRUE(outcome.succeeded) << rawValue(outcome.step).toStdString();
    EXPECT_EQ(steps(*result),
              (QList<Step>{Step::selectSimulator, Step::selectApp, Step::applyAppearance, Step::applyLocation,
                           Step::openTool}));
    EXPECT_TRUE(result->plan.resolution.warnings.isEmpty());
    // The first value is the wanted appearance, the second the one read from the simulator while
    // planning: dark is to replace light.
    EXPECT_EQ(result->plan.appearanceChange,
              (WorkspaceAppearanceChange{SimulatorAppearance::dark, SimulatorAppearance::light}));

    EXPECT_EQ(environment->selection().selectedSimulatorUDID(), demo::pad);
    EXPECT_EQ(environment->selection().selectedBundleIdentifier(), QStringLiteral("com.example.Shop"));
    EXPECT_EQ(simctl({"ui", demo::pad, "appearance"}), QStringLiteral("dark"));
    EXPECT_EQ(simctl({"ui", demo::phone, "appearance"}), QStringLiteral("light"));
    EXPECT_EQ(locationOf(demo::pad)["latitude"], 52.52);
    EXPECT_EQ(environment->expanded, EdgeTool::console);

    // After a successful open the result is kept, the workspace is active with a time of opening,
    // and the reservation is released.
    EXPECT_EQ(model->lastRestoreResult(), result);
    EXPECT_EQ(model->store().activeWorkspaceID(), workspace.id);
    EXPECT_TRUE(model->store().workspace(workspace.id)->lastOpenedAt);
    EXPECT_TRUE(model->restoreGate().holders().isEmpty());
    EXPECT_FALSE(model->isRestoring());
}

TEST_F(WorkspaceStandin, FallbackMatchOpensWithItsWarningAndADashboard)
{
    // The phone under another UDID: found by device type and runtime, opened on its dashboard.
    const Workspace workspace =
        stored({.name = "Phone",
                .simulatorPreference = {.exactUDID = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                        .deviceTypeIdentifier = "com.apple.CoreSimulator.SimDeviceType.iPhone-15-Pro",
                                        .runtimeIdentifier = "com.apple.CoreSimulator.SimRuntime.iOS-17-5",
                                        .deviceName = "iPhone 15 Pro"},
                .initialTool = EdgeTool::location,
                .dashboardTools = {EdgeTool::console, EdgeTool::apps}});
    // The random UDID matches no device, so type and runtime decide; the demo set has one iPhone
    // 15 Pro on iOS-17-5, and a single match is opened with a warning instead of being blocked.
    const auto result = await(model->openWorkspace(workspace.id, *environment));
    ASSERT_TRUE(result && result->didOpen);
    EXPECT_EQ(result->plan.resolution.warnings,
              QList<WorkspaceWarning>{{WorkspaceWarning::SimulatorResolvedByFallback{
                  WorkspaceSimulatorResolutionTier::deviceTypeAndRuntime}}});
    // Nothing optional saved: only the selection and the tool.
    EXPECT_EQ(steps(*result), (QList<Step>{Step::selectSimulator, Step::openTool}));
    // With dashboard tools saved, the openTool step shows the dashboard and not the initial tool
    // location, so no toggle is recorded.
    EXPECT_EQ(environment->dashboard,
              (WorkspaceDashboardPresentation{workspace.id, "Phone", {EdgeTool::console, EdgeTool::apps}}));
    EXPECT_TRUE(environment->toggles.empty());
}

TEST_F(WorkspaceStandin, BlockedPlanRunsNothing)
{
    // A shut-down selection is no fallback.
    environment->selection().selectSimulator(se);
    // The UDID is the sole preference and matches nothing, and the shut-down selection cannot
    // stand in, so no tier yields a simulator.
    const Workspace workspace = stored({.name = "Gone", .simulatorPreference = {.exactUDID = "nowhere"}});
    const auto result = await(model->openWorkspace(workspace.id, *environment));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->didOpen);
    EXPECT_TRUE(result->stepOutcomes.isEmpty());
    EXPECT_EQ(result->plan.resolution.blockingReason,
              WorkspaceBlockingReason{WorkspaceBlockingReason::MissingSimulator{}});
    // The plan and result are still published, so the reason can be shown, while no workspace
    // becomes active and the selection stays as it was.
    EXPECT_EQ(model->currentPlan(), result->plan);
    EXPECT_EQ(model->lastRestoreResult(), result);
    EXPECT_FALSE(model->store().activeWorkspaceID());
    EXPECT_EQ(environment->selection().selectedSimulatorUDID(), se);
    EXPECT_TRUE(environment->toggles.empty());
    EXPECT_FALSE(model->isRestoring());
}

// Opening a workspace opens its tool, or the Workspaces list where it names none, and never closes
// the panel that shows it already: the keyboard would leave the program with it. Another
// workspace's dashboard gives way to the list.
TEST_F(WorkspaceStandin, OpeningShowsTheToolItNamesAndNeverClosesThePanelShowingIt)
{
    struct Case {
        const char* name;
        std::optional<EdgeTool> initialTool;
        std::optional<EdgeTool> openBefore;
        bool dashboardBefore;
        std::optional<EdgeTool> openAfter;
        std::vector<EdgeTool> toggles;
    };
    // From the palette nothing is open, so one toggle of workspaces opens the list. From the list
    // the same workspace needs no toggle, because a second one would close the panel. Over a
    // dashboard the list is already the expanded tool, so clearing the dashboard is enough.
    const Case cases[] = {
        {"no tool, from the list", std::nullopt, EdgeTool::workspaces, false, EdgeTool::workspaces, {}},
        {"no tool, from the palette", std::nullopt, std::nullopt, false, EdgeTool::workspaces, {EdgeTool::workspaces}},
        {"no tool, over a dashboard", std::nullopt, EdgeTool::workspaces, true, EdgeTool::workspaces, {}},
        {"the Workspaces tool, from the list", EdgeTool::workspaces, EdgeTool::workspaces, false, EdgeTool::workspaces,
         {}},
        {"a tool already open", EdgeTool::console, EdgeTool::console, false, EdgeTool::console, {}},
        {"a tool, from the list", EdgeTool::console, EdgeTool::workspaces, false, EdgeTool::console,
         {EdgeTool::console}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Workspace workspace = stored(
            {.name = c.name, .simulatorPreference = {.exactUDID = demo::phone}, .initialTool = c.initialTool});
        // Written directly, so setting up the state records no toggle; the list of toggles is
        // cleared as well, since the rows share one environment.
        environment->expanded = c.openBefore;
        environment->dashboard = c.dashboardBefore ? std::optional<WorkspaceDashboardPresentation>(
                                                         WorkspaceDashboardPresentation{QUuid::createUuid(), "Other",
                                                                                        {EdgeTool::apps}})
                                                   : std::nullopt;
        environment->toggles.clear();
        const auto result = await(model->openWorkspace(workspace.id, *environment));
        ASSERT_TRUE(result && result->didOpen);
        EXPECT_EQ(environment->expanded, c.openAfter);
        EXPECT_EQ(environment->toggles, c.toggles);
        EXPECT_FALSE(environment->dashboard);
    }
}

TEST_F(WorkspaceStandin, ShutDownSimulatorIsSelectedAndItsLocationStepFails)
{
    const QUuid preset = environment->addPreset("Office", "52.52", "13.405");
    const Workspace workspace = stored({.name = "SE",
                                        .simulatorPreference = {.exactUDID = se},
                                        .appReference = WorkspaceAppReference{"com.example.Shop", std::nullopt},
                                        .appearancePreference = SimulatorAppearance::dark,
                                        .locationPresetID = preset});
    const auto result = await(model->openWorkspace(workspace.id, *environment));
    ASSERT_TRUE(result && result->didOpen);
    const WorkspaceRestorePlan& plan = result->plan;
    // A shut-down simulator gets no appearance change in the plan, but the location change stays
    // and fails when run.
    EXPECT_FALSE(plan.appearanceChange);
    ASSERT_TRUE(plan.locationChange);
    EXPECT_EQ(plan.targetBundleIdentifier, QStringLiteral("com.example.Shop"));
    EXPECT_EQ(plan.resolution.warnings.size(), 2); // shut down, app not installed
    // The app is the plan's target yet not found on the simulator, so there is no selectApp step.
    // ASSERT is used because the outcome at index 1 is read next.
    ASSERT_EQ(steps(*result), (QList<Step>{Step::selectSimulator, Step::applyLocation, Step::openTool}));
    const auto* failure = environment->location->state().as<LocationOperationState::Failure>();
    ASSERT_TRUE(failure);
    // The step repeats the message of the location model's failure. A failed step does not undo
    // the open: didOpen is true and the Workspaces list is still shown.
    EXPECT_EQ(result->stepOutcomes[1],
              (WorkspaceRestoreStepOutcome{Step::applyLocation, false, failure->error.message()}));
    EXPECT_EQ(environment->expanded, EdgeTool::workspaces);
    EXPECT_TRUE(model->restoreGate().holders().isEmpty());
}

TEST_F(WorkspaceStandin, AppearanceIsReadFirstAndLeftAloneWhenItMatches)
{
    simctl({"ui", demo::phone, "appearance", "dark"});
    const Workspace workspace = stored({.name = "Dark",
                                        .simulatorPreference = {.exactUDID = demo::phone},
                                        .appearancePreference = SimulatorAppearance::dark});
    const auto result = await(model->openWorkspace(workspace.id, *environment));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->plan.appearanceChange,
              (WorkspaceAppearanceChange{SimulatorAppearance::dark, SimulatorAppearance::dark}));
    // Dark is wanted and dark was read, so the change stays in the plan but leads to no step.
    EXPECT_FALSE(steps(*result).contains(Step::applyAppearance));

    // An appearance that cannot be read is applied anyway.
    simctl({"ui", demo::phone, "appearance", "light"});
    {
        ScopedVariable fault{"SIMCTL_STANDIN_FAULT_UI", "exit:1:no"};
        const WorkspaceRestorePlan plan = await(WorkspaceRestorePlan::make(workspace, *environment, std::nullopt));
        EXPECT_EQ(plan.appearanceChange, (WorkspaceAppearanceChange{SimulatorAppearance::dark, std::nullopt}));
        const WorkspaceRestoreResult run = await(WorkspaceRestore::run(plan, *environment));
        ASSERT_EQ(steps(run), (QList<Step>{Step::selectSimulator, Step::applyAppearance, Step::openTool}));
        EXPECT_FALSE(run.stepOutcomes[1].succeeded);
        EXPECT_TRUE(run.stepOutcomes[1].errorDescription && !run.stepOutcomes[1].errorDescription->isEmpty());
    }
    // The fault is gone, so this plan reads the light set above and the same step now succeeds.
    const WorkspaceRestorePlan plan = await(WorkspaceRestorePlan::make(workspace, *environment, std::nullopt));
    const WorkspaceRestoreResult run = await(WorkspaceRestore::run(plan, *environment));
    EXPECT_EQ(run.stepOutcomes[1], (WorkspaceRestoreStepOutcome{Step::applyAppearance, true, std::nullopt}));
    EXPECT_EQ(simctl({"ui", demo::phone, "appearance"}), QStringLiteral("dark"));
}

// The user picks another simulator while the appearance is being set; a second open is refused
// meanwhile, and the reservation is held exactly while the first runs.
TEST_F(WorkspaceStandin, LocationIsCheckedAgainAfterTheWaits)
{
    const QUuid preset = environment->addPreset("Office", "52.52", "13.405");
    const Workspace workspace = stored({.name = "Phone",
                                        .simulatorPreference = {.exactUDID = demo::phone},
                                        .initialTool = EdgeTool::apps,
                                        .appearancePreference = SimulatorAppearance::dark,
                                        .locationPresetID = preset});
    // The delay keeps the ui command busy for long enough to change the selection in the middle of
    // the restore.
    ScopedVariable slow{"SIMCTL_STANDIN_FAULT_UI", "delay:0.4"};
    // Started but not awaited: the task runs to its first suspension at once, so the model is
    // already restoring and the phone reserved on the next lines.
    auto opening = model->openWorkspace(workspace.id, *environment);
    ASSERT_TRUE(model->isRestoring());
    EXPECT_EQ(model->restoreGate().holders().value(demo::phone), WorkspacesViewModel::restoreOwnerTag);
    EXPECT_FALSE(await(model->openWorkspace(workspace.id, *environment)));
    // Waiting for the controls to be busy places the change of selection after the restore's own
    // selectSimulator step and before the location step. A change made earlier could be
    // overwritten by that step.
    EXPECT_TRUE(runEventsUntil([&] { return environment->controls->state().isBusy(); }));
    environment->selection().selectSimulator(demo::pad);

    const auto result = await(std::move(opening));
    ASSERT_TRUE(result && result->didOpen);
    EXPECT_EQ(steps(*result),
              (QList<Step>{Step::selectSimulator, Step::applyAppearance, Step::applyLocation, Step::openTool}));
    // Before setting the location the restore compares the selection with its own target again:
    // the phone was planned, the pad is selected, so the step fails with this message and the tool
    // still opens.
    EXPECT_EQ(result->stepOutcomes[2],
              (WorkspaceRestoreStepOutcome{Step::applyLocation, false, WorkspaceRestore::simulatorChangedMessage}));
    EXPECT_TRUE(locationOf(demo::phone).is_null() || locationOf(demo::phone)["mode"] != "point");
    EXPECT_EQ(environment->expanded, EdgeTool::apps);
    EXPECT_TRUE(model->restoreGate().holders().isEmpty());
}

TEST_F(WorkspaceStandin, PaletteOpensThroughTheModel)
{
    const Workspace opens = stored({.name = "Phone",
                                    .simulatorPreference = {.exactUDID = demo::phone, .deviceName = "iPhone 15 Pro"},
                                    .initialTool = EdgeTool::console});
    const Workspace missing = stored({.name = "Gone", .simulatorPreference = {.exactUDID = "nowhere"}});
    // The second text is the saved device name, and empty for the workspace that has none.
    EXPECT_EQ(model->commandWorkspaces(),
              (QList<WorkspaceCommandSummary>{{opens.id, "Phone", "iPhone 15 Pro"}, {missing.id, "Gone", ""}}));

    const QList<CommandEntry> entries =
        WorkspaceCommands::entries(CommandContext::make(*environment, std::nullopt), model->commandWorkspaces(),
                                   [this]() -> WorkspaceCommandsLink* { return model.get(); });
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(await(entries[0].run(*environment)), CommandExecutionResult::openedTool(EdgeTool::console));
    // With a shut-down selection no fallback is left, so the second entry reports the blocking
    // reason as a failure, and the workspace opened before stays active.
    environment->selection().selectSimulator(se);
    EXPECT_EQ(await(entries[1].run(*environment)),
              CommandExecutionResult::failed(QStringLiteral("No matching Simulator could be found.")));
    EXPECT_EQ(model->store().activeWorkspaceID(), opens.id);
}

} // namespace
} // namespace quorvel::test

#endif
