#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorAppError.h"

#include <variant>

namespace quorvel {

// The cases of AppsListState.
struct AppsListStateCases {
    // The last listing failed, or there is no usable target; the error says why.
    struct Failed {
        SimulatorAppError error;
        bool operator==(const Failed&) const = default;
    };
    // Nothing listed for the current target and no listing under way.
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    // The apps hold the listing of the listed simulator.
    struct Loaded {
        bool operator==(const Loaded&) const = default;
    };

    using Case = std::variant<Failed, Idle, Loading, Loaded>;
};

// Where the Apps tool's listing stands.
struct AppsListState : public CaseValue<AppsListStateCases> {
    using CaseValue::CaseValue;
    AppsListState() : CaseValue(Idle{}) { }
};

} // namespace quorvel
