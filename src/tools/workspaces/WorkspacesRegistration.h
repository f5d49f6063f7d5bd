#pragma once

namespace quorvel {

class ToolRegistry;
struct ToolServices;

// The Workspaces tool, built at launch: its store read from its file at once, then the model that
// owns it. Its panel opens workspaces through the WorkspaceEnvironmentProviding and pins the
// commands of the CommandPaletteViewModel, both lent among the services' extras.
void registerWorkspacesTool(ToolRegistry& registry, const ToolServices& services);

} // namespace quorvel
