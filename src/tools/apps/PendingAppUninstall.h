#pragma once

#include "simulator/SimulatorApp.h"

#include <QString>

namespace quorvel {

// An uninstall waiting for the user's confirmation, for the simulator it was asked on.
struct PendingAppUninstall {
    SimulatorApp app;
    QString simulatorUDID;
    QString simulatorName; // for the confirmation text

    bool operator==(const PendingAppUninstall&) const = default;
};

} // namespace quorvel
