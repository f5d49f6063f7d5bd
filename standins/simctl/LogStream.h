#pragma once

#include "Text.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <sys/types.h>

namespace quorvel::standin {

// Misbehaviour of `log stream` for tests of its reader: SIMCTL_STANDIN_FAULT_LOG_STREAM holds a
// comma-separated list of
//   end-after:<n>             exit 0 by itself once n lines are out
//   ignore-sigint             SIGINT does not end the stream (SIGTERM and SIGKILL still do)
//   oversized-line[:<bytes>]  first a JSON line of that many bytes (default 1,200,000)
//   non-json                  first three lines that are not JSON objects
//   burst:<n>                 first n generated lines, written as fast as the pipe takes them
struct LogStreamFaults {
    std::optional<std::int64_t> endAfterLines;
    bool ignoreInterrupt = false;
    std::optional<std::int64_t> oversizedLineBytes;
    bool nonJsonLines = false;
    std::int64_t burstLines = 0;

    bool operator==(const LogStreamFaults&) const = default;

    static constexpr const char* kVariable = "SIMCTL_STANDIN_FAULT_LOG_STREAM";
    static std::expected<LogStreamFaults, std::string> fromEnvironment();
    static std::optional<LogStreamFaults> parse(const std::string& value);
};

// Follows a device's services/log.ndjson the way `tail -f` does and prints every line appended
// after the stream began, byte for byte. A file that is replaced or truncated is read again
// from its start.
class LogStream {
public:
    // Notes where the file ends now; the caller may hold the state lock meanwhile.
    LogStream(std::string path, LogStreamFaults faults);
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;
    ~LogStream();

    // SIGINT from now on asks follow() to end (or is ignored).
    static void catchInterrupts(bool ignore);
    // Runs until SIGINT (status 0) or until the faults end it; holds no lock. Call
    // catchInterrupts first.
    int follow();

    // A generated line of the real shape, at most 1,000 bytes long.
    static std::string generatedLine(std::int64_t index);

private:
    bool put(const std::string& line); // false once the stream has to end
    bool flush();
    bool readAppended();
    void reopen(bool atEnd);

    std::string m_path;
    LogStreamFaults m_faults;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_offset = 0;
    std::string m_partial; // bytes after the file's last line feed
    std::string m_out;
    std::int64_t m_lines = 0;
    bool m_ended = false;  // the lines the faults allow are out
    bool m_failed = false; // standard output could not be written
};

} // namespace quorvel::standin
