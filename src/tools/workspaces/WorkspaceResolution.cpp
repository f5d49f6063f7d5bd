/*
 * Finds which simulator, app, location preset and scenario a saved workspace stands for at this
 * moment. resolve() compares the saved preference with the device list, tier by tier, from the
 * exact device down to the current selection. build() uses that outcome to pick an app list, then
 * turns everything into a resolution with warnings and at most one blocking reason. Devices,
 * selection, presets and scenarios are read before its only suspension, so the result describes
 * one moment even if the application changes meanwhile.
 */
#include "tools/workspaces/WorkspaceResolution.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/scenarios/ScenariosViewModel.h"
#include "tools/workspaces/WorkspaceEnvironmentProviding.h"

#include <memory>

namespace quorvel {

namespace {

using Tier = WorkspaceSimulatorResolutionTier;

// One tier's counting: one candidate, or one narrowed candidate among several, resolves; several
// are ambiguous; none passes on to the next tier.
std::optional<WorkspaceSimulatorOutcome> countTier(const QList<SimulatorDevice>& candidates,
                                                   const QList<SimulatorDevice>& narrowed, Tier tier)
{
    if (candidates.isEmpty())
        return std::nullopt;
    // A lone candidate is taken even when it failed the narrowing, for instance because the device
    // has been renamed since it was saved.
    if (candidates.size() == 1)
        return WorkspaceSimulatorOutcome{WorkspaceSimulatorOutcome::Resolved{{candidates.front(), tier}}};
    if (narrowed.size() == 1)
        return WorkspaceSimulatorOutcome{WorkspaceSimulatorOutcome::Resolved{{narrowed.front(), tier}}};
    // With three candidates of which two are narrowed, the two are reported; with none narrowed,
    // all three are. Either way the list holds at least two devices, which build() relies on when
    // it takes the first.
    return WorkspaceSimulatorOutcome{WorkspaceSimulatorOutcome::Ambiguous{narrowed.isEmpty() ? candidates : narrowed}};
}

} // namespace

QString rawValue(WorkspaceSimulatorResolutionTier tier)
{
    switch (tier) {
    case Tier::exactUDID:
        return QStringLiteral("exactUDID");
    case Tier::deviceTypeAndRuntime:
        return QStringLiteral("deviceTypeAndRuntime");
    case Tier::deviceNameAndRuntime:
        return QStringLiteral("deviceNameAndRuntime");
    case Tier::currentSelection:
        break;
    }
    return QStringLiteral("currentSelection");
}

std::optional<WorkspaceSimulatorResolutionTier> workspaceSimulatorResolutionTierFromRawValue(const QString& text)
{
    // Looks the text up through rawValue(), so the two directions cannot drift apart. A new tier
    // must be added to this list or its text will not be read back.
    for (Tier tier : {Tier::exactUDID, Tier::deviceTypeAndRuntime, Tier::deviceNameAndRuntime, Tier::currentSelection})
        if (rawValue(tier) == text)
            return tier;
    return std::nullopt;
}

// The first tier with any match decides. Several equal matches end the search as ambiguous instead
// of falling through to a weaker tier, so the current selection never settles a tie.
WorkspaceSimulatorOutcome
WorkspaceSimulatorPreference::resolve(const QList<SimulatorDevice>& devices,
                                      const std::optional<QString>& selectedSimulatorUDID) const
{
    using Outcome = WorkspaceSimulatorOutcome;
    // The device may be in any state here; build() adds a warning when it is not booted. A saved
    // UDID that is no longer listed just moves on to the next tier.
    if (exactUDID) {
        for (const SimulatorDevice& device : devices)
            if (device.udid == *exactUDID)
                return Outcome{Outcome::Resolved{{device, Tier::exactUDID}}};
    }
    // Both identifiers must be saved, and the name only breaks ties: two devices of the same type
    // and runtime called "Demo" and "Test" resolve to "Test" when that name was saved.
    if (deviceTypeIdentifier && runtimeIdentifier) {
        QList<SimulatorDevice> candidates;
        QList<SimulatorDevice> narrowed;
        for (const SimulatorDevice& device : devices) {
            if (device.deviceTypeIdentifier != deviceTypeIdentifier || device.runtimeIdentifier != *runtimeIdentifier)
                continue;
            candidates << device;
            if (deviceName && device.name == *deviceName)
                narrowed << device;
        }
        if (auto outcome = countTier(candidates, narrowed, Tier::deviceTypeAndRuntime))
            return *outcome;
    }
    // The runtime is compared only if one was saved. When type and runtime are both saved, the
    // tier above has already found no device with both, so narrowing by type can only help here
    // when no runtime was saved.
    if (deviceName) {
        QList<SimulatorDevice> candidates;
        QList<SimulatorDevice> narrowed;
        for (const SimulatorDevice& device : devices) {
            if (device.name != *deviceName || (runtimeIdentifier && device.runtimeIdentifier != *runtimeIdentifier))
                continue;
            candidates << device;
            if (deviceTypeIdentifier && device.deviceTypeIdentifier == deviceTypeIdentifier)
                narrowed << device;
        }
        if (auto outcome = countTier(candidates, narrowed, Tier::deviceNameAndRuntime))
            return *outcome;
    }
    // The last resort must be booted, unlike the matches above, which rest on something saved in
    // the workspace.
    if (selectedSimulatorUDID) {
        for (const SimulatorDevice& device : devices)
            if (device.udid == *selectedSimulatorUDID && device.state == SimulatorState::booted)
                return Outcome{Outcome::Resolved{{device, Tier::currentSelection}}};
    }
    return Outcome{Outcome::Unresolved{}};
}

// The workspace is taken by value because the coroutine may be suspended while the caller moves
// on. The environment is a reference and has to outlive the task.
QCoro::Task<WorkspaceResolution::Built> WorkspaceResolution::build(Workspace workspace,
                                                                   WorkspaceEnvironmentProviding& environment,
                                                                   std::optional<QString> conflictReason)
{
    // Everything is read before the one wait; both resolutions see the same devices and selection.
    const QList<SimulatorDevice> devices = environment.simulatorDevices();
    const std::optional<QString> selectedUDID = environment.selectedSimulatorUDID();

    // Stays true when no preset was saved, so that only a saved id that is gone counts as missing;
    // the scenario below works the same way.
    bool presetExists = true;
    if (workspace.locationPresetID) {
        const QList<LocationPreset>& presets = environment.locationSimulator().presets();
        presetExists = std::ranges::any_of(
            presets, [&](const LocationPreset& preset) { return preset.id == *workspace.locationPresetID; });
    }
    bool scenarioExists = true;
    if (workspace.scenarioID) {
        const QList<ScenarioDefinition> scenarios = environment.scenarios().library().scenarios();
        scenarioExists = std::ranges::any_of(
            scenarios, [&](const ScenarioDefinition& scenario) { return scenario.id == *workspace.scenarioID; });
    }

    // Stays empty unless the preference resolves to a booted simulator, and a saved app is then
    // reported as not installed.
    QList<SimulatorApp> apps;
    const WorkspaceSimulatorOutcome first = workspace.simulatorPreference.resolve(devices, selectedUDID);
    if (const WorkspaceSimulatorResolution* chosen = first.resolved();
        chosen && chosen->device.state == SimulatorState::booted) {
        const QString udid = chosen->device.udid;
        const SimulatorAppDiscoveryService& shared = environment.selection().appDiscovery();
        // The shared list stands for the selected simulator only when a listing of that very
        // simulator succeeded; system apps count too.
        if (selectedUDID == udid && shared.loadedForUDID() == udid && !shared.lastError()) {
            apps = shared.apps();
        } else {
            // A separate service is used so that the shared app list keeps belonging to the
            // selected simulator. It lives in the coroutine across the wait, and its apps are
            // copied out before it is destroyed.
            auto listing = std::make_unique<SimulatorAppDiscoveryService>(environment.defaultRun());
            auto refreshing = listing->refresh(udid);
            co_await refreshing;
            apps = listing->apps();
        }
    }

    Built built;
    WorkspaceResolution& resolution = built.resolution;
    // Works on the same copies as the first call, so it gives the same outcome and the apps listed
    // above belong to this simulator.
    const WorkspaceSimulatorOutcome outcome = workspace.simulatorPreference.resolve(devices, selectedUDID);
    if (const WorkspaceSimulatorResolution* chosen = outcome.resolved())
        resolution.simulator = *chosen;
    // A conflict comes first and hides an ambiguous or missing simulator. The simulator, if one
    // was found, is already stored and stays in the blocked resolution, but without the fallback
    // and shutdown warnings.
    if (conflictReason) {
        resolution.blockingReason =
            WorkspaceBlockingReason{WorkspaceBlockingReason::ConflictingOperation{*conflictReason}};
    } else if (const auto* ambiguous = outcome.ambiguous()) {
        resolution.blockingReason = WorkspaceBlockingReason{WorkspaceBlockingReason::AmbiguousSimulator{
            ambiguous->candidates.front().name, int(ambiguous->candidates.size())}};
    } else if (!resolution.simulator) {
        resolution.blockingReason = WorkspaceBlockingReason{WorkspaceBlockingReason::MissingSimulator{}};
    } else {
        if (resolution.simulator->tier != Tier::exactUDID)
            resolution.warnings << WorkspaceWarning{
                WorkspaceWarning::SimulatorResolvedByFallback{resolution.simulator->tier}};
        if (resolution.simulator->device.state != SimulatorState::booted)
            resolution.warnings << WorkspaceWarning{WorkspaceWarning::SimulatorShutdown{resolution.simulator->device}};
        // A shut-down simulator or a fallback match is only a warning and does not stop the plan.
        built.mayContinue = true;
    }

    // This and the checks below also run for a blocked workspace, so its warnings still name what
    // is missing. The app is matched by bundle identifier alone; the saved display name serves
    // only for the warning.
    if (const auto& reference = workspace.appReference) {
        const auto found = std::ranges::find_if(
            apps, [&](const SimulatorApp& app) { return app.bundleIdentifier == reference->bundleIdentifier; });
        if (found != apps.end())
            resolution.app = *found;
        else
            resolution.warnings << WorkspaceWarning{
                WorkspaceWarning::AppNotInstalled{reference->bundleIdentifier, reference->displayName}};
    }
    if (workspace.locationPresetID && !presetExists)
        resolution.warnings << WorkspaceWarning{WorkspaceWarning::MissingLocationPreset{}};
    if (workspace.scenarioID && !scenarioExists)
        resolution.warnings << WorkspaceWarning{WorkspaceWarning::MissingScenario{}};
    co_return built;
}

} // namespace quorvel
