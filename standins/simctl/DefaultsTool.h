#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

namespace quorvel::standin {

// The device's `defaults` tool as `spawn <device> defaults …` runs it, for an app's domains in
// its data container (Library/Preferences/<domain>.plist):
//   -container <bundle id> export <domain> -        the domain as an XML property list
//   -container <bundle id> delete <domain> [<key>]  the whole domain, or one key
//   -container <bundle id> import <domain> -        replaces the domain with standard input
// A file keeps its format (binary or XML); a new one is binary. Failures exit 1.
namespace DefaultsTool {

// arguments: those after "defaults". Takes the state lock itself.
CommandResult run(const StandinState& state, const std::string& deviceArgument, const Strings& arguments);

} // namespace DefaultsTool
} // namespace quorvel::standin
