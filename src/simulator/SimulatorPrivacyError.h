/*
 * Defines the failures of a privacy change as one variant of small structs, wrapped in a class
 * that adds the user's message. Cases with fields carry what the message needs; the empty ones are
 * told apart by type alone. SimulatorPrivacyService returns these as the error half of its result.
 */
#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorPrivacyAction.h"
#include "simulator/SimulatorPrivacyServiceType.h"
#include "simulator/SimulatorTargetStatus.h"

#include <QString>

#include <cstdint>
#include <variant>

namespace quorvel {

// The cases of SimulatorPrivacyError.
struct SimulatorPrivacyErrorCases {
    // Carries the identifier the caller asked for, so the message can name the app.
    struct AppNotInstalled {
        QString bundleIdentifier;
        bool operator==(const AppNotInstalled&) const = default;
    };
    struct UnsupportedService {
        QString name;
        bool operator==(const UnsupportedService&) const = default;
    };
    // Returned when a service and an action are each valid but not together: granting or revoking
    // all.
    struct UnsupportedAction {
        SimulatorPrivacyAction action;
        SimulatorPrivacyServiceType service;
        bool operator==(const UnsupportedAction&) const = default;
    };
    // Covers a command that gave no usable exit status: it could not be run, or a signal ended it.
    struct ProcessLaunchFailure {
        QString reason;
        bool operator==(const ProcessLaunchFailure&) const = default;
    };
    // A command that exited by itself with a nonzero status that has no case of its own. The
    // reason is the cleaned stderr text.
    struct ProcessFailure {
        std::int32_t status = 0;
        QString reason;
        bool operator==(const ProcessFailure&) const = default;
    };
    // No UDID was given, or the one given failed validation; no command has been run.
    struct SimulatorNotSelected {
        bool operator==(const SimulatorNotSelected&) const = default;
    };
    // Concluded from a command's exit status, so it can come from the app check or from the change
    // itself.
    struct SimulatorNotBooted {
        bool operator==(const SimulatorNotBooted&) const = default;
    };
    // A missing identifier and an empty one both end here; a malformed one is
    // InvalidBundleIdentifier.
    struct AppNotSelected {
        bool operator==(const AppNotSelected&) const = default;
    };
    struct InvalidBundleIdentifier {
        bool operator==(const InvalidBundleIdentifier&) const = default;
    };
    struct PrivacyStateNotInspectable {
        bool operator==(const PrivacyStateNotInspectable&) const = default;
    };
    // The change may or may not have been applied.
    struct OperationCancelled {
        bool operator==(const OperationCancelled&) const = default;
    };

    // Whether the selected simulator is booted is not known, as the device list cannot be read.
    using SimulatorStateUnknown = quorvel::SimulatorStateUnknown;

    using Case =
        std::variant<AppNotInstalled, UnsupportedService, UnsupportedAction, ProcessLaunchFailure, ProcessFailure,
                     SimulatorNotSelected, SimulatorNotBooted, AppNotSelected, InvalidBundleIdentifier,
                     PrivacyStateNotInspectable, OperationCancelled, SimulatorStateUnknown>;
};

// Every failure of a privacy change, each with the message the user reads.
class SimulatorPrivacyError : public CaseValue<SimulatorPrivacyErrorCases> {
public:
    using CaseValue::CaseValue;

    // Needs a text for each alternative of Case, so a new case must be given one in the visitor.
    QString message() const;
};

} // namespace quorvel
