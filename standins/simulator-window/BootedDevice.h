#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace quorvel::standin {

// One booted device of the simctl stand-in's state folder, with what its screen shows.
struct BootedDevice {
    QString udid;
    QString name;
    QString runtimeIdentifier;
    QString deviceTypeIdentifier;
    // The installed apps' names, user apps first, each group sorted.
    QStringList appNames;
    // Bundle identifiers of the running apps.
    QStringList runningApps;

    bool operator==(const BootedDevice&) const = default;

    bool isTablet() const { return deviceTypeIdentifier.contains(QLatin1String("iPad")); }
    // "iOS 17.5" for an identifier ending in iOS-17-5.
    QString runtimeDisplayName() const;

    // The booted devices of the state folder, in UDID order; folders without a readable record
    // are skipped.
    static std::vector<BootedDevice> read(const QString& stateFolder);
};

} // namespace quorvel::standin
