#pragma once

#include "tools/CommandEntry.h"
#include "tools/scenarios/ScenarioCommandsLink.h"

#include <QList>

namespace quorvel {

class ToolRegistry;

// The palette's "Run Scenario" for each readable stored scenario, destructive when one of its
// steps resets an app's data.
namespace ScenarioCommands {

QList<CommandEntry> entries(const SharedCommandContext& context, const QList<ScenarioCommandSummary>& scenarios,
                            ToolModelGetter<ScenarioCommandsLink> link);
void add(ToolRegistry& registry, ToolModelGetter<ScenarioCommandsLink> link);

} // namespace ScenarioCommands
} // namespace quorvel
