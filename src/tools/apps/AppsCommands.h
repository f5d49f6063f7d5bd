#pragma once

#include "tools/CommandEntry.h"

#include <QList>

namespace quorvel {

class AppsViewModel;
class ToolRegistry;

// The palette's commands for each listed app of a booted simulator: "Launch" and "Terminate", and
// in the files section "Open Sandbox" and "Inspect Data" (which open the Sandbox browser on it).
namespace AppsCommands {

QList<CommandEntry> appEntries(const SharedCommandContext& context, ToolModelGetter<AppsViewModel> model);
QList<CommandEntry> fileEntries(const SharedCommandContext& context, ToolModelGetter<AppsViewModel> model);
void add(ToolRegistry& registry, ToolModelGetter<AppsViewModel> model);

} // namespace AppsCommands
} // namespace quorvel
