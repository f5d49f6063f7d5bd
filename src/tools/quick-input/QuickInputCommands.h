#pragma once

#include "tools/CommandEntry.h"
#include "tools/quick-input/QuickInputCommandSnapshot.h"

#include <QList>

namespace quorvel {

class QuickInputViewModel;
class ToolRegistry;

// The palette's "Copy <field>" for each field kind of the selected profile, then "Clear Simulator
// Clipboard".
namespace QuickInputCommands {

QList<CommandEntry> entries(const SharedCommandContext& context, const QuickInputCommandSnapshot& snapshot,
                            ToolModelGetter<QuickInputViewModel> model);
void add(ToolRegistry& registry, ToolModelGetter<QuickInputViewModel> model);

} // namespace QuickInputCommands
} // namespace quorvel
