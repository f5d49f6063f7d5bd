#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

namespace quorvel::standin {

// pbcopy, pbpaste, pbsync: the device's pasteboard, kept in services/pasteboard (mode 0600).
namespace PasteboardCommands {

// Reads standard input to its end before it takes the state lock, so a writer that never closes
// the pipe blocks no one else.
CommandResult copy(const StandinState& state, const Strings& arguments);
CommandResult paste(const StandinState& state, const Strings& arguments);
// pbsync host <device>: the X server's CLIPBOARD text onto the device.
CommandResult sync(const StandinState& state, const Strings& arguments);

std::string pasteboardPath(const StandinState& state, const DeviceRecord& device);

} // namespace PasteboardCommands
} // namespace quorvel::standin
