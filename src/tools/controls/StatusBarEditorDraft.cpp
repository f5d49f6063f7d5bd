/*
 * Converts the editor's draft to JSON bytes and back. List choices travel as the text rawValue()
 * gives and return through the matching FromRawValue function. Both directions spell the key names
 * themselves, so a key renamed in one must be renamed in the other.
 */
#include "tools/controls/StatusBarEditorDraft.h"

#include "tools/controls/ControlsJson.h"

#include <string_view>

namespace quorvel {

QByteArray StatusBarEditorDraft::toJson() const
{
    using ControlsJson::text;
    nlohmann::json object = nlohmann::json::object();
    object["time"] = text(time);
    if (dataNetwork)
        object["dataNetwork"] = text(rawValue(*dataNetwork));
    if (wifiMode)
        object["wifiMode"] = text(rawValue(*wifiMode));
    object["wifiBars"] = wifiBars;
    if (cellularMode)
        object["cellularMode"] = text(rawValue(*cellularMode));
    object["cellularBars"] = cellularBars;
    object["operatorName"] = text(operatorName);
    if (batteryState)
        object["batteryState"] = text(rawValue(*batteryState));
    object["batteryLevel"] = batteryLevel;
    if (batteryLevelIsEmpty)
        object["batteryLevelIsEmpty"] = true;
    // dump() without arguments gives one compact line. It throws on a string that is not valid
    // UTF-8, so the texts stored above must be valid.
    return QByteArray::fromStdString(object.dump());
}

std::optional<StatusBarEditorDraft> StatusBarEditorDraft::fromJson(const QByteArray& bytes)
{
    using namespace ControlsJson;
    // With exceptions off, malformed input gives a discarded value, which is not an object either,
    // so broken JSON and a valid "[1]" both end at the check below.
    const nlohmann::json json = nlohmann::json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                                      nullptr, /*allow_exceptions=*/false);
    if (!json.is_object())
        return std::nullopt;
    try {
        return StatusBarEditorDraft{
            .time = requiredText(json, "time"),
            .dataNetwork = optionalEnum(json, "dataNetwork", &statusBarDataNetworkFromRawValue),
            .wifiMode = optionalEnum(json, "wifiMode", &statusBarWifiModeFromRawValue),
            .wifiBars = requiredInteger(json, "wifiBars"),
            .cellularMode = optionalEnum(json, "cellularMode", &statusBarCellularModeFromRawValue),
            .cellularBars = requiredInteger(json, "cellularBars"),
            .operatorName = requiredText(json, "operatorName"),
            .batteryState = optionalEnum(json, "batteryState", &statusBarBatteryStateFromRawValue),
            .batteryLevel = requiredInteger(json, "batteryLevel"),
            .batteryLevelIsEmpty = optionalBoolean(json, "batteryLevelIsEmpty").value_or(false),
        };
    } catch (const Unreadable&) {
        // Only Unreadable becomes an empty result; another exception type would pass through to
        // the caller.
        return std::nullopt;
    }
}

} // namespace quorvel
