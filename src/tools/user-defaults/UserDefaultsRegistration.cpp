#include "tools/user-defaults/UserDefaultsRegistration.h"

#include "panels/ToolRegistry.h"
#include "platform/UserDefaults.h"
#include "tools/ToolServices.h"
#include "tools/user-defaults/UserDefaultsView.h"
#include "tools/user-defaults/UserDefaultsViewModel.h"

namespace quorvel {

void registerUserDefaultsTool(ToolRegistry& registry, const ToolServices& services,
                              std::optional<ProcessRunWithInputClosure> run)
{
    registry.add<UserDefaultsViewModel>(
        EdgeTool::userDefaults,
        [&services, run = std::move(run)] {
            return std::make_unique<UserDefaultsViewModel>(
                services.selection,
                SimulatorUserDefaultsService(
                    run ? *run : makeProcessRunWithInputClosure(SimulatorUserDefaultsService::runTimeout)),
                UserDefaultsFavoritesStore(*services.defaults), services.mutationGate, services.pasteboard);
        },
        [&services](UserDefaultsViewModel& model, QWidget* parent) -> QWidget* {
            return new UserDefaultsView(model, {.makeAppPicker = services.makeAppPicker}, parent);
        });
}

} // namespace quorvel
