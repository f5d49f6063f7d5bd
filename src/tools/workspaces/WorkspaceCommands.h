#pragma once

#include "tools/CommandEntry.h"
#include "tools/workspaces/WorkspaceCommandsLink.h"

#include <QList>

namespace quorvel {

class ToolRegistry;

// The palette's "Open Workspace" for each readable stored workspace.
namespace WorkspaceCommands {

QList<CommandEntry> entries(const SharedCommandContext& context, const QList<WorkspaceCommandSummary>& workspaces,
                            ToolModelGetter<WorkspaceCommandsLink> link);
void add(ToolRegistry& registry, ToolModelGetter<WorkspaceCommandsLink> link);

} // namespace WorkspaceCommands
} // namespace quorvel
