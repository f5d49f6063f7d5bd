#pragma once

#include "platform/CaseValue.h"

#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// The cases of AppURLSchemeError.
struct AppURLSchemeErrorCases {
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

    // simctl ran past its time-out of `after` seconds and was ended.
    struct NotAnswering {
        double after = 0;
        bool operator==(const NotAnswering&) const = default;
    };

    using Case = std::variant<SimctlFailed, AppNotInstalled, InvalidSimulator, InfoPlistMissing, InfoPlistUnreadable,
                              NotAnswering>;
};

// Why the URL schemes an app declares could not be read, each case with the sentence the user
// reads. A simctl failure carries the tool's diagnostic as its reason, never part of the message.
class AppURLSchemeError : public CaseValue<AppURLSchemeErrorCases> {
public:
    using CaseValue::CaseValue;

    // The user message, exactly.
    QString message() const;
    std::optional<QString> reason() const;
};

} // namespace quorvel
