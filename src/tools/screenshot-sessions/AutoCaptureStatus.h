#pragma once

#include "platform/CaseValue.h"

#include <QString>

#include <type_traits>
#include <variant>

namespace quorvel {

// Why a session ended. Every reason but `stopped` marks the session as interrupted.
enum class ScreenshotSessionEndReason { stopped, deviceUnavailable, captureFailing, captureLimitReached, diskFull, storageFailed };

// The cases of AutoCaptureStatus.
struct AutoCaptureStatusCases {
    // A capture or a duplicate decision, shown for a while after it happened.
    enum class Outcome { captured, duplicate };

    struct Settling {
        double progress = 0; // 0 to 1
        double remaining = 0; // seconds
        bool operator==(const Settling&) const = default;
    };
    struct Watching {
        bool operator==(const Watching&) const = default;
    };
    struct Changing {
        bool operator==(const Changing&) const = default;
    };
    struct Capturing {
        bool operator==(const Capturing&) const = default;
    };
    struct Captured {
        bool operator==(const Captured&) const = default;
    };
    struct AlreadyCaptured {
        bool operator==(const AlreadyCaptured&) const = default;
    };
    using Case = std::variant<Settling, Watching, Changing, Capturing, Captured, AlreadyCaptured>;
};

// The status line of automatic capture, derived on demand.
class AutoCaptureStatus : public CaseValue<AutoCaptureStatusCases> {
public:
    using CaseValue::CaseValue;

    AutoCaptureStatus() : CaseValue(Watching{}) { }
    // Each case converts: `AutoCaptureStatus status = Watching{};`.
    // What a screen reader says for the status line.
    QString spokenText() const;
};

} // namespace quorvel
