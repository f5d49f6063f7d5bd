#pragma once

#include "telemetry/PendingCrashReport.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// The crash-report folder: the session marker ("session.json"), the reports waiting in
// "pending" and the keys handled in the last 90 days ("handled.json"). A plain value; reads treat
// a missing, damaged or oversized file, and anything but a regular file, as absent, never blocking
// on it; writes never report failure. Main thread only.
class CrashReportLocalStore {
public:
    struct SessionMarker {
        QString appVersion;
        QString appBuild;
        QDateTime startedAt;
        bool endedCleanly = false;

        bool operator==(const SessionMarker&) const = default;
    };

    static constexpr double handledRetentionSeconds = 7.776e6; // 90 days
    // Each file is a few kilobytes at most; a larger one is not read.
    static constexpr qint64 maximumFileSize = qint64(1) << 20;

    explicit CrashReportLocalStore(QString directory) : m_directory(std::move(directory)) { }

    const QString& directory() const { return m_directory; }

    // How the previous run ended; then this run's marker replaces it. Temporary files of writes cut
    // short in the store's folders are removed first.
    PreviousTermination startSession(const QString& appVersion, const QString& appBuild, const QDateTime& startedAt) const;
    // Nothing is created when there is no readable marker.
    void markSessionEndedCleanly() const;
    void writeSessionMarker(const SessionMarker& marker) const;
    std::optional<SessionMarker> readSessionMarker() const;

    // Decodable reports with a proper key, earliest crash first; others stay on disk untouched.
    QList<PendingCrashReport> pendingReports() const;
    bool hasPendingReport(const QString& key) const;
    void writePendingReport(const PendingCrashReport& report) const;

    bool isHandled(const QString& key, const QDateTime& now) const;
    // Removes the pending file and records the key.
    void markHandled(const QString& key, const QDateTime& now) const;
    // Every pending report becomes handled and the folder "pending" goes.
    void removeAllPending(const QDateTime& now) const;

    // "local-v1|<whole seconds>|<signature>", SHA-256, the first 16 bytes in hexadecimal.
    static QString reportKey(const QDateTime& crashDate, const QString& signature);

private:
    QString pendingFolder() const;
    std::optional<QString> pendingPath(const QString& key) const;
    std::map<std::string, double> handledMap() const;
    void removeLeftovers() const;

    QString m_directory;
};

} // namespace quorvel
