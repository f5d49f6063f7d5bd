/*
 * Copies an installed bundle into a fresh folder below a staging root, then keeps, recovers or
 * removes that copy. inRoot binds the four operations to one root, and live does so for the
 * private temporary root. stage takes a WorkFolders hold on its folder, which lasts until discard
 * or a failed copy releases it; keep marks the folder so that takeKept in a later run can find it.
 * No table of copies exists: keep and discard recognise one purely by its path.
 */
#include "tools/app-data/AppDataFileOperations.h"

#include "tools/app-data/AppDataLog.h"

#include "platform/ContainerRoot.h"
#include "platform/StandardFolders.h"
#include "platform/WorkFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

using Descriptor = ContainerRoot::Descriptor;

// QFileInfo gives an empty file name for "/Apps/Notes.app/", so the slash has to go first; the
// size test leaves a lone "/" intact.
QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

std::expected<Descriptor, int> openFolder(const QString& path)
{
    // O_NOFOLLOW refuses a link in the last component only; links earlier in the path are still
    // followed. O_PATH yields a handle for lookups relative to the folder, not for reading it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errno);
    return Descriptor(fd);
}

AppDataFileOperations::StageResult stage(const QString& root, const QUrl& source)
{
    const QString sourcePath = withoutTrailingSlashes(source.toLocalFile());
    const QFileInfo sourceInfo(sourcePath);
    const QByteArray name = QFile::encodeName(sourceInfo.fileName());
    // A non-local URL or the bare "/" leaves no name to copy under.
    if (!source.isLocalFile() || name.isEmpty())
        return std::unexpected(ContainerRoot::errorText(EINVAL));

    const auto checked = StandardFolders::ensurePrivateFolder(root);
    if (!checked)
        return std::unexpected(checked.error().message());
    auto rootFolder = openFolder(root);
    if (!rootFolder)
        return std::unexpected(ContainerRoot::errorText(rootFolder.error()));

    // Both parts matter: the prefix is how discard and takeKept recognise the folder, and the new
    // UUID keeps simultaneous copies of the same app apart.
    const QString folderName =
        AppDataFileOperations::folderPrefix() + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray encodedFolder = QFile::encodeName(folderName);
    // Held until it is discarded, so that a launch after a crash removes it and one beside this
    // run does not.
    const auto held = WorkFolders::hold(root, folderName);
    if (!held)
        return std::unexpected(held.error());

    // Links on the way to the installed bundle are the simulator's own; the bundle itself and
    // everything in it are copied by descriptor and never followed.
    std::expected<void, QString> copied;
    if (auto sourceFolder =
            ::open(QFile::encodeName(sourceInfo.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        sourceFolder < 0) {
        copied = std::unexpected(ContainerRoot::errorText(errno));
    } else {
        const Descriptor from(sourceFolder);
        // Opened relative to the root's descriptor, so the copy lands in the folder opened above
        // even if the path is swapped meanwhile.
        auto staging = ContainerRoot::openEntry(rootFolder->get(), encodedFolder, O_RDONLY | O_DIRECTORY);
        copied = staging ? ContainerRoot::copyEntry(from.get(), name, staging->get(), name)
                         : std::expected<void, QString>(std::unexpected(ContainerRoot::errorText(staging.error())));
    }
    if (!copied) {
        // Removed while still held: releasing first would let another launch clean up the same
        // folder at the same time. A failed removal is only logged, so the caller gets the copy's
        // own error.
        if (auto removed = ContainerRoot::removeEntry(rootFolder->get(), encodedFolder); !removed)
            qCWarning(appDataLog) << "Couldn't remove the staging folder" << folderName << "in" << root << ":"
                                  << ContainerRoot::errorText(removed.error());
        WorkFolders::release(*held);
        return std::unexpected(copied.error());
    }
    return QUrl::fromLocalFile(root + QLatin1Char('/') + folderName + QLatin1Char('/') + sourceInfo.fileName());
}

// The staging folder of a copy, when the copy is one below `root`.
std::optional<QFileInfo> stagingFolder(const QString& root, const QUrl& staged)
{
    // The test is on the path alone and needs nothing on disk. With root "/tmp/q",
    // "/tmp/q/Quorvel-Reset-1/Notes.app" gives "/tmp/q/Quorvel-Reset-1"; a file inside Notes.app
    // fails the prefix test, and the same folder name under another parent fails the root test.
    if (!staged.isLocalFile())
        return std::nullopt;
    const QFileInfo copy(withoutTrailingSlashes(staged.toLocalFile()));
    const QFileInfo folder(copy.absolutePath());
    if (!folder.fileName().startsWith(AppDataFileOperations::folderPrefix()))
        return std::nullopt;
    if (QDir::cleanPath(folder.absolutePath()) != QDir::cleanPath(root))
        return std::nullopt;
    return folder;
}

std::expected<void, QString> keep(const QString& root, const QUrl& staged, const QByteArray& note)
{
    const auto folder = stagingFolder(root, staged);
    if (!folder)
        return std::unexpected(QStringLiteral("“%1” is not a staged copy.").arg(staged.toLocalFile()));
    return WorkFolders::markKept(folder->filePath(), note);
}

QList<AppDataFileOperations::KeptBundle> takeKept(const QString& root)
{
    QList<AppDataFileOperations::KeptBundle> bundles;
    for (const WorkFolders::Kept& kept : WorkFolders::takeKept(root, AppDataFileOperations::folderPrefix())) {
        // The folder holds the copy and, hidden, the note.
        const QStringList names = QDir(kept.path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // With none or several entries there is no telling which is the copy, so the folder is let
        // go and left out of the result.
        if (names.size() != 1) {
            qCWarning(appDataLog) << "A kept staging folder holds no one copy and stays as it is:" << kept.path;
            WorkFolders::release(kept.path);
            continue;
        }
        // The hold stays in place here, so whoever receives the bundle has to discard it when
        // done.
        bundles.append({QUrl::fromLocalFile(kept.path + QLatin1Char('/') + names.first()), kept.note});
    }
    return bundles;
}

void discard(const QString& root, const QUrl& staged)
{
    const auto found = stagingFolder(root, staged);
    if (!found)
        return;
    const QFileInfo& folder = *found;
    auto rootFolder = openFolder(root);
    if (!rootFolder)
        return;
    // The whole staging folder goes, not just the copy in it. The hold ends even when removal
    // fails, and a folder that is already gone (ENOENT) counts as removed.
    const auto removed = ContainerRoot::removeEntry(rootFolder->get(), QFile::encodeName(folder.fileName()));
    WorkFolders::release(root + QLatin1Char('/') + folder.fileName());
    if (!removed && removed.error() != ENOENT)
        qCWarning(appDataLog) << "Couldn't remove the staging folder" << folder.filePath() << ":"
                              << ContainerRoot::errorText(removed.error());
}

} // namespace

AppDataFileOperations AppDataFileOperations::inRoot(const QString& root)
{
    // Cleaned once, so "/tmp/q/" becomes "/tmp/q" and the paths joined with a slash come out
    // without a double one.
    const QString captured = QDir::cleanPath(root);
    return AppDataFileOperations{
        .stageBundle = [captured](const QUrl& installedApp) { return stage(captured, installedApp); },
        .discardStagedBundle = [captured](const QUrl& staged) { discard(captured, staged); },
        .keepStagedBundle = [captured](const QUrl& staged,
                                       const QByteArray& note) { return keep(captured, staged, note); },
        .takeKeptBundles = [captured] { return takeKept(captured); },
    };
}

const AppDataFileOperations& AppDataFileOperations::live()
{
    // The private temporary root as it is on first use; a root that cannot be made now fails every
    // staging with its reason.
    static const AppDataFileOperations operations = [] {
        // Evaluated once, with thread-safe static initialisation; a failure is therefore kept for
        // the rest of the run as well.
        const auto root = StandardFolders::temporaryRoot();
        if (root)
            return inRoot(*root);
        const QString reason = root.error().message();
        // Keeping and taking are left empty here, so callers must test those two before use:
        // calling an empty std::function throws.
        return AppDataFileOperations{
            .stageBundle = [reason](const QUrl&) -> StageResult { return std::unexpected(reason); },
            .discardStagedBundle = [](const QUrl&) {},
            .keepStagedBundle = {},
            .takeKeptBundles = {},
        };
    }();
    return operations;
}

} // namespace quorvel
