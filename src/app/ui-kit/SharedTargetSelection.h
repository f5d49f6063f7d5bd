#pragma once

#include "simulator/SimulatorTargetStatus.h"

#include <QObject>
#include <QString>

#include <optional>

namespace quorvel {

class SimulatorDiscoveryService;

// The app-wide target, as the shell and the shared pickers use it: the chosen simulator and app,
// how the choice stands against the booted devices, and the ways to change it. The selection
// library's model is the one implementation.
class SharedTargetSelection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<QString> selectedSimulatorUDID() const = 0;
    virtual std::optional<QString> selectedBundleIdentifier() const = 0;
    virtual SimulatorTargetStatus targetStatus() const = 0;
    virtual SimulatorDiscoveryService& simulatorDiscovery() const = 0;

    virtual void selectSimulator(const std::optional<QString>& udid) = 0;
    virtual void selectApp(const std::optional<QString>& bundleIdentifier) = 0;
    // Fills an empty choice from the stored one or the only booted simulator.
    virtual void reconcileSimulatorSelection() = 0;
    // Reloads the chosen simulator's app list, without waiting for it.
    virtual void refreshApps() = 0;

signals:
    void selectedSimulatorUDIDChanged();
    void selectedBundleIdentifierChanged();
};

} // namespace quorvel
