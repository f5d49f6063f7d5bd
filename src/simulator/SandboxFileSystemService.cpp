/*
 * Lists, previews and changes the files in an app's container, and copies items into and out of
 * it. A relative path is split by pathComponents and walked by resolveEntry, which yields a
 * ResolvedEntry: the open parent folder, the open entry and its name. The later steps work
 * relative to those descriptors instead of walking the path again. Changes inside the container
 * ask movedRefusal first, while replace, import and export write to a temporary name, noted
 * beforehand through PartialCopyJournal, and then move it to the final one. Import and export do
 * their copying in the background, on copies of the service and the entry that keep the
 * descriptors open.
 */
#include "simulator/SandboxFileSystemService.h"

#include "platform/BackgroundWork.h"
#include "platform/SplitFileName.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvel {

namespace {

// The same category as the Sandbox browser's own messages: these come from its file work.
Q_LOGGING_CATEGORY(containerFilesLog, "quorvel.tools.sandbox")

const QStringList topLevelFolders{QStringLiteral("Documents"), QStringLiteral("Library"), QStringLiteral("tmp")};

// The byte form that the system calls take; QFile::decodeName is the way back for names read from
// a folder.
QByteArray native(const QString& name)
{
    return QFile::encodeName(name);
}

// An empty folder adds no slash, because pathComponents refuses a path that starts with one.
// "Library" and "a.txt" give "Library/a.txt"; an empty folder and "tmp" give "tmp".
QString joined(const QString& folderRelativePath, const QString& name)
{
    return folderRelativePath.isEmpty() ? name : folderRelativePath + QLatin1Char('/') + name;
}

// The seconds are widened to 64 bits before they are multiplied. 10 seconds and 250000000
// nanoseconds give 10250 milliseconds.
QDateTime modificationDate(const struct stat& info)
{
    // In UTC: a local time read the time zone again for every entry. Rows show it in local time.
    return QDateTime::fromMSecsSinceEpoch(std::int64_t(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000,
                                          Qt::UTC);
}

// Describes the entry `name` of an open folder (AT_FDCWD with a whole path for item(at:)).
SandboxItem describe(int folder, const QByteArray& name, const QString& displayName, const QString& relativePath)
{
    // What the caller gets when the entry cannot be examined: a row of kind other, with neither
    // size nor date, instead of an error.
    SandboxItem item{.name = displayName,
                     .relativePath = relativePath,
                     .kind = SandboxItemKind::other,
                     .size = std::nullopt,
                     .modificationDate = std::nullopt,
                     .isSymbolicLink = false};
    struct stat info { };
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return item; // vanished since it was listed
    // The call above does not follow links, so a link is described as itself, even when its target
    // is a folder or is gone. It carries neither size nor date.
    if (S_ISLNK(info.st_mode)) {
        item.kind = SandboxItemKind::symbolicLink;
        item.isSymbolicLink = true;
    } else if (S_ISDIR(info.st_mode)) {
        item.kind = SandboxItemKind::directory;
        item.modificationDate = modificationDate(info);
    } else {
        // Whatever is neither a link nor a directory counts as a file here, a FIFO or a device
        // included, so code that reads contents has to check for a regular file itself.
        item.kind = SandboxItemKind::file;
        item.size = std::int64_t(info.st_size);
        item.modificationDate = modificationDate(info);
    }
    return item;
}

// Asks the open descriptor and not the name, so the answer holds for the very entry that was
// opened, even if its name has since been given to something else.
SandboxExistingItemKind kindOf(const ContainerRoot::Descriptor& entry)
{
    struct stat info { };
    if (::fstat(entry.get(), &info) != 0)
        return SandboxExistingItemKind::missing;
    if (S_ISLNK(info.st_mode))
        return SandboxExistingItemKind::symbolicLink;
    if (S_ISDIR(info.st_mode))
        return SandboxExistingItemKind::directory;
    return SandboxExistingItemKind::file;
}

// The Finder's order: case-insensitive, runs of digits by value. The C locale compares code
// units, so it stands for the root collation here.
QCollator listingCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    // With this "a2" comes before "a10"; compared character by character, "a10" would come first.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Splits a path outside the container into its folder, opened (links in the user's own path
// are theirs to have), and its last component.
std::expected<std::pair<ContainerRoot::Descriptor, QByteArray>, int> openParent(const QString& path)
{
    QString cleaned = path;
    // Without this "/home/x/" would split into "/home/x" and an empty name instead of "/home" and
    // "x". The size check keeps "/" itself from becoming empty.
    while (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
    // A bare "x" belongs to the working directory, "/x" to the root, and "/a/x" to "/a". The root
    // needs its own case, since the text to the left of its slash is empty.
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : cleaned.left(slash));
    const QByteArray name = native(cleaned.mid(slash + 1));
    // O_PATH gives a handle that serves as the base for calls relative to the folder without
    // opening it for reading, and O_DIRECTORY makes the call fail on anything but a directory. The
    // error returned is the plain errno, which the callers turn into text.
    const int fd = ::open(native(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errno);
    return std::pair{ContainerRoot::Descriptor(fd), name};
}

// Removes a temporary copy that a failed step left; a removal that fails is only logged.
void removeTemporary(int folder, const QByteArray& name)
{
    // ENOENT is no failure here: the step may have failed before the copy was created.
    if (auto removed = ContainerRoot::removeEntry(folder, name); !removed && removed.error() != ENOENT)
        qCWarning(containerFilesLog) << "Could not remove the temporary copy" << QFile::decodeName(name) << ":"
                                     << ContainerRoot::errorText(removed.error());
}

bool exists(const QString& path)
{
    // As the file manager asks: through a link to what it points to.
    struct stat info { };
    // A link whose target is gone therefore counts as not existing.
    return ::stat(native(path).constData(), &info) == 0;
}

} // namespace

// MARK: path rules

std::optional<QStringList> SandboxFileSystemService::pathComponents(const QString& relativePath)
{
    // An absolute path is refused, not read as relative to the container.
    if (relativePath.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // Doubled and trailing slashes vanish: "Library//Caches/" gives "Library" and "Caches". A path
    // with nothing else in it is refused below, so a result has at least one component and callers
    // may use first().
    const QStringList components = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty())
        return std::nullopt;
    // Dots are refused, not worked out: "Library/../tmp" gives nullopt, although it would end in a
    // permitted folder. A NUL would cut the name short in a system call.
    for (const QString& component : components)
        if (component == QLatin1String(".") || component == QLatin1String("..") || component.contains(QChar(0)))
            return std::nullopt;
    return components;
}

// Decides by the text alone, whether or not the folder exists. "Documents" and "Documents/" are
// top-level folders, "Documents/a" is not.
bool SandboxFileSystemService::isTopLevelFolder(const QString& relativePath)
{
    const auto components = pathComponents(relativePath);
    return components && components->size() == 1 && topLevelFolders.contains(components->first());
}

// Compares whole components, so "/a/bc" is not inside "/a/b", as a plain prefix test would claim.
// A folder contains itself. The paths are only cleaned as text; links are not resolved.
bool SandboxFileSystemService::isContained(const QString& path, const QString& folder)
{
    const QStringList pathParts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList folderParts = QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // std::equal reads as many parts from the path as the folder has, so a shorter path must be
    // turned away first.
    if (pathParts.size() < folderParts.size())
        return false;
    return std::equal(folderParts.begin(), folderParts.end(), pathParts.begin());
}

// Examines the path itself and not what a link points to, so a link with no target is a
// symbolicLink and not missing. An lstat that fails for whatever reason gives missing.
SandboxExistingItemKind SandboxFileSystemService::existingItemKind(const QString& path)
{
    struct stat info { };
    if (::lstat(native(path).constData(), &info) != 0)
        return SandboxExistingItemKind::missing;
    if (S_ISLNK(info.st_mode))
        return SandboxExistingItemKind::symbolicLink;
    if (S_ISDIR(info.st_mode))
        return SandboxExistingItemKind::directory;
    return SandboxExistingItemKind::file;
}

// Returns the refusal, or nullopt for a usable name. It judges one name, not a path, and a leading
// dot is permitted.
std::optional<SandboxError> SandboxFileSystemService::validateName(const QString& name)
{
    // A NUL would end the name early on its way to the system, as "/" would split it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)))
        return SandboxError::InvalidName{name};
    return std::nullopt;
}

// "Library/Caches/a" gives "Library/Caches". A single component gives an empty string, which
// joined takes as no folder at all.
QString SandboxFileSystemService::parentRelativePath(const QString& relativePath)
{
    QStringList components = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.size() < 2)
        return {};
    components.removeLast();
    return components.join(QLatin1Char('/'));
}

// MARK: resolution

std::expected<ContainerRoot, SandboxError> SandboxFileSystemService::openContainer(const QString& containerURL,
                                                                                   const QString& relativePath)
{
    auto root = ContainerRoot::open(containerURL);
    // ELOOP is how the opening reports a link in the way, and it gets its own message. The other
    // errors are told to the user as an item that is gone.
    if (!root && root.error() == ELOOP)
        return std::unexpected(SandboxError::ExternalSymlinkBlocked{relativePath});
    if (!root)
        return std::unexpected(SandboxError::ItemNotFound{relativePath});
    return std::move(*root);
}

// Returns the reason not to go on with a change, or nullopt. The changing methods call it before
// they touch anything, because the descriptor in container stays usable even when the folder is no
// longer at its path, and a change could then succeed in a folder the user no longer sees.
std::optional<SandboxError> SandboxFileSystemService::movedRefusal(const ContainerRoot& container,
                                                                   const QString& relativePath)
{
    const auto place = container.stillAtItsPath();
    if (place)
        return std::nullopt;
    switch (place.error()) {
    case ELOOP:
        return SandboxError::ExternalSymlinkBlocked{relativePath};
    case ESTALE:
        return SandboxError::StaleSession{};
    default:
        // Out of descriptors, say: the change goes on in the folder held, which is where it was meant.
        return std::nullopt;
    }
}

// Hands out the path as text only, and the descriptors opened on the way are let go. The methods
// here that act on an entry call resolveEntry instead, to keep hold of them.
std::expected<QString, SandboxError> SandboxFileSystemService::resolve(const QString& relativePath,
                                                                       const ContainerRoot& container,
                                                                       SandboxPathExpectation expectation) const
{
    auto entry = resolveEntry(relativePath, container, expectation);
    if (!entry)
        return std::unexpected(entry.error());
    return entry->path;
}

// Walks the path from the container's descriptor and checks the last component against the
// expectation: existingItem accepts a file, a folder or a link, folder accepts only a directory,
// and newItem needs the name to be free. For "Library/Caches/a" it opens Library, then Caches
// below it, then a below that, and returns Caches as the folder and a as the entry.
std::expected<SandboxFileSystemService::ResolvedEntry, SandboxError>
SandboxFileSystemService::resolveEntry(const QString& relativePath, const ContainerRoot& container,
                                       SandboxPathExpectation expectation) const
{
    const auto components = pathComponents(relativePath);
    // This limits each operation that resolves a path to the top-level folders: "Music/a" is
    // refused without a look at the disk.
    if (!components || !topLevelFolders.contains(components->first()))
        return std::unexpected(SandboxError::PathEscapesContainer{relativePath});

    // Each step opens one component below the folder reached so far, as itself: a link is
    // seen as a link and never followed, and ".." never gets this far.
    std::shared_ptr<const ContainerRoot::Descriptor> folder = container.descriptor();
    QString path = container.path();
    for (qsizetype i = 0; i < components->size(); ++i) {
        const QString& component = components->at(i);
        const bool last = i + 1 == components->size();
        path += QLatin1Char('/') + component;
        const QByteArray name = native(component);
        // With both flags a link is opened as the link itself instead of failing, so kindOf can
        // recognise it. O_PATH needs no permission to read the entry, and its descriptor is enough
        // for fstat and as the base of the next step.
        auto opened = ContainerRoot::openEntry(folder->get(), name, O_PATH | O_NOFOLLOW);
        const SandboxExistingItemKind kind = opened ? kindOf(*opened) : SandboxExistingItemKind::missing;

        switch (kind) {
        case SandboxExistingItemKind::missing:
            // Only the final name of a new item may be missing. A missing folder above it is an
            // error, since no folders are created on the way.
            if (!last || expectation != SandboxPathExpectation::newItem)
                return std::unexpected(SandboxError::ItemNotFound{relativePath});
            break;
        case SandboxExistingItemKind::symbolicLink:
            // A link is accepted only as the last component of an existing item, so it can be
            // renamed or deleted as a link. One in the middle of a path stops the walk, whatever
            // it points to.
            if (!last || expectation != SandboxPathExpectation::existingItem)
                return std::unexpected(SandboxError::ExternalSymlinkBlocked{relativePath});
            break;
        case SandboxExistingItemKind::directory:
            if (last && expectation == SandboxPathExpectation::newItem)
                return std::unexpected(SandboxError::DestinationExists{component});
            break;
        case SandboxExistingItemKind::file:
            // Nothing can lie below a file, so "Documents/a.txt/b" is reported as not found.
            if (!last)
                return std::unexpected(SandboxError::ItemNotFound{relativePath});
            if (expectation == SandboxPathExpectation::folder)
                return std::unexpected(SandboxError::UnsupportedItem{component + QStringLiteral(" is not a folder.")});
            if (expectation == SandboxPathExpectation::newItem)
                return std::unexpected(SandboxError::DestinationExists{component});
            break;
        }

        // Both descriptors are returned: the folder for calls that take a name in it, the entry
        // for questions about the thing itself. The entry is null only for a new item, so code
        // that may be handed such a result has to test it.
        if (last) {
            return ResolvedEntry{.container = container,
                                 .folder = folder,
                                 .entry = opened ? std::make_shared<const ContainerRoot::Descriptor>(std::move(*opened))
                                                 : nullptr,
                                 .name = name,
                                 .path = path,
                                 .kind = kind};
        }
        // A missing component that is not the last has returned above, so opened holds a
        // descriptor here. Replacing the shared pointer releases the previous folder once nobody
        // else holds it.
        folder = std::make_shared<const ContainerRoot::Descriptor>(std::move(*opened));
    }
    return std::unexpected(SandboxError::PathEscapesContainer{relativePath}); // not reached: at least one component
}

// MARK: listing

std::expected<QList<SandboxItem>, SandboxError>
SandboxFileSystemService::listContents(const ResolvedEntry& folder, const QString& relativePath, bool showHidden) const
{
    // A result resolved for a new item has no open entry and so nothing to list.
    if (!folder.entry)
        return std::unexpected(SandboxError::ItemNotFound{relativePath});
    const auto names = ContainerRoot::entryNames(folder.entry->get());
    // A folder removed since it was resolved still reads, as empty; it is gone all the same.
    struct stat info { };
    if (!names || ::fstat(folder.entry->get(), &info) != 0 || info.st_nlink == 0)
        return std::unexpected(SandboxError::ItemNotFound{relativePath});

    // Two lists put the folders first. A link goes with the others even if it leads to a folder,
    // because describe does not follow it.
    QList<SandboxItem> folders;
    QList<SandboxItem> others;
    for (const QByteArray& name : *names) {
        const QString displayName = QFile::decodeName(name);
        if (!showHidden && displayName.startsWith(QLatin1Char('.')))
            continue;
        // The entry is looked up by its raw bytes, the decoded form being for display and the
        // relative path, so a name that does not survive decoding is still examined.
        SandboxItem item = describe(folder.entry->get(), name, displayName, joined(relativePath, displayName));
        (item.kind == SandboxItemKind::directory ? folders : others).append(std::move(item));
    }
    const QCollator collator = listingCollator();
    QList<SandboxItem> sorted;
    sorted.reserve(folders.size() + others.size());
    for (QList<SandboxItem>* items : {&folders, &others}) {
        // One collation key per name, compared as bytes: collating the two names in every step of
        // the sort worked each name out again about log n times.
        std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
        keys.reserve(std::size_t(items->size()));
        // The index stored beside each key leads back to the item, so the sort moves keys and not
        // whole rows.
        for (qsizetype i = 0; i < items->size(); ++i)
            keys.emplace_back(collator.sortKey(items->at(i).name), i);
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
        // Each index occurs once, so no item is moved from twice. A folder "Zoo" with files "b10"
        // and "B2" comes out as Zoo, B2, b10.
        for (const auto& key : keys)
            sorted.append(std::move((*items)[key.second]));
    }
    return sorted;
}

SandboxItem SandboxFileSystemService::item(const QString& path, const QString& relativePath) const
{
    // Only the display name is taken from the trimmed text: "/c/Documents/" gives "Documents",
    // where the untrimmed path would give an empty name.
    QString name = path;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return describe(AT_FDCWD, native(path), name.mid(name.lastIndexOf(QLatin1Char('/')) + 1), relativePath);
}

// MARK: changes

std::expected<SandboxItem, SandboxError> SandboxFileSystemService::rename(const QString& relativePath,
                                                                          const QString& newName,
                                                                          const ContainerRoot& container) const
{
    // The name is checked before it is joined to the folder; a "b/c" would otherwise add a level
    // and turn the rename into a move.
    if (auto refusal = validateName(newName))
        return std::unexpected(*refusal);
    if (auto refusal = movedRefusal(container, relativePath))
        return std::unexpected(*refusal);
    auto source = resolveEntry(relativePath, container, SandboxPathExpectation::existingItem);
    if (!source)
        return std::unexpected(source.error());
    // "Documents/old.txt" and "new.txt" give "Documents/new.txt". The result is resolved like any
    // other path, so renaming "Documents" to "Docs" is refused, as "Docs" is not one of the
    // top-level folders.
    const QString newRelativePath = joined(parentRelativePath(relativePath), newName);
    // Finds a taken name before anything is moved. The item's present name is taken as well, so
    // renaming to the same name gives DestinationExists.
    auto target = resolveEntry(newRelativePath, container, SandboxPathExpectation::newItem);
    if (!target)
        return std::unexpected(target.error());
    if (auto moved = ContainerRoot::moveEntry(source->folder->get(), source->name, target->folder->get(), target->name);
        !moved) {
        // The name was free when the target was resolved; this covers one that was taken between
        // then and the move.
        if (moved.error() == EEXIST)
            return std::unexpected(SandboxError::DestinationExists{newName});
        return std::unexpected(SandboxError::RenameFailed{ContainerRoot::errorText(moved.error())});
    }
    return describe(target->folder->get(), target->name, newName, newRelativePath);
}

std::expected<void, SandboxError> SandboxFileSystemService::deleteItem(const QString& relativePath,
                                                                       const ContainerRoot& container) const
{
    // Tested on the text before the disk is asked, so a top-level folder is refused even when the
    // container has gone. Items below it pass.
    if (isTopLevelFolder(relativePath))
        return std::unexpected(SandboxError::RootProtected{relativePath});
    if (auto refusal = movedRefusal(container, relativePath))
        return std::unexpected(*refusal);
    auto entry = resolveEntry(relativePath, container, SandboxPathExpectation::existingItem);
    if (!entry)
        return std::unexpected(entry.error());
    // Removes by name within the folder that was resolved, so a change to the path above it does
    // not redirect the deletion.
    if (auto removed = ContainerRoot::removeEntry(entry->folder->get(), entry->name); !removed)
        return std::unexpected(SandboxError::DeleteFailed{ContainerRoot::errorText(removed.error())});
    return {};
}

// Copies the replacement under a temporary name beside the target, then renames the copy over the
// target. Until that rename the target keeps its old contents, so a failure at an earlier step
// leaves it untouched.
std::expected<SandboxItem, SandboxError> SandboxFileSystemService::replace(const QString& relativePath,
                                                                           const QString& replacementPath,
                                                                           const ContainerRoot& container) const
{
    if (auto refusal = movedRefusal(container, relativePath))
        return std::unexpected(*refusal);
    auto target = resolveEntry(relativePath, container, SandboxPathExpectation::existingItem);
    if (!target)
        return std::unexpected(target.error());
    // resolveEntry accepts links and folders as existing items, so they have to be turned away
    // here; only the file kind goes on.
    if (target->kind == SandboxExistingItemKind::symbolicLink)
        return std::unexpected(SandboxError::UnsupportedItem{QStringLiteral("Symbolic links can't be replaced.")});
    if (target->kind == SandboxExistingItemKind::directory)
        return std::unexpected(SandboxError::UnsupportedItem{QStringLiteral("Folders can't be replaced.")});
    if (!exists(replacementPath))
        return std::unexpected(
            SandboxError::ReplaceFailed{QStringLiteral("The replacement file is no longer available.")});

    const int folder = target->folder->get();
    // It lies in the target's own folder, since a rename is atomic only within one file system.
    const QByteArray temporary = PartialCopyJournal::newPartialName();
    // For the steps after the temporary name has been noted. The earlier returns have no copy to
    // remove and report their error directly.
    const auto failed = [&](const QString& reason) {
        // Whatever step failed, the temporary copy does not stay behind.
        removeTemporary(folder, temporary);
        return std::unexpected(SandboxError::ReplaceFailed{reason});
    };

    // The replacement is the user's own file, read by descriptor and only when it is a regular
    // file; the copy takes the target's permissions.
    struct stat targetInfo { };
    // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
    // file type: 0100640 gives 0640. If the target cannot be examined the copy gets 0644.
    const mode_t mode = ::fstat(target->entry->get(), &targetInfo) == 0 ? (targetInfo.st_mode & 07777) : 0644;
    // O_NOFOLLOW makes a link fail here, although exists has looked through it. O_NONBLOCK keeps
    // the open from waiting for a writer when the path is a FIFO, which the check for a regular
    // file then refuses.
    const int source = ::open(native(replacementPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (source < 0)
        return std::unexpected(SandboxError::ReplaceFailed{ContainerRoot::errorText(errno)});
    // Owns the number from here on and closes it on each return below, so source must not be
    // closed by hand.
    const ContainerRoot::Descriptor sourceFile(source);
    struct stat sourceInfo { };
    if (::fstat(source, &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode))
        return std::unexpected(SandboxError::ReplaceFailed{
            QStringLiteral("“%1” is not a regular file.").arg(QFileInfo(replacementPath).fileName())});
    // Noted before the copy exists, and a note that fails ends the replace with nothing written.
    const auto noted = PartialCopyJournal::noteAt(journal ? &*journal : nullptr, folder, temporary);
    if (!noted)
        return std::unexpected(SandboxError::ReplaceFailed{noted.error()});
    {
        // O_EXCL refuses a name that is already there instead of writing into it. The mode given
        // at creation is cut by the umask, so fchmod sets it again afterwards: 0664 under a umask
        // of 022 starts as 0644 and ends as 0664. The block closes the copy before the rename.
        auto copy = ContainerRoot::openEntry(folder, temporary, O_WRONLY | O_CREAT | O_EXCL, mode & 0777);
        if (!copy)
            return failed(ContainerRoot::errorText(copy.error()));
        if (auto copied = ContainerRoot::copyBytes(source, copy->get()); !copied)
            return failed(ContainerRoot::errorText(copied.error()));
        ::fchmod(copy->get(), mode);
    }
    // The atomic replace: a rename within the one folder.
    if (::renameat(folder, temporary.constData(), folder, target->name.constData()) != 0)
        return failed(ContainerRoot::errorText(errno));
    return describe(folder, target->name, QFile::decodeName(target->name), relativePath);
}

// MARK: import and export

QCoro::Task<QList<SandboxFileSystemService::ImportOutcome>>
SandboxFileSystemService::importItems(QStringList sourceURLs, QString folderRelativePath, ContainerRoot container) const
{
    QList<ImportOutcome> outcomes;
    // The folder is resolved once for the whole batch, and its descriptor serves each source. If
    // that fails, each source still gets an outcome of its own with the same error, so the result
    // has one entry per source either way.
    auto folder = resolveEntry(folderRelativePath, container, SandboxPathExpectation::folder);
    if (!folder) {
        for (const QString& source : sourceURLs)
            outcomes.append(ImportOutcome{QUuid::createUuid(), source, std::unexpected(folder.error())});
        co_return outcomes;
    }
    // A copy lives in the coroutine's frame, so the loop does not depend on this object still
    // existing after a suspension.
    const SandboxFileSystemService service = *this;
    for (const QString& source : sourceURLs) {
        auto importing = service.importItem(source, *folder, folderRelativePath);
        // One source is finished before the next starts, so outcomes keep the order of the
        // sources, and a failed one does not stop the rest. It also lets names settle: of two
        // sources called "a.txt", the second finds the first in place and becomes "a 2.txt".
        outcomes.append(co_await importing);
    }
    co_return outcomes;
}

// Takes its arguments by value, since references could dangle once the coroutine is suspended. The
// copied ResolvedEntry shares its descriptors, so the folder stays open until the worker is done.
QCoro::Task<SandboxFileSystemService::ImportOutcome>
SandboxFileSystemService::importItem(QString sourceURL, ResolvedEntry folder, QString folderRelativePath) const
{
    const SandboxFileSystemService service = *this;
    auto importing = runInBackground<ImportOutcome>([service, sourceURL, folder, folderRelativePath] {
        return service.importItemNow(sourceURL, folder, folderRelativePath);
    });
    co_return co_await importing;
}

// The blocking part of an import, run on a worker. It picks a free name, copies the source under a
// temporary name in the destination folder and then moves it to the free one. Each return carries
// an outcome with the source and a fresh id, so no failure is lost.
SandboxFileSystemService::ImportOutcome SandboxFileSystemService::importItemNow(const QString& sourceURL,
                                                                                const ResolvedEntry& folder,
                                                                                const QString& folderRelativePath) const
{
    const QUuid id = QUuid::createUuid();
    const auto failure = [&](const QString& reason) {
        return ImportOutcome{id, sourceURL, std::unexpected(SandboxError::ImportFailed{reason})};
    };
    if (!exists(sourceURL))
        return failure(QStringLiteral("The source file is no longer available."));
    // Without an open entry there is no folder to copy into; the text is the one for a missing
    // file.
    if (!folder.entry)
        return failure(ContainerRoot::errorText(ENOENT));
    // Asked for each source: the sources before may have taken a while.
    if (auto refusal = movedRefusal(folder.container, folderRelativePath))
        return ImportOutcome{id, sourceURL, std::unexpected(*refusal)};
    const int destination = folder.entry->get();

    auto source = openParent(sourceURL);
    if (!source)
        return failure(ContainerRoot::errorText(source.error()));
    const QString name = QFile::decodeName(source->second);

    // The first free name: the name itself, then "stem 2.ext", "stem 3.ext", … A link occupies
    // its name like anything else.
    const auto [stem, extension] = splitFileName(name);
    QString destinationName = name;
    // With "a.txt" and "a 2.txt" taken, the loop tries both, finds "a 3.txt" free and stops with
    // that name.
    for (int number = 2;; ++number) {
        struct stat info { };
        if (::fstatat(destination, native(destinationName).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only ENOENT proves the name free. Another error would probably come back for each
            // further name, so it ends the import instead of letting the loop run on.
            if (errno == ENOENT)
                break;
            return failure(ContainerRoot::errorText(errno));
        }
        // Numbers are added to the original stem, not to the last attempt, so there is no "a 2
        // 3.txt". Without an extension the dot is left out too: "README" becomes "README 2".
        destinationName = stem + QLatin1Char(' ') + QString::number(number)
            + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    }

    const QByteArray temporary = PartialCopyJournal::newPartialName();
    const auto noted = PartialCopyJournal::noteAt(journal ? &*journal : nullptr, destination, temporary);
    if (!noted)
        return failure(noted.error());
    // Copies by the parent descriptor and the name, as openParent split them. The error is already
    // text, whereas moveEntry returns an error number that needs errorText.
    if (auto copied = ContainerRoot::copyEntry(source->first.get(), source->second, destination, temporary); !copied) {
        removeTemporary(destination, temporary);
        return failure(copied.error());
    }
    // The free name was found before the copy, which may take long. If the move fails, the copy is
    // removed and the import reports the failure; it does not go on to the next number.
    if (auto moved = ContainerRoot::moveEntry(destination, temporary, destination, native(destinationName)); !moved) {
        removeTemporary(destination, temporary);
        return failure(ContainerRoot::errorText(moved.error()));
    }
    return ImportOutcome{
        id, sourceURL,
        describe(destination, native(destinationName), destinationName, joined(folderRelativePath, destinationName))};
}

// Runs exportItemNow on a worker with everything captured by value, so neither this object nor the
// caller's entry has to outlive the wait.
QCoro::Task<std::expected<void, SandboxError>> SandboxFileSystemService::exportItem(ResolvedEntry item,
                                                                                    QString destination) const
{
    const SandboxFileSystemService service = *this;
    auto exporting = runInBackground<std::expected<void, SandboxError>>(
        [service, item, destination] { return service.exportItemNow(item, destination); });
    co_return co_await exporting;
}

// Does not ask movedRefusal, as it only reads from the container; the item is reached through the
// folder descriptor it was resolved with.
std::expected<void, SandboxError> SandboxFileSystemService::exportItemNow(const ResolvedEntry& item,
                                                                          const QString& destination) const
{
    // The destination is the full path with the new file's name, not the folder to export into:
    // its last component becomes the name of the copy.
    auto target = openParent(destination);
    if (!target)
        return std::unexpected(SandboxError::ExportFailed{ContainerRoot::errorText(target.error())});
    // Copied beside the destination under a name of its own, then moved to the destination's name
    // only while that is free, so a failed copy never leaves half a file under it.
    const int folder = target->first.get();
    const QByteArray temporary = PartialCopyJournal::newPartialName();
    const auto noted = PartialCopyJournal::noteAt(journal ? &*journal : nullptr, folder, temporary);
    if (!noted)
        return std::unexpected(SandboxError::ExportFailed{noted.error()});
    if (auto copied = ContainerRoot::copyEntry(item.folder->get(), item.name, folder, temporary); !copied) {
        removeTemporary(folder, temporary);
        return std::unexpected(SandboxError::ExportFailed{copied.error()});
    }
    // An item that already has the destination's name makes this fail, and the user gets the
    // system's text for it; the export does not look for another name as an import does.
    if (auto moved = ContainerRoot::moveEntry(folder, temporary, folder, target->second); !moved) {
        removeTemporary(folder, temporary);
        return std::unexpected(SandboxError::ExportFailed{ContainerRoot::errorText(moved.error())});
    }
    return {};
}

// MARK: preview

std::expected<SandboxFileSystemService::PreviewContent, SandboxError>
SandboxFileSystemService::readForPreview(const QString& relativePath, const ContainerRoot& container,
                                         std::int64_t maxBytes) const
{
    auto entry = resolveEntry(relativePath, container, SandboxPathExpectation::existingItem);
    if (!entry)
        return std::unexpected(entry.error());
    // The item is described before its contents are considered, so the returns below that lack
    // bytes still give the caller something to show. Missing bytes mean that the contents were not
    // read, not that the file is empty.
    PreviewContent content{describe(entry->folder->get(), entry->name, QFile::decodeName(entry->name), relativePath),
                           std::nullopt};
    // A file of exactly maxBytes is still read; one byte more gives the item alone.
    if (entry->kind != SandboxExistingItemKind::file || !content.item.size || *content.item.size > maxBytes)
        return content;

    // Only the very file that was resolved, and only a regular one (a FIFO would never end).
    auto file = ContainerRoot::openEntry(entry->folder->get(), entry->name, O_RDONLY | O_NONBLOCK);
    struct stat opened { };
    struct stat resolved { };
    // Device and inode together identify a file, so a different one put under the name since it
    // was resolved is noticed and not read.
    if (!file || ::fstat(file->get(), &opened) != 0 || ::fstat(entry->entry->get(), &resolved) != 0
        || !S_ISREG(opened.st_mode) || opened.st_dev != resolved.st_dev || opened.st_ino != resolved.st_ino)
        return content;
    QByteArray bytes;
    // Sized from the opened file and capped again, as it may have grown since it was described.
    // With maxBytes 1000, a file that grew from 900 to 5000 bytes gives its first 1000.
    bytes.resize(qsizetype(std::min<std::int64_t>(opened.st_size, maxBytes)));
    qsizetype filled = 0;
    // One read may return less than was asked for, so the loop goes on from where the last one
    // ended. An interrupted call is repeated; the end of the file or another error ends the loop.
    while (filled < bytes.size()) {
        const ssize_t read = ::read(file->get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        filled += read;
    }
    // Drops the part that was never filled: if the file shrank to 300 bytes after a buffer of 1000
    // was made, 300 remain and no padding is shown. An empty file skips the loop and gives empty
    // bytes, which differs from nullopt.
    bytes.truncate(filled);
    content.bytes = std::move(bytes);
    return content;
}

} // namespace quorvel
