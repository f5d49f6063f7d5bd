#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorTargetStatus.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace quorvel {

// The cases of SimulatorControlsError.
struct SimulatorControlsErrorCases {
    // A simctl run that failed: its exit status when it exited, and the diagnostic or the runner's
    // own message.
    struct SimctlFailed {
        std::optional<std::int32_t> status;
        QString reason;
        bool operator==(const SimctlFailed&) const = default;
    };
    struct InvalidStatusBarValue {
        QString message;
        bool operator==(const InvalidStatusBarValue&) const = default;
    };
    struct NoSimulatorSelected {
        bool operator==(const NoSimulatorSelected&) const = default;
    };
    struct SimulatorNotBooted {
        bool operator==(const SimulatorNotBooted&) const = default;
    };
    struct PersistenceFailed {
        bool operator==(const PersistenceFailed&) const = default;
    };
    struct EmptyStatusBarOverride {
        bool operator==(const EmptyStatusBarOverride&) const = default;
    };

    // Whether the selected simulator is booted is not known, as the device list cannot be read.
    using SimulatorStateUnknown = quorvel::SimulatorStateUnknown;

    using Case = std::variant<SimctlFailed, InvalidStatusBarValue, NoSimulatorSelected, SimulatorNotBooted,
                              PersistenceFailed, EmptyStatusBarOverride, SimulatorStateUnknown>;
};

// Every failure of the simulator controls: the service, the building of an override and the
// stored draft. Each case with the sentence the user reads.
class SimulatorControlsError : public CaseValue<SimulatorControlsErrorCases> {
public:
    using CaseValue::CaseValue;

    // The user message, exactly.
    QString message() const;
};

} // namespace quorvel
