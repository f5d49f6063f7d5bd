#include "tools/data-inspector/ContainerFileResolver.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

struct OwnedFolder {
    explicit OwnedFolder(int descriptor) : fd(descriptor) { }
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;
    ~OwnedFolder() { ::close(fd); }
    int fd;
};

std::optional<QStringList> pathComponents(const QString& relativePath)
{
    if (relativePath.startsWith(u'/') || relativePath.contains(QChar(0)))
        return std::nullopt;
    const QStringList components = relativePath.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty())
        return std::nullopt;
    for (const QString& component : components)
        if (component == u"." || component == u"..")
            return std::nullopt;
    return components;
}

} // namespace

std::expected<InspectedFile, DataInspectorError> resolveContainerFile(const QString& containerPath,
                                                                      const QString& relativePath)
{
    const std::optional<QStringList> components = pathComponents(relativePath);
    static const QStringList reachable{QStringLiteral("Documents"), QStringLiteral("Library"), QStringLiteral("tmp")};
    if (!components || !reachable.contains(components->first()))
        return std::unexpected(DataInspectorError::PathEscapesContainer{});

    // Links in the container's own path are followed: that path comes from the simulator.
    const int root = ::open(QFile::encodeName(containerPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return std::unexpected(DataInspectorError::ItemNotFound{});
    auto folder = std::make_shared<const OwnedFolder>(root);
    QString path = containerPath;
    for (qsizetype i = 0; i < components->size(); ++i) {
        const QByteArray name = QFile::encodeName(components->at(i));
        const bool last = i + 1 == components->size();
        path += u'/' + components->at(i);
        struct stat status { };
        if (::fstatat(folder->fd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return std::unexpected(DataInspectorError::ItemNotFound{});
        if (last) {
            return InspectedFile(folder, folder->fd, name, path, S_ISLNK(status.st_mode));
        }
        if (S_ISLNK(status.st_mode))
            return std::unexpected(DataInspectorError::ExternalSymlinkBlocked{});
        if (!S_ISDIR(status.st_mode))
            return std::unexpected(DataInspectorError::ItemNotFound{});
        // Opened as itself: a link swapped in since the look above is refused here.
        const int next = ::openat(folder->fd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            if (errno == ELOOP || errno == ENOTDIR)
                return std::unexpected(DataInspectorError::ExternalSymlinkBlocked{});
            return std::unexpected(DataInspectorError::ItemNotFound{});
        }
        folder = std::make_shared<const OwnedFolder>(next);
    }
    return std::unexpected(DataInspectorError::PathEscapesContainer{}); // not reached: one component at least
}

} // namespace quorvel
