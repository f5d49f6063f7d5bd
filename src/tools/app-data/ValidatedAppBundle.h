#pragma once

#include "tools/app-data/AppDataResetError.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <expected>
#include <optional>

namespace quorvel {

// A chosen .app that passed the checks: a folder ending in .app, built for the iOS Simulator, of the
// expected app, and not asking for a newer iOS than the simulator runs. The checks read the folder
// by descriptor and never follow a symbolic link; they change nothing.
struct ValidatedAppBundle {
    QUrl url; // exactly as it was given
    QString bundleIdentifier;

    bool operator==(const ValidatedAppBundle&) const = default;

    // The first failing check decides: not a file URL, nothing there, not a folder ending in .app,
    // no readable Info.plist dictionary, no bundle identifier, another app, not a simulator build,
    // a minimum iOS above the runtime's.
    static std::expected<ValidatedAppBundle, AppDataResetError>
    validate(const QUrl& url, const QString& expectedBundleIdentifier, const std::optional<QString>& runtimeIdentifier);

    // "17.0.1" is 17, 0, 1; empty pieces are dropped; any piece that is no decimal integer (an
    // optional sign, 64-bit range) makes the whole text unreadable, and so does a text of no pieces.
    static std::optional<QList<std::int64_t>> versionComponents(const QString& text);
    // The iOS version at the end of a runtime identifier (…SimRuntime.iOS-17-2 is 17, 2); absent for
    // other platforms, four or more numbers, or no identifier.
    static std::optional<QList<std::int64_t>> runtimeVersionComponents(const std::optional<QString>& identifier);
    // Component by component, a missing one counting as 0; equal versions are not newer.
    static bool isVersionNewer(const QList<std::int64_t>& version, const QList<std::int64_t>& than);
};

} // namespace quorvel
