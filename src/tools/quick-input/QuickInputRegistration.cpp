/*
 * Gives the registry one factory for the model and one for its view, then adds the tool's
 * commands, which find the model through the same registry.
 */
#include "tools/quick-input/QuickInputRegistration.h"

#include "panels/ToolRegistry.h"
#include "tools/ToolServices.h"
#include "tools/quick-input/QuickInputCommands.h"
#include "tools/quick-input/QuickInputView.h"
#include "tools/quick-input/QuickInputViewModel.h"

namespace quorvel {

void registerQuickInputTool(ToolRegistry& registry, const ToolServices& services)
{
    std::shared_ptr<QuickInputSecretStoring> secrets = services.extras.get<QuickInputSecretStoring>();
    // The model's factory holds services by reference, so services must still exist whenever it
    // runs; the secrets are shared with it.
    registry.add<QuickInputViewModel>(
        EdgeTool::quickInput,
        [&services, secrets = std::move(secrets)] {
            auto model = std::make_unique<QuickInputViewModel>(
                services.selection, QuickInputStore(services.defaults.get()), secrets,
                SimulatorPasteboardService(services.run, SimulatorPasteboardService::liveSleep()), services.pasteboard);
            // Restored before the model is handed out, so no view starts without them.
            model->restoreStoredProfiles();
            return model;
        },
        [](QuickInputViewModel& model, QWidget* parent) -> QWidget* { return new QuickInputView(model, parent); }, {},
        ToolRegistry::Build::atLaunch);
    QuickInputCommands::add(registry,
                            [&registry] { return registry.model<QuickInputViewModel>(EdgeTool::quickInput); });
}

} // namespace quorvel
