#include "toolbar/ToolbarStyleStore.h"

#include "platform/UserDefaults.h"

namespace quorvel {

EdgeToolbarPresentation ToolbarStyleStore::load() const
{
    const std::optional<PlistValue> stored = m_defaults->object(key);
    if (!stored)
        return fallbackEdgeToolbarPresentation;
    if (const QString* text = stored->string()) {
        if (auto presentation = edgeToolbarPresentationFromRawValue(*text); presentation && isAvailable(*presentation))
            return *presentation;
    }
    save(fallbackEdgeToolbarPresentation);
    return fallbackEdgeToolbarPresentation;
}

void ToolbarStyleStore::save(EdgeToolbarPresentation presentation) const
{
    // A failed write is logged by the defaults; the choice still holds for this session.
    (void)m_defaults->setString(key, rawValue(presentation));
}

} // namespace quorvel
