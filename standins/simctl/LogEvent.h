#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quorvel::standin {

// One event of a device's unified log, written as the line that
// `log stream --style ndjson` prints for it (its full key set, in its order).
struct LogEvent {
    std::string message;
    std::string messageType = "Default"; // Default, Info, Debug, Error or Fault
    std::string processImagePath;
    std::int64_t processID = 0;
    std::string subsystem;
    std::string category;
    std::chrono::system_clock::time_point time = std::chrono::system_clock::now();

    bool operator==(const LogEvent&) const = default;

    static bool isMessageType(const std::string& text);
    // "2024-06-03 09:30:00.123456+0200": local time, microseconds, numeric offset.
    static std::string timestampText(std::chrono::system_clock::time_point time);

    std::string ndjsonLine() const; // without the line feed
};

} // namespace quorvel::standin
