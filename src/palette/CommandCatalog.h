#pragma once

#include "palette/CommandContext.h"
#include "tools/CommandEntry.h"

#include <QList>
#include <QUuid>

namespace quorvel {

// Turns one context snapshot into the whole ordered list of commands: the palette's own (opening
// each tool) and those the tools listed. Pure: it reads only the snapshot; each entry's run
// function captures copies of what it needs and reaches the live application only through the
// environment it is handed when it runs.
namespace CommandCatalog {

// The sections in order, entries bound to the selected simulator where they act on it.
QList<CommandEntry> entries(const CommandContext& context);

QList<CommandEntry> navigationEntries(const SharedCommandContext& context);

inline QString uuidKey(const QUuid& id)
{
    return commandEntityKey(id);
}

} // namespace CommandCatalog
} // namespace quorvel
