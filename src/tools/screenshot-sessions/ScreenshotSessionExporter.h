#pragma once

#include "tools/screenshot-sessions/ScreenshotSession.h"
#include "tools/screenshot-sessions/ScreenshotSessionError.h"
#include "tools/screenshot-sessions/ScreenshotSessionStore.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <optional>

namespace quorvel {

struct ScreenshotSessionExportResult {
    QString folder; // the folder the export made
    QStringList files; // the copies, in the session's order
    bool operator==(const ScreenshotSessionExportResult&) const = default;
};

// Copies a session's captures into a new folder inside a folder the user chose.
struct ScreenshotSessionExporter {
    ScreenshotSessionStore store; // its root locates the capture files

    // Every capture without `captureIDs`, else those whose id is in the set. The new folder is
    // named after the session (" 2", " 3"… when taken); each copy after its capture, numbered
    // the same way when two names meet, and checked by size. exportDestinationUnavailable when the
    // destination is no folder or the new folder cannot be made; exportFailed with the count of
    // copies made when a copy fails (those stay).
    std::expected<ScreenshotSessionExportResult, ScreenshotSessionError>
    exportCaptures(const ScreenshotSession& session, const std::optional<QSet<QUuid>>& captureIDs,
                   const QString& destination) const;
};

} // namespace quorvel
