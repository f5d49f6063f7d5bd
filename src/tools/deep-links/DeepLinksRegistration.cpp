/*
 * Registers the Open URL tool with two factories, one for its model and one for its view, and then
 * adds its commands. The model factory fills the new model from its own stores before handing it
 * over. The view and the commands both work on the model the registry holds for this tool.
 */
#include "tools/deep-links/DeepLinksRegistration.h"

#include "panels/ToolRegistry.h"
#include "tools/ToolServices.h"
#include "tools/deep-links/DeepLinkCommands.h"
#include "tools/deep-links/DeepLinkLauncherView.h"
#include "tools/deep-links/DeepLinkLauncherViewModel.h"

#include "platform/SettingsListStore.h"

namespace quorvel {

void registerDeepLinksTool(ToolRegistry& registry, const ToolServices& services)
{
    // The model factory keeps a reference to the services, so they must outlive its last call.
    registry.add<DeepLinkLauncherViewModel>(
        EdgeTool::openURL,
        [&services] {
            // Its recents, then its favourites.
            auto model = std::make_unique<DeepLinkLauncherViewModel>(
                services.selection, DeepLinkLauncherService(services.run),
                DeepLinkHistoryStore(services.defaults.get()), DeepLinkFavoriteStore(services.defaults.get()),
                AppURLSchemeService(services.run));
            model->setRecents(model->historyStore().load());
            // One read gives both the usable favourites and the entries set aside, from which the
            // notice is worded.
            const DeepLinkFavoriteStore::Read favorites = model->favoriteStore().read();
            model->setFavorites(favorites.favorites);
            model->setFavoritesNotice(setAsideEntriesText(favorites.setAside, QStringLiteral("saved favorite"),
                                                          QStringLiteral("saved favorites")));
            return model;
        },
        [pasteboard = services.pasteboard](DeepLinkLauncherViewModel& model, QWidget* parent) -> QWidget* {
            // The handle was copied into the lambda; it is dereferenced here, so it must not be
            // null.
            return new DeepLinkLauncherView(model, *pasteboard, parent);
        });
    // The commands get a lookup instead of a model, which also ties them to the registry's
    // lifetime.
    DeepLinkCommands::add(registry,
                          [&registry] { return registry.model<DeepLinkLauncherViewModel>(EdgeTool::openURL); });
}

} // namespace quorvel
