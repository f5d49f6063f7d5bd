#pragma once

#include "tools/files/DroppedFile.h"
#include "tools/files/FileBridgeError.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlClient.h"

#include <QString>

#include <QCoroTask>

#include <expected>
#include <stop_token>

namespace quorvel {

// Adds photos and movies to the simulator's Photos library (`simctl addmedia <udid> <path>`).
struct MediaImportService {
    explicit MediaImportService(ProcessRunClosure run) : simctl(std::move(run)) { }

    SimctlClient simctl;

    // A file whose extension names an image or movie type; the content is not read.
    static bool canImport(const DroppedFile& file);

    QCoro::Task<std::expected<void, FileBridgeError>> importMedia(QString path, QString simulatorUDID,
                                                                  std::stop_token cancel = {}) const;
};

} // namespace quorvel
