#pragma once

#include "tools/files/DocumentDeliveryService.h"
#include "tools/files/DroppedFile.h"
#include "tools/files/FileBridgeAction.h"
#include "tools/files/FileBridgeError.h"
#include "tools/files/FileTransferResult.h"
#include "tools/files/MediaImportService.h"

#include "platform/FileHelpers.h"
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
    using SizeReader = std::function<std::optional<std::int64_t>(const QString& path)>;
    using ProgressHandler = std::function<void(const FileTransferProgress& progress)>;
    // A folder that is in the way (its FileBridgeError), or the file system's refusal to make one.
    using DirectoryError = std::variant<FileBridgeError, FileError>;

    // Every service runs simctl on `run`.
    explicit FileBridgeService(const ProcessRunClosure& run)
        : containerService(run), mediaImportService(run), documentDeliveryService(run)
    { }

    SimulatorContainerService containerService;
    MediaImportService mediaImportService;
    DocumentDeliveryService documentDeliveryService;
    SizeReader fileSize = &FileBridgeService::fileSizeOnDisk;

    // Why no transfer can start for this choice of simulator, if it cannot.
    static std::optional<FileBridgeError> simulatorSelectionError(const std::optional<QString>& selectedUDID,
                                                                  const QStringList& bootedSimulatorUDIDs);
    // `installedApps`: the selected simulator's apps.
    static std::optional<FileBridgeError> validate(const FileTransferRequest& request,
                                                   const QStringList& bootedSimulatorUDIDs,
                                                   const QList<SimulatorApp>& installedApps);

    // Never fails: one outcome per requested file, in request order. Progress is reported on the
    // calling thread. Cancelling stops before the next file; a folder copy stops at its next step.
    QCoro::Task<FileTransferResult> transfer(FileTransferRequest request, QStringList bootedSimulatorUDIDs,
                                             QList<SimulatorApp> installedApps, ProgressHandler progress,
                                             std::stop_token cancel = {}) const;

    // Accepts an existing folder, makes a missing one with its parents. With a `base`, every
    // folder between it and `path` must be a real folder: a link there is refused as well.
    static std::expected<void, DirectoryError> ensureDirectory(const QString& path, const QString& base = {});
    static std::optional<std::int64_t> fileSizeOnDisk(const QString& path);

    // The dropped name when nothing is there, else "stem N.ext" (or "stem N") for N = 2, 3, …;
    // `from` is the first N worth trying (1 stands for the dropped name itself).
    static QString freeName(const QString& folder, const QString& name, int from = 1);

    // The blocking copies, for worker threads. `base`: the app's container.
    static FileTransferResult::Outcome copyFile(const QString& source, const QString& folder, const QString& name,
                                                const SizeReader& fileSize, const QString& base = {});
    static FileTransferResult::Outcome copyFolder(const QString& source, const QString& folder, const QString& name,
                                                  std::stop_token cancel, const QString& base = {});
};

} // namespace quorvel
