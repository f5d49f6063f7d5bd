#pragma once

#include "tools/quick-input/QuickInputFieldKind.h"

#include "tools/CommandAvailability.h"

#include <QHash>
#include <QString>

#include <optional>

namespace quorvel {

// What the command palette offers of Quick Input at one moment: the selected profile's name,
// whether a copy of each kind can run (and why not), and whether a clear can act.
struct QuickInputCommandSnapshot {
    std::optional<QString> profileName;
    QHash<QuickInputFieldKind, CommandAvailability> availability;
    bool canClear = false;

    // What the palette holds before it has asked.
    static QuickInputCommandSnapshot empty() { return {}; }

    bool operator==(const QuickInputCommandSnapshot&) const = default;
};

} // namespace quorvel
