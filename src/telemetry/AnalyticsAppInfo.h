#pragma once

#include "platform/ApplicationBundle.h"
#include "telemetry/OperatingSystemVersion.h"

#include <QString>

#include <optional>

namespace quorvel {

// A version or build text as telemetry accepts it: 1 to `maxComponents` pieces split at ".",
// empty pieces kept, each 1 to 6 ASCII digits. "2.4.1" and "12.3" pass; "1.0b2", "2..1" fail.
bool isValidVersionText(const QString& text, int maxComponents);

// What every analytics event says about the program and the system.
struct AnalyticsAppInfo {
    QString appVersion;
    QString appBuild;
    int osMajor = 0;
    int osMinor = 0;

    bool operator==(const AnalyticsAppInfo&) const = default;

    // None unless the version has at most 3 components, the build at most 2, and both system
    // numbers lie in 0 to 999.
    static std::optional<AnalyticsAppInfo> make(const QString& appVersion, const QString& appBuild, int osMajor,
                                                int osMinor);
    // "CFBundleShortVersionString" and "CFBundleVersion" of the bundle (texts only) on the given
    // system version.
    static std::optional<AnalyticsAppInfo> current(const ApplicationBundle& bundle,
                                                   const OperatingSystemVersion& system);
};

} // namespace quorvel
