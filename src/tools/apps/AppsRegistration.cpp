/*
 * Wires the Apps tool into the registry: one factory builds the model from the shared services, a
 * second builds the view on that model, and the commands reach the same model through a lookup by
 * tool.
 */
#include "tools/apps/AppsRegistration.h"

#include "panels/ToolRegistry.h"
#include "platform/FileManagerReveal.h"
#include "platform/MacPasteboardAccessing.h"
#include "selection/SharedTargetSelection.h"
#include "tools/ToolServices.h"
#include "tools/apps/AppsCommands.h"
#include "tools/apps/AppsView.h"
#include "tools/apps/AppsViewModel.h"

#include <QPointer>

namespace quorvel {

// Both arguments are captured by reference, so they must stay alive for as long as a factory or a
// command can run.
void registerAppsTool(ToolRegistry& registry, const ToolServices& services)
{
    registry.add<AppsViewModel>(
        EdgeTool::apps,
        [&services] {
            // The selection outlives the model.
            const QPointer<SharedTargetSelection> selection(&services.selection);
            auto model = std::make_unique<AppsViewModel>(
                services.selection, SimulatorAppService(services.run), services.mutationGate,
                AppsViewModel::Callbacks{.onAppsChanged =
                                             [selection] {
                                                 // With the selection destroyed or no simulator
                                                 // selected, the change is dropped without a refresh.
                                                 if (selection && selection->selectedSimulatorUDID())
                                                     selection->refreshApps();
                                             },
                                         .reveal = &revealInFileManager,
                                         .copy =
                                             [pasteboard = services.pasteboard](const QString& text) {
                                                 return pasteboard->writeString(text);
                                             }});
            model->setOpenInSandbox(services.openInSandbox);
            return model;
        },
        [&services](AppsViewModel& model, QWidget* parent) -> QWidget* {
            return new AppsView(model, services.appIcons, parent);
        },
        {}, ToolRegistry::Build::atLaunch);
    // The model is looked up at each call, not here, so no pointer to it is kept.
    AppsCommands::add(registry, [&registry] { return registry.model<AppsViewModel>(EdgeTool::apps); });
}

} // namespace quorvel
