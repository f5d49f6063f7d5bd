#pragma once

#include "platform/CaseValue.h"
#include "tools/deep-links/DeepLinkError.h"
#include "tools/deep-links/DeepLinkLauncherService.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of DeepLinkOpenState.
struct DeepLinkOpenStateCases {
    struct Success {
        DeepLinkLaunchResult result;
        QString simulatorName; // the booted device's name when the open began
        bool operator==(const Success&) const = default;
    };
    struct Failure {
        DeepLinkError error;
        bool operator==(const Failure&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Opening {
        bool operator==(const Opening&) const = default;
    };

    using Case = std::variant<Success, Failure, Idle, Opening>;
};

// The outcome of the Open URL tool's last open, or the open that runs.
class DeepLinkOpenState : public CaseValue<DeepLinkOpenStateCases> {
public:
    using CaseValue::CaseValue;

    DeepLinkOpenState() : CaseValue(Idle{}) { }
};

} // namespace quorvel
