/*
 * Supplies the fixed folder entries that stand for the container's root, without looking at the
 * disk.
 */
#include "simulator/SandboxItem.h"

namespace quorvel {

const QList<SandboxItem>& SandboxItem::rootItems()
{
    // Built on the first call, once even when threads race, so the returned reference stays good
    // until static destruction.
    static const QList<SandboxItem> items = [] {
        QList<SandboxItem> folders;
        for (const char* name : {"Documents", "Library", "tmp"})
            folders.append(SandboxItem{.name = QLatin1String(name),
                                       .relativePath = QLatin1String(name),
                                       .kind = SandboxItemKind::directory,
                                       .size = std::nullopt,
                                       .modificationDate = std::nullopt,
                                       .isSymbolicLink = false});
        return folders;
    }();
    return items;
}

} // namespace quorvel
