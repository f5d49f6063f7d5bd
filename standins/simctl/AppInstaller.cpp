/*
 * Creates and erases devices and adds or removes apps, keeping the folders on disk in step with an
 * AppRegistry. New devices and erased ones go through systemRegistry, which makes sure the
 * runtime's system bundles exist and gives each system app a fresh data container. Bundles are put
 * together under a temporary name and renamed into place, so an interrupted run leaves no
 * half-filled bundle at a final path. install and uninstall edit the registry they are given but
 * don't save it, whereas createDevice and eraseContents save the one they build.
 */
#include "AppInstaller.h"

#include "BundleInfo.h"
#include "FileSystem.h"

#include <algorithm>
#include <cstdio>

namespace quorvel::standin {

namespace {

SimctlFailure notAnAppBundle(const std::string& path)
{
    return Diagnostics::error("IXErrorDomain", 13,
                              {"Simulator device failed to install the application.",
                               "Missing bundle ID."},
                              "IXErrorDomain", 13,
                              {"Failed to get bundle ID from " + path});
}

} // namespace

SimctlFailure AppInstaller::stateWriteFailure()
{
    return Diagnostics::error("NSCocoaErrorDomain", 512,
                              {"The simulator stand-in could not write its state folder."});
}

// System bundles are stored once for a runtime and used by its devices, so after the first device
// this usually finds them all in place.
bool AppInstaller::ensureSystemBundles(const Runtime& runtime) const
{
    const std::string folder = m_state.runtimeApplicationsFolder(runtime.identifier);
    for (const AppBundleDescription& bundle : DeviceCatalog::systemApps(runtime)) {
        const std::string app = folder + "/" + bundle.name + ".app";
        // Info.plist marks a finished bundle. A folder without it is rebuilt, and the leftover is
        // removed before the new one is moved to its place.
        if (FileSystem::exists(app + "/Info.plist"))
            continue;
        // Built beside the final place and renamed in, so a half-built bundle is never seen.
        const std::string staging = folder + "/.staging-" + FileSystem::newUuid() + ".app";
        if (!AppBundleBuilder::build(bundle, staging) || !(FileSystem::removeItem(app) && FileSystem::moveItem(staging, app))) {
            FileSystem::removeItem(staging);
            return false;
        }
    }
    return true;
}

// The path ends in a fresh UUID, so a new container never reuses an app's earlier folder. The
// caller records the path in the registry, as nothing else links the folder to its app.
std::optional<std::string> AppInstaller::makeDataContainer(const DeviceRecord& device) const
{
    const std::string container = m_state.dataRoot(device) + "/" + FileSystem::newUuid();
    for (const char* sub : {"Documents", "Library/Preferences", "Library/Caches", "tmp"}) {
        if (!FileSystem::makeFolder(container + "/" + sub))
            return std::nullopt;
    }
    return container;
}

std::optional<std::string> AppInstaller::makeGroupContainer(const DeviceRecord& device) const
{
    const std::string container = m_state.groupRoot(device) + "/" + FileSystem::newUuid();
    for (const char* sub : {"Library/Preferences", "Library/Caches"}) {
        if (!FileSystem::makeFolder(container + "/" + sub))
            return std::nullopt;
    }
    return container;
}

// Gives nullopt when the runtime is not in the catalog or when a bundle or container can't be
// made. Nothing is saved here; the caller does that once it holds the complete registry.
std::optional<AppRegistry> AppInstaller::systemRegistry(const DeviceRecord& device) const
{
    const auto runtime = DeviceCatalog::findRuntime(device.runtimeIdentifier);
    if (!runtime || !ensureSystemBundles(*runtime))
        return std::nullopt;
    AppRegistry registry;
    for (const AppBundleDescription& bundle : DeviceCatalog::systemApps(*runtime)) {
        const auto container = makeDataContainer(device);
        if (!container)
            return std::nullopt;
        registry.apps[bundle.bundleIdentifier] = InstalledApp {
            bundle.bundleIdentifier, "System",
            m_state.runtimeApplicationsFolder(runtime->identifier) + "/" + bundle.name + ".app", *container, {}};
    }
    return registry;
}

std::expected<DeviceRecord, SimctlFailure> AppInstaller::createDevice(const std::string& udid, const std::string& name,
                                                                      const DeviceType& type,
                                                                      const Runtime& runtime) const
{
    const DeviceRecord record = m_state.newRecord(udid, name, type.identifier, runtime.identifier);
    const std::string folder = m_state.deviceFolder(udid);
    FileSystem::retireItem(folder); // leftovers of a device that was never completed
    // The chain stops at the first folder that can't be made. The registry then stays empty and
    // the check below handles this like a failed save.
    const bool laidOut = FileSystem::makeFolder(record.dataPath) && FileSystem::makeFolder(record.logPath)
                         && FileSystem::makeFolder(m_state.servicesFolder(record));
    const auto registry = laidOut ? systemRegistry(record) : std::nullopt;
    if (!registry || !m_state.saveApps(record, *registry) || !m_state.saveRunning(record, *registry)
        || !m_state.saveDevice(record)) {
        // Takes away the containers made so far as well as the folder itself.
        FileSystem::retireItem(folder);
        return std::unexpected(stateWriteFailure());
    }
    return record;
}

std::expected<void, SimctlFailure> AppInstaller::eraseContents(const DeviceRecord& device) const
{
    const AppRegistry old = m_state.registry(device);
    for (const auto& [identifier, app] : old.apps) {
        // For a user app the parent folder is its own container. For a system app it would be the
        // folder that holds all system apps of the runtime, shared with other devices, so those
        // must be skipped.
        if (!app.isSystem())
            FileSystem::retireItem(FileSystem::folderOf(app.bundlePath));
    }
    const bool cleared = FileSystem::retireItem(device.dataPath) && FileSystem::retireItem(device.logPath)
                         && FileSystem::retireItem(m_state.servicesFolder(device))
                         && FileSystem::makeFolder(device.dataPath) && FileSystem::makeFolder(device.logPath)
                         && FileSystem::makeFolder(m_state.servicesFolder(device));
    // The containers named in the old registry are gone by now, so system apps get new ones and
    // the saved registry is replaced as a whole. The running list starts out empty.
    const auto registry = cleared ? systemRegistry(device) : std::nullopt;
    if (!registry || !m_state.saveApps(device, *registry) || !m_state.saveRunning(device, *registry))
        return std::unexpected(stateWriteFailure());
    return {};
}

std::expected<InstalledApp, SimctlFailure> AppInstaller::install(const DeviceRecord& device, AppRegistry& registry,
                                                                 const std::string& appFolder) const
{
    const auto source = FileSystem::statOf(appFolder);
    if (!source) {
        return std::unexpected(Diagnostics::posix(
            2, {"Failed to install the requested application",
                "The file “" + FileSystem::fileName(appFolder) + "” couldn’t be opened because there is no such file."}));
    }
    // A plain file is not read at all and fails just like a folder without a usable Info.plist:
    // both report a missing bundle ID.
    const auto info = S_ISDIR(source->st_mode) ? BundleInfo::read(appFolder) : std::nullopt;
    if (!info)
        return std::unexpected(notAnAppBundle(appFolder));

    // The iterator is used again after the copy. That works because the registry is not changed in
    // between.
    const auto existing = registry.apps.find(info->bundleIdentifier);
    if (existing != registry.apps.end() && existing->second.isSystem()) {
        return std::unexpected(Diagnostics::error(
            "IXErrorDomain", 1,
            {"Simulator device failed to install the application.",
             "“" + info->bundleIdentifier + "” is the identifier of a system app."}));
    }

    // Copy next to the final place, then rename: an interrupted copy never looks installed.
    const std::string bundleContainer = m_state.bundleRoot(device) + "/" + FileSystem::newUuid();
    const std::string staging = m_state.bundleRoot(device) + "/.incoming-" + FileSystem::newUuid();
    const std::string bundleName = FileSystem::fileName(appFolder);
    // The bundle keeps its folder name inside the container: Demo.app ends up as <bundle
    // root>/<new UUID>/Demo.app. The staging folder is renamed as a whole, so the container and
    // its content appear in one step.
    if (!FileSystem::makeFolder(staging) || !FileSystem::copyItem(FileSystem::absolutePath(appFolder), staging + "/" + bundleName)
        || !FileSystem::moveItem(staging, bundleContainer)) {
        FileSystem::removeItem(staging);
        return std::unexpected(stateWriteFailure());
    }

    InstalledApp app;
    app.bundleIdentifier = info->bundleIdentifier;
    app.applicationType = "User";
    app.bundlePath = bundleContainer + "/" + bundleName;
    if (existing != registry.apps.end()) {
        // The data stays but its folder gets a new name, as a real reinstall gives.
        const InstalledApp previous = existing->second;
        const std::string moved = m_state.dataRoot(device) + "/" + FileSystem::newUuid();
        // Comes before the old bundle is retired. If the move fails, the old bundle and the
        // registry are still untouched, and the new copy is all that has to be undone.
        if (!FileSystem::moveItem(previous.dataContainer, moved)) {
            FileSystem::removeItem(bundleContainer);
            return std::unexpected(stateWriteFailure());
        }
        app.dataContainer = moved;
        // Group containers keep their paths, since other apps in the same group may refer to them.
        app.groupContainers = previous.groupContainers;
        FileSystem::retireItem(FileSystem::folderOf(previous.bundlePath));
    } else {
        const auto container = makeDataContainer(device);
        if (!container) {
            FileSystem::removeItem(bundleContainer);
            return std::unexpected(stateWriteFailure());
        }
        app.dataContainer = *container;
    }
    // Reached after the steps that can fail, so a failed install leaves the caller's registry as
    // it was. For a reinstall this replaces the old entry.
    registry.apps[app.bundleIdentifier] = app;
    registry.running.erase(app.bundleIdentifier); // an update ends the running copy
    return app;
}

std::expected<void, SimctlFailure> AppInstaller::uninstall(AppRegistry& registry,
                                                           const std::string& bundleIdentifier) const
{
    const auto found = registry.apps.find(bundleIdentifier);
    if (found == registry.apps.end())
        return {};
    // A copy, because erasing the entry below destroys it while its paths are still needed to
    // retire the folders.
    const InstalledApp app = found->second;
    if (app.isSystem()) {
        return std::unexpected(Diagnostics::error(
            "IXErrorDomain", 22,
            {"Failed to uninstall the requested application",
             "The application “" + bundleIdentifier + "” is a system app and can’t be removed."}));
    }
    // Has to come before the search for shared groups, or the app would find itself there and its
    // group folders would never be retired.
    registry.apps.erase(found);
    registry.running.erase(bundleIdentifier);
    FileSystem::retireItem(FileSystem::folderOf(app.bundlePath));
    FileSystem::retireItem(app.dataContainer);
    for (const auto& [group, path] : app.groupContainers) {
        // If two apps both list group.demo, removing the first keeps the folder because the second
        // still lists it. Removing the second then retires it.
        const bool shared = std::any_of(registry.apps.begin(), registry.apps.end(), [&](const auto& entry) {
            return entry.second.groupContainers.contains(group);
        });
        if (!shared)
            FileSystem::retireItem(path);
    }
    return {};
}

} // namespace quorvel::standin
