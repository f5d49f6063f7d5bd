#pragma once

#include "palette/CommandContext.h"
#include "palette/CommandEntry.h"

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
QList<CommandEntry> pushEntries(const CommandContext& context);
QList<CommandEntry> scenarioEntries(const CommandContext& context);
QList<CommandEntry> resetAppDataEntries(const CommandContext& context);
QList<CommandEntry> quickInputEntries(const CommandContext& context);
QList<CommandEntry> workspaceEntries(const CommandContext& context);

// The fixed test notifications of the push commands.
enum class PushTemplate { basicAlert, badge, silentBackground };
QString title(PushTemplate pushTemplate);
QString payload(PushTemplate pushTemplate);

// Upper-case 8-4-4-4-12, the entity key of stored items.
QString uuidKey(const QUuid& id);
inline QString bootedReason()
{
    return QStringLiteral("No booted simulator selected.");
}

} // namespace CommandCatalog
} // namespace quorvel
