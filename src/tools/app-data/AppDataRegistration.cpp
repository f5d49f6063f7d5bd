/*
 * Hands the registry what it needs to run the App Data tool: a factory for the model, a factory
 * for the view on that model, and the step to take at quit. The commands are added last and work
 * on that same model, which they get through the registry. The factories hold the services by
 * reference and the commands hold the registry by reference, so both must outlive these callbacks.
 */
#include "tools/app-data/AppDataRegistration.h"

#include "panels/ToolRegistry.h"
#include "platform/FileManagerReveal.h"
#include "selection/SharedTargetSelection.h"
#include "tools/ToolServices.h"
#include "tools/app-data/AppDataCommands.h"
#include "tools/app-data/AppDataFileOperations.h"
#include "tools/app-data/AppDataResetView.h"
#include "tools/app-data/AppDataResetViewModel.h"

#include <QPointer>

namespace quorvel {

ToolRegistry::Steps<AppDataModelLink> appDataSteps()
{
    // At quit the staged copy kept for a retry goes.
    return {.quit = [](AppDataModelLink& model) {
        model.discardRecoveryCopy();
    }};
}

void registerAppDataTool(ToolRegistry& registry, const ToolServices& services)
{
    registry.add<AppDataResetViewModel>(
        EdgeTool::appData,
        [&services] {
            // The callback below may be called after the selection is destroyed; the QPointer then
            // reads as null, where a captured reference would dangle.
            const QPointer<SharedTargetSelection> selection(&services.selection);
            const AppDataFileOperations& files = AppDataFileOperations::live();
            auto model = std::make_unique<AppDataResetViewModel>(
                services.selection,
                AppDataResetService(SimulatorAppService(services.run), SimulatorPrivacyService(services.run), files),
                SimulatorAppService(services.run), files, services.mutationGate,
                AppDataResetViewModel::Callbacks{.onAppsChanged =
                                                     [selection] {
                                                         if (selection && selection->selectedSimulatorUDID())
                                                             selection->refreshApps();
                                                     },
                                                 .reveal = &revealInFileManager});
            model->setOpenInSandbox(services.openInSandbox);
            return model;
        },
        [&services](AppDataResetViewModel& model, QWidget* parent) -> QWidget* {
            return new AppDataResetView(model, {.makeAppPicker = services.makeAppPicker}, parent);
        },
        ToolRegistry::stepsFor<AppDataResetViewModel>(appDataSteps()), ToolRegistry::Build::atLaunch);
    // The model is looked up at each call instead of being captured here, so the commands hold no
    // pointer to it between calls.
    AppDataCommands::add(registry, [&registry] { return registry.model<AppDataResetViewModel>(EdgeTool::appData); });
}

} // namespace quorvel
