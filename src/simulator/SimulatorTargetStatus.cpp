#include "simulator/SimulatorTargetStatus.h"

namespace quorvel {

SimulatorTargetStatus SimulatorTargetStatus::resolve(const std::optional<QString>& storedUDID,
                                                     const QList<SimulatorDevice>& booted,
                                                     const QList<SimulatorDevice>& all)
{
    if (!storedUDID) {
        // Even a single booted simulator is not chosen here; that is the selection's business.
        if (booted.isEmpty())
            return NoBootedSimulator{};
        return NeedsChoice{int(booted.size())};
    }
    for (const SimulatorDevice& device : booted)
        if (device.udid == *storedUDID)
            return Selected{device};
    for (const SimulatorDevice& device : all)
        if (device.udid == *storedUDID)
            return Lost{*storedUDID, device};
    return Lost{*storedUDID, std::nullopt};
}

} // namespace quorvel
