#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// The case each tool's error has for a target whose state is not known, as the device list cannot
// be read: its message is the reason, the one every place that shows the target gives.
struct SimulatorStateUnknown {
    QString reason;
    bool operator==(const SimulatorStateUnknown&) const = default;
};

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
    // The device list cannot be read, so whether the chosen simulator (or any) is booted is not
    // known: `reason` says why, in the user's words. `lastKnown` is the chosen simulator's entry in
    // the last list that was read, if any.
    struct Unknown {
        std::optional<QString> udid;
        std::optional<SimulatorDevice> lastKnown;
        QString reason;
        bool operator==(const Unknown&) const = default;
    };

    using Case = std::variant<NeedsChoice, Selected, Lost, NoBootedSimulator, Unknown>;
};

// How the chosen simulator stands against the devices present now.
class SimulatorTargetStatus : public CaseValue<SimulatorTargetStatusCases> {
public:
    using CaseValue::CaseValue;

    // `listingProblem`: why the newest device list could not be read, if it could not. Then a
    // simulator missing from the booted devices of the last list read is not known to be missing.
    static SimulatorTargetStatus resolve(const std::optional<QString>& storedUDID, const QList<SimulatorDevice>& booted,
                                         const QList<SimulatorDevice>& all,
                                         const std::optional<QString>& listingProblem = std::nullopt);

    // The reason of Unknown; nothing for every other case.
    std::optional<QString> unknownReason() const;
};

} // namespace quorvel
