#pragma once

#include "platform/CaseValue.h"
#include "tools/push-privacy/PushError.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of PushSendState.
struct PushSendStateCases {
    // simctl accepted the last send.
    struct Success {
        QString simulatorName;
        QString bundleIdentifier;
        bool operator==(const Success&) const = default;
    };
    // The last send, or the last format, failed.
    struct Failure {
        PushError error;
        bool operator==(const Failure&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Sending {
        bool operator==(const Sending&) const = default;
    };

    using Case = std::variant<Success, Failure, Idle, Sending>;
};

// The outcome of the Push tool's last operation.
struct PushSendState : public CaseValue<PushSendStateCases> {
    using CaseValue::CaseValue;
    PushSendState() : CaseValue(Idle{}) { }
    PushSendState(PushError error) : CaseValue(Failure{std::move(error)}) { }

    bool isSending() const { return is<Sending>(); }
};

} // namespace quorvel
