#pragma once

#include "simulator/SimulatorApp.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// The Apps panel's kind filter. The raw values are also the labels of its segments.
enum class SimulatorAppFilter { all, user, system };

namespace SimulatorAppFilters {

// In declaration order.
QList<SimulatorAppFilter> allCases();
QString rawValue(SimulatorAppFilter filter);
// Exactly "All", "User" or "System"; nothing for any other text.
std::optional<SimulatorAppFilter> fromRawValue(const QString& text);
// Apps of a kind other than user or system pass only `all`.
bool keeps(SimulatorAppFilter filter, const SimulatorApp& app);

} // namespace SimulatorAppFilters
} // namespace quorvel
