/*
 * Maps log levels to and from text. There are two separate vocabularies: the lower-case raw
 * values, which can be read back, and the log's own message types, which are only read. Titles are
 * for display and have no reverse mapping here.
 */
#include "tools/console/SimulatorLogLevel.h"

namespace quorvel {

QString rawValue(SimulatorLogLevel level)
{
    // Without a default label, compilers can warn when a new level is not handled. The empty
    // string after the switch is reached only by a value outside the enumerators.
    switch (level) {
    case SimulatorLogLevel::debug:
        return QStringLiteral("debug");
    case SimulatorLogLevel::info:
        return QStringLiteral("info");
    case SimulatorLogLevel::notice:
        return QStringLiteral("notice");
    case SimulatorLogLevel::error:
        return QStringLiteral("error");
    case SimulatorLogLevel::fault:
        return QStringLiteral("fault");
    }
    return {};
}

std::optional<SimulatorLogLevel> simulatorLogLevelFromRawValue(const QString& text)
{
    // Searching through rawValue() keeps both directions in step, but a new level must also be
    // added to allSimulatorLogLevels to be found. The comparison is case-sensitive: "Debug" gives
    // nothing.
    for (const SimulatorLogLevel level : allSimulatorLogLevels)
        if (rawValue(level) == text)
            return level;
    return std::nullopt;
}

QString title(SimulatorLogLevel level)
{
    switch (level) {
    case SimulatorLogLevel::debug:
        return QStringLiteral("Debug");
    case SimulatorLogLevel::info:
        return QStringLiteral("Info");
    case SimulatorLogLevel::notice:
        return QStringLiteral("Notice");
    case SimulatorLogLevel::error:
        return QStringLiteral("Error");
    case SimulatorLogLevel::fault:
        return QStringLiteral("Fault");
    }
    return {};
}

std::optional<SimulatorLogLevel> simulatorLogLevelFromMessageType(std::string_view messageType)
{
    if (messageType == "Debug")
        return SimulatorLogLevel::debug;
    if (messageType == "Info")
        return SimulatorLogLevel::info;
    // The one name that differs from the level's title; "Notice" itself is not recognised here.
    if (messageType == "Default")
        return SimulatorLogLevel::notice;
    if (messageType == "Error")
        return SimulatorLogLevel::error;
    if (messageType == "Fault")
        return SimulatorLogLevel::fault;
    return std::nullopt;
}

} // namespace quorvel
