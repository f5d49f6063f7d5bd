#pragma once

#include "platform/CaseValue.h"

#include <QString>

#include <cstdint>
#include <variant>

namespace quorvel {

// The cases of QuickInputSecretError.
struct QuickInputSecretErrorCases {
    // The store refused the request; `status` is its error code.
    struct Keychain {
        std::int32_t status = 0;
        bool operator==(const Keychain&) const = default;
    };
    struct NotFound {
        bool operator==(const NotFound&) const = default;
    };
    // No Secret Service answers on the session bus (none is running, none can be started).
    struct ServiceUnavailable {
        bool operator==(const ServiceUnavailable&) const = default;
    };
    // The keyring is locked (a keyring that was restarted stays locked until the user unlocks it).
    struct Locked {
        bool operator==(const Locked&) const = default;
    };
    using Case = std::variant<Keychain, NotFound, ServiceUnavailable, Locked>;
};

// Why the secret store could not do what it was asked.
class QuickInputSecretError : public CaseValue<QuickInputSecretErrorCases> {
public:
    using CaseValue::CaseValue;

    // The user message of each case, exactly.
    QString message() const;
};

} // namespace quorvel
