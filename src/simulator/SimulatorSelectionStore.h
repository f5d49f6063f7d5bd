#pragma once

#include <QString>

#include <optional>

namespace quorvel {

class UserDefaults;

// The chosen simulator and, per simulator, the chosen app, kept in the user defaults.
struct SimulatorSelectionStore {
    UserDefaults* defaults = nullptr;

    static QString simulatorKey();
    static QString appKey(const QString& simulatorUDID);

    std::optional<QString> storedSimulatorUDID() const;
    // An absent value removes the entry.
    void storeSimulatorUDID(const std::optional<QString>& udid) const;
    std::optional<QString> storedBundleIdentifier(const QString& simulatorUDID) const;
    // An absent value removes the simulator's entry; other simulators' entries stay.
    void storeBundleIdentifier(const std::optional<QString>& bundleIdentifier, const QString& simulatorUDID) const;
};

} // namespace quorvel
