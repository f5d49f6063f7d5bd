#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

namespace quorvel::standin {

// `spawn <device> <tool> …`: runs one of the device's own tools. The stand-in has two:
// `defaults` (DefaultsTool) and `log stream --style ndjson --level debug` (LogCommands).
// Each takes the state lock itself, for only as long as it needs it.
namespace SpawnCommand {

CommandResult run(const StandinState& state, const Strings& arguments);

} // namespace SpawnCommand
} // namespace quorvel::standin
