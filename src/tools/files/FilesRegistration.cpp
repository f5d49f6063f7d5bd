#include "tools/files/FilesRegistration.h"

#include "panels/ToolRegistry.h"
#include "tools/ToolServices.h"
#include "tools/files/FileBridgeView.h"
#include "tools/files/FileBridgeViewModel.h"

namespace quorvel {

void registerFilesTool(ToolRegistry& registry, const ToolServices& services)
{
    registry.add<FileBridgeViewModel>(
        EdgeTool::files,
        [&services] {
            return std::make_unique<FileBridgeViewModel>(services.selection, FileBridgeService(services.run));
        },
        [&services](FileBridgeViewModel& model, QWidget* parent) -> QWidget* {
            return new FileBridgeView(model, {.makeAppPicker = services.makeAppPicker}, parent);
        });
}

} // namespace quorvel
