#pragma once

#include "simulator/SimulatorTargetStatus.h"

#include <QString>

#include <optional>

namespace quorvel {

// The texts of the collapse handle at the top of the tool column, and of the orange dot over it that
// asks for attention when the target simulator needs a choice, was lost, or cannot be told (the
// device list cannot be read). Their drawing comes with the column.
struct SimulatorTargetBadge {
    // The dot's tooltip and accessibility label; none when no dot is drawn.
    static std::optional<QString> message(const SimulatorTargetStatus& status);
};

struct EdgeCollapseHandle {
    static inline const QString chevron = QStringLiteral("chevron.right");
    // showsCollapsedToolbar: the panel mode is the collapsed toolbar.
    static QString helpText(bool showsCollapsedToolbar);
    static QString accessibilityLabel(bool showsCollapsedToolbar);
};

} // namespace quorvel
