#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace quorvel {

// The level of one unified-log event, in the order the panel shows its level buttons.
enum class SimulatorLogLevel { debug, info, notice, error, fault };

inline constexpr std::array<SimulatorLogLevel, 5> allSimulatorLogLevels{
    SimulatorLogLevel::debug, SimulatorLogLevel::info, SimulatorLogLevel::notice, SimulatorLogLevel::error,
    SimulatorLogLevel::fault};

QString rawValue(SimulatorLogLevel level);
std::optional<SimulatorLogLevel> simulatorLogLevelFromRawValue(const QString& text);
// "Debug", "Info", "Notice", "Error", "Fault": the level buttons' titles.
QString title(SimulatorLogLevel level);
// The log's "messageType": Debug, Info, Default (notice), Error, Fault; exact and case-sensitive,
// anything else gives no level.
std::optional<SimulatorLogLevel> simulatorLogLevelFromMessageType(std::string_view messageType);

} // namespace quorvel
