#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

namespace quorvel::standin {

// `privacy <device> grant|revoke|reset <service> [<bundle id>]`. services/privacy.json maps each
// app to its decided services: {"<bundle id>": {"<service>": "granted" | "revoked"}}. A reset
// forgets the decision; `reset all` forgets every service; a reset without an app acts on every
// app. Grant and revoke need an app and an individual service.
namespace PrivacyCommand {

CommandResult run(const StandinState& state, const Strings& arguments);

} // namespace PrivacyCommand
} // namespace quorvel::standin
