#pragma once

#include "simulator/SimulatorApp.h"
#include "simulator/SimulatorTargetStatus.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace quorvel {

class SimulatorAppDiscoveryService;
class SimulatorDiscoveryService;

// The app-wide target every tool reads: the chosen simulator and, per simulator, the chosen app,
// how the choice stands against the devices, the device list and the chosen simulator's app list.
// TargetSelection is the one implementation; tool models, pickers and views hold this interface.
// Main thread only.
class SharedTargetSelection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<QString> selectedSimulatorUDID() const = 0;
    virtual std::optional<QString> selectedBundleIdentifier() const = 0;
    // The chosen app, read only from an app list loaded for the chosen simulator.
    virtual const std::optional<SimulatorApp>& selectedApp() const = 0;
    bool isSelectedAppInstalled() const { return selectedApp().has_value(); }
    virtual SimulatorTargetStatus targetStatus() const = 0;
    // Why the chosen simulator's state is not known (the device list cannot be read), in the user's
    // words, for every place that would otherwise say it is not booted; nothing while it is known.
    std::optional<QString> targetProblem() const { return targetStatus().unknownReason(); }
    // The devices, and the chosen simulator's app list with the simulator it was loaded for; both
    // announce their own changes.
    virtual SimulatorDiscoveryService& simulatorDiscovery() const = 0;
    virtual SimulatorAppDiscoveryService& appDiscovery() const = 0;
    // Raised by every completed listing and every clear of the app list.
    virtual int appListingRevision() const = 0;

    // Fills an empty choice: the stored simulator, else the only booted one. A choice is never
    // replaced, not even when its simulator has gone.
    virtual void reconcileSimulatorSelection() = 0;
    // Nothing when a simulator is chosen; else the stored one; else as reconcile.
    virtual void restoreSimulatorSelectionIfNeeded() = 0;
    // Brings back the app remembered for that simulator and reloads its app list.
    virtual void selectSimulator(const std::optional<QString>& udid) = 0;
    virtual void selectApp(const std::optional<QString>& bundleIdentifier) = 0;
    // Reloads the chosen simulator's app list without waiting for it.
    virtual void refreshApps() = 0;
    // Reloads the app list of `udid`; returns once it has been applied.
    virtual QCoro::Task<void> refreshApps(QString udid) = 0;

signals:
    void selectedSimulatorUDIDChanged();
    void selectedBundleIdentifierChanged();
    // selectedApp and isSelectedAppInstalled.
    void selectedAppChanged();
    void targetStatusChanged();
    void appListingRevisionChanged();
    // The user's choice of simulator or app is about to change; work begun for the old target
    // (the Files tool's transfer) stops showing.
    void choiceWillChange();
};

} // namespace quorvel
