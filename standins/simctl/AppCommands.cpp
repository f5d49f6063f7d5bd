/*
 * Carries out the verbs that deal with apps and turns their outcome into the text or the failure
 * that the command reports. Each verb resolves the device from its first argument and then reads
 * that device's app registry. Verbs that change something edit a local copy, so the change is lost
 * unless a save follows; a step that fails returns before the save. Work on bundle and container
 * folders is left to AppInstaller, while listings read the Info.plist inside the bundle again on
 * each call.
 */
#include "AppCommands.h"

#include "AppInstaller.h"
#include "BundleInfo.h"
#include "FileSystem.h"
#include "OldStylePlist.h"
#include "Random.h"

#include <algorithm>

namespace quorvel::standin::AppCommands {

namespace {

using Json = nlohmann::ordered_json;

// One app as the real tool's listing shows it, keys in its (alphabetical) order.
Json listingEntry(const InstalledApp& app)
{
    // The registry holds paths but no names or versions, so these come from the bundle itself. If
    // its Info.plist can't be read, the entry is still listed, just without the keys that depend
    // on it.
    const auto info = BundleInfo::read(app.bundlePath);
    // ordered_json keeps the order of insertion, so the order of the assignments below is the
    // order of the keys. A new key has to be added at its alphabetical place.
    Json entry;
    entry["ApplicationType"] = app.applicationType;
    entry["Bundle"] = FileSystem::fileUrl(app.bundlePath, true);
    // A user app's bundle sits in a container folder of its own. System apps sit side by side in
    // one folder of the runtime, so there is no container to name.
    if (!app.isSystem())
        entry["BundleContainer"] = FileSystem::fileUrl(FileSystem::folderOf(app.bundlePath), true);
    if (info && info->displayName)
        entry["CFBundleDisplayName"] = *info->displayName;
    if (info && info->executable)
        entry["CFBundleExecutable"] = *info->executable;
    entry["CFBundleIdentifier"] = app.bundleIdentifier;
    if (info && info->name)
        entry["CFBundleName"] = *info->name;
    if (info && info->shortVersion)
        entry["CFBundleShortVersionString"] = *info->shortVersion;
    if (info && info->version)
        entry["CFBundleVersion"] = *info->version;
    if (!app.dataContainer.empty())
        entry["DataContainer"] = FileSystem::fileUrl(app.dataContainer, true);
    if (!app.groupContainers.empty()) {
        Json groups = Json::object();
        for (const auto& [group, path] : app.groupContainers)
            groups[group] = FileSystem::fileUrl(path, true);
        entry["GroupContainers"] = groups;
    }
    entry["Path"] = app.bundlePath;
    entry["SBAppTags"] = Json::array();
    return entry;
}

// Covers both an app that is not installed and an installed app without the container asked for.
// The kind is repeated in the message as the caller gave it.
SimctlFailure containerNotFound(const std::string& bundleIdentifier, const std::string& kind)
{
    return Diagnostics::posix(2, {"Failed to get the " + kind + " container path for " + bundleIdentifier + ": No such file or directory"});
}

SimctlFailure launchFailure(const std::string& bundleIdentifier)
{
    return Diagnostics::error(
        "FBSOpenApplicationServiceErrorDomain", 4,
        {"The request to open \"" + bundleIdentifier + "\" failed."},
        "FBSOpenApplicationErrorDomain", 4,
        {"The operation couldn’t be completed. Application info provider (FBSApplicationLibrary) returned nil for \"" + bundleIdentifier + "\""});
}

SimctlFailure nothingToTerminate(const std::string& bundleIdentifier)
{
    return Diagnostics::error("NSPOSIXErrorDomain", 3,
                              {"The request to terminate \"" + bundleIdentifier + "\" failed.",
                               "found nothing to terminate"},
                              "NSPOSIXErrorDomain", 3,
                              {"The operation couldn’t be completed. No such process"});
}

} // namespace

SimctlFailure notInstalled(const std::string& bundleIdentifier)
{
    return Diagnostics::error("NSPOSIXErrorDomain", 3,
                              {"No app with the bundle identifier “" + bundleIdentifier + "” is installed."});
}

// Changes just the registry passed in; the caller has to save the running apps afterwards. It
// doesn't check that the app is installed, so that check belongs before the call.
std::int64_t startApp(AppRegistry& registry, const std::string& bundleIdentifier)
{
    if (const auto running = registry.running.find(bundleIdentifier); running != registry.running.end())
        return running->second;
    std::int64_t pid = 0;
    // Draws again while another running app holds the same number, so process ids stay unique
    // within a device. If one app runs as 12345 and 12345 is drawn, the loop goes round once more.
    do {
        pid = Random::bounded(10000, 99999);
    } while (std::any_of(registry.running.begin(), registry.running.end(),
                         [pid](const auto& entry) { return entry.second == pid; }));
    registry.running[bundleIdentifier] = pid;
    return pid;
}

CommandResult listApps(const StandinState& state, const Strings& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    // Starts as an empty object, because a default Json is null and a device without apps should
    // still give a dictionary.
    Json listing = Json::object();
    for (const auto& [identifier, app] : state.registry(*device).apps)
        listing[identifier] = listingEntry(app);
    return OldStylePlist::write(listing);
}

CommandResult appInfo(const StandinState& state, const Strings& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    // The copy is kept in a local variable because the iterator found below points into it and is
    // used until the entry is written.
    const AppRegistry registry = state.registry(*device);
    const auto app = registry.apps.find(arguments[1]);
    if (app == registry.apps.end())
        return std::unexpected(notInstalled(arguments[1]));
    return OldStylePlist::write(listingEntry(app->second));
}

CommandResult getAppContainer(const StandinState& state, const Strings& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    // The third argument is optional and defaults to the app's bundle. A value other than "app" or
    // "data" is taken as a group identifier and looked up among the app's group containers.
    const std::string kind = Text::valueAt(arguments, 2, "app");
    const AppRegistry registry = state.registry(*device);
    const auto app = registry.apps.find(arguments[1]);
    if (app == registry.apps.end())
        return std::unexpected(containerNotFound(arguments[1], kind));
    std::string path;
    if (kind == "app")
        path = app->second.bundlePath;
    else if (kind == "data")
        path = app->second.dataContainer;
    else if (const auto group = app->second.groupContainers.find(kind); group != app->second.groupContainers.end())
        path = group->second;
    // Still empty when the group is unknown to the app or when no data container is recorded, so
    // both end in the same failure.
    if (path.empty())
        return std::unexpected(containerNotFound(arguments[1], kind));
    return (path + "\n");
}

CommandResult install(const StandinState& state, const Strings& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    AppRegistry registry = state.registry(*device);
    // On success the registry copy holds the new app and no longer lists it as running, which is
    // why both the apps and the running file are saved below. On failure neither is written.
    const auto installed = AppInstaller(state).install(*device, registry, arguments[1]);
    if (!installed)
        return std::unexpected(installed.error());
    if (!state.saveApps(*device, registry) || !state.saveRunning(*device, registry))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return std::string();
}

CommandResult uninstall(const StandinState& state, const Strings& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    AppRegistry registry = state.registry(*device);
    // An app that is not installed counts as success here: the registry is saved unchanged and the
    // output is empty.
    if (auto removed = AppInstaller(state).uninstall(registry, arguments[1]); !removed)
        return std::unexpected(removed.error());
    if (!state.saveApps(*device, registry) || !state.saveRunning(*device, registry))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return std::string();
}

CommandResult launch(const StandinState& state, const Strings& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    AppRegistry registry = state.registry(*device);
    // Has to come before startApp, which would otherwise give a process id to an identifier that
    // the device doesn't have.
    if (!registry.apps.contains(arguments[1]))
        return std::unexpected(launchFailure(arguments[1]));
    const std::int64_t pid = startApp(registry, arguments[1]);
    // Launching doesn't touch the list of apps, so saving the running part is enough.
    if (!state.saveRunning(*device, registry))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return arguments[1] + ": " + std::to_string(pid) + "\n";
}

CommandResult terminate(const StandinState& state, const Strings& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    AppRegistry registry = state.registry(*device);
    // erase returns how many entries it removed. Zero means that nothing ran under this
    // identifier, whether the app is stopped or not installed, and both give the same failure.
    if (registry.running.erase(arguments[1]) == 0)
        return std::unexpected(nothingToTerminate(arguments[1]));
    if (!state.saveRunning(*device, registry))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return std::string();
}

} // namespace quorvel::standin::AppCommands
