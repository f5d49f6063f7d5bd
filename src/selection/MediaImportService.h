#pragma once

#include "selection/DroppedFile.h"
#include "selection/FileBridgeError.h"

#include "simulator/ProcessRunner.h"
#include "simulator/Simctl.h"

#include <QString>

#include <QCoroTask>

#include <expected>
#include <stop_token>

namespace quorvel {

// Adds photos and movies to the simulator's Photos library (`simctl addmedia <udid> <path>`).
struct MediaImportService {
    ProcessRunClosure run = standardProcessRunClosure();

    // A file whose extension names an image or movie type; the content is not read.
    static bool canImport(const DroppedFile& file);

    QCoro::Task<std::expected<void, FileBridgeError>> importMedia(QString path, QString simulatorUDID,
                                                                  std::stop_token cancel = {}) const;
};

} // namespace quorvel
