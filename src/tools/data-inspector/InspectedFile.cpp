/*
 * Reads, creates, renames and removes entries of one folder through a descriptor held open for it.
 * The reads all end in readBytes, which checks the item it has opened rather than the name.
 * Replacing the file takes two calls in order: createEntry writes a complete new entry beside it,
 * then replaceWith renames that entry over it.
 */
#include "tools/data-inspector/InspectedFile.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Closes a descriptor when the last copy of a file lets go of it.
struct OwnedDescriptor {
    explicit OwnedDescriptor(int descriptor) : fd(descriptor) { }
    // Not copyable: two owners would close the same number twice, and the second close could hit a
    // descriptor opened meanwhile.
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    ~OwnedDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

// The *at calls take a name with a slash as a path, and an absolute path ignores the folder
// descriptor; a NUL would cut the name short as a C string. Refusing these keeps every operation
// on a direct entry of the folder.
bool isPlainName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

} // namespace

InspectedFile::InspectedFile(std::shared_ptr<const void> folderOwner, int folder, QByteArray name, QString path,
                             bool isSymbolicLink)
    : m_folderOwner(std::move(folderOwner)), m_folder(folder), m_name(std::move(name)), m_path(std::move(path)),
      m_isSymbolicLink(isSymbolicLink)
{ }

std::expected<InspectedFile, int> InspectedFile::atPath(const QString& path)
{
    // For "/a/b.json" the last slash is at 2, giving folder "/a" and name "b.json"; "/b.json"
    // gives folder "/". A relative path, or one ending in a slash, is EINVAL.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (!path.startsWith(u'/') || slash == path.size() - 1)
        return std::unexpected(EINVAL);
    const QString folderPath = slash == 0 ? QStringLiteral("/") : path.left(slash);
    // O_PATH gives a descriptor that serves only as a base for the *at calls, so the folder need
    // not be readable.
    const int folder = ::open(QFile::encodeName(folderPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return std::unexpected(errno);
    auto owner = std::make_shared<const OwnedDescriptor>(folder);
    const QByteArray name = QFile::encodeName(path.mid(slash + 1));
    struct stat status { };
    // A file that does not exist leaves this false and atPath still succeeds; a later read reports
    // the error.
    const bool isLink =
        ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
    return InspectedFile(std::move(owner), folder, name, path, isLink);
}

std::expected<QByteArray, int> InspectedFile::read(std::int64_t limit) const
{
    return readEntry(m_name, limit);
}

std::expected<QByteArray, int> InspectedFile::readEntry(const QByteArray& name, std::int64_t limit) const
{
    return readBytes(name, limit, -1);
}

std::expected<QByteArray, int> InspectedFile::readHead(qsizetype count, std::int64_t limit) const
{
    return readBytes(m_name, limit, std::max<qsizetype>(count, 0));
}

std::expected<QByteArray, int> InspectedFile::readBytes(const QByteArray& name, std::int64_t limit,
                                                        qsizetype most) const
{
    if (!isPlainName(name))
        return std::unexpected(EINVAL);
    // Non-blocking, so a pipe placed under the name cannot hold the caller up.
    const int fd = ::openat(m_folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errno);
    const OwnedDescriptor file(fd);
    struct stat status { };
    // Asks the descriptor, not the name, so an entry swapped after the open cannot pass the checks
    // in place of the one read.
    if (::fstat(fd, &status) != 0)
        return std::unexpected(errno);
    if (S_ISDIR(status.st_mode))
        return std::unexpected(EISDIR);
    if (!S_ISREG(status.st_mode))
        return std::unexpected(EINVAL);
    if (status.st_size > limit)
        return std::unexpected(EFBIG);

    // With a count of 16 and a limit of 1000, a 500-byte file gives 16 bytes, but a file of 1001
    // bytes is refused although its head would fit.
    const std::int64_t wanted = most < 0 ? limit : std::min<std::int64_t>(most, limit);
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min<std::int64_t>(status.st_size, wanted)));
    std::array<char, 65536> buffer{};
    for (;;) {
        // A whole read asks for a full buffer each time, so bytes past the limit turn up and are
        // refused below; a head read asks only for what is left and ends at zero.
        const std::int64_t room = most < 0 ? std::int64_t(buffer.size()) : wanted - bytes.size();
        if (room <= 0)
            break;
        const ssize_t count = ::read(fd, buffer.data(), std::size_t(std::min<std::int64_t>(room, buffer.size())));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(errno);
        }
        if (count == 0)
            break;
        // The file may have grown since its size was read.
        if (std::int64_t(bytes.size()) + count > limit)
            return std::unexpected(EFBIG);
        bytes.append(buffer.data(), qsizetype(count));
    }
    return bytes;
}

std::expected<mode_t, int> InspectedFile::permissions() const
{
    struct stat status { };
    if (::fstatat(m_folder, m_name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(errno);
    return status.st_mode & 07777;
}

std::expected<QString, int> InspectedFile::currentPath() const
{
    // The kernel keeps this link up to date when the folder is renamed, so the answer may differ
    // from m_path.
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(m_folder);
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink(link.constData(), buffer.data(), buffer.size());
    if (length < 0)
        return std::unexpected(errno);
    // readlink cuts a long result without an error, so a full buffer cannot be told from a
    // truncated path.
    if (std::size_t(length) == buffer.size())
        return std::unexpected(ENAMETOOLONG);
    const QByteArray folder(buffer.data(), qsizetype(length));
    // A folder removed since it was opened is still reachable by descriptor, not by path.
    if (!folder.startsWith('/') || folder.endsWith(" (deleted)"))
        return std::unexpected(ENOENT);
    return QFile::decodeName(folder == "/" ? folder + m_name : folder + '/' + m_name);
}

std::expected<void, int> InspectedFile::createEntry(const QByteArray& name, const QByteArray& bytes, mode_t mode) const
{
    if (!isPlainName(name))
        return std::unexpected(EINVAL);
    // Owner-only until all bytes are written; the requested mode comes after that.
    const int fd = ::openat(m_folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(errno);
    int failure = 0;
    {
        const OwnedDescriptor file(fd);
        qsizetype written = 0;
        while (written < bytes.size() && failure == 0) {
            const ssize_t count = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
            // An interrupted write matches neither branch and is tried again; a short one moves
            // `written` on, and the next pass sends the rest.
            if (count < 0 && errno != EINTR)
                failure = errno;
            else if (count > 0)
                written += count;
        }
        // The permissions are set after creation, so the process's umask does not narrow them.
        if (failure == 0 && ::fchmod(fd, mode & 07777) != 0)
            failure = errno;
        // Flushed before success is reported, so replaceWith does not put an entry in place whose
        // bytes are still only in memory.
        if (failure == 0 && ::fsync(fd) != 0)
            failure = errno;
    }
    if (failure != 0) {
        // Reached only when the exclusive open made the entry, so this does not delete one that
        // was there before. The descriptor is already closed by the scope above.
        removeEntry(name);
        return std::unexpected(failure);
    }
    return {};
}

std::expected<void, int> InspectedFile::replaceWith(const QByteArray& entry) const
{
    if (!isPlainName(entry))
        return std::unexpected(EINVAL);
    // The rename is atomic: whoever opens the name gets the old content or the new, never a
    // mixture.
    if (::renameat(m_folder, entry.constData(), m_folder, m_name.constData()) != 0)
        return std::unexpected(errno);
    return {};
}

void InspectedFile::removeEntry(const QByteArray& entry) const
{
    if (isPlainName(entry))
        (void)::unlinkat(m_folder, entry.constData(), 0);
}

QString InspectedFile::errorText(int errorNumber)
{
    return qt_error_string(errorNumber);
}

} // namespace quorvel
