/*
 * Registers the Sandbox browser by giving the registry two factories, one that builds the model
 * with its services and one that builds the panel for that model.
 */
#include "tools/sandbox/SandboxRegistration.h"

#include "panels/ToolRegistry.h"
#include "tools/ToolServices.h"
#include "tools/sandbox/SandboxBrowserView.h"
#include "tools/sandbox/SandboxBrowserViewModel.h"

namespace quorvel {

void registerSandboxTool(ToolRegistry& registry, const ToolServices& services)
{
    // The data inspector is not the Sandbox's to build.
    const std::shared_ptr<SandboxInspectorFactory> inspector = services.extras.get<SandboxInspectorFactory>();
    SandboxInspectorFactory makeInspector = inspector ? *inspector : SandboxInspectorFactory{};
    // Both factories hold a reference to the services, which therefore have to live as long as the
    // registry may call them. The inspector factory is captured by value, and is a default one
    // when the extras have none.
    registry.add<SandboxBrowserViewModel>(
        EdgeTool::sandbox,
        [&services] {
            return std::make_unique<SandboxBrowserViewModel>(
                services.selection, SimulatorContainerService(services.run),
                SandboxFileSystemService{.journal = PartialCopyJournal::inSupportFolder(services.supportDirectory)});
        },
        [&services, makeInspector = std::move(makeInspector)](SandboxBrowserViewModel& model,
                                                              QWidget* parent) -> QWidget* {
            return new SandboxBrowserView(
                model, {.makeAppPicker = services.makeAppPicker, .makeInspector = makeInspector}, parent);
        });
}

} // namespace quorvel
