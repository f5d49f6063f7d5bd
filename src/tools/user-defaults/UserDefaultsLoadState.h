/*
 * Tells how a read stands as one of four cases, of which only the failed one carries data, its
 * error. Two failures are equal when their errors are.
 */
#pragma once

#include "platform/CaseValue.h"
#include "tools/user-defaults/UserDefaultsError.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of UserDefaultsLoadState.
struct UserDefaultsLoadStateCases {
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
};

// How the last read of the preferences stands.
class UserDefaultsLoadState : public CaseValue<UserDefaultsLoadStateCases> {
public:
    using CaseValue::CaseValue;

    // Names Idle because a variant made by default would hold its first alternative, Failed.
    UserDefaultsLoadState() : CaseValue(Idle{}) { }
};

} // namespace quorvel
