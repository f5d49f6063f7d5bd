/*
 * Sorts the loaded images into the application's own and the system's, by where their files lie.
 * current() gathers the paths from the dynamic loader and passes them to make(), which works on
 * any given list. Images that fit neither place, or whose names fail isCrashImageName(), are left
 * out.
 */
#include "telemetry/CrashImageCatalog.h"

#include <QFileInfo>

#include <link.h>

namespace quorvel {
namespace {

bool isAsciiAlphanumeric(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

QString resolved(const QString& path)
{
    // Empty when the file does not exist; the path is then used as given.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

int collectImage(dl_phdr_info* info, size_t, void* context)
{
    // The main program and the vDSO come without a path.
    if (info->dlpi_name && info->dlpi_name[0] == '/')
        static_cast<QStringList*>(context)->append(QString::fromLocal8Bit(info->dlpi_name));
    // Zero tells dl_iterate_phdr() to go on; any other value would end the walk at this image.
    return 0;
}

} // namespace

bool isCrashImageName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64 || !isAsciiAlphanumeric(name.front().unicode()))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!isAsciiAlphanumeric(u) && u != '.' && u != '_' && u != '+' && u != '-')
            return false;
    }
    return true;
}

CrashImageCatalog CrashImageCatalog::make(const QString& executablePath, const QStringList& loadedImagePaths)
{
    CrashImageCatalog catalog;
    QString bundleFolder;
    if (!executablePath.isEmpty()) {
        const QString executable = resolved(executablePath);
        // The closing slash keeps "/opt/app/" from matching "/opt/app2/x.so".
        bundleFolder = QFileInfo(executable).absolutePath() + QLatin1Char('/');
        // The name comes from the path as given, the folder from the resolved one: if
        // "/usr/bin/tool" links to "/opt/t/tool-2", the name is "tool" and the folder "/opt/t/".
        catalog.appImages.insert(QFileInfo(executablePath).fileName());
    }
    for (const QString& path : loadedImagePaths) {
        const QString name = QFileInfo(path).fileName();
        if (!isCrashImageName(name))
            continue;
        // Tested before the system folders, so an application installed below /usr/lib/ keeps its
        // libraries as its own. The resolved path also counts, for libraries reached through a
        // link.
        if (!bundleFolder.isEmpty() && (path.startsWith(bundleFolder) || resolved(path).startsWith(bundleFolder)))
            catalog.appImages.insert(name);
        else if (path.startsWith(QLatin1String("/usr/lib/")) || path.startsWith(QLatin1String("/lib/")))
            catalog.systemImages.insert(name);
    }
    // One name can turn up in both places; the application's set wins, which keeps the two apart.
    catalog.systemImages.subtract(catalog.appImages);
    return catalog;
}

CrashImageCatalog CrashImageCatalog::current(const QString& executablePath)
{
    QStringList paths;
    dl_iterate_phdr(&collectImage, &paths);
    return make(executablePath, paths);
}

} // namespace quorvel
