#include "ToolPanelPlacementStore.h"

#include "platform/UserDefaults.h"

namespace quorvel {

std::optional<PersistedToolPanelPlacement> ToolPanelPlacementStore::load() const
{
    const auto stored = m_defaults->data(key);
    if (!stored || !*stored)
        return std::nullopt;
    return PersistedToolPanelPlacement::decoded(**stored);
}

void ToolPanelPlacementStore::save(const std::optional<PersistedToolPanelPlacement>& placement) const
{
    const std::optional<QByteArray> bytes = placement ? placement->encoded() : std::nullopt;
    // A write that fails leaves the value in memory; the next write saves again.
    if (bytes)
        (void)m_defaults->setData(key, *bytes);
    else
        (void)m_defaults->remove(key);
}

} // namespace quorvel
