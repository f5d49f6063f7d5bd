#pragma once

#include "platform/CaseValue.h"
#include "tools/user-defaults/UserDefaultsError.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of UserDefaultsOutcome.
struct UserDefaultsOutcomeCases {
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
};

// The result of the last operation, shown as the panel's banner.
class UserDefaultsOutcome : public CaseValue<UserDefaultsOutcomeCases> {
public:
    using CaseValue::CaseValue;

    bool isFailure() const { return is<Failure>(); }
    // The banner's text: the message, or the error's message.
    QString message() const;
};

} // namespace quorvel
