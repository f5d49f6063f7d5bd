#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

namespace quorvel::standin {

// openurl and addmedia: items handed to the device itself.
namespace DeliveryCommands {

CommandResult openUrl(const StandinState& state, const Strings& arguments);
CommandResult addMedia(const StandinState& state, const Strings& arguments);

bool isMediaFile(const std::string& fileName);

} // namespace DeliveryCommands
} // namespace quorvel::standin
