/*
 * Gives the Workspace tests an environment made of real tool models, whose simctl calls go to a
 * runner the test supplies and whose stored data lives in a temporary folder. The constructor
 * builds the services first, then the shared selection, then the tool models that work on it.
 * Tests set devices, or read expanded, dashboard and toggles, to steer and observe what the code
 * under test does. The printers at the end make failed comparisons of warnings, blocking reasons
 * and step outcomes readable.
 */
#pragma once

#include "tools/workspaces/WorkspaceEnvironmentProviding.h"
#include "tools/workspaces/WorkspaceRestore.h"
#include "tools/workspaces/WorkspacesViewModel.h"

#include "platform/UserDefaults.h"
#include "selection/TargetSelection.h"
#include "simulator/SimctlClient.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "tools/app-data/AppDataFileOperations.h"
#include "tools/controls/SimulatorControlsViewModel.h"
#include "tools/location/GPXRouteParser.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/scenarios/ScenariosViewModel.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace quorvel::test {

// The workspace environment over the real tool models, a runner of the test's choosing and
// files of its own. A device list given in `devices` stands in for discovery's. toggleTool and
// showWorkspaceDashboard keep the panel state as the application's environment does.
class WorkspaceEnvironment : public WorkspaceEnvironmentProviding {
public:
    // Declared first and so destroyed last, after the models whose files lie in it.
    TempDir folder;
    SimctlRunner run;
    // The stores below receive this as a plain pointer, so it has to outlive them; its place above
    // them sees to that.
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SimulatorDiscoveryService> discovery;
    std::unique_ptr<SimulatorAppDiscoveryService> appDiscovery;
    std::unique_ptr<TargetSelection> targetSelection;
    std::unique_ptr<LocationSimulatorViewModel> location;
    std::unique_ptr<SimulatorControlsViewModel> controls;
    // Both gates stand before scenarioModel, which is constructed with them, and are therefore
    // destroyed after it.
    SimulatorMutationGate scenarioRunGate;
    SimulatorMutationGate sharedGate;
    std::unique_ptr<ScenariosViewModel> scenarioModel;
    QUuid scenarioID; // the one stored scenario
    // Unset means the list comes from discovery. Set but empty is different: it means there are no
    // simulators.
    std::optional<QList<SimulatorDevice>> devices;
    std::optional<EdgeTool> expanded;
    std::optional<WorkspaceDashboardPresentation> dashboard;
    // Each toggleTool() call in order. Opening the dashboard through showWorkspaceDashboard() is
    // not recorded here.
    std::vector<EdgeTool> toggles;

    // The order follows the dependencies: the selection needs both discovery services, and the
    // tool models need the selection.
    explicit WorkspaceEnvironment(SimctlRunner closure) : run(std::move(closure))
    {
        defaults = std::make_unique<UserDefaults>(folder.filePath("Quorvel.plist"));
        discovery = std::make_unique<SimulatorDiscoveryService>(SimctlClient{run});
        appDiscovery = std::make_unique<SimulatorAppDiscoveryService>(run);
        targetSelection =
            std::make_unique<TargetSelection>(*discovery, *appDiscovery, SimulatorSelectionStore{defaults.get()});
        // Built ahead of the location model, which takes ownership of it.
        auto routes = std::make_unique<LocationRoutesViewModel>(
            *targetSelection, LocationRouteService(run), routeLibrary(),
            [](const QUrl& url, std::stop_token stop) { return GPXRouteParser::parse(url, stop); });
        location = std::make_unique<LocationSimulatorViewModel>(
            *targetSelection, LocationSimulatorService(run),
            LocationHistoryStore(LocationPersistence(defaults.get(), LocationHistoryStore::key)),
            LocationPresetStore(LocationPersistence(defaults.get(), LocationPresetStore::key)),
            [](const QString&) { return true; }, std::move(routes));
        controls = std::make_unique<SimulatorControlsViewModel>(
            *targetSelection, SimulatorControlsService(run),
            SimulatorControlsPersistence{.defaults = defaults.get(),
                                         .key = SimulatorControlsPersistence::standardKey()});
        ScenarioLibrary library(folder.filePath("support/Scenarios/scenarios.json"));
        const ScenarioDefinition scenario = ScenarioDefinition::makeNew();
        scenarioID = scenario.id;
        // Added before the library is moved into the model below, after which the local must not
        // be used. EXPECT_TRUE is needed here because GoogleTest's fatal assertions return from
        // the function, which a constructor does not allow.
        EXPECT_TRUE(library.add(scenario));
        scenarioModel = std::make_unique<ScenariosViewModel>(
            *targetSelection, std::move(library), ScenarioPreflight(run, SimulatorAppService(run), routeLibrary()),
            ScenarioExecutor(run, AppDataFileOperations::inRoot(folder.filePath("staging"))), scenarioRunGate,
            sharedGate);
    }
    // The tool models hold on to the selection they were built with, so they go first and the
    // selection after them. The discovery services it was built from follow with the remaining
    // members.
    ~WorkspaceEnvironment() override
    {
        scenarioModel.reset();
        controls.reset();
        location.reset();
        targetSelection.reset();
    }

    // Returns a new object on each call, but always over the same defaults key and folder, so the
    // location tool and the scenario preflight work on the same stored routes.
    LocationRouteLibrary routeLibrary() const
    {
        return LocationRouteLibrary(LocationPersistence(defaults.get(), LocationRouteLibrary::key),
                                    folder.filePath("support/Routes"));
    }

    // A saved preset of the Location tool.
    QUuid addPreset(const QString& label, const QString& latitude, const QString& longitude)
    {
        EXPECT_TRUE(location->savePreset(std::nullopt, label, latitude, longitude));
        // Relies on savePreset() putting a new preset at the end of the list.
        return location->presets().last().id;
    }

    // WorkspaceEnvironmentProviding
    SharedTargetSelection& selection() const override { return *targetSelection; }
    SimulatorDiscoveryService& simulatorDiscovery() const override { return *discovery; }
    std::optional<EdgeTool> expandedTool() const override { return expanded; }
    void toggleTool(EdgeTool tool) override
    {
        toggles.push_back(tool);
        // Toggling the expanded tool closes it; toggling another one replaces it.
        expanded = expanded == tool ? std::nullopt : std::optional<EdgeTool>(tool);
        // The dashboard lasts only while the Workspaces tool is expanded. With it open, toggling
        // either Workspaces or Apps clears the dashboard.
        if (expanded != EdgeTool::workspaces)
            dashboard.reset();
    }
    LocationSimulatorViewModel& locationSimulator() const override { return *location; }
    SimulatorControlsViewModel& simulatorControls() const override { return *controls; }
    QList<SimulatorDevice> simulatorDevices() const override
    {
        return devices ? *devices : WorkspaceEnvironmentProviding::simulatorDevices();
    }
    ScenariosViewModel& scenarios() const override { return *scenarioModel; }
    const SimctlRunner& defaultRun() const override { return run; }
    void showWorkspaceDashboard(const WorkspaceDashboardPresentation& presentation) override
    {
        // Sets the tool directly instead of toggling it, so a Workspaces panel that is already
        // open stays open.
        expanded = EdgeTool::workspaces;
        dashboard = presentation;
    }
    // Leaves expanded alone: the Workspaces tool remains open without its dashboard.
    void closeWorkspaceDashboard() override { dashboard.reset(); }
};

// Pass std::nullopt as type for a simulator whose device type is unknown. The runtime identifier
// doubles as the display name.
inline SimulatorDevice deviceOf(const QString& udid, const QString& name, bool booted = true,
                                std::optional<QString> type = QStringLiteral("type.iPhone-15"),
                                const QString& runtime = QStringLiteral("runtime.iOS-17-5"))
{
    return SimulatorDevice{.udid = udid,
                           .name = name,
                           .state = booted ? SimulatorState::booted : SimulatorState::shutdown,
                           .runtimeIdentifier = runtime,
                           .runtimeDisplayName = runtime,
                           .deviceTypeIdentifier = std::move(type)};
}

// GoogleTest finds PrintTo through the namespace of the printed type, which is why the
// using-declaration at the end brings these overloads into quorvel.
inline void PrintTo(const WorkspaceWarning& warning, std::ostream* out)
{
    std::visit(
        [out](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            // Alternatives without a branch of their own end up in the last one and print as
            // missingScenario, so a new kind of warning needs a branch to be told apart.
            if constexpr (std::is_same_v<T, WorkspaceWarning::SimulatorShutdown>)
                *out << "simulatorShutdown(" << value.device.udid.toStdString() << ")";
            else if constexpr (std::is_same_v<T, WorkspaceWarning::SimulatorResolvedByFallback>)
                *out << "simulatorResolvedByFallback(" << rawValue(value.tier).toStdString() << ")";
            else if constexpr (std::is_same_v<T, WorkspaceWarning::AppNotInstalled>)
                *out << "appNotInstalled(" << value.bundleIdentifier.toStdString() << ")";
            else if constexpr (std::is_same_v<T, WorkspaceWarning::MissingQuickAction>)
                *out << "missingQuickAction(" << value.id.raw.toStdString() << ")";
            else if constexpr (std::is_same_v<T, WorkspaceWarning::MissingLocationPreset>)
                *out << "missingLocationPreset";
            else
                *out << "missingScenario";
        },
        warning.value);
}

inline void PrintTo(const WorkspaceBlockingReason& reason, std::ostream* out)
{
    *out << WorkspaceBlockingReason::paletteMessage(reason).toStdString();
}

// A step without an error description prints an empty text in its place.
inline void PrintTo(const WorkspaceRestoreStepOutcome& outcome, std::ostream* out)
{
    *out << rawValue(outcome.step).toStdString() << (outcome.succeeded ? " ok" : " failed: ")
         << outcome.errorDescription.value_or(QString()).toStdString();
}

} // namespace quorvel::test

namespace quorvel {
using test::PrintTo;
} // namespace quorvel
