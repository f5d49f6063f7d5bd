#include "DeviceRecord.h"

#include "JsonText.h"

namespace quorvel::standin {

nlohmann::ordered_json DeviceRecord::toJson() const
{
    nlohmann::ordered_json json;
    json["udid"] = udid.toStdString();
    json["name"] = name.toStdString();
    json["state"] = state.toStdString();
    json["runtimeIdentifier"] = runtimeIdentifier.toStdString();
    json["deviceTypeIdentifier"] = deviceTypeIdentifier.toStdString();
    json["dataPath"] = dataPath.toStdString();
    json["logPath"] = logPath.toStdString();
    if (!lastBootedAt.isEmpty())
        json["lastBootedAt"] = lastBootedAt.toStdString();
    return json;
}

std::optional<DeviceRecord> DeviceRecord::fromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object())
        return std::nullopt;
    DeviceRecord record{jsonText(json, "udid"),
                        jsonText(json, "name"),
                        jsonText(json, "state"),
                        jsonText(json, "runtimeIdentifier"),
                        jsonText(json, "deviceTypeIdentifier"),
                        jsonText(json, "dataPath"),
                        jsonText(json, "logPath"),
                        jsonText(json, "lastBootedAt")};
    if (record.udid.isEmpty() || record.state.isEmpty() || record.runtimeIdentifier.isEmpty())
        return std::nullopt;
    return record;
}

} // namespace quorvel::standin
