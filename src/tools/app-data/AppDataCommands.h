#pragma once

#include "tools/CommandEntry.h"

#include <QList>

namespace quorvel {

class AppDataResetViewModel;
class ToolRegistry;

// The palette's "Reset App Data" for each removable user app of a booted simulator; it opens the
// App Data tool on the reset's confirmation.
namespace AppDataCommands {

QList<CommandEntry> entries(const SharedCommandContext& context, ToolModelGetter<AppDataResetViewModel> model);
void add(ToolRegistry& registry, ToolModelGetter<AppDataResetViewModel> model);

} // namespace AppDataCommands
} // namespace quorvel
