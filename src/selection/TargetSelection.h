#pragma once

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "simulator/SimulatorSelectionStore.h"

namespace quorvel {

// The shared selection, kept across launches in the user defaults. Construction restores nothing:
// the environment reconciles once after wiring and after every device-list refresh.
class TargetSelection : public SharedTargetSelection {
    Q_OBJECT
public:
    TargetSelection(SimulatorDiscoveryService& simulatorDiscovery, SimulatorAppDiscoveryService& appDiscovery,
                    SimulatorSelectionStore selectionStore, QObject* parent = nullptr);

    std::optional<QString> selectedSimulatorUDID() const override { return m_selectedSimulatorUDID; }
    std::optional<QString> selectedBundleIdentifier() const override { return m_selectedBundleIdentifier; }
    const std::optional<SimulatorApp>& selectedApp() const override { return m_selectedApp; }
    SimulatorTargetStatus targetStatus() const override { return m_targetStatus; }
    SimulatorDiscoveryService& simulatorDiscovery() const override { return m_simulatorDiscovery; }
    SimulatorAppDiscoveryService& appDiscovery() const override { return m_appDiscovery; }
    int appListingRevision() const override { return m_appDiscovery.listingRevision(); }
    const SimulatorSelectionStore& selectionStore() const { return m_selectionStore; }

    void reconcileSimulatorSelection() override;
    void restoreSimulatorSelectionIfNeeded() override;
    void selectSimulator(const std::optional<QString>& udid) override;
    void selectApp(const std::optional<QString>& bundleIdentifier) override;
    void refreshApps() override;
    QCoro::Task<void> refreshApps(QString udid) override;
    // After the listing of `udid`: drops a remembered app that listing shows to be missing.
    void forgetSelectedAppIfMissing(const QString& udid);

private:
    void setSelectedSimulatorUDID(std::optional<QString> udid);
    void setSelectedBundleIdentifier(std::optional<QString> bundleIdentifier);
    void updateTargetStatus();
    void updateSelectedApp();
    // Recompute a derived value; true when it changed. The caller emits.
    bool refreshTargetStatus();
    bool refreshSelectedApp();
    QStringList bootedSimulatorUDIDs() const;

    SimulatorDiscoveryService& m_simulatorDiscovery;
    SimulatorAppDiscoveryService& m_appDiscovery;
    SimulatorSelectionStore m_selectionStore;

    std::optional<QString> m_selectedSimulatorUDID;
    std::optional<QString> m_selectedBundleIdentifier;
    SimulatorTargetStatus m_targetStatus = SimulatorTargetStatus::NoBootedSimulator{};
    std::optional<SimulatorApp> m_selectedApp;
};

} // namespace quorvel
