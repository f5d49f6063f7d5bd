#pragma once

#include "tools/files/DroppedFile.h"
#include "tools/files/FileBridgeAction.h"
#include "tools/files/FileBridgeError.h"
#include "tools/files/FileBridgeService.h"
#include "tools/files/FileTransferResult.h"
#include "tools/files/FileTransferState.h"

#include "selection/SharedTargetSelection.h"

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

// The Files tool: the dropped files, the chosen action and the transfer into the shared target.
// Main thread only.
class FileBridgeViewModel : public QObject {
    Q_OBJECT
public:
    FileBridgeViewModel(SharedTargetSelection& selection, FileBridgeService bridgeService, QObject* parent = nullptr);
    ~FileBridgeViewModel() override;

    SharedTargetSelection& selection() const { return m_selection; }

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

private:
    void setTransferGeneration(int generation);
    void setInFlightGeneration(std::optional<int> generation);
    void setActiveTransfer(std::shared_ptr<FileTransferTask> task);
    QStringList bootedSimulatorUDIDs() const;

    SharedTargetSelection& m_selection;
    FileBridgeService m_bridgeService;

    QList<DroppedFile> m_droppedFiles;
    FileBridgeAction m_selectedAction = FileBridgeAction::copyToDocuments;
    FileTransferState m_transferState;
    int m_transferGeneration = 0;
    std::optional<int> m_inFlightGeneration;
    std::shared_ptr<FileTransferTask> m_activeTransfer;
};

} // namespace quorvel
