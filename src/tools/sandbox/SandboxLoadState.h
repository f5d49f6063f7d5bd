#pragma once

#include "simulator/SandboxError.h"
#include "simulator/SandboxItem.h"

#include <QList>

#include <concepts>
#include <variant>

namespace quorvel {

// What the Sandbox browser's listing area shows.
class SandboxLoadState {
public:
    // The items of the current folder in the listing's order, or the root list.
    struct Loaded {
        QList<SandboxItem> items;
        bool operator==(const Loaded&) const = default;
    };
    // The session cannot be started, or the current folder cannot be listed.
    struct Failure {
        SandboxError error;
        bool operator==(const Failure&) const = default;
    };
    // No session has been attempted yet.
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    // A container lookup or a folder listing is running.
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    // The current folder has no entries to show.
    struct Empty {
        bool operator==(const Empty&) const = default;
    };

    using Case = std::variant<Loaded, Failure, Idle, Loading, Empty>;

    template <typename T>
    requires std::constructible_from<Case, T> SandboxLoadState(T c) : value(std::move(c)) { }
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

    bool operator==(const SandboxLoadState&) const = default;

    Case value;
};

} // namespace quorvel
