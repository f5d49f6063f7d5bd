/*
 * Opens, lists, moves, copies and removes entries below a folder that is held by descriptor.
 * Opening tries openat2 first; once the kernel answers ENOSYS, a flag shared by the whole process
 * sends later calls to openat, one component at a time. Removing and copying look at an entry
 * without following links, open a folder to get a descriptor of it, list it, and call themselves
 * with that descriptor and each name.
 */
#include "platform/ContainerRoot.h"

#include <QFile>
#include <QList>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Kernels before 5.6 (or a sandbox that filters the call) answer ENOSYS; then every path is walked
// one component at a time with O_NOFOLLOW, which refuses the same links.
std::atomic<bool> openat2Unavailable{false};

int openat2Call(int folder, const char* path, int flags, mode_t mode)
{
    // Zeroed first, because the kernel rejects a structure with stray values in it; the size
    // passed along tells it which fields the caller knows.
    open_how how{};
    how.flags = std::uint64_t(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    return int(::syscall(SYS_openat2, folder, path, &how, sizeof how));
}

// The gate for names that callers hand in. A slash would make the name a path and ".." would lead
// up. A NUL would cut it short in the system call, so that "a", NUL, "b" would act on "a".
bool isPlainComponent(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// One component by openat and O_NOFOLLOW: a link there is opened as itself with O_PATH and refused
// otherwise, as openat2 does.
std::expected<ContainerRoot::Descriptor, int> openComponent(int folder, const QByteArray& name, int flags, mode_t mode)
{
    if (!openat2Unavailable.load(std::memory_order_relaxed)) {
        const int fd = openat2Call(folder, name.constData(), flags, mode);
        if (fd >= 0)
            return ContainerRoot::Descriptor(fd);
        // Only ENOSYS means that the call itself is missing; any other error is the answer for
        // this name.
        if (errno != ENOSYS)
            return std::unexpected(errno);
        // The flag only goes from false to true, and a thread that misses the change merely gets
        // ENOSYS once more, so relaxed order is enough.
        openat2Unavailable.store(true, std::memory_order_relaxed);
    }
    // Taken from the caller's own flags. With a bare O_PATH, the O_NOFOLLOW added below would open
    // a link itself without an error, and the check after it turns that into ELOOP.
    const bool pathOnly = (flags & O_PATH) && (flags & O_NOFOLLOW);
    const int fd = ::openat(folder, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return std::unexpected(errno);
    ContainerRoot::Descriptor opened(fd);
    if (!pathOnly) {
        struct stat info { };
        if (::fstat(fd, &info) == 0 && S_ISLNK(info.st_mode))
            return std::unexpected(ELOOP);
    }
    return opened;
}

} // namespace

std::expected<QList<QByteArray>, int> ContainerRoot::entryNames(int folder)
{
    // Opened anew because fdopendir takes over the descriptor it gets and cannot read through an
    // O_PATH one. The new descriptor also has its own position, so each listing starts at the
    // beginning.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return std::unexpected(errno);
    DIR* directory = ::fdopendir(listing);
    if (!directory) {
        // Saved because close may overwrite errno.
        const int number = errno;
        ::close(listing);
        return std::unexpected(number);
    }
    QList<QByteArray> names;
    // A null from readdir means either the end or a failure, and only errno tells them apart. It
    // is cleared before each call, since the work on a name may set it too.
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
        return std::unexpected(number);
    return names;
}

namespace {

QString quoted(const QByteArray& name)
{
    return QStringLiteral("“%1”").arg(QFile::decodeName(name));
}

// Inode numbers repeat from one file system to the next, so the device has to match as well.
bool sameItem(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

ContainerRoot::Descriptor& ContainerRoot::Descriptor::operator=(Descriptor&& other) noexcept
{
    // Without this check, moving a descriptor onto itself would close it and then keep the closed
    // number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

ContainerRoot::Descriptor::~Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::expected<ContainerRoot, int> ContainerRoot::open(const QString& path)
{
    // O_NOFOLLOW with O_PATH would open a link itself; O_DIRECTORY then refuses it (ENOTDIR).
    QString folder = path;
    // With a slash at the end, the system would follow a link despite O_NOFOLLOW. "/data//"
    // becomes "/data", while "/" stays as it is.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const QByteArray name = QFile::encodeName(folder);
    const int fd = ::open(name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int number = errno;
        struct stat info { };
        // ENOTDIR comes for a link as well as for a plain file; the second look singles out the
        // link.
        if (number == ENOTDIR && ::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            return std::unexpected(ELOOP);
        return std::unexpected(number);
    }
    return ContainerRoot(path, std::make_shared<const Descriptor>(fd));
}

std::expected<void, int> ContainerRoot::stillAtItsPath() const
{
    const auto again = open(m_path);
    if (!again && (again.error() == ENOENT || again.error() == ENOTDIR))
        return std::unexpected(ESTALE);
    if (!again)
        return std::unexpected(again.error());
    struct stat held { };
    struct stat now { };
    if (::fstat(fd(), &held) != 0 || ::fstat(again->fd(), &now) != 0)
        return std::unexpected(errno);
    // The descriptor held keeps the old folder's inode from being given to a new one, so equal
    // numbers mean the same folder even if it was deleted and made again in between.
    if (!sameItem(held, now))
        return std::unexpected(ESTALE);
    return {};
}

std::expected<ContainerRoot::Descriptor, int> ContainerRoot::openEntry(int folder, const QByteArray& name, int flags,
                                                                       mode_t mode)
{
    // Checked here and not in openComponent, which openBeneath also calls with "." to open the
    // root itself.
    if (!isPlainComponent(name))
        return std::unexpected(EINVAL);
    return openComponent(folder, name, flags, mode);
}

std::expected<ContainerRoot::Descriptor, int> ContainerRoot::openBeneath(const QByteArray& relativePath, int flags,
                                                                         mode_t mode) const
{
    // Refused before either way is tried: the split further down drops empty pieces, so "/etc"
    // would be walked as "etc" below the root.
    if (relativePath.startsWith('/'))
        return std::unexpected(EXDEV);
    if (!openat2Unavailable.load(std::memory_order_relaxed)) {
        const int opened = openat2Call(fd(), relativePath.constData(), flags, mode);
        if (opened >= 0)
            return Descriptor(opened);
        if (errno != ENOSYS)
            return std::unexpected(errno);
        openat2Unavailable.store(true, std::memory_order_relaxed);
    }
    // Without openat2: folder by folder, never through a link and never up.
    QList<QByteArray> components;
    for (const QByteArray& piece : relativePath.split('/'))
        if (!piece.isEmpty() && piece != ".")
            components.append(piece);
    // Stricter than openat2: "a/../b" never leaves the root, yet the walk refuses it.
    if (components.contains(QByteArray("..")))
        return std::unexpected(EXDEV);
    if (components.isEmpty())
        return openComponent(fd(), ".", flags, mode);
    // Owns the folder reached so far. The root's descriptor is only borrowed through `current`, so
    // the walk never closes it.
    Descriptor folder;
    int current = fd();
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        // O_PATH needs no read permission on the folders passed through, and with O_NOFOLLOW a
        // link opens as itself, so the checks below can tell ELOOP from ENOTDIR. For "a/b/c" the
        // loop opens a and b; c gets the caller's flags at the end.
        auto next = openComponent(current, components[i], O_PATH | O_NOFOLLOW, 0);
        if (!next)
            return std::unexpected(next.error());
        struct stat info { };
        if (::fstat(next->get(), &info) != 0)
            return std::unexpected(errno);
        if (S_ISLNK(info.st_mode))
            return std::unexpected(ELOOP);
        if (!S_ISDIR(info.st_mode))
            return std::unexpected(ENOTDIR);
        // Closes the folder above, which is no longer needed now that the next one is open.
        folder = std::move(*next);
        current = folder.get();
    }
    return openComponent(current, components.last(), flags, mode);
}

std::expected<void, int> ContainerRoot::moveEntry(int fromFolder, const QByteArray& from, int toFolder,
                                                  const QByteArray& to)
{
    if (!isPlainComponent(from) || !isPlainComponent(to))
        return std::unexpected(EINVAL);
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    const int number = errno;
    // These three can mean that the file system or kernel lacks the flag. EINVAL also comes for a
    // folder moved into itself; the rename below then fails again and the placeholder is taken
    // away.
    if (number != EINVAL && number != ENOSYS && number != EOPNOTSUPP)
        return std::unexpected(number);
    // Whoever creates the name first owns it; the rename then replaces only our own placeholder.
    struct stat info { };
    if (::fstatat(fromFolder, from.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(errno);
    const bool folder = S_ISDIR(info.st_mode);
    // A rename replaces a folder only with a folder and a file only with something that is not
    // one, so the placeholder has to be of the same kind. A link counts as a file here.
    if (folder) {
        if (::mkdirat(toFolder, to.constData(), 0700) != 0)
            return std::unexpected(errno);
    } else {
        const int placeholder =
            ::openat(toFolder, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (placeholder < 0)
            return std::unexpected(errno);
        ::close(placeholder);
    }
    if (::renameat(fromFolder, from.constData(), toFolder, to.constData()) != 0) {
        // Saved before the placeholder is removed, which may change errno.
        const int failure = errno;
        ::unlinkat(toFolder, to.constData(), folder ? AT_REMOVEDIR : 0);
        return std::unexpected(failure);
    }
    return {};
}

// Works from the bottom up, as a folder must be empty before it can go. The first failure ends it,
// and what was removed by then stays removed. Each level keeps one descriptor open while its
// content is worked on.
std::expected<void, int> ContainerRoot::removeEntry(int folder, const QByteArray& name)
{
    if (!isPlainComponent(name))
        return std::unexpected(EINVAL);
    struct stat info { };
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(errno);
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(folder, name.constData(), 0) != 0)
            return std::unexpected(errno);
        return {};
    }
    auto opened = openEntry(folder, name, O_RDONLY | O_DIRECTORY);
    if (!opened)
        return std::unexpected(opened.error());
    // The whole list is read before anything is removed, so the listing never runs over a folder
    // that is changing under it.
    const auto names = entryNames(opened->get());
    if (!names)
        return std::unexpected(names.error());
    for (const QByteArray& entry : *names)
        if (auto removed = removeEntry(opened->get(), entry); !removed)
            return removed;
    if (::unlinkat(folder, name.constData(), AT_REMOVEDIR) != 0)
        return std::unexpected(errno);
    return {};
}

std::expected<void, QString> ContainerRoot::copyEntry(int fromFolder, const QByteArray& name, int toFolder,
                                                      const QByteArray& to)
{
    if (!isPlainComponent(name) || !isPlainComponent(to))
        return std::unexpected(errorText(EINVAL));
    struct stat info { };
    if (::fstatat(fromFolder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(errorText(errno));

    if (S_ISLNK(info.st_mode)) {
        // One byte more than the link's length, because readlinkat cuts a long target without
        // saying so. A 10-byte target gets 11 bytes, and 10 < 11 proves that it fitted; a full
        // buffer is doubled and read again. Some file systems give the length as 0, hence the 256.
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        for (;;) {
            const ssize_t length = ::readlinkat(fromFolder, name.constData(), target.data(), size_t(target.size()));
            if (length < 0)
                return std::unexpected(errorText(errno));
            if (length < target.size()) {
                target.truncate(length);
                break;
            }
            target.resize(target.size() * 2);
        }
        if (::symlinkat(target.constData(), toFolder, to.constData()) != 0)
            return std::unexpected(errorText(errno));
        return {};
    }

    if (S_ISDIR(info.st_mode)) {
        auto source = openEntry(fromFolder, name, O_RDONLY | O_DIRECTORY);
        if (!source)
            return std::unexpected(errorText(source.error()));
        // The look and the opening are two steps; comparing the items shows whether another folder
        // took the name in between.
        struct stat opened { };
        if (::fstat(source->get(), &opened) != 0 || !sameItem(opened, info))
            return std::unexpected(quoted(name) + QStringLiteral(" changed while it was being copied."));
        // Open to its owner alone while it is being filled; a name already taken fails here with
        // EEXIST.
        if (::mkdirat(toFolder, to.constData(), 0700) != 0)
            return std::unexpected(errorText(errno));
        auto destination = openEntry(toFolder, to, O_RDONLY | O_DIRECTORY);
        if (!destination)
            return std::unexpected(errorText(destination.error()));
        const auto names = entryNames(source->get());
        if (!names)
            return std::unexpected(errorText(names.error()));
        for (const QByteArray& entry : *names)
            if (auto copied = copyEntry(source->get(), entry, destination->get(), entry); !copied)
                return copied;
        // The folder's own permissions last, so that a read-only folder could still be filled.
        ::fchmod(destination->get(), info.st_mode & 07777);
        return {};
    }

    if (!S_ISREG(info.st_mode))
        return std::unexpected(quoted(name) + QStringLiteral(" is neither a file, a folder nor a symbolic link."));
    // O_NONBLOCK: something swapped in since the look above must not hang the copy (a FIFO).
    auto source = openEntry(fromFolder, name, O_RDONLY | O_NONBLOCK);
    if (!source)
        return std::unexpected(errorText(source.error()));
    struct stat opened { };
    if (::fstat(source->get(), &opened) != 0 || !S_ISREG(opened.st_mode) || !sameItem(opened, info))
        return std::unexpected(quoted(name) + QStringLiteral(" changed while it was being copied."));
    // Only the read, write and execute bits are passed on, and the umask may clear some of them; a
    // folder gets its bits by fchmod, which ignores the umask. A mode such as 0444 does not hinder
    // the writing, as the descriptor that creates the file is already open for it.
    auto destination = openEntry(toFolder, to, O_WRONLY | O_CREAT | O_EXCL, info.st_mode & 0777);
    if (!destination)
        return std::unexpected(errorText(destination.error()));
    if (auto copied = copyBytes(source->get(), destination->get()); !copied)
        return std::unexpected(errorText(copied.error()));
    return {};
}

std::expected<void, int> ContainerRoot::copyBytes(int from, int to)
{
    bool useCopyRange = true;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t copied = -1;
        if (useCopyRange) {
            // Null offsets make the call use and advance the files' own positions, so if streaming
            // has to take over, it goes on from where this stopped.
            copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                useCopyRange = false; // this pair of file systems cannot; stream the bytes instead
                continue;
            }
        } else {
            const ssize_t read = ::read(from, buffer, sizeof buffer);
            copied = read;
            // A write may take only part of the buffer: of 65,536 bytes read, 40,000 may go first
            // and the other 25,536 in the next round.
            for (ssize_t written = 0; read > 0 && written < read;) {
                const ssize_t step = ::write(to, buffer + written, size_t(read - written));
                if (step < 0) {
                    // Repeated right here, because going round the outer loop would read the next
                    // bytes and lose the rest of this buffer.
                    if (errno == EINTR)
                        continue;
                    copied = -1;
                    break;
                }
                written += step;
            }
        }
        if (copied == 0)
            return {};
        if (copied < 0) {
            // Interrupted before any bytes were moved, so the same step can simply be repeated.
            if (errno == EINTR)
                continue;
            return std::unexpected(errno);
        }
    }
}

QString ContainerRoot::errorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace quorvel
