#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel::JSONStoreBackup {

// Keeps the bytes of a store file that failed to decode beside it, as
// "<base>.unreadable-<yyyyMMdd-HHmmss>[-N].<ext>" (UTC), unless a backup with that prefix
// already holds the same bytes. Never overwrites a file and never reports a failure: the
// answer is the backup written, or nothing.
std::optional<QString> backUpUnreadableFile(const QString& storeFilePath, const QByteArray& bytes,
                                            const QDateTime& now);

// The same backup, telling why no new copy was written: the bytes were already kept, or the
// write failed. A store that must not overwrite bytes kept nowhere reads this one.
struct BackupOutcome {
    enum class Disposition { written, alreadyBackedUp, failed };
    Disposition disposition = Disposition::failed;
    std::optional<QString> path; // the copy written, or the identical one found
};
BackupOutcome backUpUnreadableFileReporting(const QString& storeFilePath, const QByteArray& bytes,
                                           const QDateTime& now);

// The time stamp of a backup name: locale-independent, in UTC.
QString timeStamp(const QDateTime& time);

} // namespace quorvel::JSONStoreBackup
