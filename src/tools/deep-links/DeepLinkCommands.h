#pragma once

#include "tools/CommandEntry.h"
#include "tools/deep-links/DeepLinkFavoriteStore.h"

#include <QList>

namespace quorvel {

class DeepLinkLauncherViewModel;
class ToolRegistry;

// The palette's "Open Deep Link" for each saved favourite, in the favourites' order.
namespace DeepLinkCommands {

QList<CommandEntry> entries(const SharedCommandContext& context, const QList<DeepLinkFavorite>& favorites,
                            ToolModelGetter<DeepLinkLauncherViewModel> model);
void add(ToolRegistry& registry, ToolModelGetter<DeepLinkLauncherViewModel> model);

} // namespace DeepLinkCommands
} // namespace quorvel
