#pragma once

#include "tools/files/DroppedFile.h"
#include "tools/files/FileBridgeError.h"

#include "platform/StandardFolders.h"
#include "process/ProcessRunner.h"
#include "simulator/SimctlClient.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

namespace quorvel {

// A verified copy of a dropped item, made for the simulator to read.
struct StagedDocument {
    QString url; // the staged file or folder, under the dropped name
    QString sessionDirectory; // the session folder holding it
    std::int64_t byteSize = 0;
    bool operator==(const StagedDocument&) const = default;
};

// Opens a dropped item in the simulator with the app that handles its type
// (`simctl openurl <udid> file://…`). The item itself is never handed over: a copy is staged in a
// session folder of its own, which outlives a successful open and is cleared by age later.
struct DocumentDeliveryService {
    // The size of an open file.
    using SizeReader = std::function<std::optional<std::int64_t>(const FileDescriptor& file)>;

    explicit DocumentDeliveryService(SimctlRunner run) : simctl(std::move(run)) { }

    SimctlClient simctl;
    // Where session folders are made; empty stands for the private temporary root +
    // "/QuorvelDelivery", looked up (and checked) at each staging.
    QString stagingRoot;
    SizeReader sizeOf = &DocumentDeliveryService::fileSize;

    // Copies the item into a new session folder and checks the copy. Cancelling stops a folder
    // copy at its next step; a single file is copied to its end and then discarded.
    QCoro::Task<std::expected<StagedDocument, FileBridgeError>> stage(DroppedFile file,
                                                                      std::stop_token cancel = {}) const;
    // Runs `simctl openurl` for the staged copy.
    QCoro::Task<std::expected<void, FileBridgeError>> openDocument(QString stagedPath, QString simulatorUDID,
                                                                   std::stop_token cancel = {}) const;

    // The blocking part of stage, for the worker thread.
    std::expected<StagedDocument, FileBridgeError> stageNow(const DroppedFile& file, std::stop_token cancel) const;
    // Stages a verified copy of `file` in a new session folder under `root`, which must be a private
    // folder of ours. The dropped item is read by descriptor and must still be what was dropped.
    // Old sessions under `root` are cleared first.
    static std::expected<StagedDocument, FileBridgeError> stageIn(const QString& root, const DroppedFile& file,
                                                                  const SizeReader& sizeOf, std::stop_token cancel);

    // Removes the session folders created more than 24 hours before `now`; hidden entries stay.
    static void removeStaleSessions(const QString& root, const QDateTime& now);
    // "file://" and the path, percent-encoded except for letters, digits and "-._~/".
    static QString fileURLString(const QString& path);
    // The "(domain=…, code=…)" of simctl's error text.
    static std::optional<std::pair<QString, std::int64_t>> parseErrorDomainAndCode(const QString& text);
    // The size of an open file (fstat).
    static std::optional<std::int64_t> fileSize(const FileDescriptor& file);
};

} // namespace quorvel
