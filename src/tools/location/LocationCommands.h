#pragma once

#include "tools/CommandEntry.h"
#include "tools/location/LocationPresetStore.h"

#include <QList>

namespace quorvel {

class LocationSimulatorViewModel;
class ToolRegistry;

// The palette's "Clear Location" and one "Set Location" per saved preset, in the presets' order.
namespace LocationCommands {

QList<CommandEntry> entries(const SharedCommandContext& context, const QList<LocationPreset>& presets,
                            ToolModelGetter<LocationSimulatorViewModel> model);
void add(ToolRegistry& registry, ToolModelGetter<LocationSimulatorViewModel> model);

} // namespace LocationCommands
} // namespace quorvel
