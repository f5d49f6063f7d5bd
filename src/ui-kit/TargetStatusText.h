#pragma once

#include "simulator/SimulatorTargetStatus.h"

#include <QString>

#include <functional>

namespace quorvel {

// The one-line wording of a target status; `name` labels the selected device as it is shown on
// screen (see SimulatorDevice::shownDisambiguatedName).
QString targetStatusText(const SimulatorTargetStatus& status,
                         const std::function<QString(const SimulatorDevice&)>& name);

} // namespace quorvel
