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
    (void)m_defaults->setString(key, rawValue(fallbackEdgeToolbarPresentation));
    return fallbackEdgeToolbarPresentation;
}

} // namespace quorvel
