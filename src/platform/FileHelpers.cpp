/*
 * Wraps the system's file calls for writing, moving, inspecting and reading files, turning each
 * errno into a FileError that names the path concerned. Paths are encoded to the file system's
 * bytes before they reach a call. Writes build a temporary file and rename it into place; moves
 * try one atomic rename and fall back to claiming the target's name. Reads check the item by path
 * before opening it, then by descriptor, and count bytes against the limit. No state is shared
 * between calls, but errno must be saved before any cleanup that could overwrite it.
 */
#include "FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Only EEXIST and EXDEV get codes of their own, since a caller can act on them with another name
// or a copy; the rest stay Other with the number kept for message().
FileError fileError(int errorNumber, const QString& path)
{
    FileError::Code code = FileError::Code::Other;
    if (errorNumber == EEXIST)
        code = FileError::Code::AlreadyExists;
    else if (errorNumber == EXDEV)
        code = FileError::Code::CrossDevice;
    return FileError{code, errorNumber, path, {}};
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Whole milliseconds, the rest of the nanoseconds cut off: 5 s and 123456789 ns give 5123. Times
// before 1970 work too, as the nanoseconds count forward: -1 s and 500000000 ns give -500.
QDateTime fromTimestamp(std::int64_t seconds, std::uint32_t nanoseconds)
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::UTC);
}

} // namespace

QString FileError::message() const
{
    switch (code) {
    case Code::AlreadyExists:
        return QStringLiteral("An item named “%1” already exists.").arg(path);
    case Code::CrossDevice:
        return QStringLiteral("“%1” cannot be moved to another volume.").arg(path);
    case Code::NotRegularFile:
        return QStringLiteral("“%1” is not a regular file.").arg(path);
    case Code::Unreadable:
    case Code::Other:
        break;
    }
    // Qt's text wins when present, because errorNumber is 0 in those errors and strerror would
    // describe success.
    const QString reason = !detail.isEmpty() ? detail : QString::fromLocal8Bit(std::strerror(errorNumber));
    if (code == Code::Unreadable)
        return QStringLiteral("“%1” could not be read: %2.").arg(path, reason);
    return QStringLiteral("“%1” could not be changed: %2.").arg(path, reason);
}

std::expected<void, FileError> FileHelpers::writeAtomically(const QString& path, const QByteArray& bytes,
                                                            std::optional<unsigned> mode)
{
    QSaveFile file(path);
    // Qt reports these failures as text; errno may belong to some other call by then.
    auto failure = [&] {
        // The text is copied before cancelWriting(), so the error holds what made the step fail.
        FileError error{FileError::Code::Other, 0, path, file.errorString()};
        file.cancelWriting();
        return std::unexpected(error);
    };
    // Unbuffered: the bytes go through the descriptor alone, none waits in Qt's buffer for commit().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure();
    // Set on the temporary file before any content goes in, so the bytes never sit under other
    // permissions. fchmod takes the mode as given, without the umask.
    if (mode && ::fchmod(file.handle(), mode_t(*mode)) != 0) {
        const int number = errno;
        file.cancelWriting();
        return std::unexpected(fileError(number, path));
    }
    // Written past Qt, which reports a short write (the disk filling up) with no cause.
    if (const auto written = writeAll(file.handle(), bytes); !written) {
        file.cancelWriting();
        return std::unexpected(fileError(written.error(), path));
    }
    // The rename happens here. On each earlier return the file at `path` is still the old one.
    if (!file.commit())
        return std::unexpected(FileError{FileError::Code::Other, 0, path, file.errorString()});
    return {};
}

std::expected<void, int> FileHelpers::writeAll(int fd, const QByteArray& bytes)
{
    // A short write moves `done` on: if 4096 of 10000 bytes are taken, the next call starts at
    // 4096 and asks for 5904. Empty input makes no call and succeeds.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::unexpected(errno);
        // Going on after a write that took nothing could loop forever.
        if (count == 0)
            return std::unexpected(ENOSPC);
        done += count;
    }
    return {};
}

std::expected<void, FileError> FileHelpers::moveWithoutReplacing(const QString& from, const QString& to)
{
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) == 0)
        return {};
    const int number = errno;
    // Some file systems (vfat, older NFS, some FUSE mounts) do not take the flag.
    if (number == EINVAL || number == ENOSYS || number == EOPNOTSUPP)
        return moveByClaimingName(from, to);
    // A taken name is the destination's problem, so the error names `to`; for other failures it
    // names `from`.
    return std::unexpected(fileError(number, number == EEXIST ? to : from));
}

std::expected<void, FileError> FileHelpers::moveByClaimingName(const QString& from, const QString& to)
{
    const QByteArray source = native(from);
    const QByteArray target = native(to);
    struct stat info { };
    // Looked at before claiming, so a missing source leaves no placeholder behind. lstat makes a
    // link to a folder count as a non-folder, which is how rename treats it.
    if (::lstat(source.constData(), &info) != 0)
        return std::unexpected(fileError(errno, from));
    // The placeholder must match the source: rename puts a folder only over an empty folder, and a
    // non-folder only over a non-folder.
    const bool directory = S_ISDIR(info.st_mode);
    // Whoever creates the name first owns it; a later rename replaces only our own placeholder.
    if (directory) {
        if (::mkdir(target.constData(), 0700) != 0)
            return std::unexpected(fileError(errno, to));
    } else {
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return std::unexpected(fileError(errno, to));
        ::close(fd);
    }
    if (::rename(source.constData(), target.constData()) != 0) {
        // Saved first, as removing the placeholder may change errno. Without the removal a failed
        // move, such as EXDEV, would leave an empty item holding the name.
        const int number = errno;
        if (directory)
            ::rmdir(target.constData());
        else
            ::unlink(target.constData());
        return std::unexpected(fileError(number, from));
    }
    return {};
}

bool FileHelpers::exists(const QString& path)
{
    return fileKind(path).value_or(FileKind::Missing) != FileKind::Missing;
}

std::expected<FileKind, FileError> FileHelpers::fileKind(const QString& path)
{
    struct stat info { };
    if (::lstat(native(path).constData(), &info) != 0) {
        // ENOTDIR comes from a path such as `a.txt/b` where `a.txt` is a file: nothing can stand
        // there either.
        if (errno == ENOENT || errno == ENOTDIR)
            return FileKind::Missing;
        return std::unexpected(fileError(errno, path));
    }
    if (S_ISLNK(info.st_mode))
        return FileKind::Symlink;
    if (S_ISDIR(info.st_mode))
        return FileKind::Directory;
    if (S_ISREG(info.st_mode))
        return FileKind::Regular;
    return FileKind::Other;
}

std::expected<QDateTime, FileError> FileHelpers::creationDate(const QString& path)
{
    const QByteArray name = native(path);
    struct statx info { };
    // stx_mask tells which of the requested times were really filled in, so it is tested before
    // each is used; with neither present, lstat below decides.
    if (::statx(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &info) == 0) {
        if (info.stx_mask & STATX_BTIME)
            return fromTimestamp(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
        if (info.stx_mask & STATX_MTIME)
            return fromTimestamp(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    } else if (errno != ENOSYS) {
        return std::unexpected(fileError(errno, path));
    }
    // statx refused by a kernel or sandbox that predates it.
    struct stat fallback { };
    if (::lstat(name.constData(), &fallback) != 0)
        return std::unexpected(fileError(errno, path));
    return fromTimestamp(fallback.st_mtim.tv_sec, std::uint32_t(fallback.st_mtim.tv_nsec));
}

bool FileHelpers::makeFolders(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    QString current = clean.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
        current += part;
        // EEXIST also comes back when a file has the name. A further part then fails with ENOTDIR,
        // and for the last part the isDir() check at the end returns false.
        if (::mkdir(QFile::encodeName(current).constData(), 0700) != 0 && errno != EEXIST)
            return false;
        current += u'/';
    }
    return QFileInfo(clean).isDir();
}

std::expected<std::optional<QByteArray>, FileError> FileHelpers::readStoreFile(const QString& path, qint64 maximumSize)
{
    const auto unreadable = [&path](int number) {
        return std::unexpected(FileError{FileError::Code::Unreadable, number, path, {}});
    };
    const auto notRegular = [&path](const struct stat& info) {
        const int number = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return std::unexpected(FileError{FileError::Code::NotRegularFile, number, path, {}});
    };
    const QByteArray name = native(path);
    struct stat item { };
    if (::lstat(name.constData(), &item) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        return unreadable(errno);
    }
    // A device is never opened (opening some has effects of its own); fstat checks again after.
    struct stat target { };
    // stat follows a link, so a link to a regular file passes. A dangling link makes stat fail and
    // goes on to open, whose error is reported as Unreadable.
    if (::stat(name.constData(), &target) == 0 && !S_ISREG(target.st_mode))
        return notRegular(target);
    // O_NONBLOCK lets the open of a pipe return without a writer, should one have taken the place
    // since the check; fstat then refuses it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return unreadable(errno);
    struct stat opened { };
    if (::fstat(fd, &opened) != 0) {
        const int number = errno;
        ::close(fd);
        return unreadable(number);
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return notRegular(opened);
    }
    if (opened.st_size > maximumSize) {
        ::close(fd);
        return unreadable(EFBIG);
    }
    // A file that grows while it is read is cut off at one byte past the limit, and refused.
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() <= maximumSize) {
        // With a limit of 10, the first read asks for 11 bytes. A file of exactly 10 gives 10,
        // then a read of 1 returns 0 and it is accepted; an 11th byte ends the loop and gives
        // EFBIG.
        const qint64 wanted = std::min<qint64>(qint64(sizeof buffer), maximumSize + 1 - bytes.size());
        const ssize_t count = ::read(fd, buffer, size_t(wanted));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            const int number = errno;
            ::close(fd);
            return unreadable(number);
        }
        bytes.append(buffer, count);
    }
    ::close(fd);
    if (bytes.size() > maximumSize)
        return unreadable(EFBIG);
    return bytes;
}

} // namespace quorvel
