#pragma once

#include "tools/deep-links/DeepLinkError.h"
#include "tools/deep-links/DeepLinkLauncherService.h"

#include <QString>

#include <concepts>
#include <variant>

namespace quorvel {

// The outcome of the Open URL tool's last open, or the open that runs.
class DeepLinkOpenState {
public:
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

    DeepLinkOpenState() : value(Idle{}) { }
    template <typename T>
    requires std::constructible_from<Case, T> DeepLinkOpenState(T c) : value(std::move(c)) { }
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

    bool operator==(const DeepLinkOpenState&) const = default;

    Case value;
};

} // namespace quorvel
