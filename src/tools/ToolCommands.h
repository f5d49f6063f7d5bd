#pragma once

#include "panels/ToolRegistry.h"
#include "tools/CommandEntry.h"

#include <utility>

namespace quorvel {

// How a tool adds its palette commands to the registry, in one of two ways:
// - listed from the shared facts alone; with `whileModelIsThere` only when its model is there
//   (asking builds it), with `always` the model is reached only when a command runs;
// - listed from a copy of its model's state taken when the palette opens (`snapshot`), and only
//   when its model is there.
enum class ToolCommandsListed { whileModelIsThere, always };

template <class Model>
void addToolCommands(ToolRegistry& registry, EdgeTool tool, int order, ToolModelGetter<Model> model,
                     QList<CommandEntry> (*list)(const SharedCommandContext&, ToolModelGetter<Model>),
                     ToolCommandsListed listed = ToolCommandsListed::whileModelIsThere)
{
    registry.addCommands<ToolCommandSource>(tool, order, [model, list, listed]() -> ToolCommandList {
        if (listed == ToolCommandsListed::whileModelIsThere && !model())
            return {};
        return [model, list](const SharedCommandContext& context) {
            return list(context, model);
        };
    });
}

template <class Model, class Snapshot, class TakeSnapshot>
void addToolCommands(ToolRegistry& registry, EdgeTool tool, int order, ToolModelGetter<Model> model,
                     TakeSnapshot snapshot,
                     QList<CommandEntry> (*list)(const SharedCommandContext&, const Snapshot&, ToolModelGetter<Model>))
{
    registry.addCommands<ToolCommandSource>(tool, order, [model, snapshot, list]() -> ToolCommandList {
        const Model* current = model();
        if (!current)
            return {};
        return [taken = Snapshot(snapshot(*current)), model, list](const SharedCommandContext& context) {
            return list(context, taken, model);
        };
    });
}

} // namespace quorvel
