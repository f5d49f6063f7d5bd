#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorTargetStatus.h"

#include <QString>

#include <cstdint>
#include <variant>

namespace quorvel {

// The cases of ConsoleError.
struct ConsoleErrorCases {
    struct ProcessLaunchFailed {
        QString reason;
        bool operator==(const ProcessLaunchFailed&) const = default;
    };
    // The log child ended by itself: its exit status, or the signal that ended it.
    struct ProcessExited {
        std::int32_t status = 0;
        bool bySignal = false;
        bool operator==(const ProcessExited&) const = default;
    };
    struct ExportFailed {
        QString reason;
        bool operator==(const ExportFailed&) const = default;
    };
    struct NoSimulatorSelected {
        bool operator==(const NoSimulatorSelected&) const = default;
    };
    struct SimulatorNotBooted {
        bool operator==(const SimulatorNotBooted&) const = default;
    };
    struct StaleAppSelection {
        bool operator==(const StaleAppSelection&) const = default;
    };
    struct StreamAlreadyRunning {
        bool operator==(const StreamAlreadyRunning&) const = default;
    };
    struct StreamNotRunning {
        bool operator==(const StreamNotRunning&) const = default;
    };
    struct MalformedConfiguration {
        bool operator==(const MalformedConfiguration&) const = default;
    };
    struct ClipboardFailed {
        bool operator==(const ClipboardFailed&) const = default;
    };

    // Whether the selected simulator is booted is not known, as the device list cannot be read.
    using SimulatorStateUnknown = quorvel::SimulatorStateUnknown;

    using Case = std::variant<ProcessLaunchFailed, ProcessExited, ExportFailed, NoSimulatorSelected, SimulatorNotBooted,
                              StaleAppSelection, StreamAlreadyRunning, StreamNotRunning, MalformedConfiguration,
                              ClipboardFailed, SimulatorStateUnknown>;
};

// What can go wrong in the Console tool; message() is what the user reads. The reasons carried by
// some cases are for the log, not for the message.
class ConsoleError : public CaseValue<ConsoleErrorCases> {
public:
    using CaseValue::CaseValue;

    QString message() const;
    // The message with the reason it carries, for the log.
    QString logText() const;
};

} // namespace quorvel
