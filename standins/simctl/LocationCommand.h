#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

namespace quorvel::standin {

// `location <device> set <lat>,<lon> | clear | start [--speed=<m/s>] [--] <lat>,<lon>… | list |
// run <name>`. What the device simulates is kept in services/location.json:
//   {"mode": "point", "latitude", "longitude"}  {"mode": "route", "speed" (when given), "points": [[lat, lon]…]}
//   {"mode": "scenario", "scenario"}            {"mode": "none"} (cleared)
namespace LocationCommand {

CommandResult run(const StandinState& state, const Strings& arguments);

} // namespace LocationCommand
} // namespace quorvel::standin
