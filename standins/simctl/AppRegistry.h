#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace quorvel::standin {

// One app known to a device: where its bundle and containers are.
struct InstalledApp {
    std::string bundleIdentifier;
    std::string applicationType; // "User" or "System"
    std::string bundlePath;      // the .app folder
    std::string dataContainer;   // the data container folder
    std::map<std::string, std::string> groupContainers; // group identifier -> folder

    bool operator==(const InstalledApp&) const = default;
    bool isSystem() const { return applicationType == "System"; }
};

// The apps of one device (devices/<UDID>/apps.json) and which of them run
// (devices/<UDID>/running.json, bundle identifier -> process id).
struct AppRegistry {
    std::map<std::string, InstalledApp> apps;
    std::map<std::string, std::int64_t> running;

    static AppRegistry fromJson(const nlohmann::ordered_json& apps, const nlohmann::ordered_json& running);
    nlohmann::ordered_json appsJson() const;
    nlohmann::ordered_json runningJson() const;
};

} // namespace quorvel::standin
