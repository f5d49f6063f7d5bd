/*
 * Registers the scenarios tool with the registry as a pair of factories, one for the model and one
 * for its view, and then adds the tool's commands. The model factory assembles the library,
 * preflight and executor from the shared services and moves them into the model. Both factories
 * hold the services by reference, so the services must outlive every call to them.
 */
#include "tools/scenarios/ScenariosRegistration.h"

#include "panels/ToolRegistry.h"
#include "platform/UserDefaults.h"
#include "tools/ToolServices.h"
#include "tools/app-data/AppDataFileOperations.h"
#include "tools/location/LocationRouteLibrary.h"
#include "tools/scenarios/ScenarioCommands.h"
#include "tools/scenarios/ScenariosView.h"
#include "tools/scenarios/ScenariosViewModel.h"

namespace quorvel {

void registerScenariosTool(ToolRegistry& registry, const ToolServices& services)
{
    // Taken only by scenario runs; it outlives the model, which the registry ends first.
    auto runGate = std::make_shared<SimulatorMutationGate>();
    // The model receives the run gate as a plain reference. Once this function returns, the copy
    // captured by the model factory is what keeps the gate alive.
    registry.add<ScenariosViewModel>(
        EdgeTool::scenarios,
        [&services, runGate] {
            const QString support = services.supportDirectory;
            ScenarioLibrary library(support + QStringLiteral("/Scenarios/scenarios.json"));
            ScenarioPreflight preflight(
                services.run, SimulatorAppService(services.run),
                LocationRouteLibrary(LocationPersistence(services.defaults.get(), LocationRouteLibrary::key),
                                     support + QStringLiteral("/Routes")));
            ScenarioExecutor executor(services.run, AppDataFileOperations::live());
            return std::make_unique<ScenariosViewModel>(services.selection, std::move(library), std::move(preflight),
                                                        std::move(executor), *runGate, services.mutationGate);
        },
        [&services](ScenariosViewModel& model, QWidget* parent) -> QWidget* {
            return new ScenariosView(model, services.selection, parent);
        },
        {}, ToolRegistry::Build::atLaunch);
    // The commands look the model up at each call instead of holding a pointer to it, so the
    // registry must outlive them.
    ScenarioCommands::add(registry, [&registry]() -> ScenarioCommandsLink* {
        return registry.model<ScenariosViewModel>(EdgeTool::scenarios);
    });
}

} // namespace quorvel
