#pragma once

#include "tools/CommandAction.h"
#include "tools/CommandExecutionResult.h"
#include "tools/SharedCommandContext.h"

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
    // False for a command that acts on no one simulator (stopping a recording, clearing what was
    // copied): the palette then does not bind it to the selected simulator.
    bool isAboutSelectedSimulator = true;

    const CommandActionID& id() const { return action.id; }
};

// One tool's palette commands as they stood at one moment, listed for the palette's shared facts.
using ToolCommandList = std::function<QList<CommandEntry>(const SharedCommandContext& context)>;
// Called on the main thread when the palette opens: it copies what the tool's commands need, so
// that later changes of the application do not reach the list it returns. Tools add theirs to the
// tool registry under this type.
using ToolCommandSource = std::function<ToolCommandList()>;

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
// The program's own (About, updates, quit), where no status item offers them.
constexpr int application = 120;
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

// Why a command that needs the selected simulator booted cannot run: why its state is not known
// when the device list cannot be read, else that none booted is selected.
inline QString noBootedSimulatorReason(const SharedCommandContext& context)
{
    return context.targetProblem.value_or(noBootedSimulatorReason());
}

inline CommandEntry makeCommandEntry(CommandAction action, CommandRun run)
{
    return CommandEntry{.action = std::move(action), .run = std::move(run), .boundSimulatorUDID = std::nullopt};
}

// How a tool's commands reach its model when they are listed and when they run: null when a
// stand-in holds the tool's place.
template <class Model>
using ToolModelGetter = std::function<Model*()>;

// Why a command cannot run when its tool's model is not there (a stand-in holds its place).
inline QString toolUnavailableReason(EdgeTool tool)
{
    return title(tool) + QStringLiteral(" is not available.");
}

inline QString noLongerInstalledReason(const SimulatorApp& app)
{
    return app.label() + QStringLiteral(" is no longer installed.");
}

inline CommandAvailability bootedAvailability(const SharedCommandContext& context)
{
    return context.isSimulatorBooted ? CommandAvailability::available()
                                     : CommandAvailability::unavailable(noBootedSimulatorReason(context));
}

} // namespace quorvel
