#include "DeliveryCommands.h"

#include "AppCommands.h"
#include "AppInstaller.h"
#include "BundleInfo.h"
#include "FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <optional>

namespace quorvel::standin::DeliveryCommands {

namespace {

SimctlFailure noHandler(const QString& url)
{
    return Diagnostics::error(QStringLiteral("LSApplicationWorkspaceErrorDomain"), 115,
                              {QStringLiteral("The request to open \"%1\" failed.").arg(url)},
                              QStringLiteral("NSOSStatusErrorDomain"), -10814,
                              {QStringLiteral("The operation couldn’t be completed. (OSStatus error -10814.)")});
}

SimctlFailure noSuchFile(const QString& path)
{
    return Diagnostics::posix(2, {QStringLiteral("The file “%1” couldn’t be opened because there is no such file.")
                                      .arg(QFileInfo(path).fileName())});
}

// User apps are asked first, then system apps, each in bundle-identifier order.
std::optional<InstalledApp> findHandler(const AppRegistry& registry, const std::function<bool(const BundleInfo&)>& handles)
{
    for (const bool system : {false, true}) {
        for (const auto& [identifier, app] : registry.apps) {
            if (app.isSystem() != system)
                continue;
            const auto info = BundleInfo::read(app.bundlePath);
            if (info && handles(*info))
                return app;
        }
    }
    return std::nullopt;
}

// "name.ext", then "name-1.ext", "name-2.ext", … as the device's inbox names copies.
QString freeName(const QString& folder, const QString& fileName)
{
    if (!FileSystem::exists(folder + "/" + fileName))
        return fileName;
    const int dot = fileName.lastIndexOf('.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(extension);
        if (!FileSystem::exists(folder + "/" + candidate))
            return candidate;
    }
}

void recordUrl(const StandinState& state, const DeviceRecord& device, const QString& url,
               const QString& bundleIdentifier, const QString& deliveredPath)
{
    nlohmann::ordered_json line;
    line["time"] = FileSystem::isoNow().toStdString();
    line["url"] = url.toStdString();
    line["bundleIdentifier"] = bundleIdentifier.toStdString();
    if (!deliveredPath.isEmpty())
        line["deliveredPath"] = deliveredPath.toStdString();
    const QString folder = state.servicesFolder(device);
    FileSystem::makeFolder(folder);
    QFile file(folder + "/urls.ndjson");
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QByteArray::fromStdString(line.dump() + "\n"));
}

} // namespace

bool isMediaFile(const QString& fileName)
{
    static const QStringList extensions {
        "jpg", "jpeg", "png", "heic", "heif", "gif", "tif", "tiff", "bmp", "webp",   // photos
        "mov", "mp4", "m4v", "3gp", "3g2", "avi", "mpg", "mpeg",                     // videos
    };
    return extensions.contains(QFileInfo(fileName).suffix().toLower());
}

CommandResult openUrl(const StandinState& state, const QStringList& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    const QString url = arguments[1];
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const auto scheme = schemePattern.match(url);
    if (!scheme.hasMatch())
        return std::unexpected(noHandler(url));

    AppRegistry registry = state.registry(*device);
    QString deliveredPath;
    std::optional<InstalledApp> handler;
    if (scheme.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
        const QUrl parsed(url, QUrl::StrictMode);
        const QString path = parsed.isValid() ? parsed.toLocalFile() : QString();
        const QFileInfo file(path);
        if (path.isEmpty() || !file.exists())
            return std::unexpected(noSuchFile(path.isEmpty() ? url : path));
        if (!file.isReadable() || (file.isDir() && !file.isExecutable())) {
            return std::unexpected(Diagnostics::posix(
                1, {QStringLiteral("The file “%1” couldn’t be opened because you don’t have permission to view it.")
                        .arg(file.fileName())}));
        }
        const QString extension = file.suffix();
        handler = findHandler(registry, [&](const BundleInfo& info) { return info.handlesExtension(extension); });
        if (!handler)
            return std::unexpected(noHandler(url));
        // The handling app receives its own copy in Documents/Inbox.
        const QString inbox = handler->dataContainer + "/Documents/Inbox";
        deliveredPath = inbox + "/" + freeName(inbox, file.fileName());
        if (!FileSystem::makeFolder(inbox) || !FileSystem::copyItemAtomically(file.absoluteFilePath(), deliveredPath))
            return std::unexpected(AppInstaller::stateWriteFailure());
    } else {
        const QString name = scheme.captured(1);
        handler = findHandler(registry, [&](const BundleInfo& info) { return info.handlesScheme(name); });
        if (!handler)
            return std::unexpected(noHandler(url));
    }

    AppCommands::startApp(registry, handler->bundleIdentifier); // opening a URL brings its app up
    if (!state.saveRunning(*device, registry))
        return std::unexpected(AppInstaller::stateWriteFailure());
    recordUrl(state, *device, url, handler->bundleIdentifier, deliveredPath);
    return QByteArray();
}

CommandResult addMedia(const StandinState& state, const QStringList& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    const QStringList paths = arguments.mid(1);
    // Every file is checked before any is imported, so a bad one imports nothing.
    for (const QString& path : paths) {
        const QFileInfo file(path);
        if (!file.exists())
            return std::unexpected(noSuchFile(path));
        if (!file.isFile() || !isMediaFile(path)) {
            return std::unexpected(Diagnostics::posix(
                22, {QStringLiteral("Failed to add media: “%1” is not a photo or a video.").arg(file.fileName())}));
        }
    }
    const QString folder = state.mediaFolder(*device);
    if (!FileSystem::makeFolder(folder))
        return std::unexpected(AppInstaller::stateWriteFailure());
    // Photos are numbered on from the highest number in the folder, as the camera roll does.
    static const QRegularExpression numbered(QStringLiteral("^IMG_(\\d{4,})\\."));
    int number = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        number = std::max(number, numbered.match(name).captured(1).toInt());
    for (const QString& path : paths) {
        const QString target = QStringLiteral("%1/IMG_%2.%3")
                                   .arg(folder)
                                   .arg(++number, 4, 10, QLatin1Char('0'))
                                   .arg(QFileInfo(path).suffix().toUpper());
        if (!FileSystem::copyItemAtomically(path, target))
            return std::unexpected(AppInstaller::stateWriteFailure());
    }
    return QByteArray();
}

} // namespace quorvel::standin::DeliveryCommands
