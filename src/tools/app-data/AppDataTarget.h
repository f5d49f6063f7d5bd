#pragma once

#include "simulator/SimulatorApp.h"

#include <QString>

#include <optional>

namespace quorvel {

// What an App Data operation acts on: a booted simulator and one app installed on it, as the
// shared selection gave them.
struct AppDataTarget {
    QString simulatorUDID;
    QString simulatorName;
    std::optional<QString> runtimeIdentifier;
    SimulatorApp app;

    bool operator==(const AppDataTarget&) const = default;
};

// An app's name in every App Data text: its display name when present and not empty, otherwise its
// bundle identifier.
inline QString appDataAppName(const SimulatorApp& app)
{
    return app.label();
}

} // namespace quorvel
