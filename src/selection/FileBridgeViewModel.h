#pragma once

#include "selection/DroppedFile.h"
#include "selection/FileBridgeAction.h"
#include "selection/FileBridgeError.h"
#include "selection/FileBridgeService.h"
#include "selection/FileTransferResult.h"
#include "selection/FileTransferState.h"

#include "app/ui-kit/SharedTargetSelection.h"
#include "simulator/SimulatorApp.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "simulator/SimulatorSelectionStore.h"
#include "simulator/SimulatorTargetStatus.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

namespace quorvel {

// The handle of a running transfer; cancelling it stops the transfer before its next item.
class FileTransferTask {
public:
    void cancel() { m_stop.request_stop(); }
    bool isCancelled() const { return m_stop.stop_requested(); }
    std::stop_token token() const { return m_stop.get_token(); }

private:
    std::stop_source m_stop;
};

// The app-wide target (one simulator and, per simulator, one app), shared by every tool and kept
// across launches, and in the same object the model of the Files tool. Tool models hold this
// class itself: it is the only implementation, and tests build it over scripted run closures.
// Main thread only.
class FileBridgeViewModel : public SharedTargetSelection {
    Q_OBJECT
public:
    FileBridgeViewModel(SimulatorDiscoveryService& simulatorDiscovery, SimulatorAppDiscoveryService& appDiscovery,
                        SimulatorSelectionStore selectionStore, FileBridgeService bridgeService,
                        QObject* parent = nullptr);
    ~FileBridgeViewModel() override;

    // The shared selection.
    std::optional<QString> selectedSimulatorUDID() const override { return m_selectedSimulatorUDID; }
    std::optional<QString> selectedBundleIdentifier() const override { return m_selectedBundleIdentifier; }
    SimulatorTargetStatus targetStatus() const override { return m_targetStatus; }
    SimulatorDiscoveryService& simulatorDiscovery() const override { return m_simulatorDiscovery; }
    SimulatorAppDiscoveryService& appDiscovery() const { return m_appDiscovery; }
    const SimulatorSelectionStore& selectionStore() const { return m_selectionStore; }
    // The chosen app, read only from an app list loaded for the chosen simulator.
    const std::optional<SimulatorApp>& selectedApp() const { return m_selectedApp; }
    bool isSelectedAppInstalled() const { return m_selectedApp.has_value(); }
    int appListingRevision() const { return m_appDiscovery.listingRevision(); }

    // Fills an empty choice: the stored simulator, else the only booted one. A choice is never
    // replaced, not even when its simulator has gone.
    void reconcileSimulatorSelection() override;
    void restoreSimulatorSelectionIfNeeded();
    // Brings back the app remembered for that simulator and reloads its app list.
    void selectSimulator(const std::optional<QString>& udid) override;
    void selectApp(const std::optional<QString>& bundleIdentifier) override;
    // After the listing of `udid`: drops a remembered app that listing shows to be missing.
    void forgetSelectedAppIfMissing(const QString& udid);
    // Reloads the chosen simulator's app list without waiting for it.
    void refreshApps() override;
    // Reloads the app list of `udid`; returns once it has been applied.
    QCoro::Task<void> refreshApps(QString udid);

    // The Files tool.
    const QList<DroppedFile>& droppedFiles() const { return m_droppedFiles; }
    void setDroppedFiles(QList<DroppedFile> files);
    FileBridgeAction selectedAction() const { return m_selectedAction; }
    void setSelectedAction(FileBridgeAction action);
    const FileTransferState& transferState() const { return m_transferState; }
    void setTransferState(FileTransferState state);
    const FileBridgeService& bridgeService() const { return m_bridgeService; }
    int transferGeneration() const { return m_transferGeneration; }
    std::optional<int> inFlightGeneration() const { return m_inFlightGeneration; }
    const std::shared_ptr<FileTransferTask>& activeTransfer() const { return m_activeTransfer; }

    // Reads the dropped URLs and puts the records in front of the list: the newest drop first.
    QCoro::Task<void> addDroppedFiles(QList<QUrl> urls);
    void removeDroppedFile(const QUuid& id);
    void clearDroppedFiles();
    bool canTransfer() const;
    std::optional<FileBridgeError> selectionError() const;
    // Runs one transfer of the dropped files; returns when it has ended, or at once when it cannot
    // start. Stopping `cancel` cancels the transfer as "Cancel" does.
    QCoro::Task<void> startTransfer(std::stop_token cancel = {});
    // The progress of the transfer of `generation`; shown only while that transfer is current.
    void applyTransferProgress(const FileTransferProgress& progress, int generation);
    // Makes the running transfer's later progress and result invisible; it is not stopped.
    void invalidateTransfer();
    bool canRevealDestination() const;
    // The selected action's folder in the app's container, made when missing; nothing when there is
    // none to show or it failed (the failure is shown as the transfer state).
    QCoro::Task<std::optional<QString>> revealDestination();

signals:
    void droppedFilesChanged();
    void selectedActionChanged();
    void transferStateChanged();
    void transferGenerationChanged();
    void inFlightGenerationChanged();
    void activeTransferChanged();
    void targetStatusChanged();
    // selectedApp and isSelectedAppInstalled.
    void selectedAppChanged();
    void appListingRevisionChanged();

private:
    void setSelectedSimulatorUDID(std::optional<QString> udid);
    void setSelectedBundleIdentifier(std::optional<QString> bundleIdentifier);
    void setTransferGeneration(int generation);
    void setInFlightGeneration(std::optional<int> generation);
    void setActiveTransfer(std::shared_ptr<FileTransferTask> task);
    void updateTargetStatus();
    void updateSelectedApp();
    // Recompute a derived value; true when it changed. The caller emits.
    bool refreshTargetStatus();
    bool refreshSelectedApp();
    QStringList bootedSimulatorUDIDs() const;

    SimulatorDiscoveryService& m_simulatorDiscovery;
    SimulatorAppDiscoveryService& m_appDiscovery;
    SimulatorSelectionStore m_selectionStore;
    FileBridgeService m_bridgeService;

    QList<DroppedFile> m_droppedFiles;
    std::optional<QString> m_selectedSimulatorUDID;
    std::optional<QString> m_selectedBundleIdentifier;
    FileBridgeAction m_selectedAction = FileBridgeAction::copyToDocuments;
    FileTransferState m_transferState;
    int m_transferGeneration = 0;
    std::optional<int> m_inFlightGeneration;
    std::shared_ptr<FileTransferTask> m_activeTransfer;

    SimulatorTargetStatus m_targetStatus = SimulatorTargetStatus::NoBootedSimulator{};
    std::optional<SimulatorApp> m_selectedApp;
};

} // namespace quorvel
