#pragma once

#include "platform/CaseValue.h"

#include <QString>

#include <variant>

namespace quorvel {

// The cases of UserDefaultsError.
struct UserDefaultsErrorCases {
    struct AppNotInstalled {
        QString bundleIdentifier;
        bool operator==(const AppNotInstalled&) const = default;
    };
    // The message tells what to type.
    struct InvalidValue {
        QString message;
        bool operator==(const InvalidValue&) const = default;
    };
    // The message is a diagnostic of the defaults tool or of the process runner.
    struct CommandFailed {
        QString message;
        bool operator==(const CommandFailed&) const = default;
    };
    struct InvalidTarget {
        bool operator==(const InvalidTarget&) const = default;
    };
    struct SimulatorNotBooted {
        bool operator==(const SimulatorNotBooted&) const = default;
    };
    struct KeyNotFound {
        bool operator==(const KeyNotFound&) const = default;
    };
    struct EmptyKey {
        bool operator==(const EmptyKey&) const = default;
    };
    struct KeyExists {
        bool operator==(const KeyExists&) const = default;
    };
    struct ValueTooLarge {
        bool operator==(const ValueTooLarge&) const = default;
    };
    struct UnsupportedValue {
        bool operator==(const UnsupportedValue&) const = default;
    };
    struct Unreadable {
        bool operator==(const Unreadable&) const = default;
    };
    struct StaleTarget {
        bool operator==(const StaleTarget&) const = default;
    };
    struct MutationInProgress {
        bool operator==(const MutationInProgress&) const = default;
    };
    struct NotVerified {
        bool operator==(const NotVerified&) const = default;
    };

    using Case = std::variant<AppNotInstalled, InvalidValue, CommandFailed, InvalidTarget, SimulatorNotBooted,
                              KeyNotFound, EmptyKey, KeyExists, ValueTooLarge, UnsupportedValue, Unreadable,
                              StaleTarget, MutationInProgress, NotVerified>;
};

// Every failure of the UserDefaults editor, each case with the sentence the user reads. It is also
// what a failed read or change leaves in the editor's state.
class UserDefaultsError : public CaseValue<UserDefaultsErrorCases> {
public:
    using CaseValue::CaseValue;

    // The user message, exactly.
    QString message() const;
};

} // namespace quorvel
