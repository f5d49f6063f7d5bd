#pragma once

#include "palette/CommandExecutionResult.h"
#include "palette/WorkspaceCommandsLink.h"
#include "simulator/SimulatorApp.h"
#include "toolbar/EdgeTool.h"
#include "tools/ScenarioCommandsLink.h"
#include "tools/deep-links/DeepLinkFavoriteStore.h"
#include "tools/location/LocationPresetStore.h"
#include "tools/quick-input/QuickInputCommandSnapshot.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

class CommandEnvironmentProviding;

// Everything the catalogue needs, copied from the application in one pass on the main thread when
// the palette is presented. Later changes of the application do not reach it.
struct CommandContext {
    std::optional<QString> selectedSimulatorUDID;
    // The booted device with the selected UDID; absent when none is booted with it.
    std::optional<QString> selectedSimulatorName;
    bool isSimulatorBooted = false;
    std::optional<QString> selectedBundleIdentifier;
    // Read only from an app list loaded for the selected simulator.
    std::optional<SimulatorApp> selectedApp;
    bool pushTargetIsInstalled = false;
    CommandRecordingAvailability recording = CommandRecordingAvailability::idle;
    std::optional<EdgeTool> activeTool;
    QList<SimulatorApp> installedApps;
    QList<LocationPreset> locationPresets;
    QList<DeepLinkFavorite> deepLinkFavorites;
    QList<ScenarioCommandSummary> scenarios;
    QList<WorkspaceCommandSummary> workspaces;
    QuickInputCommandSnapshot quickInput;
    // Whether the tools behind the optional sections exist; without them those sections are left
    // out rather than offering commands that cannot run.
    bool hasAppsTool = false;
    bool hasAppDataTool = false;
    bool hasScreenshotTool = false;
    bool hasRecordingTool = false;
    bool hasScenariosTool = false;
    bool hasWorkspacesTool = false;

    bool operator==(const CommandContext&) const = default;

    // The empty context: nothing selected, nothing listed.
    static const CommandContext& empty();
    // activeTool: the tool whose panel is open, none when no panel is.
    static CommandContext make(const CommandEnvironmentProviding& environment, std::optional<EdgeTool> activeTool);
};

} // namespace quorvel
