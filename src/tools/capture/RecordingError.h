#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorTargetStatus.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace quorvel {

// The cases of RecordingError.
struct RecordingErrorCases {
    struct LaunchFailed {
        QString reason;
        bool operator==(const LaunchFailed&) const = default;
    };
    struct UnexpectedProcessExit {
        std::int32_t status = 0;
        bool operator==(const UnexpectedProcessExit&) const = default;
    };
    struct InvalidMovie {
        QString reason;
        bool operator==(const InvalidMovie&) const = default;
    };
    struct SaveFailed {
        QString reason;
        bool operator==(const SaveFailed&) const = default;
    };
    struct NoSimulatorSelected {
        bool operator==(const NoSimulatorSelected&) const = default;
    };
    struct SimulatorNotBooted {
        bool operator==(const SimulatorNotBooted&) const = default;
    };
    struct RecordingAlreadyInProgress {
        bool operator==(const RecordingAlreadyInProgress&) const = default;
    };
    struct TemporaryLocationUnavailable {
        QString reason; // names the folder and what is wrong with it
        bool operator==(const TemporaryLocationUnavailable&) const = default;
    };
    struct SimulatorRecordingResourceBusy {
        bool operator==(const SimulatorRecordingResourceBusy&) const = default;
    };
    struct StartHandshakeTimedOut {
        bool operator==(const StartHandshakeTimedOut&) const = default;
    };
    struct GracefulStopTimedOut {
        bool operator==(const GracefulStopTimedOut&) const = default;
    };
    struct MissingMovie {
        bool operator==(const MissingMovie&) const = default;
    };
    struct StaleTarget {
        bool operator==(const StaleTarget&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    struct ClipboardFailed {
        bool operator==(const ClipboardFailed&) const = default;
    };
    struct DestinationUnavailable {
        bool operator==(const DestinationUnavailable&) const = default;
    };
    struct RevealUnavailable {
        bool operator==(const RevealUnavailable&) const = default;
    };

    // Whether the selected simulator is booted is not known, as the device list cannot be read.
    using SimulatorStateUnknown = quorvel::SimulatorStateUnknown;

    using Case = std::variant<LaunchFailed, UnexpectedProcessExit, InvalidMovie, SaveFailed, NoSimulatorSelected,
                              SimulatorNotBooted, RecordingAlreadyInProgress, TemporaryLocationUnavailable,
                              SimulatorRecordingResourceBusy, StartHandshakeTimedOut, GracefulStopTimedOut,
                              MissingMovie, StaleTarget, Cancelled, ClipboardFailed, DestinationUnavailable,
                              RevealUnavailable, SimulatorStateUnknown>;
};

// Every failure of a screen recording, with the sentence the user reads. The payloads of
// launchFailed, unexpectedProcessExit and invalidMovie are diagnostics the message leaves out.
class RecordingError : public CaseValue<RecordingErrorCases> {
public:
    using CaseValue::CaseValue;

    // The user message, exactly; never empty.
    QString message() const;
    // What the panel tells below the message, when the error has more for the user.
    std::optional<QString> detail() const;
};

} // namespace quorvel
