#pragma once

#include <QString>

namespace quorvel {

// The booted simulator and installed app whose preferences the editor shows.
struct UserDefaultsTarget {
    QString simulatorUDID;
    QString simulatorName;
    QString bundleIdentifier;
    QString appName; // the display name, else the bundle identifier
    bool operator==(const UserDefaultsTarget&) const = default;
};

} // namespace quorvel
