#include "tools/files/FolderCopier.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString errorText(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

int removeVisited(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0; // go on whatever happened
}

bool byPathBytes(const FolderCopier::Entry& a, const FolderCopier::Entry& b)
{
    return native(a.relativePath) < native(b.relativePath);
}

// The names in a folder opened without following a link, sorted by their bytes.
std::optional<QList<QByteArray>> listNames(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    DIR* directory = ::fdopendir(fd);
    if (!directory) {
        ::close(fd);
        return std::nullopt;
    }
    QList<QByteArray> names;
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
        errno = 0;
    }
    const bool failed = errno != 0;
    ::closedir(directory);
    if (failed)
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::optional<FileKind> fileType(const QString& path)
{
    const auto kind = FileHelpers::fileKind(path);
    if (!kind || *kind == FileKind::Missing)
        return std::nullopt;
    return *kind;
}

void removeItemQuietly(const QString& path)
{
    const QByteArray name = native(path);
    struct stat info { };
    if (::lstat(name.constData(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode))
        ::nftw(name.constData(), removeVisited, 16, FTW_DEPTH | FTW_PHYS);
    else
        ::unlink(name.constData());
}

std::expected<void, QString> copyRegularFile(const QString& from, const QString& to)
{
    const int source = ::open(native(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (source < 0)
        return std::unexpected(errno == ELOOP ? QStringLiteral("the source is a symbolic link") : errorText(errno));
    struct stat info { };
    if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(source);
        return std::unexpected(QStringLiteral("the source is not a regular file"));
    }
    const QByteArray target = native(to);
    const int destination =
        ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 0777);
    if (destination < 0) {
        const int number = errno;
        ::close(source);
        return std::unexpected(errorText(number));
    }

    int failure = 0;
    bool useCopyRange = true;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t copied = -1;
        if (useCopyRange) {
            copied = ::copy_file_range(source, nullptr, destination, nullptr, 1 << 30, 0);
            if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                useCopyRange = false; // this pair of file systems cannot; stream the bytes instead
                continue;
            }
        } else {
            const ssize_t read = ::read(source, buffer, sizeof buffer);
            copied = read;
            for (ssize_t written = 0; read > 0 && written < read;) {
                const ssize_t step = ::write(destination, buffer + written, size_t(read - written));
                if (step < 0) {
                    if (errno == EINTR)
                        continue;
                    copied = -1;
                    break;
                }
                written += step;
            }
        }
        if (copied == 0)
            break;
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            break;
        }
    }
    ::close(source);
    if (::close(destination) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(target.constData());
        return std::unexpected(errorText(failure));
    }
    return {};
}

namespace FolderCopier {

std::expected<QList<Entry>, Failure> inventory(const QString& root, std::stop_token cancel)
{
    if (fileType(root) != FileKind::Directory)
        return std::unexpected(Failure{Failure::Kind::sourceUnavailable, {}});
    const QByteArray rootPath = native(root);

    QList<QByteArray> stack{QByteArray()};
    QList<Entry> entries;
    while (!stack.isEmpty()) {
        const QByteArray folder = stack.takeLast();
        if (cancel.stop_requested())
            return std::unexpected(Failure{Failure::Kind::cancelled, {}});
        const auto names = listNames(folder.isEmpty() ? rootPath : rootPath + '/' + folder);
        if (!names)
            return std::unexpected(Failure{Failure::Kind::sourceUnavailable, {}});
        for (const QByteArray& name : *names) {
            const QByteArray relative = folder.isEmpty() ? name : folder + '/' + name;
            struct stat info { };
            if (::lstat((rootPath + '/' + relative).constData(), &info) != 0)
                return std::unexpected(Failure{Failure::Kind::sourceUnavailable, {}});
            const QString relativePath = QFile::decodeName(relative);
            if (S_ISDIR(info.st_mode)) {
                entries.append(Entry{relativePath, Entry::Kind::directory, 0});
                stack.append(relative);
            } else if (S_ISREG(info.st_mode)) {
                entries.append(Entry{relativePath, Entry::Kind::file, std::int64_t(info.st_size)});
            } else {
                return std::unexpected(Failure{Failure::Kind::unsupportedItem, relativePath});
            }
        }
    }
    std::sort(entries.begin(), entries.end(), byPathBytes);
    return entries;
}

std::expected<QList<Entry>, Failure> copy(const QString& from, const QString& to, std::stop_token cancel)
{
    const auto source = inventory(from, cancel);
    if (!source)
        return source;
    if (::mkdir(native(to).constData(), 0777) != 0)
        return std::unexpected(Failure{Failure::Kind::copyFailed, {}});
    const auto fail = [&to](Failure failure) {
        removeItemQuietly(to);
        return std::unexpected(std::move(failure));
    };

    for (const Entry& entry : *source) {
        if (cancel.stop_requested())
            return fail(Failure{Failure::Kind::cancelled, {}});
        const QString sourceItem = from + QLatin1Char('/') + entry.relativePath;
        const QString destinationItem = to + QLatin1Char('/') + entry.relativePath;
        if (entry.kind == Entry::Kind::file) {
            if (fileType(sourceItem) != FileKind::Regular)
                return fail(Failure{Failure::Kind::unsupportedItem, entry.relativePath});
            if (!copyRegularFile(sourceItem, destinationItem))
                return fail(Failure{Failure::Kind::copyFailed, {}});
        } else if (::mkdir(native(destinationItem).constData(), 0777) != 0) {
            return fail(Failure{Failure::Kind::copyFailed, {}});
        }
    }

    const auto copied = inventory(to);
    if (!copied || *copied != *source)
        return fail(Failure{Failure::Kind::verificationFailed, {}});
    return source;
}

} // namespace FolderCopier
} // namespace quorvel
