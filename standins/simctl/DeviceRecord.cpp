/*
 * Converts a device record to and from the JSON object it is stored as, refusing objects that lack
 * the fields a device cannot do without.
 */
#include "DeviceRecord.h"

#include "JsonFile.h"

namespace quorvel::standin {

nlohmann::ordered_json DeviceRecord::toJson() const
{
    nlohmann::ordered_json json;
    json["udid"] = udid;
    json["name"] = name;
    json["state"] = state;
    json["runtimeIdentifier"] = runtimeIdentifier;
    json["deviceTypeIdentifier"] = deviceTypeIdentifier;
    json["dataPath"] = dataPath;
    json["logPath"] = logPath;
    if (!lastBootedAt.empty())
        json["lastBootedAt"] = lastBootedAt;
    return json;
}

std::optional<DeviceRecord> DeviceRecord::fromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object())
        return std::nullopt;
    // The values are matched to the fields by position. All are strings, so a swapped pair would
    // still compile; keep the order of the struct's declaration.
    DeviceRecord record{jsonText(json, "udid"),
                        jsonText(json, "name"),
                        jsonText(json, "state"),
                        jsonText(json, "runtimeIdentifier"),
                        jsonText(json, "deviceTypeIdentifier"),
                        jsonText(json, "dataPath"),
                        jsonText(json, "logPath"),
                        jsonText(json, "lastBootedAt")};
    // These three must be non-empty. The name, paths, device type and boot time may be empty, and
    // the state's wording is not checked.
    if (record.udid.empty() || record.state.empty() || record.runtimeIdentifier.empty())
        return std::nullopt;
    return record;
}

} // namespace quorvel::standin
