#pragma once

#include "simulator/SimctlRunner.h"

namespace quorvel {

// The runner laid over `run` that every service of the program shares. A `simctl listapps <udid>`
// asked for while the same listing is under way waits for that child instead of starting another,
// so callers that ask at once run one child; one that asks after it ended starts a new one.
//
// A listing is joined only while no command that may change a simulator (any but a read) has
// started or ended since it started: whoever asks after a change sees the change.
//
// A caller's stop answers that caller at once with Cancelled; the child is stopped once no caller
// waits for it. Every other command, and start(), passes through.
SimctlRunner sharingAppListings(SimctlRunner run);

} // namespace quorvel
