#pragma once

#include "tools/user-defaults/UserDefaultsError.h"

#include <QString>

#include <concepts>
#include <variant>

namespace quorvel {

// How the last read of the preferences stands.
class UserDefaultsLoadState {
public:
    struct Failed {
        UserDefaultsError error;
        bool operator==(const Failed&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    struct Loaded {
        bool operator==(const Loaded&) const = default;
    };
    using Case = std::variant<Failed, Idle, Loading, Loaded>;

    UserDefaultsLoadState() : value(Idle{}) { }
    template <typename T>
    requires std::constructible_from<Case, T> UserDefaultsLoadState(T c) : value(std::move(c)) { }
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
    bool operator==(const UserDefaultsLoadState&) const = default;

    Case value;
};

} // namespace quorvel
