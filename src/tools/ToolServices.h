#pragma once

// The shared services every tool's registration function receives. The environment builds them
// once and keeps them for its life, so registrations may hold them by reference.

#include "simulator/SimctlRunner.h"
#include "selection/TargetContext.h"

#include <QString>

#include <functional>
#include <memory>

namespace quorvel {

class MacPasteboardAccessing;
class SharedTargetSelection;
class SimulatorAppDiscoveryService;
class SimulatorAppIconCache;
class SimulatorDiscoveryService;
class SimulatorMutationGate;
class UserDefaults;

struct ToolServices {
    SharedTargetSelection& selection;
    SimulatorDiscoveryService& discovery;
    SimulatorAppDiscoveryService& appDiscovery;
    SimulatorAppIconCache& appIcons;
    // Held by every operation that changes a simulator's apps or data.
    SimulatorMutationGate& mutationGate;
    // The simctl runner with its default time-out.
    SimctlRunner run;
    std::shared_ptr<UserDefaults> defaults;
    // Application Support/Quorvel.
    QString supportDirectory;
    std::shared_ptr<MacPasteboardAccessing> pasteboard;
    // The Apps tool's picker over the shared selection.
    AppPickerFactory makeAppPicker;
    // Opens the Sandbox browser on the app.
    std::function<void(const QString& bundleIdentifier)> openInSandbox;
};

} // namespace quorvel
