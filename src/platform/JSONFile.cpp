#include "platform/JSONFile.h"

#include "platform/FileDescriptors.h"
#include "platform/PlatformLog.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

// mkdir -p where every folder it creates gets 0700.
void makeOwnerOnlyPath(const QString& folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString path;
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        path += u'/' + part;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) == 0)
            ::chmod(native.constData(), 0700); // past the umask
        else if (errno != EEXIST)
            return;
    }
}

// Permissions are set through a descriptor of the item itself, so that a link in its place is
// never followed to whatever it names.
void setModeOfItem(int folder, const char* name, int kindFlag, mode_t mode)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | kindFlag);
    if (fd < 0)
        return;
    struct stat info { };
    if (::fstat(fd, &info) == 0 && (kindFlag == O_DIRECTORY ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)))
        ::fchmod(fd, mode);
    ::close(fd);
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += std::size_t(count);
    }
    return ::fdatasync(fd) == 0;
}

} // namespace

void writeJSONFile(const nlohmann::json& value, const QString& filePath, const QString& storeDirectory)
{
    const QFileInfo target(filePath);
    const QString folderPath = target.absolutePath();
    const QByteArray name = QFile::encodeName(target.fileName());
    makeOwnerOnlyPath(folderPath);
    setModeOfItem(AT_FDCWD, QFile::encodeName(QDir::cleanPath(storeDirectory)).constData(), O_DIRECTORY, 0700);

    std::string encoded;
    try {
        encoded = value.dump(); // compact; nlohmann::json keeps object keys sorted
    } catch (const nlohmann::json::exception& error) {
        qCWarning(platformLog) << "Could not encode" << filePath << ":" << error.what();
        return;
    }

    // Written beside the target, owner-only from the start, and renamed over its name: whatever
    // stands there, a link included, is replaced and never written through.
    const auto folder = FileDescriptors::openFolder(folderPath);
    if (!folder) {
        qCWarning(platformLog).noquote() << "Could not write" << filePath << ":" << folder.error().message();
        return;
    }
    QString failure;
    if (auto temporary = FileDescriptors::createTemporaryFile(*folder, "." + name + ".", 0600); !temporary) {
        failure = temporary.error().message();
    } else {
        const bool written = writeAll(temporary->fd.get(), encoded);
        const int writeError = errno;
        temporary->fd.reset();
        if (!written || ::renameat(folder->get(), temporary->name.constData(), folder->get(), name.constData()) != 0) {
            failure = QString::fromLocal8Bit(std::strerror(written ? errno : writeError));
            ::unlinkat(folder->get(), temporary->name.constData(), 0);
        }
    }
    if (!failure.isEmpty())
        qCWarning(platformLog).noquote() << "Could not write" << filePath << ":" << failure;
    setModeOfItem(folder->get(), name.constData(), 0, 0600);
}

} // namespace quorvel
