#pragma once

#include "tools/screenshot-sessions/ScreenshotSession.h"
#include "tools/screenshot-sessions/ScreenshotSessionError.h"

#include "platform/FileHelpers.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

namespace quorvel {

// The session folders on disk: <root>/<session UUID>/ with "session.json", "captures" and the
// staging folder ".incoming". Only the newest readable session survives a launch; folders that
// cannot be read are set aside as "<name>.unreadable". A plain value: copies work on the same
// folders. Every operation is synchronous; main thread only, except `capacity`.
struct ScreenshotSessionStore {
    // The free space the program may fill in the volume of a folder, when it can be told.
    using CapacityReader = std::function<std::optional<std::int64_t>(const QString& folder)>;

    QString rootDirectory;
    std::int64_t captureLimit = 300;
    CapacityReader capacity;

    QString sessionFolder(const QUuid& sessionID) const;
    QString capturesFolder(const QUuid& sessionID) const;
    QString incomingFolder(const QUuid& sessionID) const;

    // The newest readable session after the start-up clean-up: unusable UUID-named entries set
    // aside, older sessions removed, the newest repaired. Nothing when there is none. Never fails.
    std::optional<ScreenshotSession> loadLatestSession(const SessionDate& now) const;
    // Writes "session.json" atomically into the existing session folder.
    std::expected<void, FileError> save(const ScreenshotSession& session) const;
    // Removes the session's folder; errors ignored.
    void deleteSession(const QUuid& sessionID) const;
    // Creates the folder and its missing parents with mode 0700; an existing folder is no error.
    static std::expected<void, FileError> createDirectory(const QString& path);
    // A fresh staging file's path in the session's ".incoming" folder, which is made here; the
    // file itself is not.
    std::expected<QString, FileError> incomingURL(const QUuid& sessionID) const;
    // Moves the staged file into "captures", appends the capture and saves; storageUnavailable
    // (with nothing left in "captures") when either step fails.
    std::expected<ScreenshotSession, ScreenshotSessionError> commitCapture(const QString& incomingFile,
                                                                           const ScreenshotSessionCapture& capture,
                                                                           const ScreenshotSession& session) const;
    // Saves the session without those captures, then removes their files; the save's error
    // leaves every file in place.
    std::expected<ScreenshotSession, FileError> deleteCaptures(const QSet<QUuid>& captureIDs,
                                                               const ScreenshotSession& session) const;
    // statvfs: the blocks available to unprivileged users; nothing when it fails.
    static std::optional<std::int64_t> availableCapacity(const QString& folder);
    // Staging folder gone, captures without files dropped, files without captures removed, an
    // open session closed as interrupted; saved when anything changed.
    ScreenshotSession repairLoadedSession(const ScreenshotSession& session) const;
};

} // namespace quorvel
