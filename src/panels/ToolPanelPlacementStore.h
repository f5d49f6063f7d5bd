#pragma once

#include "panels/ToolPanelPlacement.h"

#include <QString>

#include <memory>
#include <optional>

namespace quorvel {

class UserDefaults;

// Keeps a detached tool panel's place across launches, as JSON bytes in the user defaults.
class ToolPanelPlacementStore {
public:
    static inline const QString key = QStringLiteral("Quorvel.ToolPanel.detachedPlacement");

    explicit ToolPanelPlacementStore(std::shared_ptr<UserDefaults> defaults) : m_defaults(std::move(defaults)) { }

    // Nothing when the key is absent or does not decode; an undecodable value stays stored.
    std::optional<PersistedToolPanelPlacement> load() const;
    // Nothing (or a value without a JSON form) removes the key.
    void save(const std::optional<PersistedToolPanelPlacement>& placement) const;

    UserDefaults& defaults() const { return *m_defaults; }

private:
    std::shared_ptr<UserDefaults> m_defaults;
};

} // namespace quorvel
