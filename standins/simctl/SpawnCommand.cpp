#include "SpawnCommand.h"

#include "DefaultsTool.h"
#include "LogCommands.h"

namespace quorvel::standin::SpawnCommand {

CommandResult run(const StandinState& state, const QStringList& arguments)
{
    const QString& tool = arguments[1];
    const QStringList toolArguments = arguments.mid(2);
    if (tool == QLatin1String("defaults"))
        return DefaultsTool::run(state, arguments[0], toolArguments);
    if (tool == QLatin1String("log")) {
        static const QStringList streamArguments {"stream", "--style", "ndjson", "--level", "debug"};
        if (toolArguments != streamArguments) {
            return std::unexpected(Diagnostics::usage(
                QStringLiteral("The stand-in's log only streams."),
                QStringLiteral("Usage: simctl spawn <device> log stream --style ndjson --level debug")));
        }
        return LogCommands::stream(state, arguments[0]);
    }
    {
        const StateLock lock = state.lock(LockMode::shared);
        if (const auto device = state.resolveBootedDevice(arguments[0]); !device)
            return std::unexpected(device.error());
    }
    return std::unexpected(Diagnostics::posix(
        2, {QStringLiteral("The stand-in's devices have no tool named “%1”; they run defaults and log.").arg(tool)}));
}

} // namespace quorvel::standin::SpawnCommand
