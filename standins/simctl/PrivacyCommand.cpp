/*
 * Records, clears and checks an app's access decisions for one booted device. A call is first
 * checked as pure text, then against the device and its installed apps, and only then is the whole
 * decision file read into a nested map, changed in memory and written back. A refused call
 * therefore leaves the file as it was. No lock is taken here, so the read and the write form one
 * step towards other commands only when the caller already holds the state lock.
 */
#include "PrivacyCommand.h"

#include "AppCommands.h"
#include "AppInstaller.h"
#include "CommandTable.h"
#include "FileSystem.h"

#include <map>

namespace quorvel::standin::PrivacyCommand {

namespace {

using Grants = std::map<std::string, std::map<std::string, std::string>>; // app -> service -> decision

// The result of find is dereferenced unchecked, so the command table must keep an entry called
// "privacy".
SimctlFailure usage(const std::string& message)
{
    return Diagnostics::usage(message, CommandTable::usageOf(*CommandTable::find("privacy")));
}

std::string privacyPath(const StandinState& state, const DeviceRecord& device)
{
    return state.servicesFolder(device) + "/privacy.json";
}

// A file that is absent, unreadable or not a JSON object counts as no decisions. Values of another
// shape are skipped one by one, and since writeGrants saves only this map, the next write drops
// them from the file.
Grants readGrants(const std::string& path)
{
    Grants grants;
    const auto json = FileSystem::readJson(path);
    if (!json || !json->is_object())
        return grants;
    for (const auto& [app, services] : json->items()) {
        if (!services.is_object())
            continue;
        for (const auto& [service, decision] : services.items()) {
            if (decision.is_string())
                grants[app][service] = decision.get<std::string>();
        }
    }
    return grants;
}

bool writeGrants(const std::string& path, const Grants& grants)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [app, services] : grants) {
        // An app whose last decision was reset is left out, rather than saved as an empty object.
        if (services.empty())
            continue;
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        for (const auto& [service, decision] : services)
            entry[service] = decision;
        json[app] = entry;
    }
    return FileSystem::writeJson(path, json);
}

// Without "all".
const Strings& serviceNames()
{
    static const Strings names {"location", "location-always", "photos",        "photos-add",
                                    "contacts", "contacts-limited", "calendar",     "reminders",
                                    "media-library", "microphone",   "motion",      "siri"};
    return names;
}

} // namespace

CommandResult run(const StandinState& state, const Strings& arguments)
{
    // The first three arguments are read without a size check, so the caller must have made sure
    // of them; only the fourth is optional.
    const std::string& action = arguments[1];
    const std::string& service = arguments[2];
    const std::optional<std::string> app = arguments.size() > 3 ? std::optional(arguments[3]) : std::nullopt;
    const bool reset = action == "reset";
    if (!reset && action != "grant" && action != "revoke")
        return std::unexpected(usage("Unknown action: " + action));
    const bool all = service == "all";
    if (!all && !Text::contains(serviceNames(), service))
        return std::unexpected(usage("Unknown service: " + service));
    if (!reset && all)
        return std::unexpected(usage("Only reset takes the service all."));
    if (!reset && !app)
        return std::unexpected(usage(action + " needs a bundle identifier."));

    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    if (app && !state.registry(*device).apps.contains(*app))
        return std::unexpected(AppCommands::notInstalled(*app));

    const std::string path = privacyPath(state, *device);
    Grants grants = readGrants(path);
    const std::string serviceKey = service;
    if (!reset) {
        grants[*app][serviceKey] = action == "grant" ? "granted" : "revoked";
    } else {
        // Without an app the loop visits each one. Given a: photos, siri and b: photos, resetting
        // photos leaves a with siri and b with an empty map, which writeGrants then omits.
        for (auto& [bundleIdentifier, services] : grants) {
            if (app && bundleIdentifier != *app)
                continue;
            if (all)
                services.clear();
            else
                services.erase(serviceKey);
        }
    }
    // The folder may not exist before the first decision, so it is made before the write.
    if (!FileSystem::makeFolder(state.servicesFolder(*device)) || !writeGrants(path, grants))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return std::string();
}

} // namespace quorvel::standin::PrivacyCommand
