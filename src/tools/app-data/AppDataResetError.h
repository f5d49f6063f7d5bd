#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorTargetStatus.h"
#include "tools/app-data/AppDataResetStep.h"

#include <QString>

#include <variant>

namespace quorvel {

class SimulatorAppError;
class SimulatorPrivacyError;

// The cases of InvalidAppBundleReason.
struct InvalidAppBundleReasonCases {
    struct RequiresNewerOS {
        QString minimum; // the bundle's MinimumOSVersion exactly as read
        bool operator==(const RequiresNewerOS&) const = default;
    };
    struct NotAnAppFolder {
        bool operator==(const NotAnAppFolder&) const = default;
    };
    struct NoReadableInfoPlist {
        bool operator==(const NoReadableInfoPlist&) const = default;
    };
    struct NoBundleIdentifier {
        bool operator==(const NoBundleIdentifier&) const = default;
    };
    struct NotASimulatorBuild {
        bool operator==(const NotASimulatorBuild&) const = default;
    };

    using Case =
        std::variant<RequiresNewerOS, NotAnAppFolder, NoReadableInfoPlist, NoBundleIdentifier, NotASimulatorBuild>;
};

// Why a chosen .app was refused. The phrase continues "That .app can't be installed: ".
class InvalidAppBundleReason : public CaseValue<InvalidAppBundleReasonCases> {
public:
    using CaseValue::CaseValue;

    QString message() const;
};

// The cases of AppDataResetError.
struct AppDataResetErrorCases {
    struct SystemAppUnsupported {
        QString bundleIdentifier;
        bool operator==(const SystemAppUnsupported&) const = default;
    };
    struct AppNotInstalled {
        QString bundleIdentifier;
        bool operator==(const AppNotInstalled&) const = default;
    };
    struct InvalidAppBundle {
        InvalidAppBundleReason reason;
        bool operator==(const InvalidAppBundle&) const = default;
    };
    struct BundleIdentifierMismatch {
        QString expected;
        QString found;
        bool operator==(const BundleIdentifierMismatch&) const = default;
    };
    struct StagingFailure {
        QString reason;
        bool operator==(const StagingFailure&) const = default;
    };
    struct TerminateFailure {
        QString reason;
        bool operator==(const TerminateFailure&) const = default;
    };
    struct UninstallFailure {
        QString reason;
        bool operator==(const UninstallFailure&) const = default;
    };
    struct InstallFailure {
        QString reason;
        bool operator==(const InstallFailure&) const = default;
    };
    struct VerificationFailure {
        AppDataResetStep step = AppDataResetStep::verifyInstalled;
        QString reason;
        bool operator==(const VerificationFailure&) const = default;
    };
    struct PermissionResetFailure {
        QString reason;
        bool operator==(const PermissionResetFailure&) const = default;
    };
    struct LaunchFailureAfterReset {
        QString reason;
        bool operator==(const LaunchFailureAfterReset&) const = default;
    };
    struct LaunchFailure {
        QString reason;
        bool operator==(const LaunchFailure&) const = default;
    };
    struct PartialReset {
        AppDataResetStep failedStep = AppDataResetStep::validateSource;
        bool dataRemoved = false;
        bool operator==(const PartialReset&) const = default;
    };
    struct SimulatorNotSelected {
        bool operator==(const SimulatorNotSelected&) const = default;
    };
    struct SimulatorNotBooted {
        bool operator==(const SimulatorNotBooted&) const = default;
    };
    struct AppNotSelected {
        bool operator==(const AppNotSelected&) const = default;
    };
    struct InstallSourceRequired {
        bool operator==(const InstallSourceRequired&) const = default;
    };
    struct InstallSourceMissing {
        bool operator==(const InstallSourceMissing&) const = default;
    };
    struct OperationCancelled {
        bool operator==(const OperationCancelled&) const = default;
    };
    struct OperationInProgress {
        bool operator==(const OperationInProgress&) const = default;
    };
    struct StaleTarget {
        bool operator==(const StaleTarget&) const = default;
    };

    // Whether the selected simulator is booted is not known, as the device list cannot be read.
    using SimulatorStateUnknown = quorvel::SimulatorStateUnknown;

    using Case =
        std::variant<SystemAppUnsupported, AppNotInstalled, InvalidAppBundle, BundleIdentifierMismatch, StagingFailure,
                     TerminateFailure, UninstallFailure, InstallFailure, VerificationFailure, PermissionResetFailure,
                     LaunchFailureAfterReset, LaunchFailure, PartialReset, SimulatorNotSelected, SimulatorNotBooted,
                     AppNotSelected, InstallSourceRequired, InstallSourceMissing, OperationCancelled,
                     OperationInProgress, StaleTarget, SimulatorStateUnknown>;
};

// Every failure of the App Data tool and of its plan runner, each with its one-sentence message.
// Messages that promise that nothing changed end with "Nothing was changed.".
class AppDataResetError : public CaseValue<AppDataResetErrorCases> {
public:
    using CaseValue::CaseValue;

    QString message() const;

    // The one mapping of a step's failure. An AppDataResetError stays as it is; an app-service
    // error is mapped by its case, then by the step; anything else is taken by its description.
    static AppDataResetError from(const AppDataResetError& error, AppDataResetStep step);
    static AppDataResetError from(const SimulatorAppError& error, AppDataResetStep step);
    static AppDataResetError from(const SimulatorPrivacyError& error, AppDataResetStep step);
    // Any other error, given by its description: the step's own failure with that reason.
    static AppDataResetError fromDescription(const QString& description, AppDataResetStep step);
};

} // namespace quorvel
