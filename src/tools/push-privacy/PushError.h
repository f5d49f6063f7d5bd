#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorTargetStatus.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of PushError.
struct PushErrorCases {
    // The message is the validator's own sentence.
    struct InvalidPayload {
        QString message;
        bool operator==(const InvalidPayload&) const = default;
    };
    struct SendFailed {
        QString reason;
        bool operator==(const SendFailed&) const = default;
    };
    struct NoSimulator {
        bool operator==(const NoSimulator&) const = default;
    };
    struct NoApp {
        bool operator==(const NoApp&) const = default;
    };

    // Whether the selected simulator is booted is not known, as the device list cannot be read.
    using SimulatorStateUnknown = quorvel::SimulatorStateUnknown;

    using Case = std::variant<InvalidPayload, SendFailed, NoSimulator, NoApp, SimulatorStateUnknown>;
};

// Every failure of the Push tool, each with the message the user reads.
class PushError : public CaseValue<PushErrorCases> {
public:
    using CaseValue::CaseValue;

    QString message() const;
};

} // namespace quorvel
