/*
 * Simulates delivery of a push notification by logging it. The device, the app, the payload file
 * and its JSON are checked in that order, and the first failure is the one reported. Only a
 * payload that passes them all is appended to the device's log, so the log holds no rejected
 * deliveries.
 */
#include "PushCommand.h"

#include "AppInstaller.h"
#include "FileSystem.h"

#include <nlohmann/json.hpp>

namespace quorvel::standin::PushCommand {

namespace {

SimctlFailure notInstalled(const std::string& bundleIdentifier)
{
    return Diagnostics::error(
        "NSPOSIXErrorDomain", 3,
        {"Failed to send a push notification to " + bundleIdentifier + ".",
         "No app with the bundle identifier “" + bundleIdentifier + "” is installed."},
        "NSPOSIXErrorDomain", 3, {"The operation couldn’t be completed. No such process"});
}

// The detail finishes the sentence after the colon, so callers pass a clause with its own full
// stop.
SimctlFailure notAnObject(const std::string& detail)
{
    return Diagnostics::error("NSCocoaErrorDomain", 3840,
                              {"The payload is not a JSON object: " + detail});
}

// Names the type for the error text. The caller has already ruled out objects and failed parses,
// so what falls through to the end is null.
std::string kindOf(const nlohmann::json& value)
{
    if (value.is_array())
        return "an array";
    if (value.is_string())
        return "a string";
    if (value.is_number())
        return "a number";
    if (value.is_boolean())
        return "a Boolean";
    return "null";
}

} // namespace

CommandResult run(const StandinState& state, const Strings& arguments)
{
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    const std::string& bundleIdentifier = arguments[1];
    if (!state.registry(*device).apps.contains(bundleIdentifier))
        return std::unexpected(notInstalled(bundleIdentifier));

    const std::string& path = arguments[2];
    const auto file = FileSystem::statOf(path);
    // Only a regular file is read: a folder gets the same error as a missing file, and a named
    // pipe cannot hold up the command.
    const auto payload = file && S_ISREG(file->st_mode) ? FileSystem::read(path) : std::nullopt;
    if (!payload) {
        return std::unexpected(Diagnostics::posix(
            2, {"The file “" + FileSystem::fileName(path) + "” couldn’t be opened because there is no such file."}));
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which must be
    // tested before the type is.
    const auto json = nlohmann::json::parse(*payload, nullptr, false);
    if (json.is_discarded())
        return std::unexpected(notAnObject("the file is not valid JSON."));
    if (!json.is_object())
        return std::unexpected(notAnObject("its top level is " + kindOf(json) + "."));

    nlohmann::ordered_json line;
    line["time"] = FileSystem::isoNow();
    line["bundleIdentifier"] = bundleIdentifier;
    line["payload"] = *payload; // valid JSON, so valid UTF-8: the text comes back byte for byte
    const std::string folder = state.servicesFolder(*device);
    // dump escapes line feeds inside strings, so a payload of many lines still takes up a single
    // line of the log.
    if (!FileSystem::makeFolder(folder) || !FileSystem::append(folder + "/pushes.ndjson", line.dump() + "\n"))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return "Notification sent to '" + bundleIdentifier + "'\n";
}

} // namespace quorvel::standin::PushCommand
