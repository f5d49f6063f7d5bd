/*
 * Clears a store's folder of the temporary files that interrupted saves left there: the caller's
 * test picks the names, and each accepted name must still prove to be a regular file of this user.
 * The two name tests at the end can serve as that test once they are bound to a store's file name.
 */
#include "platform/StoreLeftovers.h"

#include "platform/FileDescriptors.h"
#include "platform/UUIDText.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

QStringList removeStoreLeftovers(const QString& folder, const std::function<bool(const QString& name)>& isLeftover)
{
    QStringList removed;
    const auto opened = FileDescriptors::openFolder(folder);
    if (!opened)
        return removed;
    const auto names = FileDescriptors::list(*opened);
    if (!names)
        return removed;
    for (const QByteArray& native : *names) {
        const QString name = QFile::decodeName(native);
        if (!isLeftover(name))
            continue;
        struct stat info { };
        // Looks at the entry itself, relative to the open folder, so a link is judged as a link
        // and the folder's path is not looked up again.
        if (::fstatat(opened->get(), native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::getuid())
            continue;
        // A file that cannot be removed is passed over and left out of the answer.
        if (::unlinkat(opened->get(), native.constData(), 0) == 0)
            removed << name;
    }
    return removed;
}

namespace StoreLeftover {

bool isSaveTemporary(const QString& name, const QString& fileName)
{
    // The 7 is the dot plus six characters: "a.json" has 6, "a.json.AbC123" has 13.
    if (name.size() != fileName.size() + 7 || !name.startsWith(fileName) || name[fileName.size()] != u'.')
        return false;
    for (const QChar c : name.last(6)) {
        if (c.unicode() > 0x7F || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

bool isJSONFileTemporary(const QString& name, const QString& fileName)
{
    const QString prefix = u'.' + fileName + u'.';
    return name.startsWith(prefix) && parseUUIDText(QStringView(name).mid(prefix.size())).has_value();
}

} // namespace StoreLeftover

} // namespace quorvel
