#pragma once

#include "tools/capture/RecordingError.h"
#include "tools/capture/ScreenshotError.h"

#include <QString>

namespace quorvel {

// The points in which saving screenshots and saving recordings differ; the destination store and
// the export service are otherwise one family.
struct ScreenshotCaptureKind {
    using Error = ScreenshotError;
    static QString destinationKey() { return QStringLiteral("Quorvel.Screenshot.destinationPath"); }
    // The default folder: "Quorvel" in the user's Pictures folder.
    static QString defaultParentFolder();
    static QString fileExtension() { return QStringLiteral("png"); }
    static Error destinationUnavailable() { return ScreenshotError::DestinationUnavailable{}; }
    static Error saveFailed(const QString& reason) { return ScreenshotError::SaveFailed{reason}; }
    static QString missingSourceReason() { return QStringLiteral("The captured image is no longer available."); }
};

struct RecordingCaptureKind {
    using Error = RecordingError;
    static QString destinationKey() { return QStringLiteral("Quorvel.Recording.destinationPath"); }
    // The default folder: "Quorvel" in the user's Movies folder.
    static QString defaultParentFolder();
    static QString fileExtension() { return QStringLiteral("mov"); }
    static Error destinationUnavailable() { return RecordingError::DestinationUnavailable{}; }
    static Error saveFailed(const QString& reason) { return RecordingError::SaveFailed{reason}; }
    static QString missingSourceReason() { return QStringLiteral("The recording is no longer available."); }
};

} // namespace quorvel
