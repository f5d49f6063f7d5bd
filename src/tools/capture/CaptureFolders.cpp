/*
 * Chooses, prepares, empties and removes the folders that captures are written to. A temporary
 * folder starts as a path from newCaptureTemporaryDirectory, comes into being when
 * prepareCaptureDirectory takes hold of it, and ends in removeCaptureDirectory. Both of the latter
 * need the same ownedByUs answer: a folder that is not ours is at most created, and
 * removeCaptureDirectory leaves it alone.
 */
#include "tools/capture/CaptureFolders.h"

#include "platform/FileHelpers.h"
#include "platform/StandardFolders.h"
#include "platform/WorkFolders.h"

#include <QDir>
#include <QUuid>

#include <unistd.h>

namespace quorvel {

void removeCaptureDirectory(const QString& path, bool ownedByUs)
{
    if (ownedByUs)
        WorkFolders::remove(path);
}

void removeContentsOfDirectory(const QString& path)
{
    const QDir folder(path);
    // A kind that cannot be read counts as Missing, so nothing is removed then.
    if (FileHelpers::fileKind(path).value_or(FileKind::Missing) != FileKind::Directory)
        return;
    // The names are collected before the first removal. QDir::System brings in links whose target
    // is gone, which Qt leaves out otherwise.
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& name : entries) {
        const QString entry = folder.filePath(name);
        if (FileHelpers::fileKind(entry).value_or(FileKind::Missing) == FileKind::Directory)
            QDir(entry).removeRecursively(); // does not follow links inside
        else
            QFile::remove(entry);
    }
}

QString newCaptureTemporaryDirectory(const QString& kind)
{
    // The root is checked again before the folder is first made.
    const QString root =
        StandardFolders::temporaryRoot().value_or(QDir::tempPath() + QStringLiteral("/quorvel-%1").arg(::getuid()));
    // With the root "/tmp/quorvel-1000" and the kind "Recordings" this is
    // "/tmp/quorvel-1000/Recordings/" and a UUID in capitals.
    return root + u'/' + kind + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::expected<void, QString> prepareCaptureDirectory(const QString& path, bool ownedByUs)
{
    if (ownedByUs) {
        auto root = StandardFolders::temporaryRoot();
        if (!root)
            return std::unexpected(root.error().message());
        // Preparing a held folder again succeeds without a second hold.
        if (WorkFolders::isHeld(path))
            return {};
        // Held while this run uses it, so that only a run that has ended loses it to a clean-up.
        if (!path.startsWith(*root + u'/'))
            return std::unexpected(QStringLiteral("The folder “%1” is not below “%2”.").arg(path, *root));
        // The hold takes the path relative to the root: for "/run/q" and "/run/q/Recordings/A",
        // mid(7) leaves "Recordings/A". The check above guarantees the slash that the 1 skips.
        if (auto held = WorkFolders::hold(*root, path.mid(root->size() + 1)); !held)
            return std::unexpected(held.error());
        return {};
    }
    const auto kind = FileHelpers::fileKind(path);
    if (kind && *kind == FileKind::Directory)
        return {};
    // A kind that could not be read is not refused here; the attempt to create the folder decides.
    if (kind && *kind != FileKind::Missing)
        return std::unexpected(QStringLiteral("“%1” is not a folder.").arg(path));
    if (!QDir().mkpath(path) || FileHelpers::fileKind(path).value_or(FileKind::Missing) != FileKind::Directory)
        return std::unexpected(QStringLiteral("The folder “%1” could not be created.").arg(path));
    return {};
}

} // namespace quorvel
