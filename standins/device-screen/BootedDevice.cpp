/*
 * Turns the folders of a device state directory into BootedDevice records, one for each device
 * whose record says it is booted. read lists devices/ and hands each subfolder to readDevice,
 * which decides from device.json whether there is a device at all and only then adds the apps, the
 * running apps and the service settings. Those later files are optional: one that cannot be read
 * leaves its fields empty or at their defaults.
 */
#include "BootedDevice.h"

#include "JsonFile.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel::standin {

QString BootedDevice::runtimeDisplayName() const
{
    // com.apple.CoreSimulator.SimRuntime.iOS-17-5 reads iOS 17.5.
    const QString last = runtimeIdentifier.section(QLatin1Char('.'), -1);
    const int dash = last.indexOf(QLatin1Char('-'));
    // Without a hyphen there is no version to split off, so the last section is returned as it
    // stands.
    if (dash < 0)
        return last;
    return last.left(dash) + QLatin1Char(' ') + last.mid(dash + 1).replace(QLatin1Char('-'), QLatin1Char('.'));
}

std::vector<BootedDevice> BootedDevice::read(const QString& stateFolder)
{
    std::vector<BootedDevice> devices;
    const QDir folder(stateFolder + QStringLiteral("/devices"));
    for (const QString& udid : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (auto device = readDevice(folder.filePath(udid)))
            devices.push_back(std::move(*device));
    }
    return devices;
}

std::optional<BootedDevice> BootedDevice::readDevice(const QString& deviceFolder)
{
    const auto record = readJsonFile((deviceFolder + QStringLiteral("/device.json")).toStdString());
    // jsonText gives an empty text for a missing state, so such a record counts as not booted.
    if (!record || !record->is_object() || jsonText(*record, "state") != "Booted")
        return std::nullopt;
    BootedDevice device;
    device.udid = QString::fromStdString(jsonText(*record, "udid"));
    device.name = QString::fromStdString(jsonText(*record, "name"));
    device.runtimeIdentifier = QString::fromStdString(jsonText(*record, "runtimeIdentifier"));
    device.deviceTypeIdentifier = QString::fromStdString(jsonText(*record, "deviceTypeIdentifier"));
    if (device.udid.isEmpty())
        return std::nullopt;

    QStringList userApps;
    QStringList systemApps;
    if (const auto apps = readJsonFile((deviceFolder + QStringLiteral("/apps.json")).toStdString()); apps && apps->is_object()) {
        for (const auto& [identifier, app] : apps->items()) {
            if (!app.is_object())
                continue;
            // Only the last suffix goes: a path ending in My.App.app gives My.App. Without a
            // bundle path the identifier serves as the name.
            const QString name = QFileInfo(QString::fromStdString(jsonText(app, "bundlePath"))).completeBaseName();
            (jsonText(app, "ApplicationType") == "System" ? systemApps : userApps)
                << (name.isEmpty() ? QString::fromStdString(identifier) : name);
        }
    }
    // Sorting makes equality, which compares the lists in order, independent of the order in
    // apps.json.
    userApps.sort();
    systemApps.sort();
    device.appNames = userApps + systemApps;
    if (const auto running = readJsonFile((deviceFolder + QStringLiteral("/running.json")).toStdString()); running && running->is_object()) {
        for (const auto& [identifier, pid] : running->items())
            device.runningApps << QString::fromStdString(identifier);
    }
    const std::string services = (deviceFolder + QStringLiteral("/services")).toStdString();
    device.interface = InterfaceSettings::read(services);
    device.statusBar = StatusBarOverrides::read(services);
    return device;
}

} // namespace quorvel::standin
