#include "platform/JSONStoreBackup.h"

#include "platform/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

namespace quorvel::JSONStoreBackup {

QString timeStamp(const QDateTime& time)
{
    return QLocale::c().toString(time.toTimeZone(QTimeZone::utc()), QStringLiteral("yyyyMMdd-HHmmss"));
}

std::optional<QString> backUpUnreadableFile(const QString& storeFilePath, const QByteArray& bytes, const QDateTime& now)
{
    const BackupOutcome outcome = backUpUnreadableFileReporting(storeFilePath, bytes, now);
    if (outcome.disposition != BackupOutcome::Disposition::written)
        return std::nullopt;
    return outcome.path;
}

BackupOutcome backUpUnreadableFileReporting(const QString& storeFilePath, const QByteArray& bytes, const QDateTime& now)
{
    using Disposition = BackupOutcome::Disposition;
    const QFileInfo store(storeFilePath);
    const QDir folder = store.dir();
    const QString fileName = store.fileName();
    // Split at the last dot, as a file URL's path extension does.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const bool hasExtension = dot > 0;
    const QString baseName = hasExtension ? fileName.left(dot) : fileName;
    const QString extension = hasExtension ? fileName.mid(dot + 1) : QString();
    const QString prefix = baseName + QStringLiteral(".unreadable-");

    // An unlistable folder counts as empty; unreadable entries are passed over.
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!entry.startsWith(prefix))
            continue;
        // Anything may stand there; only a regular file of the same size is read, without blocking.
        const QString path = folder.filePath(entry);
        const auto existing = FileHelpers::readStoreFile(path, bytes.size());
        if (existing && *existing && **existing == bytes)
            return {Disposition::alreadyBackedUp, path};
    }

    const QString stamp = timeStamp(now);
    auto nameFor = [&](const QString& stem) {
        return folder.filePath(hasExtension ? stem + u'.' + extension : stem);
    };
    QString candidate = nameFor(prefix + stamp);
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = nameFor(prefix + stamp + u'-' + QString::number(n));

    // NewOnly refuses a file that appeared since the check.
    QFile backup(candidate);
    if (!backup.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {Disposition::failed, std::nullopt};
    if (backup.write(bytes) != bytes.size() || !backup.flush()) {
        backup.close();
        backup.remove();
        return {Disposition::failed, std::nullopt};
    }
    backup.close();
    return {Disposition::written, candidate};
}

} // namespace quorvel::JSONStoreBackup
