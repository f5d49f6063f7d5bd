#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

namespace quorvel::standin {

// `simctl standin-demo`: lays out the demo set (three devices, three user apps with icons,
// preferences, a SQLite database and a JSON file in their containers). Running it again
// replaces the demo devices with fresh ones under the same UDIDs; other devices stay.
namespace DemoCommand {

CommandResult run(const StandinState& state, const Strings& arguments);

} // namespace DemoCommand
} // namespace quorvel::standin
