#pragma once

#include "Text.h"

#include <cstdint>
#include <expected>
#include <string>

namespace quorvel::standin {

// Exit statuses that are not derived from an error code.
inline constexpr int kUsageExitStatus = 64;          // EX_USAGE
inline constexpr int kInvalidArgumentExitStatus = 164; // "Invalid device: …" and its kin

// One failure as the real tool reports it on standard error: optional plain headline lines,
// then "An error was encountered processing the command (domain=…, code=…):" with its
// description, then optionally "Underlying error (domain=…, code=…):" with tab-indented lines.
struct SimctlFailure {
    int exitStatus = 1;
    Strings headline;
    std::string domain; // empty: no domain block
    std::int64_t code = 0;
    Strings description;
    std::string underlyingDomain; // empty: no underlying block
    std::int64_t underlyingCode = 0;
    Strings underlyingDescription;

    bool operator==(const SimctlFailure&) const = default;
};

// What a command prints on standard output, or why it failed.
using CommandResult = std::expected<std::string, SimctlFailure>;

class Diagnostics {
public:
    static std::string format(const SimctlFailure& failure);

    // A domain error; the exit status is the code's low byte, as the real tool's is
    // (code 405 exits 149, code 115 exits 115).
    static SimctlFailure error(const std::string& domain, std::int64_t code, Strings description);
    static SimctlFailure error(const std::string& domain, std::int64_t code, Strings description,
                               const std::string& underlyingDomain, std::int64_t underlyingCode,
                               Strings underlyingDescription);
    static SimctlFailure plain(int exitStatus, Strings lines);

    static SimctlFailure usage(const std::string& message, const std::string& usageText);
    static SimctlFailure invalidDevice(const std::string& argument);
    static SimctlFailure noBootedDevice();
    static SimctlFailure lockFailure(const std::string& home);
    // "Unable to <action> in current state: <state>" (CoreSimulator code 405, exit 149).
    static SimctlFailure invalidState(const std::string& action, const std::string& state);
    // A POSIX error, such as a missing file (code 2).
    static SimctlFailure posix(int code, Strings description);

    static int exitStatusForCode(std::int64_t code);
};

} // namespace quorvel::standin
