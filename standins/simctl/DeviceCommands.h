#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

namespace quorvel::standin {

// list, create, boot, shutdown, erase, delete.
namespace DeviceCommands {

CommandResult list(const StandinState& state, const Strings& arguments);
CommandResult create(const StandinState& state, const Strings& arguments);
CommandResult boot(const StandinState& state, const Strings& arguments);
CommandResult shutdown(const StandinState& state, const Strings& arguments);
CommandResult erase(const StandinState& state, const Strings& arguments);
CommandResult deleteDevice(const StandinState& state, const Strings& arguments);

// The device list document of `list devices --json`.
std::string deviceListJson(const StandinState& state);

} // namespace DeviceCommands
} // namespace quorvel::standin
