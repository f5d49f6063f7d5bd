#pragma once

#include <QString>

#include <concepts>
#include <optional>
#include <variant>

namespace quorvel {

// Why the URL schemes an app declares could not be read, each case with the sentence the user
// reads. A simctl failure carries the tool's diagnostic as its reason, never part of the message.
class AppURLSchemeError {
public:
    struct SimctlFailed {
        QString reason;
        bool operator==(const SimctlFailed&) const = default;
    };
    struct AppNotInstalled {
        bool operator==(const AppNotInstalled&) const = default;
    };
    struct InvalidSimulator {
        bool operator==(const InvalidSimulator&) const = default;
    };
    struct InfoPlistMissing {
        bool operator==(const InfoPlistMissing&) const = default;
    };
    struct InfoPlistUnreadable {
        bool operator==(const InfoPlistUnreadable&) const = default;
    };

    using Case = std::variant<SimctlFailed, AppNotInstalled, InvalidSimulator, InfoPlistMissing, InfoPlistUnreadable>;

    template <typename T>
    requires std::constructible_from<Case, T> AppURLSchemeError(T c) : value(std::move(c)) { }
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

    // The user message, exactly.
    QString message() const;
    std::optional<QString> reason() const;

    bool operator==(const AppURLSchemeError&) const = default;

    Case value;
};

} // namespace quorvel
