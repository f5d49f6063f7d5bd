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
// simctl never gets the dropped path: it gets a verified copy staged in a session folder of the
// private temporary root, removed once simctl is done.
struct MediaImportService {
    explicit MediaImportService(SimctlRunner run) : simctl(std::move(run)) { }

    SimctlClient simctl;
    // Where session folders are made; empty stands for the private temporary root +
    // "/QuorvelMedia", looked up (and checked) at each import.
    QString stagingRoot;

    // A file whose extension names an image or movie type; the content is not read.
    static bool canImport(const DroppedFile& file);

    QCoro::Task<std::expected<void, FileBridgeError>> importMedia(DroppedFile file, QString simulatorUDID,
                                                                  std::stop_token cancel = {}) const;
};

} // namespace quorvel
