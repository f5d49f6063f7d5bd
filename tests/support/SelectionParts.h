#pragma once

#include "platform/UserDefaults.h"
#include "process/ProcessRunner.h"
#include "selection/TargetSelection.h"
#include "simulator/SimctlClient.h"
#include "simulator/SimctlRunner.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QString>

#include <memory>

namespace quorvel::test {

// The shared selection as the environment builds it: a defaults file, device and app discovery over
// one run closure, and the selection over both. Fixtures derive from it to keep these names.
struct SelectionParts {
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SimulatorDiscoveryService> discovery;
    std::unique_ptr<SimulatorAppDiscoveryService> appDiscovery;
    std::unique_ptr<TargetSelection> selection;

    SelectionParts() = default;
    SelectionParts(const SelectionParts&) = delete;
    SelectionParts& operator=(const SelectionParts&) = delete;
    ~SelectionParts() { dropSelection(); }

    void buildSelection(const QString& defaultsFile, const SimctlRunner& run)
    {
        defaults = std::make_unique<UserDefaults>(defaultsFile);
        discovery = std::make_unique<SimulatorDiscoveryService>(SimctlClient{run});
        appDiscovery = std::make_unique<SimulatorAppDiscoveryService>(run);
        selection =
            std::make_unique<TargetSelection>(*discovery, *appDiscovery, SimulatorSelectionStore{defaults.get()});
    }

    // As at launch: each refresh of the devices reconciles the selection.
    void reconcileOnRefresh()
    {
        QObject::connect(discovery.get(), &SimulatorDiscoveryService::refreshed, selection.get(),
                         [this] { selection->reconcileSimulatorSelection(); });
    }

    // The selection first, then what it reads.
    void dropSelection()
    {
        selection.reset();
        appDiscovery.reset();
        discovery.reset();
        defaults.reset();
    }
};

} // namespace quorvel::test
