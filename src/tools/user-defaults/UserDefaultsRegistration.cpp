/*
 * Registers the tool with two factories: one makes the model from the shared services, the other
 * makes the view on that model.
 */
#include "tools/user-defaults/UserDefaultsRegistration.h"

#include "panels/ToolRegistry.h"
#include "platform/UserDefaults.h"
#include "tools/ToolServices.h"
#include "tools/user-defaults/UserDefaultsView.h"
#include "tools/user-defaults/UserDefaultsViewModel.h"

namespace quorvel {

void registerUserDefaultsTool(ToolRegistry& registry, const ToolServices& services)
{
    registry.add<UserDefaultsViewModel>(
        EdgeTool::userDefaults,
        [&services] {
            // Both factories hold `services` by reference, so it must outlive their last call. Its
            // `defaults` is dereferenced here and must be set by then.
            return std::make_unique<UserDefaultsViewModel>(
                services.selection, SimulatorUserDefaultsService(services.run),
                UserDefaultsFavoritesStore(*services.defaults), services.mutationGate, services.pasteboard);
        },
        [&services](UserDefaultsViewModel& model, QWidget* parent) -> QWidget* {
            return new UserDefaultsView(model, {.makeAppPicker = services.makeAppPicker}, parent);
        });
}

} // namespace quorvel
