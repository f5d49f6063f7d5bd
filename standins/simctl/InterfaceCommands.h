#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

namespace quorvel::standin {

// ui and status_bar: the device's interface settings and status-bar overrides, kept in its
// services/ folder (interface.json, status_bar.json) where the window stand-in reads them.
namespace InterfaceCommands {

// ui <device> appearance [light|dark] | increase_contrast [enabled|disabled]
//             | content_size [<size>|increment|decrement]
CommandResult ui(const StandinState& state, const Strings& arguments);
// status_bar <device> override <flag> <value> [<flag> <value>…] | list | clear
CommandResult statusBar(const StandinState& state, const Strings& arguments);

// The content sizes from smallest to largest.
const Strings& contentSizes();

} // namespace InterfaceCommands
} // namespace quorvel::standin
