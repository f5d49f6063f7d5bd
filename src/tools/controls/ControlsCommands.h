#pragma once

#include "tools/CommandEntry.h"

#include <QList>

namespace quorvel {

class SimulatorControlsViewModel;
class ToolRegistry;

// The palette's "Dark Appearance" and "Light Appearance".
namespace ControlsCommands {

QList<CommandEntry> entries(const SharedCommandContext& context, ToolModelGetter<SimulatorControlsViewModel> model);
void add(ToolRegistry& registry, ToolModelGetter<SimulatorControlsViewModel> model);

} // namespace ControlsCommands
} // namespace quorvel
