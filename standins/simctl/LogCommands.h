#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

namespace quorvel::standin {

// A device's log: services/log.ndjson holds its lines exactly as `log stream --style ndjson`
// prints them, one per line.
namespace LogCommands {

std::string logPath(const StandinState& state, const DeviceRecord& device);

// `spawn <device> log stream --style ndjson --level debug`. Takes the state lock only to find
// the device, never while it streams. Runs until SIGINT.
CommandResult stream(const StandinState& state, const std::string& deviceArgument);

// `standin-log <device> [--type <messageType>] [--app <bundle id>] [--subsystem <s>]
// [--category <c>] <message>…`: appends one real-shaped line to the device's log.
CommandResult append(const StandinState& state, const Strings& arguments);

} // namespace LogCommands
} // namespace quorvel::standin
