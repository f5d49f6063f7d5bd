/*
 * Carries out the device commands on the stored state: listing, creating, booting, shutting down,
 * erasing and deleting. Commands that act on an existing device first resolve their first argument
 * to a record, then check its state where that matters, and only then write. A failure at any step
 * returns at once as a SimctlFailure; success returns the text to print, which is empty for all
 * but list and create. The arguments are indexed without a size check, so the caller must have
 * made sure that the required ones are there.
 */
#include "DeviceCommands.h"

#include "AppInstaller.h"
#include "DeviceCatalog.h"
#include "FileSystem.h"

#include <map>

namespace quorvel::standin::DeviceCommands {

namespace {

using Json = nlohmann::ordered_json;

// Devices grouped by runtime: every known runtime, even without devices, as the real tool lists
// every installed runtime; then any other runtime a device names.
std::vector<std::pair<std::string, std::vector<DeviceRecord>>> devicesByRuntime(const StandinState& state)
{
    // A vector of pairs rather than a map keeps the catalogue's order, with unknown runtimes
    // following in the order their devices turn up.
    std::vector<std::pair<std::string, std::vector<DeviceRecord>>> groups;
    for (const Runtime& runtime : DeviceCatalog::runtimes())
        groups.emplace_back(runtime.identifier, std::vector<DeviceRecord> {});
    for (const DeviceRecord& device : state.devices()) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& entry) { return entry.first == device.runtimeIdentifier; });
        // Inserting may move the vector's storage, so group takes the iterator that insert
        // returns; the old end iterator must not be used afterwards.
        if (group == groups.end())
            group = groups.insert(groups.end(), {device.runtimeIdentifier, {}});
        group->second.push_back(device);
    }
    return groups;
}

std::string deviceListText(const StandinState& state)
{
    std::string text = "== Devices ==\n";
    for (const auto& [runtime, devices] : devicesByRuntime(state)) {
        // The heading shows the runtime's name, or its raw identifier when the catalogue does not
        // know it. A runtime without devices keeps its heading with no lines below.
        text += "-- " + DeviceCatalog::runtimeName(runtime) + " --\n";
        for (const DeviceRecord& device : devices)
            text += "    " + device.name + " (" + device.udid + ") (" + device.state + ") \n";
    }
    return text;
}

// Gives a plain failure without a domain block, for example "Invalid runtime: iOS 9" with exit
// status 164.
SimctlFailure invalidArgument(const std::string& what, const std::string& value)
{
    return Diagnostics::plain(kInvalidArgumentExitStatus, {"Invalid " + what + ": " + value});
}

} // namespace

std::string deviceListJson(const StandinState& state)
{
    // ordered_json writes keys in the order they are assigned, so the order of the statements
    // below is the order in the output.
    Json devices = Json::object();
    for (const auto& [runtime, records] : devicesByRuntime(state)) {
        // Made an array explicitly: a runtime without devices then prints as [] and not as null.
        Json list = Json::array();
        for (const DeviceRecord& device : records) {
            Json entry;
            // A device that was never booted has no lastBootedAt key at all, rather than an empty
            // one.
            if (!device.lastBootedAt.empty())
                entry["lastBootedAt"] = device.lastBootedAt;
            entry["dataPath"] = device.dataPath;
            entry["logPath"] = device.logPath;
            entry["udid"] = device.udid;
            entry["isAvailable"] = true;
            entry["deviceTypeIdentifier"] = device.deviceTypeIdentifier;
            entry["state"] = device.state;
            entry["name"] = device.name;
            list.push_back(entry);
        }
        devices[runtime] = list;
    }
    Json document;
    document["devices"] = devices;
    return document.dump(2) + "\n";
}

CommandResult list(const StandinState& state, const Strings& arguments)
{
    bool json = false;
    // Collects whatever is not a known option, so an unknown flag such as "-x" is also reported as
    // an unsupported section. Options may stand before or after the section.
    Strings sections;
    for (const std::string& argument : arguments) {
        if (argument == "-j" || argument == "--json")
            json = true;
        else if (argument == "-v")
            continue;
        else
            sections.push_back(argument);
    }
    // No section means the same as "devices". Two sections are refused, even "devices devices".
    if (sections.size() > 1 || (sections.size() == 1 && sections[0] != "devices")) {
        return std::unexpected(Diagnostics::usage("Unsupported list section: " + Text::join(sections, " "),
                                                  "Usage: simctl list [-j | --json] [devices]"));
    }
    return json ? deviceListJson(state) : deviceListText(state);
}

CommandResult create(const StandinState& state, const Strings& arguments)
{
    const std::string name = arguments[0];
    // Trimming serves only this check: a name of nothing but blanks is refused, while any other is
    // stored with its outer blanks.
    if (Text::trimmed(name).empty()) {
        return std::unexpected(Diagnostics::usage("A device name is required.",
                                                  "Usage: simctl create <name> <device type id> [<runtime id>]"));
    }
    const auto type = DeviceCatalog::findDeviceType(arguments[1]);
    if (!type)
        return std::unexpected(invalidArgument("device type", arguments[1]));
    // The third argument is optional. Without it the last catalogue entry, the newest runtime, is
    // used, so the failure below can only arise when arguments[2] exists.
    const auto runtime = arguments.size() > 2 ? DeviceCatalog::findRuntime(arguments[2])
                                              : std::optional(DeviceCatalog::runtimes().back());
    if (!runtime)
        return std::unexpected(invalidArgument("runtime", arguments[2]));
    const auto device = AppInstaller(state).createDevice(FileSystem::newUuid(), name, *type, *runtime);
    if (!device)
        return std::unexpected(device.error());
    return (device->udid + "\n");
}

CommandResult boot(const StandinState& state, const Strings& arguments)
{
    auto device = state.resolveDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    // Only a device that is fully shut down can boot; one that is "Booted" or "Booting" fails with
    // code 405, exit status 149.
    if (device->state != "Shutdown")
        return std::unexpected(Diagnostics::invalidState("boot device", device->state));
    device->state = "Booted";
    // device is a local copy, so neither this time nor the new state lasts until saveDevice
    // succeeds.
    device->lastBootedAt = FileSystem::isoNow();
    if (!state.saveDevice(*device))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return std::string();
}

CommandResult shutdown(const StandinState& state, const Strings& arguments)
{
    auto device = state.resolveDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    if (device->state != "Booted")
        return std::unexpected(Diagnostics::invalidState("shutdown device", device->state));
    AppRegistry registry = state.registry(*device);
    registry.running.clear(); // shutting down ends every app
    device->state = "Shutdown";
    // The running apps are saved first. If that fails, || skips saveDevice, the stored record
    // still says "Booted", and shutdown can be run again.
    if (!state.saveRunning(*device, registry) || !state.saveDevice(*device))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return std::string();
}

CommandResult erase(const StandinState& state, const Strings& arguments)
{
    const auto device = state.resolveDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    // Checked before anything is erased, so a refused command leaves the device's contents as they
    // were.
    if (device->state != "Shutdown")
        return std::unexpected(Diagnostics::invalidState("erase contents and settings", device->state));
    if (auto erased = AppInstaller(state).eraseContents(*device); !erased)
        return std::unexpected(erased.error());
    return std::string();
}

CommandResult deleteDevice(const StandinState& state, const Strings& arguments)
{
    const auto device = state.resolveDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    // Acts on the device's whole folder, its record included. Unlike erase it does not look at the
    // state, so a booted device can be deleted too.
    if (!FileSystem::retireItem(state.deviceFolder(device->udid)))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return std::string();
}

} // namespace quorvel::standin::DeviceCommands
