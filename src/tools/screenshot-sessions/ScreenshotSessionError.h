#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorTargetStatus.h"

#include <QString>

#include <cstdint>
#include <type_traits>
#include <variant>

namespace quorvel {

// The cases of ScreenshotSessionError.
struct ScreenshotSessionErrorCases {
    struct ExportFailed {
        std::int64_t exported = 0;
        std::int64_t total = 0;
        bool operator==(const ExportFailed&) const = default;
    };
    struct NoSimulatorSelected {
        bool operator==(const NoSimulatorSelected&) const = default;
    };
    struct SimulatorNotBooted {
        bool operator==(const SimulatorNotBooted&) const = default;
    };
    struct StorageUnavailable {
        bool operator==(const StorageUnavailable&) const = default;
    };
    struct InsufficientDiskSpace {
        bool operator==(const InsufficientDiskSpace&) const = default;
    };
    struct CaptureFailed {
        bool operator==(const CaptureFailed&) const = default;
    };
    struct CaptureLimitReached {
        bool operator==(const CaptureLimitReached&) const = default;
    };
    struct ExportDestinationUnavailable {
        bool operator==(const ExportDestinationUnavailable&) const = default;
    };

    // Whether the selected simulator is booted is not known, as the device list cannot be read.
    using SimulatorStateUnknown = quorvel::SimulatorStateUnknown;

    using Case =
        std::variant<ExportFailed, NoSimulatorSelected, SimulatorNotBooted, StorageUnavailable, InsufficientDiskSpace,
                     CaptureFailed, CaptureLimitReached, ExportDestinationUnavailable, SimulatorStateUnknown>;
};

// The failures of screenshot sessions, each with the sentence the user reads.
class ScreenshotSessionError : public CaseValue<ScreenshotSessionErrorCases> {
public:
    // Each case converts: `ScreenshotSessionError error = CaptureFailed{};`.
    using CaseValue::CaseValue;

    QString message() const;
};

} // namespace quorvel
