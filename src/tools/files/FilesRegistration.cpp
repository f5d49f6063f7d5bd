/*
 * Gives the registry two factories for the Files tool, one building the model and one building the
 * panel over it.
 */
#include "tools/files/FilesRegistration.h"

#include "panels/ToolRegistry.h"
#include "tools/ToolServices.h"
#include "tools/files/FileBridgeView.h"
#include "tools/files/FileBridgeViewModel.h"

namespace quorvel {

void registerFilesTool(ToolRegistry& registry, const ToolServices& services)
{
    // Both factories hold `services` by reference, so it must still exist whenever the registry
    // calls them.
    registry.add<FileBridgeViewModel>(
        EdgeTool::files,
        [&services] {
            FileBridgeService bridge(services.run);
            // Set before the bridge is moved into the model.
            bridge.journal = PartialCopyJournal::inSupportFolder(services.supportDirectory);
            return std::make_unique<FileBridgeViewModel>(services.selection, std::move(bridge));
        },
        [&services](FileBridgeViewModel& model, QWidget* parent) -> QWidget* {
            return new FileBridgeView(model, {.makeAppPicker = services.makeAppPicker}, parent);
        });
}

} // namespace quorvel
