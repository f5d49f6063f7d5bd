#pragma once

#include <QString>

#include <concepts>
#include <variant>

namespace quorvel {

// Every failure of the Push tool, each with the message the user reads.
class PushError {
public:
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

    using Case = std::variant<InvalidPayload, SendFailed, NoSimulator, NoApp>;

    template <typename T>
    requires std::constructible_from<Case, T> PushError(T c) : value(std::move(c)) { }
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

    QString message() const;

    bool operator==(const PushError&) const = default;

    Case value;
};

} // namespace quorvel
