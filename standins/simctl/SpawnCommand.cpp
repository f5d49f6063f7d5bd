/*
 * Picks the device tool named by the second argument and hands it the device and the remaining
 * arguments. For an unknown tool the device is still looked up first, so a bad device is reported
 * ahead of a bad tool name.
 */
#include "SpawnCommand.h"

#include "DefaultsTool.h"
#include "LogCommands.h"

namespace quorvel::standin::SpawnCommand {

CommandResult run(const StandinState& state, const Strings& arguments)
{
    const std::string& tool = arguments[1];
    const Strings toolArguments = Text::from(arguments, 2);
    if (tool == "defaults")
        return DefaultsTool::run(state, arguments[0], toolArguments);
    if (tool == "log") {
        static const Strings streamArguments {"stream", "--style", "ndjson", "--level", "debug"};
        // The list must match word for word and in order; even the same options rearranged are
        // refused.
        if (toolArguments != streamArguments) {
            return std::unexpected(Diagnostics::usage(
                "The stand-in's log only streams.",
                "Usage: simctl spawn <device> log stream --style ndjson --level debug"));
        }
        return LogCommands::stream(state, arguments[0]);
    }
    {
        // The shared lock covers just this lookup and is released at the end of the block.
        const StateLock lock = state.lock(LockMode::shared);
        if (const auto device = state.resolveBootedDevice(arguments[0]); !device)
            return std::unexpected(device.error());
    }
    return std::unexpected(Diagnostics::posix(
        2, {"The stand-in's devices have no tool named “" + tool + "”; they run defaults and log."}));
}

} // namespace quorvel::standin::SpawnCommand
