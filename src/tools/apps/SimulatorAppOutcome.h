#pragma once

#include "simulator/SimulatorAppError.h"

#include <QString>

#include <variant>

namespace quorvel {

// How the Apps tool's last operation ended, as its banner shows it.
struct SimulatorAppOutcome {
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
    Case value;

    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }
    // The banner's text: the message, or the error's user message.
    QString message() const
    {
        if (const auto* failure = as<Failure>())
            return failure->error.message();
        if (const auto* info = as<Info>())
            return info->message;
        return std::get<Success>(value).message;
    }

    bool operator==(const SimulatorAppOutcome&) const = default;
};

} // namespace quorvel
