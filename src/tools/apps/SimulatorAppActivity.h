#pragma once

#include <QString>

namespace quorvel {

// What the Apps tool is doing, with the name it shows: the app's name, or for an install the
// chosen bundle's file name without its extension.
struct SimulatorAppOperation {
    enum class Kind { launching, terminating, installing, uninstalling, resolvingContainer };

    Kind kind = Kind::launching;
    QString name;

    // "Launching Notes…" and the like.
    QString title() const;

    bool operator==(const SimulatorAppOperation&) const = default;
};

// The one operation that runs, and the simulator it acts on.
struct SimulatorAppActivity {
    SimulatorAppOperation operation;
    QString simulatorUDID;
    QString simulatorName; // for the progress line

    bool operator==(const SimulatorAppActivity&) const = default;
};

} // namespace quorvel
