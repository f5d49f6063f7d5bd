/*
 * Deletes what lies at a path, walking a folder from the inside out and dropping the result of
 * each removal.
 */
#include "platform/RemoveItemIgnoringErrors.h"

#include <QFile>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

int removeVisited(const char* path, const struct stat*, int type, struct FTW*)
{
    // FTW_DEPTH reports a folder as FTW_DP after its contents, when rmdir can find it empty.
    if (type == FTW_DP)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0; // go on whatever happened: the rest may still be removable
}

} // namespace

void removeItemIgnoringErrors(const QString& path)
{
    if (path.isEmpty())
        return;
    const QByteArray name = QFile::encodeName(path);
    struct stat info { };
    if (::lstat(name.constData(), &info) != 0)
        return;
    // FTW_PHYS keeps the walk from entering linked folders.
    if (S_ISDIR(info.st_mode))
        ::nftw(name.constData(), removeVisited, 16, FTW_DEPTH | FTW_PHYS);
    else
        ::unlink(name.constData());
}

} // namespace quorvel
