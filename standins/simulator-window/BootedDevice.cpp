/*
 * Turns a state folder on disk into a list of booted devices. Each subfolder of devices is read
 * through readJson and text, which turn unreadable files and missing fields into empty results
 * instead of errors, so read can drop a device or leave its lists empty and go on. Nothing is
 * cached: each call to read goes to disk again.
 */
#include "BootedDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace quorvel::standin {

namespace {

std::optional<nlohmann::json> readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // With exceptions switched off, a malformed file, such as one caught half written, comes back
    // as a discarded value.
    auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

QString text(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

} // namespace

QString BootedDevice::runtimeDisplayName() const
{
    // com.apple.CoreSimulator.SimRuntime.iOS-17-5 reads iOS 17.5.
    const QString last = runtimeIdentifier.section(QLatin1Char('.'), -1);
    // Only the first dash becomes a space: iOS-17-5 splits at index 3 into iOS and 17-5, and the
    // dash left over becomes a dot.
    const int dash = last.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return last;
    return last.left(dash) + QLatin1Char(' ') + last.mid(dash + 1).replace(QLatin1Char('-'), QLatin1Char('.'));
}

std::vector<BootedDevice> BootedDevice::read(const QString& stateFolder)
{
    std::vector<BootedDevice> devices;
    const QDir folder(stateFolder + QStringLiteral("/devices"));
    for (const QString& udid : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString deviceFolder = folder.filePath(udid);
        const auto record = readJson(deviceFolder + QStringLiteral("/device.json"));
        if (!record || !record->is_object() || text(*record, "state") != QLatin1String("Booted"))
            continue;
        BootedDevice device{text(*record, "udid"), text(*record, "name"), text(*record, "runtimeIdentifier"),
                            text(*record, "deviceTypeIdentifier"), {}, {}};
        // SimulatorWindows keys its windows by this value, so a record without one is dropped.
        if (device.udid.isEmpty())
            continue;

        QStringList userApps;
        QStringList systemApps;
        if (const auto apps = readJson(deviceFolder + QStringLiteral("/apps.json")); apps && apps->is_object()) {
            for (const auto& [identifier, app] : apps->items()) {
                if (!app.is_object())
                    continue;
                // /Apps/My.Notes.app gives My.Notes, as only the last suffix goes; with no
                // bundlePath the identifier is shown instead. An app of another type than System,
                // or of none, counts as a user app.
                const QString name = QFileInfo(text(app, "bundlePath")).completeBaseName();
                (text(app, "ApplicationType") == QLatin1String("System") ? systemApps : userApps)
                    << (name.isEmpty() ? QString::fromStdString(identifier) : name);
            }
        }
        userApps.sort();
        systemApps.sort();
        device.appNames = userApps + systemApps;
        if (const auto running = readJson(deviceFolder + QStringLiteral("/running.json")); running && running->is_object()) {
            for (const auto& [identifier, pid] : running->items())
                device.runningApps << QString::fromStdString(identifier);
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

} // namespace quorvel::standin
