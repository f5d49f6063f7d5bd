#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <optional>

namespace quorvel {

enum class SimulatorAppKind { user, system, unknown };

// The listing's "ApplicationType": exactly "User" or "System"; anything else, or nothing, is unknown.
SimulatorAppKind simulatorAppKind(const std::optional<QString>& applicationType);

// One app installed on a simulator, as `simctl listapps` describes it.
struct SimulatorApp {
    QString bundleIdentifier;
    std::optional<QString> displayName;
    std::optional<QString> bundlePath; // the installed .app folder
    bool isDeveloperApp = false;
    bool isSystemApp = false;
    SimulatorAppKind kind = SimulatorAppKind::unknown;
    std::optional<QString> version;
    std::optional<QString> build;
    std::optional<QString> executableName;
    std::optional<bool> isRemovable; // absent counts as removable
    std::optional<bool> isFirstParty;
    bool isAppClip = false;
    bool hasDataContainer = false;

    const QString& id() const { return bundleIdentifier; }
    // How lists and messages name the app: its display name, or the bundle identifier when the
    // name is absent or empty.
    const QString& label() const { return displayName && !displayName->isEmpty() ? *displayName : bundleIdentifier; }

    // "2.1 (57)", "2.1", "(57)" or nothing; empty fields count as absent.
    std::optional<QString> versionText() const;

    bool operator==(const SimulatorApp&) const = default;
};

size_t qHash(const SimulatorApp& app, size_t seed = 0) noexcept;

} // namespace quorvel

template <>
struct std::hash<quorvel::SimulatorApp> {
    std::size_t operator()(const quorvel::SimulatorApp& app) const noexcept { return quorvel::qHash(app); }
};
