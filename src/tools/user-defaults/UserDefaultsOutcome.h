#pragma once

#include "tools/user-defaults/UserDefaultsError.h"

#include <QString>

#include <concepts>
#include <variant>

namespace quorvel {

// The result of the last operation, shown as the panel's banner.
class UserDefaultsOutcome {
public:
    struct Success {
        QString message;
        bool operator==(const Success&) const = default;
    };
    struct Info {
        QString message;
        bool operator==(const Info&) const = default;
    };
    struct Failure {
        UserDefaultsError error;
        bool operator==(const Failure&) const = default;
    };
    using Case = std::variant<Success, Info, Failure>;

    template <typename T>
    requires std::constructible_from<Case, T> UserDefaultsOutcome(T c) : value(std::move(c)) { }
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
    bool isFailure() const { return is<Failure>(); }
    // The banner's text: the message, or the error's message.
    QString message() const;

    bool operator==(const UserDefaultsOutcome&) const = default;

    Case value;
};

} // namespace quorvel
