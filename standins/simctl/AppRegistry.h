#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <map>

namespace quorvel::standin {

// One app known to a device: where its bundle and containers are.
struct InstalledApp {
    QString bundleIdentifier;
    QString applicationType; // "User" or "System"
    QString bundlePath;      // the .app folder
    QString dataContainer;   // the data container folder
    std::map<QString, QString> groupContainers; // group identifier -> folder

    bool operator==(const InstalledApp&) const = default;
    bool isSystem() const { return applicationType == QLatin1String("System"); }
};

// The apps of one device (devices/<UDID>/apps.json) and which of them run
// (devices/<UDID>/running.json, bundle identifier -> process id).
struct AppRegistry {
    std::map<QString, InstalledApp> apps;
    std::map<QString, qint64> running;

    static AppRegistry fromJson(const nlohmann::ordered_json& apps, const nlohmann::ordered_json& running);
    nlohmann::ordered_json appsJson() const;
    nlohmann::ordered_json runningJson() const;
};

} // namespace quorvel::standin
