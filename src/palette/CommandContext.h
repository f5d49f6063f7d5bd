#pragma once

#include "toolbar/EdgeTool.h"
#include "tools/ScenarioCommandsLink.h"
#include "tools/SharedCommandContext.h"
#include "tools/WorkspaceCommandsLink.h"
#include "tools/deep-links/DeepLinkFavoriteStore.h"
#include "tools/location/LocationPresetStore.h"
#include "tools/quick-input/QuickInputCommandSnapshot.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

class CommandEnvironmentProviding;
class ToolRegistry;

// Everything the catalogue needs, copied from the application in one pass on the main thread when
// the palette is presented. Later changes of the application do not reach it.
struct CommandContext : SharedCommandContext {
    QList<LocationPreset> locationPresets;
    QList<DeepLinkFavorite> deepLinkFavorites;
    QList<ScenarioCommandSummary> scenarios;
    QList<WorkspaceCommandSummary> workspaces;
    QuickInputCommandSnapshot quickInput;
    // Whether the tools behind the optional sections exist; without them those sections are left
    // out rather than offering commands that cannot run.
    bool hasAppsTool = false;
    bool hasAppDataTool = false;
    bool hasScreenshotTool = false;
    bool hasRecordingTool = false;
    bool hasScenariosTool = false;
    bool hasWorkspacesTool = false;
    // The registry whose tools add their own commands; without one only the palette's own are listed.
    const ToolRegistry* tools = nullptr;

    bool operator==(const CommandContext&) const = default;

    // The empty context: nothing selected, nothing listed.
    static const CommandContext& empty();
    // activeTool: the tool whose panel is open, none when no panel is.
    static CommandContext make(const CommandEnvironmentProviding& environment, std::optional<EdgeTool> activeTool);
};

} // namespace quorvel
