/*
 * Opens, identifies, creates, copies, renames and deletes files and folders through descriptors,
 * and returns most failures as a DescriptorError. Opens for reading by name go through
 * openChecked, which opens first and then takes kind and identity from the descriptor, so a name
 * swapped in between cannot mislead it. Names looked up in a folder must pass isPlainName, which
 * keeps each lookup one level deep. A caller may take an identity first and give it to a later
 * open, which fails if the item is a different one by then.
 */
#include "platform/FileDescriptors.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// The kind is checked only after the open, so the flags must suit whatever the name turns out to
// be: O_NONBLOCK keeps a pipe from waiting for a writer, O_NOCTTY keeps a terminal from becoming
// the controlling one, and O_NOFOLLOW makes a link fail with ELOOP.
constexpr int openFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
// One step of a copy: small enough that a cancellation is seen within a moment, large enough to
// cost nothing.
constexpr std::size_t copyStep = 8 << 20;

// ENOTDIR counts as missing because a path through a non-folder leads nowhere; openChecked sorts
// out its other meaning first. The number is kept because message() needs it for Code::system.
DescriptorError systemError(int number)
{
    using Code = DescriptorError::Code;
    switch (number) {
    case ENOENT:
    case ENOTDIR:
        return {Code::missing, number};
    case ELOOP:
        return {Code::link, number};
    case EEXIST:
        return {Code::exists, number};
    default:
        return {Code::system, number};
    }
}

// For outcomes decided here rather than by errno; the 0 is never shown, as message() reads the
// number only for Code::system.
DescriptorError error(DescriptorError::Code code)
{
    return {code, 0};
}

// A name that stays inside the folder it is looked up in.
bool isPlainName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

// statx of an item (never through a link) or of an open descriptor (AT_EMPTY_PATH).
DescriptorResult<FileIdentity> identity(int folder, const char* name, int flags)
{
    struct statx info { };
    if (::statx(folder, name, flags | AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME, &info)
        != 0)
        return std::unexpected(systemError(errno));
    FileIdentity found;
    // Major and minor share one value without overlapping: major 8, minor 1 gives 0x800000001.
    found.device = (std::uint64_t(info.stx_dev_major) << 32) | info.stx_dev_minor;
    found.inode = info.stx_ino;
    if (S_ISREG(info.stx_mode))
        found.kind = FileIdentity::Kind::regular;
    else if (S_ISDIR(info.stx_mode))
        found.kind = FileIdentity::Kind::directory;
    // A folder's size can shift as entries come and go, so only regular files carry one.
    if (found.kind == FileIdentity::Kind::regular)
        found.size = std::int64_t(info.stx_size);
    // Not every file system records a birth time; without the mask bit, birthTime stays empty
    // rather than holding a meaningless zero.
    if (info.stx_mask & STATX_BTIME)
        found.birthTime = std::pair{std::int64_t(info.stx_btime.tv_sec), info.stx_btime.tv_nsec};
    return found;
}

DescriptorResult<FileDescriptor> openChecked(int folder, const char* name, FileIdentity::Kind kind,
                                             const std::optional<FileIdentity>& expected)
{
    FileDescriptor fd(::openat(folder, name, openFlags | (kind == FileIdentity::Kind::directory ? O_DIRECTORY : 0)));
    if (!fd) {
        // O_DIRECTORY refuses a non-folder with ENOTDIR, as it does a missing folder on the way.
        if (errno == ENOTDIR && kind == FileIdentity::Kind::directory) {
            // A link and a plain file both give ENOTDIR here, so a second look at the name tells
            // them apart. It only picks the error code; nothing is opened because of it.
            struct stat info { };
            if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                return std::unexpected(
                    error(S_ISLNK(info.st_mode) ? DescriptorError::Code::link : DescriptorError::Code::wrongKind));
        }
        return std::unexpected(systemError(errno));
    }
    const auto found = identity(fd.get(), "", AT_EMPTY_PATH);
    if (!found)
        return std::unexpected(found.error());
    if (found->kind != kind)
        return std::unexpected(error(DescriptorError::Code::wrongKind));
    // Without an expected identity, any item of the right kind is accepted.
    if (expected && !expected->isSameItem(*found))
        return std::unexpected(error(DescriptorError::Code::changed));
    return fd;
}

QByteArray newUUIDText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

} // namespace

// Takes ownership of fd after closing the one held, so fd must not be that same descriptor. A
// negative value leaves the object empty.
void FileDescriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

// Birth times count only when both sides have one; they tell a deleted file from a new one given
// the same inode number. A file identified at 100 bytes that has grown to 120 is no longer the
// same item.
bool FileIdentity::isSameItem(const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && kind == other.kind
        && (kind != Kind::regular || size == other.size)
        && (!birthTime || !other.birthTime || *birthTime == *other.birthTime);
}

QString DescriptorError::message() const
{
    switch (code) {
    case Code::missing:
        return QStringLiteral("The item is no longer there.");
    case Code::link:
        return QStringLiteral("The item is a symbolic link, and links are never followed.");
    case Code::wrongKind:
        return QStringLiteral("The item is no longer a regular file or folder of the kind chosen.");
    case Code::changed:
        return QStringLiteral("The item changed after it was chosen.");
    case Code::exists:
        return QStringLiteral("An item of that name already exists.");
    case Code::cancelled:
        return QStringLiteral("Cancelled.");
    case Code::system:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

DescriptorResult<FileIdentity> FileDescriptors::identityOf(const QString& path)
{
    return identity(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW);
}

DescriptorResult<FileIdentity> FileDescriptors::identityOf(const FileDescriptor& fd)
{
    return identity(fd.get(), "", AT_EMPTY_PATH);
}

DescriptorResult<FileDescriptor> FileDescriptors::openFile(const QString& path,
                                                           const std::optional<FileIdentity>& expected)
{
    return openChecked(AT_FDCWD, QFile::encodeName(path).constData(), FileIdentity::Kind::regular, expected);
}

DescriptorResult<FileDescriptor> FileDescriptors::openFileAt(const FileDescriptor& folder, const QByteArray& name,
                                                             const std::optional<FileIdentity>& expected)
{
    if (!isPlainName(name))
        return std::unexpected(systemError(EINVAL));
    return openChecked(folder.get(), name.constData(), FileIdentity::Kind::regular, expected);
}

// Reads only a regular file owned by the current user. One of exactly limit bytes is accepted, and
// an empty one gives an empty array, not nullopt.
std::optional<QByteArray> FileDescriptors::readSmall(const FileDescriptor& file, std::int64_t limit)
{
    struct stat info { };
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() || info.st_size > limit)
        return std::nullopt;
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype read = 0;
    // pread takes its own offset, so the descriptor's position does not move. Of 10 bytes, a first
    // read of 6 leaves 4 to ask for at offset 6.
    while (read < bytes.size()) {
        const ssize_t n = ::pread(file.get(), bytes.data() + read, std::size_t(bytes.size() - read), read);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file shrank after fstat; the rest of the buffer is uninitialised, so
        // nothing is returned.
        if (n <= 0)
            return std::nullopt;
        read += n;
    }
    return bytes;
}

DescriptorResult<FileDescriptor> FileDescriptors::openFolder(const QString& path,
                                                             const std::optional<FileIdentity>& expected)
{
    return openChecked(AT_FDCWD, QFile::encodeName(path).constData(), FileIdentity::Kind::directory, expected);
}

DescriptorResult<FileDescriptor> FileDescriptors::openFolderAt(const FileDescriptor& folder, const QByteArray& name,
                                                               const std::optional<FileIdentity>& expected)
{
    if (!isPlainName(name))
        return std::unexpected(systemError(EINVAL));
    return openChecked(folder.get(), name.constData(), FileIdentity::Kind::directory, expected);
}

// Walks part by part because O_NOFOLLOW guards only the last part of a path: in "a/b", a link at
// either a or b fails. Empty parts are skipped, so "/a//b" is the same walk and an empty path
// gives a duplicate of root. Folders created before a failure stay.
DescriptorResult<FileDescriptor> FileDescriptors::openFolderBelow(const FileDescriptor& root,
                                                                  const QString& relativePath, bool create)
{
    // A descriptor of its own for the root too, so the caller's stays untouched.
    FileDescriptor current(::fcntl(root.get(), F_DUPFD_CLOEXEC, 0));
    if (!current)
        return std::unexpected(systemError(errno));
    for (const QString& part : relativePath.split(u'/', Qt::SkipEmptyParts)) {
        const QByteArray name = QFile::encodeName(part);
        if (!isPlainName(name))
            return std::unexpected(systemError(EINVAL));
        // EEXIST is no failure, since another process may have just made the folder; openFolderAt
        // then refuses the name if it is not a folder.
        if (create && ::mkdirat(current.get(), name.constData(), 0777) != 0 && errno != EEXIST)
            return std::unexpected(systemError(errno));
        auto next = openFolderAt(current, name);
        if (!next)
            return next;
        current = std::move(*next);
    }
    return current;
}

DescriptorResult<QList<QByteArray>> FileDescriptors::list(const FileDescriptor& folder)
{
    // fdopendir takes over the descriptor it is given: it gets a duplicate, read from the start.
    const int duplicate = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        return std::unexpected(systemError(errno));
    // The duplicate shares its read position with the original, so an earlier listing could have
    // left it at the end; hence the rewind below.
    DIR* directory = ::fdopendir(duplicate);
    if (!directory) {
        // On failure fdopendir has not taken the duplicate, so it is closed here, with errno saved
        // first.
        const int number = errno;
        ::close(duplicate);
        return std::unexpected(systemError(number));
    }
    ::rewinddir(directory);
    QList<QByteArray> names;
    // readdir returns null both at the end and on failure, and only a failure sets errno. It is
    // cleared before each call, so a non-zero value after the loop means an incomplete listing,
    // which is dropped.
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
        errno = 0;
    }
    const int number = errno;
    ::closedir(directory);
    if (number != 0)
        return std::unexpected(systemError(number));
    // Sorted by bytes, so the result does not depend on the file system's order.
    std::sort(names.begin(), names.end());
    return names;
}

DescriptorResult<FileIdentity> FileDescriptors::identityAt(const FileDescriptor& folder, const QByteArray& name)
{
    if (!isPlainName(name))
        return std::unexpected(systemError(EINVAL));
    return identity(folder.get(), name.constData(), AT_SYMLINK_NOFOLLOW);
}

// Only a taken name is worth another UUID. Other failures, such as a slash in the prefix, would
// just repeat and are returned at once.
DescriptorResult<FileDescriptors::TemporaryFile>
FileDescriptors::createTemporaryFile(const FileDescriptor& folder, const QByteArray& prefix, unsigned mode)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray name = prefix + newUUIDText();
        auto created = createFile(folder, name, mode);
        if (created)
            return TemporaryFile{std::move(*created), std::move(name)};
        if (created.error().code != DescriptorError::Code::exists)
            return std::unexpected(created.error());
    }
    return std::unexpected(error(DescriptorError::Code::exists));
}

// O_EXCL fails with EEXIST on anything already at the name, even a dangling link, so success means
// this call created the file. The umask still narrows mode.
DescriptorResult<FileDescriptor> FileDescriptors::createFile(const FileDescriptor& folder, const QByteArray& name,
                                                             unsigned mode)
{
    if (!isPlainName(name))
        return std::unexpected(systemError(EINVAL));
    FileDescriptor fd(::openat(folder.get(), name.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode_t(mode)));
    if (!fd)
        return std::unexpected(systemError(errno));
    return fd;
}

// Copies from both descriptors' current positions to the end of the source and returns the byte
// count. Bytes already written stay in the target after a cancellation or failure.
DescriptorResult<std::int64_t> FileDescriptors::copyContents(const FileDescriptor& from, const FileDescriptor& to,
                                                             std::stop_token cancel)
{
    std::int64_t total = 0;
    bool inKernel = true;
    std::unique_ptr<char[]> buffer;
    constexpr std::size_t bufferSize = 1 << 20;
    for (;;) {
        if (cancel.stop_requested())
            return std::unexpected(error(DescriptorError::Code::cancelled));
        ssize_t copied;
        if (inKernel) {
            // Null offsets make the kernel advance both file positions, so a later switch to the
            // buffer carries on where this stopped.
            copied = ::copy_file_range(from.get(), nullptr, to.get(), nullptr, copyStep, 0);
            if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                inKernel = false; // this pair of file systems cannot: the bytes pass through here
                continue;
            }
        } else {
            if (!buffer)
                buffer = std::make_unique<char[]>(bufferSize);
            copied = ::read(from.get(), buffer.get(), bufferSize);
            // A write may take less than asked: of 1000 bytes read, 600 written leaves 400 to send
            // from offset 600. An interrupted write counts as 0 and is tried again.
            for (ssize_t written = 0; copied > 0 && written < copied;) {
                const ssize_t step = ::write(to.get(), buffer.get() + written, std::size_t(copied - written));
                if (step < 0 && errno != EINTR) {
                    // Leads to the shared error branch below, where errno is still the one write
                    // set.
                    copied = -1;
                    break;
                }
                written += std::max<ssize_t>(step, 0);
            }
        }
        if (copied == 0)
            return total;
        if (copied < 0) {
            // Nothing was copied, so the step is repeated, after another look at the cancellation.
            if (errno == EINTR)
                continue;
            return std::unexpected(systemError(errno));
        }
        total += copied;
    }
}

DescriptorResult<void> FileDescriptors::renameWithoutReplacing(const FileDescriptor& folder, const QByteArray& from,
                                                               const QByteArray& to)
{
    if (!isPlainName(from) || !isPlainName(to))
        return std::unexpected(systemError(EINVAL));
    if (::renameat2(folder.get(), from.constData(), folder.get(), to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    const int number = errno;
    // Other errors are final, among them EEXIST for a taken name; these three may mean the flag is
    // unsupported.
    if (number != EINVAL && number != ENOSYS && number != EOPNOTSUPP)
        return std::unexpected(systemError(number));
    // Some file systems (vfat, older NFS, some FUSE mounts) do not take the flag: whoever creates
    // the name first owns it, and the rename then replaces only our own placeholder.
    const auto source = identityAt(folder, from);
    if (!source)
        return std::unexpected(source.error());
    // The placeholder must match the source: a folder can replace only an empty folder, and a file
    // cannot replace a folder.
    const bool isFolder = source->kind == FileIdentity::Kind::directory;
    if (isFolder) {
        if (::mkdirat(folder.get(), to.constData(), 0700) != 0)
            return std::unexpected(systemError(errno));
    } else {
        auto placeholder = createFile(folder, to);
        if (!placeholder)
            return std::unexpected(placeholder.error());
    }
    if (::renameat(folder.get(), from.constData(), folder.get(), to.constData()) != 0) {
        // Saved before unlinkat, which may overwrite errno; the placeholder goes so that a failed
        // rename leaves no empty item behind.
        const int failure = errno;
        ::unlinkat(folder.get(), to.constData(), isFolder ? AT_REMOVEDIR : 0);
        return std::unexpected(systemError(failure));
    }
    return {};
}

// Empties a folder before removing it, as only an empty one can be removed. Errors are ignored: an
// entry that cannot be deleted stays, and so do the folders above it. A link is removed itself,
// never its target.
void FileDescriptors::removeQuietly(const FileDescriptor& folder, const QByteArray& name)
{
    if (!isPlainName(name))
        return;
    const auto identity = identityAt(folder, name);
    if (!identity)
        return;
    if (identity->kind == FileIdentity::Kind::directory) {
        // The identity makes the open fail if another folder has taken the name since, so that
        // one's contents are not deleted.
        if (auto inner = openFolderAt(folder, name, *identity)) {
            if (const auto names = list(*inner))
                for (const QByteArray& entry : *names)
                    removeQuietly(*inner, entry);
        }
        ::unlinkat(folder.get(), name.constData(), AT_REMOVEDIR);
    } else {
        ::unlinkat(folder.get(), name.constData(), 0);
    }
}

} // namespace quorvel
