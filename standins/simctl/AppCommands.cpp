#include "AppCommands.h"

#include "AppInstaller.h"
#include "BundleInfo.h"
#include "FileSystem.h"
#include "OldStylePlist.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace quorvel::standin::AppCommands {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& text) { return text.toStdString(); }

// One app as the real tool's listing shows it, keys in its (alphabetical) order.
Json listingEntry(const InstalledApp& app)
{
    const auto info = BundleInfo::read(app.bundlePath);
    Json entry;
    entry["ApplicationType"] = utf8(app.applicationType);
    entry["Bundle"] = utf8(FileSystem::fileUrl(app.bundlePath, true));
    if (!app.isSystem())
        entry["BundleContainer"] = utf8(FileSystem::fileUrl(QFileInfo(app.bundlePath).absolutePath(), true));
    if (info && info->displayName)
        entry["CFBundleDisplayName"] = utf8(*info->displayName);
    if (info && info->executable)
        entry["CFBundleExecutable"] = utf8(*info->executable);
    entry["CFBundleIdentifier"] = utf8(app.bundleIdentifier);
    if (info && info->name)
        entry["CFBundleName"] = utf8(*info->name);
    if (info && info->shortVersion)
        entry["CFBundleShortVersionString"] = utf8(*info->shortVersion);
    if (info && info->version)
        entry["CFBundleVersion"] = utf8(*info->version);
    if (!app.dataContainer.isEmpty())
        entry["DataContainer"] = utf8(FileSystem::fileUrl(app.dataContainer, true));
    if (!app.groupContainers.empty()) {
        Json groups = Json::object();
        for (const auto& [group, path] : app.groupContainers)
            groups[utf8(group)] = utf8(FileSystem::fileUrl(path, true));
        entry["GroupContainers"] = groups;
    }
    entry["Path"] = utf8(app.bundlePath);
    entry["SBAppTags"] = Json::array();
    return entry;
}

SimctlFailure containerNotFound(const QString& bundleIdentifier, const QString& kind)
{
    return Diagnostics::posix(2, {QStringLiteral("Failed to get the %1 container path for %2: No such file or directory")
                                      .arg(kind, bundleIdentifier)});
}

SimctlFailure launchFailure(const QString& bundleIdentifier)
{
    return Diagnostics::error(
        QStringLiteral("FBSOpenApplicationServiceErrorDomain"), 4,
        {QStringLiteral("The request to open \"%1\" failed.").arg(bundleIdentifier)},
        QStringLiteral("FBSOpenApplicationErrorDomain"), 4,
        {QStringLiteral("The operation couldn’t be completed. Application info provider (FBSApplicationLibrary) "
                        "returned nil for \"%1\"")
             .arg(bundleIdentifier)});
}

SimctlFailure nothingToTerminate(const QString& bundleIdentifier)
{
    return Diagnostics::error(QStringLiteral("NSPOSIXErrorDomain"), 3,
                              {QStringLiteral("The request to terminate \"%1\" failed.").arg(bundleIdentifier),
                               QStringLiteral("found nothing to terminate")},
                              QStringLiteral("NSPOSIXErrorDomain"), 3,
                              {QStringLiteral("The operation couldn’t be completed. No such process")});
}

} // namespace

SimctlFailure notInstalled(const QString& bundleIdentifier)
{
    return Diagnostics::error(QStringLiteral("NSPOSIXErrorDomain"), 3,
                              {QStringLiteral("No app with the bundle identifier “%1” is installed.").arg(bundleIdentifier)});
}

qint64 startApp(AppRegistry& registry, const QString& bundleIdentifier)
{
    if (const auto running = registry.running.find(bundleIdentifier); running != registry.running.end())
        return running->second;
    qint64 pid = 0;
    do {
        pid = QRandomGenerator::global()->bounded(10000, 99999);
    } while (std::any_of(registry.running.begin(), registry.running.end(),
                         [pid](const auto& entry) { return entry.second == pid; }));
    registry.running[bundleIdentifier] = pid;
    return pid;
}

CommandResult listApps(const StandinState& state, const QStringList& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    Json listing = Json::object();
    for (const auto& [identifier, app] : state.registry(*device).apps)
        listing[utf8(identifier)] = listingEntry(app);
    return OldStylePlist::write(listing);
}

CommandResult appInfo(const StandinState& state, const QStringList& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    const AppRegistry registry = state.registry(*device);
    const auto app = registry.apps.find(arguments[1]);
    if (app == registry.apps.end())
        return std::unexpected(notInstalled(arguments[1]));
    return OldStylePlist::write(listingEntry(app->second));
}

CommandResult getAppContainer(const StandinState& state, const QStringList& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    const QString kind = arguments.value(2, QStringLiteral("app"));
    const AppRegistry registry = state.registry(*device);
    const auto app = registry.apps.find(arguments[1]);
    if (app == registry.apps.end())
        return std::unexpected(containerNotFound(arguments[1], kind));
    QString path;
    if (kind == QLatin1String("app"))
        path = app->second.bundlePath;
    else if (kind == QLatin1String("data"))
        path = app->second.dataContainer;
    else if (const auto group = app->second.groupContainers.find(kind); group != app->second.groupContainers.end())
        path = group->second;
    if (path.isEmpty())
        return std::unexpected(containerNotFound(arguments[1], kind));
    return (path + "\n").toUtf8();
}

CommandResult install(const StandinState& state, const QStringList& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    AppRegistry registry = state.registry(*device);
    const auto installed = AppInstaller(state).install(*device, registry, arguments[1]);
    if (!installed)
        return std::unexpected(installed.error());
    if (!state.saveApps(*device, registry) || !state.saveRunning(*device, registry))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return QByteArray();
}

CommandResult uninstall(const StandinState& state, const QStringList& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    AppRegistry registry = state.registry(*device);
    if (auto removed = AppInstaller(state).uninstall(registry, arguments[1]); !removed)
        return std::unexpected(removed.error());
    if (!state.saveApps(*device, registry) || !state.saveRunning(*device, registry))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return QByteArray();
}

CommandResult launch(const StandinState& state, const QStringList& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    AppRegistry registry = state.registry(*device);
    if (!registry.apps.contains(arguments[1]))
        return std::unexpected(launchFailure(arguments[1]));
    const qint64 pid = startApp(registry, arguments[1]);
    if (!state.saveRunning(*device, registry))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return QStringLiteral("%1: %2\n").arg(arguments[1]).arg(pid).toUtf8();
}

CommandResult terminate(const StandinState& state, const QStringList& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    AppRegistry registry = state.registry(*device);
    if (registry.running.erase(arguments[1]) == 0)
        return std::unexpected(nothingToTerminate(arguments[1]));
    if (!state.saveRunning(*device, registry))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return QByteArray();
}

} // namespace quorvel::standin::AppCommands
