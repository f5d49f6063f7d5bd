#pragma once

#include "tools/quick-input/QuickInputError.h"

#include <QString>

#include <concepts>
#include <variant>

namespace quorvel {

// The result of the last Quick Input action, shown on the panel's outcome line.
class QuickInputOutcome {
public:
    struct Copied {
        QString label;
        bool isSecret = false;
        QString simulatorName;
        QString simulatorUDID;
        bool operator==(const Copied&) const = default;
    };
    struct Cleared {
        QString simulatorName;
        bool operator==(const Cleared&) const = default;
    };
    // The clipboard no longer held what Quorvel copied, so it was left alone.
    struct ClearSkipped {
        QString simulatorName;
        bool operator==(const ClearSkipped&) const = default;
    };
    struct Failed {
        QuickInputError error;
        bool operator==(const Failed&) const = default;
    };
    using Case = std::variant<Copied, Cleared, ClearSkipped, Failed>;

    // An empty `copied`, for the containers and awaiters that need a value to begin with.
    QuickInputOutcome();
    template <typename T>
    requires std::constructible_from<Case, T> QuickInputOutcome(T c) : value(std::move(c)) { }
    static QuickInputOutcome failed(QuickInputError error) { return QuickInputOutcome(Failed{std::move(error)}); }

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
    // The error of a failed outcome; null otherwise.
    const QuickInputError* error() const
    {
        const auto* failed = as<Failed>();
        return failed ? &failed->error : nullptr;
    }

    QString message() const;

    bool operator==(const QuickInputOutcome&) const = default;

    Case value;
};

} // namespace quorvel
