#pragma once

#include "simulator/SimulatorApp.h"
#include "toolbar/EdgeTool.h"
#include "tools/CommandExecutionResult.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// What every tool's palette commands may read of the application when the palette opens: the
// selection and the shared app list. The palette's snapshot adds the lists of single tools.
struct SharedCommandContext {
    std::optional<QString> selectedSimulatorUDID;
    // The booted device with the selected UDID; absent when none is booted with it.
    std::optional<QString> selectedSimulatorName;
    bool isSimulatorBooted = false;
    // Why whether the selected simulator is booted is not known (the device list cannot be read).
    std::optional<QString> targetProblem;
    std::optional<QString> selectedBundleIdentifier;
    // Read only from an app list loaded for the selected simulator.
    std::optional<SimulatorApp> selectedApp;
    bool pushTargetIsInstalled = false;
    CommandRecordingAvailability recording = CommandRecordingAvailability::idle;
    std::optional<EdgeTool> activeTool;
    QList<SimulatorApp> installedApps;

    bool operator==(const SharedCommandContext&) const = default;
};

} // namespace quorvel
