/*
 * Adds the Workspaces tool to the registry: how its model is made, how a view is made for that
 * model, and the commands that reach the same model. The factories capture the services,
 * environment and palette by reference, so these must live as long as the registry can call them.
 */
#include "tools/workspaces/WorkspacesRegistration.h"

#include "panels/ToolRegistry.h"
#include "tools/ToolServices.h"
#include "tools/workspaces/WorkspaceCommands.h"
#include "tools/workspaces/WorkspacesView.h"
#include "tools/workspaces/WorkspacesViewModel.h"

namespace quorvel {

void registerWorkspacesTool(ToolRegistry& registry, const ToolServices& services)
{
    // Both extras must be in place before this call, as they are dereferenced at once.
    WorkspaceEnvironmentProviding& environment = *services.extras.get<WorkspaceEnvironmentProviding>();
    CommandPaletteViewModel& palette = *services.extras.get<CommandPaletteViewModel>();
    registry.add<WorkspacesViewModel>(
        EdgeTool::workspaces,
        [&services] {
            return std::make_unique<WorkspacesViewModel>(
                WorkspaceStore::load(WorkspaceStore::filePath(services.supportDirectory)));
        },
        [&environment, &palette](WorkspacesViewModel& model, QWidget* parent) -> QWidget* {
            return new WorkspacesView(model, environment, palette, parent);
        },
        {}, ToolRegistry::Build::atLaunch);
    // The model is looked up at each request, so the commands keep no pointer to it.
    WorkspaceCommands::add(registry, [&registry]() -> WorkspaceCommandsLink* {
        return registry.model<WorkspacesViewModel>(EdgeTool::workspaces);
    });
}

} // namespace quorvel
