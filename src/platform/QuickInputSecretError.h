#pragma once

#include <QString>

#include <cstdint>
#include <concepts>
#include <variant>

namespace quorvel {

// Why the secret store could not do what it was asked.
class QuickInputSecretError {
public:
    // The store refused the request; `status` is its error code.
    struct Keychain {
        std::int32_t status = 0;
        bool operator==(const Keychain&) const = default;
    };
    struct NotFound {
        bool operator==(const NotFound&) const = default;
    };
    using Case = std::variant<Keychain, NotFound>;

    template <typename T>
    requires std::constructible_from<Case, T> QuickInputSecretError(T c) : value(std::move(c)) { }

    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }

    // The user message of each case, exactly.
    QString message() const;

    bool operator==(const QuickInputSecretError&) const = default;

    Case value;
};

} // namespace quorvel
