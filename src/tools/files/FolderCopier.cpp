/*
 * Lists a folder tree through open descriptors and copies it in three passes: an inventory of the
 * source, a copy driven entry by entry from that inventory, and an inventory of the copy that must
 * equal the first. openBelow reaches a folder again from the root and serves both the listing and,
 * through FolderCache, the copy. The byte order of the inventory matters to both later passes:
 * parents are made before their contents, and two listings can be compared directly. Once the
 * target folder has been made, a failure goes through one helper that removes it again.
 */
#include "tools/files/FolderCopier.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace quorvel {

namespace {

using Failure = FolderCopier::Failure;
using Entry = FolderCopier::Entry;
using Code = DescriptorError::Code;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// A path sorts before any longer path that starts with it, so "a" comes before "a/b". Siblings can
// fall between them: "a-b" sorts after "a" but before "a/b", because '-' is a smaller byte than
// '/'.
bool byPathBytes(const Entry& a, const Entry& b)
{
    return native(a.relativePath) < native(b.relativePath);
}

Failure failure(Failure::Kind kind, QString relativePath = {})
{
    return Failure{kind, std::move(relativePath)};
}

// The parent folder's relative path and the item's own name.
std::pair<QByteArray, QByteArray> splitRelative(const QByteArray& relative)
{
    // "a/b/c.txt" gives "a/b" and "c.txt"; a top-level "c.txt" gives an empty parent, which
    // openBelow takes to mean the root itself.
    const qsizetype slash = relative.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray(), relative};
    return {relative.left(slash), relative.mid(slash + 1)};
}

// Walks down from `root` one folder at a time, none of them a link; the last one must be the
// folder the inventory saw. A link or another kind of item on the way is an unsupported item at
// that place; anything else that changed makes the source unavailable.
std::expected<FileDescriptor, Failure> openBelow(const FileDescriptor& root, const QByteArray& relative,
                                                 const std::optional<FileIdentity>& expected = std::nullopt)
{
    // Starts from a duplicate, so the caller owns the returned descriptor even when `relative` is
    // empty, and closing it leaves `root` open.
    FileDescriptor current(::fcntl(root.get(), F_DUPFD_CLOEXEC, 0));
    if (!current)
        return std::unexpected(failure(Failure::Kind::sourceUnavailable));
    if (relative.isEmpty())
        return current;
    const QList<QByteArray> parts = relative.split('/');
    QByteArray walked;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Grows with the walk so that a failure names the place where it stopped: with a link at
        // "b" in "a/b/c", the reported path is "a/b".
        walked += (walked.isEmpty() ? "" : "/") + parts[i];
        const bool last = i == parts.size() - 1;
        // The expected identity belongs to the last folder; those above it must merely be real
        // folders.
        auto next = FileDescriptors::openFolderAt(current, parts[i], last ? expected : std::nullopt);
        if (!next) {
            const Code code = next.error().code;
            if (code == Code::link || code == Code::wrongKind)
                return std::unexpected(failure(Failure::Kind::unsupportedItem, QFile::decodeName(walked)));
            return std::unexpected(failure(Failure::Kind::sourceUnavailable));
        }
        current = std::move(*next);
    }
    return current;
}

// Keeps the folder of the last entry open: entries in path order mostly share it.
class FolderCache {
public:
    explicit FolderCache(const FileDescriptor& root) : m_root(root) { }
    std::expected<const FileDescriptor*, Failure> folder(const QByteArray& relative,
                                                         const std::optional<FileIdentity>& expected = std::nullopt)
    {
        // Reopens from the root when the path differs from the one held. The returned pointer
        // refers to the cache's own descriptor, so a later call for another folder changes what it
        // points at; use it before asking again.
        if (!m_fd || m_relative != relative) {
            auto opened = openBelow(m_root, relative, expected);
            if (!opened)
                return std::unexpected(opened.error());
            m_fd = std::move(*opened);
            m_relative = relative;
        }
        return &m_fd;
    }

private:
    const FileDescriptor& m_root;
    FileDescriptor m_fd;
    QByteArray m_relative;
};

} // namespace

std::optional<FileKind> fileType(const QString& path)
{
    // A missing item and an unreadable one both come back as nothing, so callers cannot tell them
    // apart.
    const auto kind = FileHelpers::fileKind(path);
    if (!kind || *kind == FileKind::Missing)
        return std::nullopt;
    return *kind;
}

void removeItemQuietly(const QString& path)
{
    // A path ending in "/" has no file name, and nothing is removed for it. Otherwise the item is
    // removed by name from its opened parent folder.
    const QFileInfo item(path);
    if (item.fileName().isEmpty())
        return;
    if (const auto parent = FileDescriptors::openFolder(item.absolutePath()))
        FileDescriptors::removeQuietly(*parent, native(item.fileName()));
}

namespace FolderCopier {

std::expected<QList<Entry>, Failure> inventory(const QString& root, std::stop_token cancel)
{
    const auto fd = FileDescriptors::openFolder(root);
    if (!fd)
        return std::unexpected(failure(Failure::Kind::sourceUnavailable));
    return inventory(*fd, std::move(cancel));
}

std::expected<QList<Entry>, Failure> inventory(const FileDescriptor& root, std::stop_token cancel)
{
    struct Pending {
        QByteArray relative;
        std::optional<FileIdentity> identity;
    };
    // Folders still to be listed are kept as paths with identities, not as open descriptors, so a
    // wide tree does not use up descriptors. The root has no recorded identity, since the caller
    // already holds it open.
    QList<Pending> stack{Pending{QByteArray(), std::nullopt}};
    QList<Entry> entries;
    while (!stack.isEmpty()) {
        const Pending folder = stack.takeLast();
        if (cancel.stop_requested())
            return std::unexpected(failure(Failure::Kind::cancelled));
        // The folder is opened some time after its parent was listed, so the identity noted then
        // is checked again here.
        const auto fd = openBelow(root, folder.relative, folder.identity);
        if (!fd)
            return std::unexpected(fd.error());
        const auto names = FileDescriptors::list(*fd);
        if (!names)
            return std::unexpected(failure(Failure::Kind::sourceUnavailable));
        for (const QByteArray& name : *names) {
            const QByteArray relative = folder.relative.isEmpty() ? name : folder.relative + '/' + name;
            const auto identity = FileDescriptors::identityAt(*fd, name);
            if (!identity)
                return std::unexpected(failure(Failure::Kind::sourceUnavailable));
            const QString relativePath = QFile::decodeName(relative);
            switch (identity->kind) {
            case FileIdentity::Kind::directory:
                entries.append(Entry{relativePath, Entry::Kind::directory, 0, *identity});
                stack.append(Pending{relative, *identity});
                break;
            case FileIdentity::Kind::regular:
                entries.append(Entry{relativePath, Entry::Kind::file, identity->size, *identity});
                break;
            // One link or special item ends the whole inventory; it is not skipped.
            case FileIdentity::Kind::other:
                return std::unexpected(failure(Failure::Kind::unsupportedItem, relativePath));
            }
        }
    }
    // The stack yields folders in last-in, first-out order, so the list needs sorting before copy
    // can rely on parents coming first or compare two inventories position by position.
    std::sort(entries.begin(), entries.end(), byPathBytes);
    return entries;
}

std::expected<QList<Entry>, Failure> copy(const QString& from, const QString& to, std::stop_token cancel)
{
    const auto source = FileDescriptors::openFolder(from);
    if (!source)
        return std::unexpected(failure(Failure::Kind::sourceUnavailable));
    const QFileInfo target(to);
    const auto parent = FileDescriptors::openFolder(target.absolutePath());
    if (!parent) {
        // Checked first, as the copy itself would: a source that cannot be read is the failure.
        const auto entries = inventory(*source, cancel);
        if (!entries)
            return entries;
        return std::unexpected(failure(Failure::Kind::copyFailed));
    }
    return copy(*source, *parent, native(target.fileName()), std::move(cancel));
}

std::expected<QList<Entry>, Failure> copy(const FileDescriptor& from, const FileDescriptor& toParent,
                                          const QByteArray& name, std::stop_token cancel)
{
    // Taken before anything is created, so an unsupported item or an unreadable source leaves the
    // target's parent untouched.
    const auto source = inventory(from, cancel);
    if (!source)
        return source;
    // mkdirat fails when the name is already taken. This return therefore bypasses the removal
    // below, which would otherwise delete an item that this call did not make.
    if (name.isEmpty() || name.contains('/') || ::mkdirat(toParent.get(), name.constData(), 0777) != 0)
        return std::unexpected(failure(Failure::Kind::copyFailed));
    const auto fail = [&toParent, &name](Failure why) {
        FileDescriptors::removeQuietly(toParent, name);
        return std::unexpected(std::move(why));
    };
    auto destination = FileDescriptors::openFolderAt(toParent, name);
    if (!destination)
        return fail(failure(Failure::Kind::copyFailed));

    // Source and destination each need a cache of their own, because a folder pointer from both is
    // in use at once while a file is copied.
    FolderCache sourceFolders(from);
    FolderCache destinationFolders(*destination);
    for (const Entry& entry : *source) {
        if (cancel.stop_requested())
            return fail(failure(Failure::Kind::cancelled));
        const auto [parent, itemName] = splitRelative(native(entry.relativePath));
        const auto destinationFolder = destinationFolders.folder(parent);
        if (!destinationFolder)
            return fail(failure(Failure::Kind::copyFailed));
        // The parent already exists here, because the inventory puts a folder before its contents.
        if (entry.kind == Entry::Kind::directory) {
            if (::mkdirat((*destinationFolder)->get(), itemName.constData(), 0777) != 0)
                return fail(failure(Failure::Kind::copyFailed));
            continue;
        }
        const auto sourceFolder = sourceFolders.folder(parent);
        if (!sourceFolder)
            return fail(sourceFolder.error());
        // Still the file the inventory saw: not a link, not another kind, not another file. A change
        // of size shows in the verification.
        const auto input = FileDescriptors::openFileAt(**sourceFolder, itemName);
        if (!input) {
            const Code code = input.error().code;
            return fail(code == Code::link || code == Code::wrongKind
                            ? failure(Failure::Kind::unsupportedItem, entry.relativePath)
                            : failure(Failure::Kind::sourceUnavailable));
        }
        const auto found = FileDescriptors::identityOf(*input);
        // The size is taken from the open file so that it cannot decide the comparison. A file
        // that grew from 10 to 12 bytes passes here, then fails at the end, where the source entry
        // says 10 and the copy's says 12.
        FileIdentity seen = entry.identity;
        if (found)
            seen.size = found->size;
        if (!found || !seen.isSameItem(*found))
            return fail(failure(Failure::Kind::sourceUnavailable));
        struct stat info { };
        // Keeps the nine permission bits and drops the rest: 0104755 becomes 0755. If the mode
        // cannot be read, the copy is requested as readable and writable by its owner alone.
        const unsigned mode = ::fstat(input->get(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0600u;
        const auto output = FileDescriptors::createFile(**destinationFolder, itemName, mode);
        if (!output)
            return fail(failure(Failure::Kind::copyFailed));
        const auto copied = FileDescriptors::copyContents(*input, *output, cancel);
        if (!copied)
            return fail(
                failure(copied.error().code == Code::cancelled ? Failure::Kind::cancelled : Failure::Kind::copyFailed));
    }

    // Runs without the token, so a stop requested after the last file no longer interrupts the
    // copy. Entry equality covers path, kind and size and leaves identity out, since the copied
    // items are new ones on disk.
    const auto copied = inventory(*destination);
    if (!copied || *copied != *source)
        return fail(failure(Failure::Kind::verificationFailed));
    return source;
}

} // namespace FolderCopier
} // namespace quorvel
