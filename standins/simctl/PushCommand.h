#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

namespace quorvel::standin {

// `push <device> <bundle id> <file>`: the payload file must hold a JSON object. Each delivery
// is a line of services/pushes.ndjson: {"time", "bundleIdentifier", "payload"}, the payload
// being the file's text unchanged.
namespace PushCommand {

CommandResult run(const StandinState& state, const Strings& arguments);

} // namespace PushCommand
} // namespace quorvel::standin
