#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorTargetStatus.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <variant>

namespace quorvel {

// The cases of SimulatorAppError.
struct SimulatorAppErrorCases {
    struct AppNotInstalled {
        QString bundleIdentifier;
        bool operator==(const AppNotInstalled&) const = default;
    };
    struct LaunchFailed {
        QString bundleIdentifier;
        bool operator==(const LaunchFailed&) const = default;
    };
    struct NothingToTerminate {
        QString bundleIdentifier;
        bool operator==(const NothingToTerminate&) const = default;
    };
    struct TerminateFailed {
        QString bundleIdentifier;
        QString reason;
        bool operator==(const TerminateFailed&) const = default;
    };
    struct InstallFailed {
        QString reason;
        bool operator==(const InstallFailed&) const = default;
    };
    struct UninstallNotAllowed {
        QString bundleIdentifier;
        bool operator==(const UninstallNotAllowed&) const = default;
    };
    struct UninstallNotConfirmed {
        QString bundleIdentifier;
        bool operator==(const UninstallNotConfirmed&) const = default;
    };
    struct UninstallFailed {
        QString bundleIdentifier;
        QString reason;
        bool operator==(const UninstallFailed&) const = default;
    };
    struct ContainerUnavailable {
        QString bundleIdentifier;
        bool operator==(const ContainerUnavailable&) const = default;
    };
    struct MalformedAppList {
        QString reason;
        bool operator==(const MalformedAppList&) const = default;
    };
    struct SimctlFailed {
        std::int32_t status = 0;
        QString reason;
        bool operator==(const SimctlFailed&) const = default;
    };
    struct CouldNotRun {
        QString reason;
        bool operator==(const CouldNotRun&) const = default;
    };
    struct NoSimulatorSelected {
        bool operator==(const NoSimulatorSelected&) const = default;
    };
    struct SimulatorNotBooted {
        bool operator==(const SimulatorNotBooted&) const = default;
    };
    struct InvalidBundleIdentifier {
        bool operator==(const InvalidBundleIdentifier&) const = default;
    };
    struct InstallSourceInvalid {
        bool operator==(const InstallSourceInvalid&) const = default;
    };
    struct InstallNotAnAppBundle {
        bool operator==(const InstallNotAnAppBundle&) const = default;
    };
    struct StaleTarget {
        bool operator==(const StaleTarget&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    // simctl ran past its time-out of `after` seconds and was ended.
    struct NotAnswering {
        double after = 0;
        bool operator==(const NotAnswering&) const = default;
    };
    // Whether the selected simulator is booted is not known, as the device list cannot be read.
    using SimulatorStateUnknown = quorvel::SimulatorStateUnknown;

    using Case = std::variant<AppNotInstalled, LaunchFailed, NothingToTerminate, TerminateFailed, InstallFailed,
                              UninstallNotAllowed, UninstallNotConfirmed, UninstallFailed, ContainerUnavailable,
                              MalformedAppList, SimctlFailed, CouldNotRun, NoSimulatorSelected, SimulatorNotBooted,
                              InvalidBundleIdentifier, InstallSourceInvalid, InstallNotAnAppBundle, StaleTarget,
                              Cancelled, NotAnswering, SimulatorStateUnknown>;
};

// The failure of an app operation on a simulator, each case with its user message.
class SimulatorAppError : public CaseValue<SimulatorAppErrorCases> {
public:
    using CaseValue::CaseValue;

    QString message() const;
};

// The standard error of a failed simctl run as one short line: the first one or two headline
// lines, absolute paths replaced by "<path>", at most 200 characters; "no diagnostic" when empty.
QString cleanedDiagnostic(const QByteArray& standardError);

} // namespace quorvel
