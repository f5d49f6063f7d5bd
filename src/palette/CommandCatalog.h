#pragma once

#include "palette/CommandContext.h"
#include "tools/CommandEntry.h"

#include <QList>
#include <QUuid>

namespace quorvel {

// Turns one context snapshot into the whole ordered list of commands. Pure: it reads only the
// snapshot; each entry's run function captures copies of what it needs and reaches the live
// application only through the environment it is handed when it runs.
namespace CommandCatalog {

// The sections in order, entries bound to the selected simulator where they act on it.
QList<CommandEntry> entries(const CommandContext& context);

QList<CommandEntry> navigationEntries(const CommandContext& context);
QList<CommandEntry> simulatorEntries(const CommandContext& context);
QList<CommandEntry> appEntries(const CommandContext& context);
QList<CommandEntry> fileEntries(const CommandContext& context);
QList<CommandEntry> deepLinkEntries(const CommandContext& context);
QList<CommandEntry> scenarioEntries(const CommandContext& context);
QList<CommandEntry> resetAppDataEntries(const CommandContext& context);
QList<CommandEntry> quickInputEntries(const CommandContext& context);
QList<CommandEntry> workspaceEntries(const CommandContext& context);

inline QString uuidKey(const QUuid& id)
{
    return commandEntityKey(id);
}
inline QString bootedReason()
{
    return noBootedSimulatorReason();
}

} // namespace CommandCatalog
} // namespace quorvel
