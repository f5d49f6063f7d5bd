#include "tools/deep-links/FavoriteSheetTarget.h"

#include "tools/deep-links/StoredURLList.h"

namespace quorvel {

QString FavoriteSheetTarget::id() const
{
    if (const auto* add = as<Add>())
        return QStringLiteral("add-") + add->urlString;
    return QStringLiteral("edit-") + StoredURLList::uuidText(as<Edit>()->favorite.id);
}

} // namespace quorvel
