/*
 * Provides three fixed status-bar presets and a list of them. Each is a function-local static,
 * built once on the first call, with thread-safe initialization, and handed out by const
 * reference.
 */
#include "tools/controls/StatusBarPreset.h"

namespace quorvel {

// Dereferencing the result of validated() requires success, so edited values must stay within its
// limits; 4 Wi-Fi bars, for instance, would leave no override to dereference. The operator name is
// unset, so no flag is passed for it.
const StatusBarPreset& StatusBarPreset::cleanScreenshot()
{
    // Built through the validating initializer like every applied override; its values pass.
    static const StatusBarPreset preset{QStringLiteral("cleanScreenshot"), QStringLiteral("Clean Screenshot"),
                                        QStringLiteral("9:41, full battery, full signal"),
                                        *StatusBarOverride::validated({
                                            .time = QStringLiteral("9:41"),
                                            .dataNetwork = StatusBarDataNetwork::wifi,
                                            .wifiMode = StatusBarWifiMode::active,
                                            .wifiBars = 3,
                                            .cellularMode = StatusBarCellularMode::active,
                                            .cellularBars = 4,
                                            .batteryState = StatusBarBatteryState::charged,
                                            .batteryLevel = 100,
                                        })};
    return preset;
}

const StatusBarPreset& StatusBarPreset::lowBattery()
{
    // With only the two battery fields set, arguments() adds no flags for time, network or bars.
    static const StatusBarPreset preset{
        QStringLiteral("lowBattery"), QStringLiteral("Low Battery"), QStringLiteral("10% battery, discharging"),
        StatusBarOverride{.batteryState = StatusBarBatteryState::discharging, .batteryLevel = 10}};
    return preset;
}

const StatusBarPreset& StatusBarPreset::noSignal()
{
    // The zero bar counts are set values, so "--wifiBars 0" and "--cellularBars 0" are passed
    // along with the failed modes.
    static const StatusBarPreset preset{QStringLiteral("noSignal"), QStringLiteral("No Signal"),
                                        QStringLiteral("Cellular and Wi-Fi both show failed"),
                                        StatusBarOverride{
                                            .dataNetwork = StatusBarDataNetwork::hide,
                                            .wifiMode = StatusBarWifiMode::failed,
                                            .wifiBars = 0,
                                            .cellularMode = StatusBarCellularMode::failed,
                                            .cellularBars = 0,
                                        }};
    return preset;
}

const QList<StatusBarPreset>& StatusBarPreset::all()
{
    // Holds copies in this order. A new preset appears in the list only once it is added here.
    static const QList<StatusBarPreset> presets{cleanScreenshot(), lowBattery(), noSignal()};
    return presets;
}

} // namespace quorvel
