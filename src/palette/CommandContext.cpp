/*
 * Asks the environment for one fact after another and stores the answers in a plain value, then
 * calls the command source of each registered tool and keeps the returned list beside its order
 * number. The pairs stay in the registry's order here; CommandCatalog::entries sorts them later.
 */
#include "palette/CommandContext.h"
#include "platform/ShownName.h"

#include "panels/ToolRegistry.h"
#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "tools/CommandEnvironmentProviding.h"

namespace quorvel {

// The static is built on the first call and shared by later ones, so the reference stays valid
// after the call returns.
const CommandContext& CommandContext::empty()
{
    static const CommandContext context;
    return context;
}

CommandContext CommandContext::make(const CommandEnvironmentProviding& environment, std::optional<EdgeTool> activeTool)
{
    CommandContext context;
    context.selectedSimulatorUDID = environment.selectedSimulatorUDID();
    // With no selection the loop is skipped. A selected simulator missing from the booted list
    // keeps its UDID in the context, but its name and booted flag stay as constructed.
    if (context.selectedSimulatorUDID) {
        // Membership of the booted list decides; the device's own state is not read again.
        for (const SimulatorDevice& device : environment.simulatorDiscovery().bootedDevices()) {
            if (device.udid == *context.selectedSimulatorUDID) {
                // Shown in the commands' lines only.
                context.selectedSimulatorName = shownName(device.name);
                context.isSimulatorBooted = true;
                break;
            }
        }
    }
    context.selectedBundleIdentifier = environment.selectedBundleIdentifier();
    const SharedTargetSelection& selection = environment.selection();
    context.targetProblem = selection.targetProblem();
    context.selectedApp = selection.selectedApp();
    context.pushTargetIsInstalled = selection.isSelectedAppInstalled();
    context.recording =
        environment.isRecordingActive() ? CommandRecordingAvailability::active : CommandRecordingAvailability::idle;
    context.activeTool = activeTool;
    context.installedApps = selection.appDiscovery().visibleApps();
    // Without a registry toolCommands stays empty and the catalogue holds navigation entries
    // alone.
    if (const ToolRegistry* tools = environment.toolRegistry())
        for (const auto& [order, source] : tools->commandSources<ToolCommandSource>())
            context.toolCommands.emplace_back(order, source());
    return context;
}

} // namespace quorvel
