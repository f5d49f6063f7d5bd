#pragma once

#include "tools/console/LogTimestamp.h"
#include "tools/console/SimulatorLogLevel.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel {

// One event of the simulator's unified log, parsed from one NDJSON line of `log stream`. Every
// parsed line gets a new id, so two identical lines make two distinct entries.
struct SimulatorLogEntry {
    QUuid id;
    std::optional<LogTimestamp> timestamp;
    std::optional<SimulatorLogLevel> level;
    std::optional<std::int32_t> processID;
    std::optional<QString> processImagePath; // never empty
    std::optional<QString> subsystem; // never empty
    std::optional<QString> category; // never empty
    QString message; // "eventMessage", or the trimmed line when it is no JSON object
    QString raw; // the line, trimmed

    // The last path component of processImagePath.
    std::optional<QString> processName() const;

    // One framed line to an entry. A line that is no JSON object becomes a plain entry (message and
    // raw are the trimmed line); a blank line, or an object without a non-empty "eventMessage"
    // string, gives nothing. Other fields of the wrong type are left out. Any thread.
    static std::optional<SimulatorLogEntry> parse(std::string_view line);

    bool operator==(const SimulatorLogEntry&) const = default;
};

// The line without the whitespace and line breaks (Unicode's too) at either end.
std::string_view trimmedLogLine(std::string_view line);

} // namespace quorvel
