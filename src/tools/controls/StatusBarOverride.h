#pragma once

#include "tools/controls/SimulatorControlsError.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>

namespace quorvel {

// The values `simctl status_bar … override` accepts; each raw value is simctl's text and the stored
// text, exact and case-sensitive.
enum class StatusBarDataNetwork { hide, wifi, threeG, fourG, lte, lteA, ltePlus, fiveG, fiveGPlus, fiveGUWB, fiveGUC };
enum class StatusBarWifiMode { searching, failed, active };
enum class StatusBarCellularMode { notSupported, searching, failed, active };
enum class StatusBarBatteryState { charging, charged, discharging };

inline constexpr std::array allStatusBarDataNetworks{
    StatusBarDataNetwork::hide,     StatusBarDataNetwork::wifi,    StatusBarDataNetwork::threeG,
    StatusBarDataNetwork::fourG,    StatusBarDataNetwork::lte,     StatusBarDataNetwork::lteA,
    StatusBarDataNetwork::ltePlus,  StatusBarDataNetwork::fiveG,   StatusBarDataNetwork::fiveGPlus,
    StatusBarDataNetwork::fiveGUWB, StatusBarDataNetwork::fiveGUC,
};
inline constexpr std::array allStatusBarWifiModes{StatusBarWifiMode::searching, StatusBarWifiMode::failed,
                                                  StatusBarWifiMode::active};
inline constexpr std::array allStatusBarCellularModes{StatusBarCellularMode::notSupported,
                                                      StatusBarCellularMode::searching, StatusBarCellularMode::failed,
                                                      StatusBarCellularMode::active};
inline constexpr std::array allStatusBarBatteryStates{StatusBarBatteryState::charging, StatusBarBatteryState::charged,
                                                      StatusBarBatteryState::discharging};

QString rawValue(StatusBarDataNetwork value);
QString rawValue(StatusBarWifiMode value);
QString rawValue(StatusBarCellularMode value);
QString rawValue(StatusBarBatteryState value);
std::optional<StatusBarDataNetwork> statusBarDataNetworkFromRawValue(const QString& text);
std::optional<StatusBarWifiMode> statusBarWifiModeFromRawValue(const QString& text);
std::optional<StatusBarCellularMode> statusBarCellularModeFromRawValue(const QString& text);
std::optional<StatusBarBatteryState> statusBarBatteryStateFromRawValue(const QString& text);
// "Not Supported", "Searching", "Failed", "Active".
QString title(StatusBarCellularMode value);

// What one `simctl status_bar <udid> override` applies. A field that is not set is neither stored
// nor passed to simctl.
struct StatusBarOverride {
    std::optional<QString> time{};
    std::optional<StatusBarDataNetwork> dataNetwork{};
    std::optional<StatusBarWifiMode> wifiMode{};
    std::optional<std::int64_t> wifiBars{};
    std::optional<StatusBarCellularMode> cellularMode{};
    std::optional<std::int64_t> cellularBars{};
    std::optional<QString> operatorName{};
    std::optional<StatusBarBatteryState> batteryState{};
    std::optional<std::int64_t> batteryLevel{};

    bool operator==(const StatusBarOverride&) const = default;

    bool hasAnyField() const;

    // The way every caller builds the override it applies: checks Wi-Fi bars (0–3), cellular bars
    // (0–4) and battery level (0–100) in that order, trims the time (empty: not set), keeps the
    // operator name as given, and refuses an override with no field set.
    static std::expected<StatusBarOverride, SimulatorControlsError> validated(StatusBarOverride fields);

    // "simctl", "status_bar", the UDID, "override", then flag and value of each set field in field
    // order. Each value is one argument, unquoted.
    QStringList arguments(const QString& simulatorUDID) const;

    // One JSON object with a key per set field.
    nlohmann::json toJson() const;
    // Absent and null keys leave a field unset; fills the fields without validating them. Nothing
    // for anything else than such an object.
    static std::optional<StatusBarOverride> fromJson(const nlohmann::json& json);
};

} // namespace quorvel
