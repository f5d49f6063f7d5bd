#pragma once

#include "toolbar/EdgeTool.h"
#include "tools/CommandEntry.h"
#include "tools/SharedCommandContext.h"

#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

class CommandEnvironmentProviding;

// Everything the catalogue needs, copied from the application in one pass on the main thread when
// the palette is presented: the shared facts and each tool's commands as they stood then. Later
// changes of the application do not reach it.
struct CommandContext : SharedCommandContext {
    // By their place in the palette's list (lower first).
    std::vector<std::pair<int, ToolCommandList>> toolCommands;

    // The empty context: nothing selected, nothing listed but the palette's own commands.
    static const CommandContext& empty();
    // activeTool: the tool whose panel is open, none when no panel is.
    static CommandContext make(const CommandEnvironmentProviding& environment, std::optional<EdgeTool> activeTool);
};

} // namespace quorvel
