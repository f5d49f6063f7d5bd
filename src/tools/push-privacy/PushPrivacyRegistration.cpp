/*
 * Registers the push and privacy tools, each with one function that builds its model and one that
 * builds its view, and adds the push commands. The functions hold the services and the registry by
 * reference, so both must outlive every later call.
 */
#include "tools/push-privacy/PushPrivacyRegistration.h"

#include "panels/ToolRegistry.h"
#include "platform/UserDefaults.h"
#include "tools/ToolServices.h"
#include "tools/push-privacy/PrivacyPermissionsView.h"
#include "tools/push-privacy/PrivacyPermissionsViewModel.h"
#include "tools/push-privacy/PushCommands.h"
#include "tools/push-privacy/PushSenderView.h"
#include "tools/push-privacy/PushSenderViewModel.h"

namespace quorvel {

void registerPushPrivacyTools(ToolRegistry& registry, const ToolServices& services)
{
    registry.add<PushSenderViewModel>(
        EdgeTool::push,
        [&services] {
            // The history store keeps a pointer to these defaults, so they must outlive the model.
            return std::make_unique<PushSenderViewModel>(services.selection, PushSenderService(services.run),
                                                         PushHistoryStore(*services.defaults));
        },
        [](PushSenderViewModel& model, QWidget* parent) -> QWidget* { return new PushSenderView(model, parent); });
    // The getter asks the registry each time it is called and holds no model itself, so the
    // commands act on the same model the registry gives for the tool.
    PushCommands::add(registry, [&registry] { return registry.model<PushSenderViewModel>(EdgeTool::push); });
    registry.add<PrivacyPermissionsViewModel>(
        EdgeTool::privacy,
        [&services] {
            return std::make_unique<PrivacyPermissionsViewModel>(services.selection,
                                                                 SimulatorPrivacyService(services.run));
        },
        [&services](PrivacyPermissionsViewModel& model, QWidget* parent) -> QWidget* {
            return new PrivacyPermissionsView(model, {.makeAppPicker = services.makeAppPicker}, parent);
        });
}

} // namespace quorvel
