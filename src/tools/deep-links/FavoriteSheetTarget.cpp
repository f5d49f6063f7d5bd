/*
 * Turns a sheet target into a text key whose prefix keeps adding apart from editing.
 */
#include "tools/deep-links/FavoriteSheetTarget.h"

#include "platform/UUIDText.h"

namespace quorvel {

QString FavoriteSheetTarget::id() const
{
    if (const auto* add = as<Add>())
        return QStringLiteral("add-") + add->urlString;
    return QStringLiteral("edit-") + uuidText(as<Edit>()->favorite.id);
}

} // namespace quorvel
