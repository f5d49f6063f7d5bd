#pragma once

#include "InterfaceSettings.h"
#include "ScreenGeometry.h"
#include "StatusBarOverrides.h"

#include <QString>
#include <QStringList>

#include <optional>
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
    InterfaceSettings interface;
    StatusBarOverrides statusBar;

    bool operator==(const BootedDevice&) const = default;

    bool isTablet() const { return deviceTypeIdentifier.contains(QLatin1String("iPad")); }
    ScreenGeometry screen() const { return ScreenGeometry::forDeviceType(deviceTypeIdentifier); }
    // "iOS 17.5" for an identifier ending in iOS-17-5.
    QString runtimeDisplayName() const;

    // The booted devices of the state folder, in UDID order; folders without a readable record
    // are skipped.
    static std::vector<BootedDevice> read(const QString& stateFolder);
    // The device of one device folder (devices/<UDID>); nothing when it is not booted or has no
    // readable record.
    static std::optional<BootedDevice> readDevice(const QString& deviceFolder);
};

} // namespace quorvel::standin
