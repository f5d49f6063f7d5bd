#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvel::standin {

// One simulated device as stored in devices/<UDID>/device.json.
struct DeviceRecord {
    std::string udid; // upper-case UUID
    std::string name;
    std::string state; // "Booted", "Booting", "Shutdown", "Shutting Down"
    std::string runtimeIdentifier;
    std::string deviceTypeIdentifier;
    std::string dataPath;
    std::string logPath;
    std::string lastBootedAt; // ISO 8601, empty when never booted

    bool operator==(const DeviceRecord&) const = default;

    bool isBooted() const { return state == "Booted"; }

    nlohmann::ordered_json toJson() const;
    static std::optional<DeviceRecord> fromJson(const nlohmann::ordered_json& json);
};

} // namespace quorvel::standin
