#pragma once

#include "toolbar/EdgeToolbarPresentation.h"

#include <QString>

namespace quorvel {

class UserDefaults;

// The chosen toolbar presentation under "Quorvel.Toolbar.style". Reading cleans: anything but an
// available presentation's raw value is replaced by the fallback.
class ToolbarStyleStore {
public:
    static inline const QString key = QStringLiteral("Quorvel.Toolbar.style");

    explicit ToolbarStyleStore(UserDefaults& defaults) : m_defaults(&defaults) { }

    UserDefaults& defaults() const { return *m_defaults; }
    EdgeToolbarPresentation load() const;
    void save(EdgeToolbarPresentation presentation) const;

private:
    UserDefaults* m_defaults;
};

} // namespace quorvel
