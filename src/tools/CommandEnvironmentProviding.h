#pragma once

#include "toolbar/EdgeTool.h"

#include <QString>

#include <optional>

namespace quorvel {

class AppDataResetViewModel;
class AppsViewModel;
class DeepLinkLauncherViewModel;
class LocationSimulatorViewModel;
class PushSenderViewModel;
class QuickInputViewModel;
class ScenarioCommandsLink;
class ScreenRecordingViewModel;
class ScreenshotStudioViewModel;
class SharedTargetSelection;
class SimulatorControlsViewModel;
class SimulatorDiscoveryService;
class ToolRegistry;
class WorkspaceCommandsLink;

// How commands reach the application: the shared selection, the tool-opening operation and the
// tool models they drive. The application's environment is the one implementation; tests build
// one over real models. Models that may be absent (a test put a fake link in their place, or the
// tool is not built yet) are pointers; their commands are then left out. Main thread only.
class CommandEnvironmentProviding {
public:
    virtual ~CommandEnvironmentProviding() = default;

    virtual SharedTargetSelection& selection() const = 0;
    virtual SimulatorDiscoveryService& simulatorDiscovery() const = 0;
    // The tool whose panel is open.
    virtual std::optional<EdgeTool> expandedTool() const = 0;
    // Opens the tool's panel, or closes it when it is the open one; a toolbar tile does the same.
    virtual void toggleTool(EdgeTool tool) = 0;

    virtual AppsViewModel* appsModel() const = 0;
    virtual AppDataResetViewModel* appDataModel() const = 0;
    virtual ScreenshotStudioViewModel* screenshotStudioModel() const = 0;
    virtual ScreenRecordingViewModel* screenRecordingModel() const = 0;
    virtual DeepLinkLauncherViewModel& deepLinkLauncher() const = 0;
    virtual PushSenderViewModel& pushSender() const = 0;
    virtual LocationSimulatorViewModel& locationSimulator() const = 0;
    virtual SimulatorControlsViewModel& simulatorControls() const = 0;
    virtual QuickInputViewModel& quickInput() const = 0;
    virtual ScenarioCommandsLink* scenarioCommands() const { return nullptr; }
    virtual WorkspaceCommandsLink* workspaceCommands() const { return nullptr; }
    // The registry the tools added their commands to.
    virtual const ToolRegistry* toolRegistry() const { return nullptr; }

    std::optional<QString> selectedSimulatorUDID() const;
    std::optional<QString> selectedBundleIdentifier() const;
};

} // namespace quorvel
