#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// The cases of SimulatorTargetStatus.
struct SimulatorTargetStatusCases {
    struct NeedsChoice {
        int bootedCount = 0;
        bool operator==(const NeedsChoice&) const = default;
    };
    struct Selected {
        SimulatorDevice device;
        bool operator==(const Selected&) const = default;
    };
    struct Lost {
        QString udid;
        std::optional<SimulatorDevice> lastKnown;
        bool operator==(const Lost&) const = default;
    };
    struct NoBootedSimulator {
        bool operator==(const NoBootedSimulator&) const = default;
    };

    using Case = std::variant<NeedsChoice, Selected, Lost, NoBootedSimulator>;
};

// How the chosen simulator stands against the devices present now.
class SimulatorTargetStatus : public CaseValue<SimulatorTargetStatusCases> {
public:
    using CaseValue::CaseValue;

    static SimulatorTargetStatus resolve(const std::optional<QString>& storedUDID, const QList<SimulatorDevice>& booted,
                                         const QList<SimulatorDevice>& all);
};

} // namespace quorvel
