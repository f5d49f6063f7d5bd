#include "palette/CommandContext.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "tools/CommandEnvironmentProviding.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "tools/deep-links/DeepLinkLauncherViewModel.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/quick-input/QuickInputViewModel.h"

namespace quorvel {

std::optional<QString> CommandEnvironmentProviding::selectedSimulatorUDID() const
{
    return selection().selectedSimulatorUDID();
}

std::optional<QString> CommandEnvironmentProviding::selectedBundleIdentifier() const
{
    return selection().selectedBundleIdentifier();
}

const CommandContext& CommandContext::empty()
{
    static const CommandContext context;
    return context;
}

CommandContext CommandContext::make(const CommandEnvironmentProviding& environment, std::optional<EdgeTool> activeTool)
{
    CommandContext context;
    context.selectedSimulatorUDID = environment.selectedSimulatorUDID();
    if (context.selectedSimulatorUDID) {
        // Membership of the booted list decides; the device's own state is not read again.
        for (const SimulatorDevice& device : environment.simulatorDiscovery().bootedDevices()) {
            if (device.udid == *context.selectedSimulatorUDID) {
                context.selectedSimulatorName = device.name;
                context.isSimulatorBooted = true;
                break;
            }
        }
    }
    context.selectedBundleIdentifier = environment.selectedBundleIdentifier();
    const SharedTargetSelection& selection = environment.selection();
    context.selectedApp = selection.selectedApp();
    context.pushTargetIsInstalled = selection.isSelectedAppInstalled();
    if (const ScreenRecordingViewModel* recording = environment.screenRecordingModel()) {
        context.hasRecordingTool = true;
        context.recording =
            recording->isRecordingActive() ? CommandRecordingAvailability::active : CommandRecordingAvailability::idle;
    }
    context.activeTool = activeTool;
    context.installedApps = selection.appDiscovery().visibleApps();
    context.locationPresets = environment.locationSimulator().presets();
    context.deepLinkFavorites = environment.deepLinkLauncher().favorites();
    if (const ScenarioCommandsLink* scenarios = environment.scenarioCommands()) {
        context.hasScenariosTool = true;
        context.scenarios = scenarios->commandScenarios();
    }
    if (const WorkspaceCommandsLink* workspaces = environment.workspaceCommands()) {
        context.hasWorkspacesTool = true;
        context.workspaces = workspaces->commandWorkspaces();
    }
    context.quickInput = environment.quickInput().commandSnapshot();
    context.tools = environment.toolRegistry();
    context.hasAppsTool = environment.appsModel() != nullptr;
    context.hasAppDataTool = environment.appDataModel() != nullptr;
    context.hasScreenshotTool = environment.screenshotStudioModel() != nullptr;
    return context;
}

} // namespace quorvel
