#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

namespace quorvel::standin {

// io <device> screenshot [--type=png|jpeg] [--mask=ignored|alpha|black] <file>
// io <device> recordVideo [--codec=hevc|h264] [--force] <file>
// Both take the state lock only while they look the device up: a recording runs until SIGINT and
// must not keep other invocations waiting.
namespace IoCommands {

CommandResult run(const StandinState& state, const Strings& arguments);

} // namespace IoCommands
} // namespace quorvel::standin
