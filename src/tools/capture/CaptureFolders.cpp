#include "tools/capture/CaptureFolders.h"

#include "platform/FileHelpers.h"
#include "platform/StandardFolders.h"

#include <QDir>
#include <QUuid>

#include <unistd.h>

namespace quorvel {

void removeContentsOfDirectory(const QString& path)
{
    const QDir folder(path);
    if (FileHelpers::fileKind(path).value_or(FileKind::Missing) != FileKind::Directory)
        return;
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
    return root + u'/' + kind + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::expected<void, QString> prepareCaptureDirectory(const QString& path, bool ownedByUs)
{
    if (ownedByUs) {
        if (auto root = StandardFolders::temporaryRoot(); !root)
            return std::unexpected(root.error().message());
    }
    const auto kind = FileHelpers::fileKind(path);
    if (kind && *kind == FileKind::Directory)
        return {};
    if (!QDir().mkpath(path) || FileHelpers::fileKind(path).value_or(FileKind::Missing) != FileKind::Directory)
        return std::unexpected(QStringLiteral("The folder “%1” could not be created.").arg(path));
    return {};
}

} // namespace quorvel
