#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorAppError.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of SimulatorAppOutcome.
struct SimulatorAppOutcomeCases {
    struct Success {
        QString message;
        bool operator==(const Success&) const = default;
    };
    struct Info {
        QString message;
        bool operator==(const Info&) const = default;
    };
    struct Failure {
        SimulatorAppError error;
        bool operator==(const Failure&) const = default;
    };

    using Case = std::variant<Success, Info, Failure>;
};

// How the Apps tool's last operation ended, as its banner shows it.
struct SimulatorAppOutcome : public CaseValue<SimulatorAppOutcomeCases> {
    using CaseValue::CaseValue;

    // The banner's text: the message, or the error's user message.
    QString message() const
    {
        if (const auto* failure = as<Failure>())
            return failure->error.message();
        if (const auto* info = as<Info>())
            return info->message;
        return std::get<Success>(value).message;
    }
};

} // namespace quorvel
