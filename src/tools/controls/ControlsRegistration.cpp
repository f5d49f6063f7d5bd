/*
 * Registers the Controls tool by giving the registry one factory for the model and one for its
 * view, then adds the palette commands.
 */
#include "tools/controls/ControlsRegistration.h"

#include "panels/ToolRegistry.h"
#include "tools/ToolServices.h"
#include "tools/controls/ControlsCommands.h"
#include "tools/controls/SimulatorControlsView.h"
#include "tools/controls/SimulatorControlsViewModel.h"

namespace quorvel {

void registerControlsTool(ToolRegistry& registry, const ToolServices& services)
{
    // The model factory keeps a reference to the services and reads them only when it runs, so
    // they must outlive it.
    registry.add<SimulatorControlsViewModel>(
        EdgeTool::controls,
        [&services] {
            return std::make_unique<SimulatorControlsViewModel>(
                services.selection, SimulatorControlsService(services.run),
                SimulatorControlsPersistence{.defaults = services.defaults.get(),
                                             .key = SimulatorControlsPersistence::standardKey()});
        },
        [](SimulatorControlsViewModel& model, QWidget* parent) -> QWidget* {
            return new SimulatorControlsView(model, parent);
        });
    // The getter asks the registry at each call instead of holding a model pointer. The registry
    // must outlive it.
    ControlsCommands::add(registry,
                          [&registry] { return registry.model<SimulatorControlsViewModel>(EdgeTool::controls); });
}

} // namespace quorvel
