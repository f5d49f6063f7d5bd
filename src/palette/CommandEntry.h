#pragma once

#include "palette/CommandAction.h"
#include "palette/CommandExecutionResult.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace quorvel {

class CommandEnvironmentProviding;

// Carries a command out on the main thread. Failures come back as results, never as exceptions.
// The closures hold copies of what they need and hand them to a coroutine by value, so a run
// never depends on the closure that started it staying alive.
using CommandRun = std::function<QCoro::Task<CommandExecutionResult>(CommandEnvironmentProviding& environment)>;

// One command of the catalogue: what is shown, how it runs and, for a command about the selected
// simulator, which simulator it was built for.
struct CommandEntry {
    CommandAction action;
    CommandRun run;
    std::optional<QString> boundSimulatorUDID;

    const CommandActionID& id() const { return action.id; }
};

} // namespace quorvel
