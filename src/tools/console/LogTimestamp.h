#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>
#include <string_view>

namespace quorvel {

// An event time of the log, to the microsecond.
using LogTimestamp = std::chrono::sys_time<std::chrono::microseconds>;

// The log's timestamp layout, "2024-06-03 09:30:00.123456+0200": a date, a blank, the time with
// six fraction digits and a numeric offset from UTC. Read by position, since every line has one;
// any other layout or an impossible date gives nothing.
std::optional<LogTimestamp> parseLogTimestamp(std::string_view text);

// Milliseconds since the epoch, rounded down, for the formatters of the panel and the export.
inline qint64 millisecondsSinceEpoch(LogTimestamp time)
{
    return std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
}

} // namespace quorvel
