/*
 * Translates the status-bar enums to and from text, checks a set of override fields, and turns
 * such a set into simctl arguments or JSON. The rawValue() overloads are the single source of the
 * enum texts: the command line, the stored JSON and the reverse lookup all go through them. Fields
 * pass through validated() to be range-checked, then arguments() builds the command from whatever
 * is set. toJson() and fromJson() do no range checks of their own.
 */
#include "tools/controls/StatusBarOverride.h"

#include "tools/controls/ControlsJson.h"

#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

// Searches the listed cases for the one whose rawValue() equals the text, so no second table of
// texts is needed. A new enumerator must also be added to its array in the header: otherwise
// rawValue() could write its text, but this lookup would not find it again. Text that matches no
// case, such as "LTE" instead of "lte", gives nothing.
template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<Enum, N>& cases, const QString& text)
{
    for (const Enum value : cases)
        if (text == rawValue(value))
            return value;
    return std::nullopt;
}

} // namespace

// Changing one of these texts alters both the simctl argument and the stored value, so JSON saved
// with the old text would no longer be readable.
QString rawValue(StatusBarDataNetwork value)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // out a newly added case.
    switch (value) {
    case StatusBarDataNetwork::hide:
        return QStringLiteral("hide");
    case StatusBarDataNetwork::wifi:
        return QStringLiteral("wifi");
    case StatusBarDataNetwork::threeG:
        return QStringLiteral("3g");
    case StatusBarDataNetwork::fourG:
        return QStringLiteral("4g");
    case StatusBarDataNetwork::lte:
        return QStringLiteral("lte");
    case StatusBarDataNetwork::lteA:
        return QStringLiteral("lte-a");
    case StatusBarDataNetwork::ltePlus:
        return QStringLiteral("lte+");
    case StatusBarDataNetwork::fiveG:
        return QStringLiteral("5g");
    case StatusBarDataNetwork::fiveGPlus:
        return QStringLiteral("5g+");
    case StatusBarDataNetwork::fiveGUWB:
        return QStringLiteral("5g-uwb");
    case StatusBarDataNetwork::fiveGUC:
        return QStringLiteral("5g-uc");
    }
    // Reached only by a value that is none of the enumerators, for example one made by a cast; the
    // result is a null string.
    return {};
}

QString rawValue(StatusBarWifiMode value)
{
    switch (value) {
    case StatusBarWifiMode::searching:
        return QStringLiteral("searching");
    case StatusBarWifiMode::failed:
        return QStringLiteral("failed");
    case StatusBarWifiMode::active:
        return QStringLiteral("active");
    }
    return {};
}

QString rawValue(StatusBarCellularMode value)
{
    switch (value) {
    case StatusBarCellularMode::notSupported:
        return QStringLiteral("notSupported");
    case StatusBarCellularMode::searching:
        return QStringLiteral("searching");
    case StatusBarCellularMode::failed:
        return QStringLiteral("failed");
    case StatusBarCellularMode::active:
        return QStringLiteral("active");
    }
    return {};
}

QString rawValue(StatusBarBatteryState value)
{
    switch (value) {
    case StatusBarBatteryState::charging:
        return QStringLiteral("charging");
    case StatusBarBatteryState::charged:
        return QStringLiteral("charged");
    case StatusBarBatteryState::discharging:
        return QStringLiteral("discharging");
    }
    return {};
}

std::optional<StatusBarDataNetwork> statusBarDataNetworkFromRawValue(const QString& text)
{
    return fromRaw(allStatusBarDataNetworks, text);
}

std::optional<StatusBarWifiMode> statusBarWifiModeFromRawValue(const QString& text)
{
    return fromRaw(allStatusBarWifiModes, text);
}

std::optional<StatusBarCellularMode> statusBarCellularModeFromRawValue(const QString& text)
{
    return fromRaw(allStatusBarCellularModes, text);
}

std::optional<StatusBarBatteryState> statusBarBatteryStateFromRawValue(const QString& text)
{
    return fromRaw(allStatusBarBatteryStates, text);
}

QString title(StatusBarCellularMode value)
{
    // Raising the first letter alone would turn "notSupported" into "NotSupported", so this
    // two-word case has its own text.
    if (value == StatusBarCellularMode::notSupported)
        return QStringLiteral("Not Supported");
    const QString raw = rawValue(value);
    return raw.left(1).toUpper() + raw.mid(1);
}

bool StatusBarOverride::hasAnyField() const
{
    // Tests whether each optional holds a value, not what the value is: zero bars or an empty
    // operator name still count as set.
    return time || dataNetwork || wifiMode || wifiBars || cellularMode || cellularBars || operatorName || batteryState
        || batteryLevel;
}

// Works on its own copy of the fields and returns that copy. The first failed check decides the
// error: with 5 Wi-Fi bars and battery level 200, only the Wi-Fi message is reported.
std::expected<StatusBarOverride, SimulatorControlsError> StatusBarOverride::validated(StatusBarOverride fields)
{
    // Both bounds are inclusive and an unset value is never outside. With a maximum of 3, the
    // values 0 and 3 pass, while -1 and 4 fail.
    const auto outside = [](const std::optional<std::int64_t>& value, std::int64_t maximum) {
        return value && (*value < 0 || *value > maximum);
    };
    const auto invalid = [](const char* message) {
        return std::unexpected(
            SimulatorControlsError(SimulatorControlsError::InvalidStatusBarValue{QString::fromLatin1(message)}));
    };
    if (outside(fields.wifiBars, 3))
        return invalid("Wi-Fi bars must be between 0 and 3.");
    if (outside(fields.cellularBars, 4))
        return invalid("Cellular bars must be between 0 and 4.");
    if (outside(fields.batteryLevel, 100))
        return invalid("Battery level must be between 0 and 100.");
    if (fields.time) {
        const QString trimmed = fields.time->trimmed();
        fields.time = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    }
    // Has to come after the trimming: a time of two spaces as the only field has just become
    // unset, and so is refused here as an empty override.
    if (!fields.hasAnyField())
        return std::unexpected(SimulatorControlsError(SimulatorControlsError::EmptyStatusBarOverride{}));
    return fields;
}

QStringList StatusBarOverride::arguments(const QString& simulatorUDID) const
{
    // A battery state of discharging with level 10 adds "--batteryState", "discharging",
    // "--batteryLevel", "10" to these four. If nothing is set, the list ends at "override".
    QStringList list{QStringLiteral("simctl"), QStringLiteral("status_bar"), simulatorUDID, QStringLiteral("override")};
    const auto add = [&list](const char* flag, const QString& value) {
        list << QString::fromLatin1(flag) << value;
    };
    if (time)
        add("--time", *time);
    if (dataNetwork)
        add("--dataNetwork", rawValue(*dataNetwork));
    if (wifiMode)
        add("--wifiMode", rawValue(*wifiMode));
    if (wifiBars)
        add("--wifiBars", QString::number(*wifiBars));
    if (cellularMode)
        add("--cellularMode", rawValue(*cellularMode));
    if (cellularBars)
        add("--cellularBars", QString::number(*cellularBars));
    // An operator name that is set but empty is still passed, as the flag followed by an empty
    // argument.
    if (operatorName)
        add("--operatorName", *operatorName);
    if (batteryState)
        add("--batteryState", rawValue(*batteryState));
    if (batteryLevel)
        add("--batteryLevel", QString::number(*batteryLevel));
    return list;
}

nlohmann::json StatusBarOverride::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    // Starting from an explicit object makes an override without fields come out as {} and not as
    // null, which fromJson() would reject.
    if (time)
        object["time"] = ControlsJson::text(*time);
    if (dataNetwork)
        object["dataNetwork"] = ControlsJson::text(rawValue(*dataNetwork));
    if (wifiMode)
        object["wifiMode"] = ControlsJson::text(rawValue(*wifiMode));
    if (wifiBars)
        object["wifiBars"] = *wifiBars;
    if (cellularMode)
        object["cellularMode"] = ControlsJson::text(rawValue(*cellularMode));
    if (cellularBars)
        object["cellularBars"] = *cellularBars;
    if (operatorName)
        object["operatorName"] = ControlsJson::text(*operatorName);
    if (batteryState)
        object["batteryState"] = ControlsJson::text(rawValue(*batteryState));
    if (batteryLevel)
        object["batteryLevel"] = *batteryLevel;
    return object;
}

std::optional<StatusBarOverride> StatusBarOverride::fromJson(const nlohmann::json& json)
{
    using namespace ControlsJson;
    if (!json.is_object())
        return std::nullopt;
    try {
        // One unreadable field discards the whole override, so a caller never gets a partly filled
        // one. The initializers must keep the order in which the struct declares its fields.
        return StatusBarOverride{
            .time = optionalText(json, "time"),
            .dataNetwork = optionalEnum(json, "dataNetwork", &statusBarDataNetworkFromRawValue),
            .wifiMode = optionalEnum(json, "wifiMode", &statusBarWifiModeFromRawValue),
            .wifiBars = optionalInteger(json, "wifiBars"),
            .cellularMode = optionalEnum(json, "cellularMode", &statusBarCellularModeFromRawValue),
            .cellularBars = optionalInteger(json, "cellularBars"),
            .operatorName = optionalText(json, "operatorName"),
            .batteryState = optionalEnum(json, "batteryState", &statusBarBatteryStateFromRawValue),
            .batteryLevel = optionalInteger(json, "batteryLevel"),
        };
    } catch (const ControlsJson::Unreadable&) {
        return std::nullopt;
    }
}

} // namespace quorvel
