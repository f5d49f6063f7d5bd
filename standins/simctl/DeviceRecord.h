#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quorvel::standin {

// One simulated device as stored in devices/<UDID>/device.json.
struct DeviceRecord {
    QString udid; // upper-case UUID
    QString name;
    QString state; // "Booted", "Booting", "Shutdown", "Shutting Down"
    QString runtimeIdentifier;
    QString deviceTypeIdentifier;
    QString dataPath;
    QString logPath;
    QString lastBootedAt; // ISO 8601, empty when never booted

    bool operator==(const DeviceRecord&) const = default;

    bool isBooted() const { return state == QLatin1String("Booted"); }

    nlohmann::ordered_json toJson() const;
    static std::optional<DeviceRecord> fromJson(const nlohmann::ordered_json& json);
};

} // namespace quorvel::standin
