#pragma once

#include "platform/CaseValue.h"
#include "tools/screenshot-sessions/VisualFrame.h"

#include <QString>

#include <QCoroTask>

#include <expected>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <variant>

namespace quorvel {

// The cases of DisplaySourceError.
struct DisplaySourceErrorCases {
    // The simulator tool failed, timed out, wrote nothing or nothing readable.
    struct CaptureFailed {
        bool operator==(const CaptureFailed&) const = default;
    };
    // The caller stopped the work.
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    // The observation folder could not be made.
    struct FolderUnavailable {
        QString reason;
        bool operator==(const FolderUnavailable&) const = default;
    };
    using Case = std::variant<CaptureFailed, Cancelled, FolderUnavailable>;
};

// Why a frame or a capture could not be taken.
class DisplaySourceError : public CaseValue<DisplaySourceErrorCases> {
public:
    using CaseValue::CaseValue;

    // Each case converts: `DisplaySourceError error = CaptureFailed{};`.
};

// The session controller's eyes on a simulator screen: small observation frames, full captures
// and the comparison frame of a capture. Coroutines resume on the main thread.
class SimulatorDisplaySource {
public:
    virtual ~SimulatorDisplaySource() = default;

    virtual QCoro::Task<std::expected<VisualFrame, DisplaySourceError>> observeFrame(QString udid,
                                                                                     std::stop_token stop) = 0;
    // Writes the full-resolution PNG to `file`, whose folder the caller made.
    virtual QCoro::Task<std::expected<void, DisplaySourceError>> captureScreenshot(QString udid, QString file,
                                                                                   std::stop_token stop) = 0;
    // A frame of the captured PNG that an observation of the same screen would equal; nothing
    // when the file cannot be read.
    virtual QCoro::Task<std::optional<VisualFrame>> comparisonFrame(QString file, QString udid,
                                                                    std::stop_token stop) = 0;
    // Deletes the observation folder; errors ignored.
    virtual void removeObservationDirectory() = 0;
};

} // namespace quorvel
