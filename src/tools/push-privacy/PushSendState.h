#pragma once

#include "tools/push-privacy/PushError.h"

#include <QString>

#include <concepts>
#include <variant>

namespace quorvel {

// The outcome of the Push tool's last operation.
struct PushSendState {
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

    PushSendState() = default;
    template <typename T>
    requires std::constructible_from<Case, T> PushSendState(T c) : value(std::move(c)) { }
    PushSendState(PushError error) : value(Failure{std::move(error)}) { }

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
    bool isSending() const { return is<Sending>(); }

    bool operator==(const PushSendState&) const = default;

    Case value = Idle{};
};

} // namespace quorvel
