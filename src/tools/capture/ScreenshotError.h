#pragma once

#include "platform/CaseValue.h"
#include "process/ProcessRunner.h"
#include "simulator/SimulatorTargetStatus.h"

#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// The cases of ScreenshotError.
struct ScreenshotErrorCases {
    struct SimctlFailed {
        QString reason;
        // The reason is a sentence for the user, shown with the message: simctl could not even
        // start, for a cause the user can do something about.
        bool reasonIsForTheUser = false;
        bool operator==(const SimctlFailed&) const = default;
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
    struct CaptureAlreadyInProgress {
        bool operator==(const CaptureAlreadyInProgress&) const = default;
    };
    struct TemporaryLocationUnavailable {
        QString reason; // names the folder and what is wrong with it
        bool operator==(const TemporaryLocationUnavailable&) const = default;
    };
    struct OutputMissing {
        bool operator==(const OutputMissing&) const = default;
    };
    struct InvalidImage {
        bool operator==(const InvalidImage&) const = default;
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

    using Case = std::variant<SimctlFailed, SaveFailed, NoSimulatorSelected, SimulatorNotBooted,
                              CaptureAlreadyInProgress, TemporaryLocationUnavailable, OutputMissing, InvalidImage,
                              ClipboardFailed, DestinationUnavailable, RevealUnavailable, SimulatorStateUnknown>;
};

// Every failure of the screenshot side, with the sentence the user reads. simctlFailed carries
// the diagnostic text, which its message leaves out.
class ScreenshotError : public CaseValue<ScreenshotErrorCases> {
public:
    using CaseValue::CaseValue;

    // The user message, exactly; never empty.
    QString message() const;
    // What the panel tells below the message, when the error has more for the user.
    std::optional<QString> detail() const;

    // The reason of a capture that could not start simctl for want of file descriptors.
    static QString tooManyFilesOpen() { return ProcessRunnerError::tooManyFilesOpenText(); }
};

} // namespace quorvel
