#pragma once

#include "platform/CaseValue.h"
#include "simulator/SandboxError.h"
#include "simulator/SandboxItem.h"

#include <QList>

#include <variant>

namespace quorvel {

// The cases of SandboxLoadState.
struct SandboxLoadStateCases {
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
};

// What the Sandbox browser's listing area shows.
class SandboxLoadState : public CaseValue<SandboxLoadStateCases> {
public:
    using CaseValue::CaseValue;
};

} // namespace quorvel
