#include "DeviceRecord.h"

namespace quorvel::standin {

namespace {

QString text(const nlohmann::ordered_json& json, const char* key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                     : QString();
}

} // namespace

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
    DeviceRecord record {text(json, "udid"),         text(json, "name"),
                         text(json, "state"),        text(json, "runtimeIdentifier"),
                         text(json, "deviceTypeIdentifier"), text(json, "dataPath"),
                         text(json, "logPath"),      text(json, "lastBootedAt")};
    if (record.udid.isEmpty() || record.state.isEmpty() || record.runtimeIdentifier.isEmpty())
        return std::nullopt;
    return record;
}

} // namespace quorvel::standin
