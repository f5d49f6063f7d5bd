#pragma once

namespace quorvel {

class ToolRegistry;
struct ToolServices;
class CommandPaletteViewModel;
class WorkspaceEnvironmentProviding;

// The Workspaces tool, built at launch: its store read from its file at once, then the model that
// owns it. Its panel opens workspaces through the environment and pins the palette's commands.
void registerWorkspacesTool(ToolRegistry& registry, const ToolServices& services,
                            WorkspaceEnvironmentProviding& environment, CommandPaletteViewModel& palette);

} // namespace quorvel
