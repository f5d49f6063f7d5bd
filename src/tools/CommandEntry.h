#pragma once

#include "tools/CommandAction.h"
#include "tools/CommandExecutionResult.h"

#include <QCoroTask>
#include <QUuid>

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

// Where each tool's commands stand in the palette's list; the list is by section, not by tool.
namespace CommandOrder {
constexpr int navigation = 0;
constexpr int capture = 10;
constexpr int appearance = 20;
constexpr int location = 30;
constexpr int apps = 40;
constexpr int files = 50;
constexpr int deepLinks = 60;
constexpr int push = 70;
constexpr int scenarios = 80;
constexpr int resetAppData = 90;
constexpr int quickInput = 100;
constexpr int workspaces = 110;
} // namespace CommandOrder

// Upper-case 8-4-4-4-12, the entity key of stored items in command ids.
inline QString commandEntityKey(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

inline QString noBootedSimulatorReason()
{
    return QStringLiteral("No booted simulator selected.");
}

inline CommandEntry makeCommandEntry(CommandAction action, CommandRun run)
{
    return CommandEntry{.action = std::move(action), .run = std::move(run), .boundSimulatorUDID = std::nullopt};
}

} // namespace quorvel
