/*
 * Finds or makes the program's folders and answers a path, or an error with the path and system
 * error number its message needs. The support folder is made on demand in the user's data
 * location. The temporary root carries the user's id in its name and has its kind, owner and mode
 * checked on each request; when another user holds the name, a fallback shared by the whole
 * process, guarded by a lock, takes its place. New temporary folders are made inside whichever
 * root that request answers.
 */
#include "StandardFolders.h"

#include "platform/PlatformLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

StandardFolderError folderError(StandardFolderError::Code code, const QString& path, int errorNumber = 0)
{
    return StandardFolderError{code, path, errorNumber};
}

// mkdir -p where only the last folder is made private; the folders above keep the default mode.
std::expected<void, StandardFolderError> makeFolder(const QString& path, mode_t mode)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return std::unexpected(folderError(StandardFolderError::Code::CouldNotCreate, parent));
    // EEXIST counts as success whatever kind of item is there, and an existing folder keeps its
    // mode, so callers check the result themselves.
    if (::mkdir(QFile::encodeName(path).constData(), mode) != 0 && errno != EEXIST)
        return std::unexpected(folderError(StandardFolderError::Code::CouldNotCreate, path, errno));
    return {};
}

} // namespace

QString StandardFolderError::message() const
{
    switch (code) {
    case Code::CouldNotCreate:
        // Zero means no system reason is known, as when mkpath fails, and the message then leaves
        // the reason out.
        return errorNumber != 0 ? QStringLiteral("The folder “%1” could not be created: %2.")
                                      .arg(path, QString::fromLocal8Bit(std::strerror(errorNumber)))
                                : QStringLiteral("The folder “%1” could not be created.").arg(path);
    case Code::NotADirectory:
        return QStringLiteral("“%1” is not a folder.").arg(path);
    case Code::IsSymlink:
        return QStringLiteral("“%1” is a symbolic link, not a private folder.").arg(path);
    case Code::WrongOwner:
        return QStringLiteral("The folder “%1” belongs to another user.").arg(path);
    case Code::CouldNotCheck:
        return QStringLiteral("The folder “%1” could not be checked: %2.")
            .arg(path, QString::fromLocal8Bit(std::strerror(errorNumber)));
    case Code::InvalidName:
        return QStringLiteral("“%1” is not a valid folder name.").arg(path);
    }
    return {};
}

std::expected<QString, StandardFolderError> StandardFolders::supportRoot()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::unexpected(folderError(StandardFolderError::Code::CouldNotCreate, QStringLiteral("Quorvel")));
    const QString path = base + QStringLiteral("/Quorvel");
    if (auto made = makeFolder(path, 0700); !made)
        return std::unexpected(made.error());
    // Needed because makeFolder also accepts a plain file of that name. isDir follows links, so a
    // link to a folder passes here, unlike in the temporary root.
    if (!QFileInfo(path).isDir())
        return std::unexpected(folderError(StandardFolderError::Code::NotADirectory, path));
    return path;
}

QString StandardFolders::pictures()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString StandardFolders::movies()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

std::expected<QString, StandardFolderError> StandardFolders::temporaryRoot()
{
    using Code = StandardFolderError::Code;
    // The user id gives each user a separate name in a shared folder: user 1000 gets
    // "quorvel-1000".
    const QString standard = QDir::tempPath() + QStringLiteral("/quorvel-%1").arg(::getuid());
    auto checked = ensurePrivateFolder(standard);
    if (checked)
        return checked;
    // Someone else holds the name (the system temporary folder is shared; a link there is never
    // ours): this run uses a fresh folder of its own instead of failing every use of the root. A
    // file of our own in the way is our own fault and stays an error that says so.
    const Code code = checked.error().code;
    // NotADirectory alone does not tell whose file is in the way, so the owner is looked up; lstat
    // takes the item itself, not a link's target.
    const auto heldByAnotherUser = [&] {
        struct stat info { };
        return ::lstat(QFile::encodeName(standard).constData(), &info) == 0 && info.st_uid != ::getuid();
    };
    if (code != Code::WrongOwner && code != Code::IsSymlink && !(code == Code::NotADirectory && heldByAnotherUser()))
        return checked;

    // Held until the fallback is made and checked, so threads arriving together end up sharing one
    // folder instead of making one each.
    static std::mutex lock;
    static QString fallback;
    std::lock_guard guard(lock);
    // The earlier fallback is used again only while it lies in the current temporary folder, which
    // can change with the environment. It is checked anew each time, which also makes it again if
    // it was deleted; if that fails, another is made.
    if (!fallback.isEmpty() && fallback.startsWith(QDir::tempPath() + u'/')) {
        if (auto again = ensurePrivateFolder(fallback))
            return again;
    }
    // mkdtemp writes the name it chose over the six X's, so it needs a buffer of its own to
    // change, and the same buffer then gives the path.
    QByteArray pattern = QFile::encodeName(standard) + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return std::unexpected(folderError(Code::CouldNotCreate, QFile::decodeName(pattern), errno));
    fallback = QFile::decodeName(pattern);
    qCWarning(platformLog).noquote() << QStringLiteral(
                                            "The temporary folder %1 is not ours (%2); this run uses %3 instead.")
                                            .arg(standard, checked.error().message(), fallback);
    return ensurePrivateFolder(fallback);
}

std::expected<QString, StandardFolderError> StandardFolders::makeTemporaryFolder(const QString& prefix)
{
    // The prefix has to stay a single name: with a slash the new folder would not lie directly in
    // the root. An empty prefix passes and leaves just the six characters mkdtemp picks.
    if (prefix.contains(u'/') || prefix == u"." || prefix == u"..")
        return std::unexpected(folderError(StandardFolderError::Code::InvalidName, prefix));
    auto root = temporaryRoot();
    if (!root)
        return root;
    QByteArray pattern = QFile::encodeName(*root + u'/' + prefix) + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return std::unexpected(
            folderError(StandardFolderError::Code::CouldNotCreate, QFile::decodeName(pattern), errno));
    // Nothing here removes the folder again; that is left to the caller.
    return QFile::decodeName(pattern);
}

std::expected<QString, StandardFolderError> StandardFolders::ensurePrivateFolder(const QString& path)
{
    using Code = StandardFolderError::Code;
    const QByteArray name = QFile::encodeName(path);
    struct stat info { };
    if (::lstat(name.constData(), &info) != 0) {
        // Only a missing item leads to creating one; any other failure, such as a parent that may
        // not be searched, is reported.
        if (errno != ENOENT)
            return std::unexpected(folderError(Code::CouldNotCheck, path, errno));
        if (auto made = makeFolder(path, 0700); !made)
            return std::unexpected(made.error());
        // Looked at again because makeFolder also succeeds when something else appeared under the
        // name in the meantime.
        if (::lstat(name.constData(), &info) != 0)
            return std::unexpected(folderError(Code::CouldNotCheck, path, errno));
    }
    if (S_ISLNK(info.st_mode))
        return std::unexpected(folderError(Code::IsSymlink, path));
    if (!S_ISDIR(info.st_mode))
        return std::unexpected(folderError(Code::NotADirectory, path));

    // Check and repair through a descriptor, so a swap after the lstat cannot redirect the chmod.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since later calls may change errno.
        const int number = errno;
        // An item swapped in since the lstat makes the open fail; ELOOP and ENOTDIR then get the
        // codes the checks above use.
        if (number == ELOOP)
            return std::unexpected(folderError(Code::IsSymlink, path));
        if (number == ENOTDIR)
            return std::unexpected(folderError(Code::NotADirectory, path));
        return std::unexpected(folderError(Code::CouldNotCheck, path, number));
    }
    // Starts as success and is only overwritten on failure, so every outcome passes the one close
    // below.
    std::expected<QString, StandardFolderError> result = path;
    // The owner is tested before the mode, so only a folder of our own is changed. The mask 07777
    // includes the set-id and sticky bits: 0755 and 02700 are both set to 0700, while 0700 needs
    // no call.
    if (::fstat(fd, &info) != 0)
        result = std::unexpected(folderError(Code::CouldNotCheck, path, errno));
    else if (info.st_uid != ::getuid())
        result = std::unexpected(folderError(Code::WrongOwner, path));
    else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        result = std::unexpected(folderError(Code::CouldNotCheck, path, errno));
    ::close(fd);
    return result;
}

} // namespace quorvel
