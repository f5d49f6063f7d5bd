#pragma once

#include "Diagnostics.h"
#include "StandinState.h"

namespace quorvel::standin {

// listapps, appinfo, get_app_container, install, uninstall, launch, terminate.
// Arguments are those after the verb; the command table has checked their number.
namespace AppCommands {

CommandResult listApps(const StandinState& state, const Strings& arguments);
CommandResult appInfo(const StandinState& state, const Strings& arguments);
CommandResult getAppContainer(const StandinState& state, const Strings& arguments);
CommandResult install(const StandinState& state, const Strings& arguments);
CommandResult uninstall(const StandinState& state, const Strings& arguments);
CommandResult launch(const StandinState& state, const Strings& arguments);
CommandResult terminate(const StandinState& state, const Strings& arguments);

// What appinfo reports for an app that is not installed (exit 3); verbs that name an app the
// real tool looks up the same way fail with it too.
SimctlFailure notInstalled(const std::string& bundleIdentifier);

// Marks an app running and returns its process id (the same one when it already runs).
std::int64_t startApp(AppRegistry& registry, const std::string& bundleIdentifier);

} // namespace AppCommands
} // namespace quorvel::standin
