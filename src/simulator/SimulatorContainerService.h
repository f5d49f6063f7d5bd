#pragma once

#include "process/ProcessRunner.h"
#include "simulator/SimctlClient.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvel {

// Finds an app's container; each user runs `simctl get_app_container` through `simctl` itself and
// reads the answer with containerURL.
struct SimulatorContainerService {
    explicit SimulatorContainerService(SimctlRunner run) : simctl(std::move(run)) { }

    SimctlClient simctl;

    // The folder path printed by `simctl get_app_container`, or nothing for "(null)", text that
    // is not one absolute path, or bytes that are not UTF-8. The path is not looked up on disk.
    static std::optional<QString> containerURL(const QByteArray& standardOutput);
};

} // namespace quorvel
