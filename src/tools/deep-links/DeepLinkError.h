#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorTargetStatus.h"

#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// The cases of DeepLinkError.
struct DeepLinkErrorCases {
    struct SimctlFailed {
        QString reason;
        bool operator==(const SimctlFailed&) const = default;
    };
    struct EmptyURL {
        bool operator==(const EmptyURL&) const = default;
    };
    struct MissingScheme {
        bool operator==(const MissingScheme&) const = default;
    };
    struct MalformedURL {
        bool operator==(const MalformedURL&) const = default;
    };
    struct NoSimulatorSelected {
        bool operator==(const NoSimulatorSelected&) const = default;
    };
    struct SimulatorNotBooted {
        bool operator==(const SimulatorNotBooted&) const = default;
    };
    // Kept for callers outside the tool: the model ignores a second open rather than failing it.
    struct OpenAlreadyInProgress {
        bool operator==(const OpenAlreadyInProgress&) const = default;
    };
    struct NoHandler {
        bool operator==(const NoHandler&) const = default;
    };
    // Kept for callers outside the tool: the stores write without reporting.
    struct PersistenceFailed {
        bool operator==(const PersistenceFailed&) const = default;
    };
    struct ClipboardFailed {
        bool operator==(const ClipboardFailed&) const = default;
    };

    // Whether the selected simulator is booted is not known, as the device list cannot be read.
    using SimulatorStateUnknown = quorvel::SimulatorStateUnknown;

    using Case =
        std::variant<SimctlFailed, EmptyURL, MissingScheme, MalformedURL, NoSimulatorSelected, SimulatorNotBooted,
                     OpenAlreadyInProgress, NoHandler, PersistenceFailed, ClipboardFailed, SimulatorStateUnknown>;
};

// Every failure of the Open URL tool, each case with the sentence the user reads. A simctl
// failure carries the tool's diagnostic as its reason, which is never part of the message.
class DeepLinkError : public CaseValue<DeepLinkErrorCases> {
public:
    using CaseValue::CaseValue;

    // The user message, exactly.
    QString message() const;
    // The diagnostic of a simctl failure; nothing for the other cases.
    std::optional<QString> reason() const;
};

} // namespace quorvel
