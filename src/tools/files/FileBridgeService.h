#pragma once

#include "tools/files/DocumentDeliveryService.h"
#include "tools/files/DroppedFile.h"
#include "tools/files/FileBridgeAction.h"
#include "tools/files/FileBridgeError.h"
#include "tools/files/FileTransferResult.h"
#include "tools/files/MediaImportService.h"

#include "platform/ContainerRoot.h"
#include "platform/FileDescriptors.h"
#include "platform/FileHelpers.h"
#include "platform/PartialCopyJournal.h"
#include "simulator/SimulatorApp.h"
#include "simulator/SimulatorContainerService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <variant>

namespace quorvel {

// What one transfer acts on, captured when the user starts it.
struct FileTransferRequest {
    QString simulatorUDID;
    std::optional<QString> bundleIdentifier;
    QList<DroppedFile> files; // in the panel's order
    FileBridgeAction action = FileBridgeAction::copyToDocuments;
    bool operator==(const FileTransferRequest&) const = default;
};

// Carries out one transfer of the Files tool: checks that it can run, then delivers the items one
// after another (copies into the app's container, a Photos import, or an open in the simulator)
// and returns one outcome per item. Copies land in a hidden sibling first and are moved to a free
// name; an existing item is never replaced.
struct FileBridgeService {
    // The size of an open file, used to verify a copy against its source.
    using SizeReader = std::function<std::optional<std::int64_t>(const FileDescriptor& file)>;
    using ProgressHandler = std::function<void(const FileTransferProgress& progress)>;
    // A folder that is in the way (its FileBridgeError), or the file system's refusal to make one.
    using DirectoryError = std::variant<FileBridgeError, FileError>;

    // Every service runs simctl on `run`.
    explicit FileBridgeService(const SimctlRunner& run)
        : containerService(run), mediaImportService(run), documentDeliveryService(run)
    { }

    SimulatorContainerService containerService;
    MediaImportService mediaImportService;
    DocumentDeliveryService documentDeliveryService;
    SizeReader fileSize = &FileBridgeService::fileSizeOnDisk;
    // Where the copies into a container note their partials while they run, so that a partial a
    // crash left behind is removed at the next launch; none in tests that do not look at it.
    std::optional<PartialCopyJournal> journal;

    // Why no transfer can start for this choice of simulator, if it cannot.
    static std::optional<FileBridgeError> simulatorSelectionError(const std::optional<QString>& selectedUDID,
                                                                  const QStringList& bootedSimulatorUDIDs);
    // `installedApps`: the selected simulator's apps.
    static std::optional<FileBridgeError> validate(const FileTransferRequest& request,
                                                   const QStringList& bootedSimulatorUDIDs,
                                                   const QList<SimulatorApp>& installedApps);

    // Never fails: one outcome per requested file, in request order. Progress is reported on the
    // calling thread. Cancelling stops before the next file, and stops the copy under way.
    QCoro::Task<FileTransferResult> transfer(FileTransferRequest request, QStringList bootedSimulatorUDIDs,
                                             QList<SimulatorApp> installedApps, ProgressHandler progress,
                                             std::stop_token cancel = {}) const;

    // Opens an app's container at the path the simulator gave, making it when it is missing, for
    // a transfer to hold until its last copy: no copy looks the container up by its path again.
    // The container must be a real folder, not a link; a file or link in its place is a
    // FileBridgeError naming its path.
    static std::expected<ContainerRoot, DirectoryError> openContainer(const QString& path);
    // The folder `relativeFolder` ("Documents/Inbox") of a held container, opened as a descriptor
    // after making what is missing. Every folder below the container must be a real folder, not a
    // link; a file or link in the way is a FileBridgeError naming its path.
    static std::expected<FileDescriptor, DirectoryError> ensureDirectory(const ContainerRoot& container,
                                                                         const QString& relativeFolder);
    static std::optional<std::int64_t> fileSizeOnDisk(const FileDescriptor& file);

    // The dropped name when nothing is there, else "stem N.ext" (or "stem N") for N = 2, 3, …;
    // `from` is the first N worth trying (1 stands for the dropped name itself).
    static QString freeName(const QString& folder, const QString& name, int from = 1);

    // The blocking copies, for worker threads, into `relativeFolder` of the app's held `container`.
    // A container whose path now leads to another folder, or to none, takes no copy
    // (containerMoved). The dropped item is read by descriptor and must still be what was dropped;
    // the copy is made in a temporary sibling inside the destination folder's descriptor and moved
    // to a free name there. With a journal, the sibling is noted there before it is made and until
    // the copy has ended.
    static FileTransferResult::Outcome copyFile(const DroppedFile& file, const ContainerRoot& container,
                                                const QString& relativeFolder, const SizeReader& fileSize,
                                                std::stop_token cancel = {},
                                                const PartialCopyJournal* journal = nullptr);
    static FileTransferResult::Outcome copyFolder(const DroppedFile& file, const ContainerRoot& container,
                                                  const QString& relativeFolder, std::stop_token cancel = {},
                                                  const PartialCopyJournal* journal = nullptr);
};

} // namespace quorvel
