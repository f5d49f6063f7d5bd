/*
 * Reads and changes a device's interface settings and status-bar overrides. ui() and statusBar()
 * check the command line first, then resolve the booted device, load its record from the services
 * folder, and either print it or write it back whole. The tables contentSizes() and
 * statusBarFlags() decide which sizes and flags are accepted, how sizes step and in which order
 * overrides are listed. Both commands expect at least two arguments: the device, then the option
 * or operation.
 */
#include "InterfaceCommands.h"

#include "AppInstaller.h"
#include "FileSystem.h"
#include "InterfaceSettings.h"
#include "StatusBarOverrides.h"

#include <algorithm>

namespace quorvel::standin::InterfaceCommands {

namespace {

const std::string kUiUsage = std::string(
    "Usage: simctl ui <device> appearance [light | dark]\n"
    "       simctl ui <device> increase_contrast [enabled | disabled]\n"
    "       simctl ui <device> content_size [<size> | increment | decrement]");
const std::string kStatusBarUsage = std::string(
    "Usage: simctl status_bar <device> override <flag> <value> [<flag> <value>…]\n"
    "       simctl status_bar <device> list\n"
    "       simctl status_bar <device> clear\n"
    "Flags: --time <text>, --dataNetwork <hide | wifi | 3g | 4g | lte | lte-a | lte+ | 5g | 5g+ | 5g-uwb | 5g-uc>,\n"
    "       --wifiMode <searching | failed | active>, --wifiBars <0-3>,\n"
    "       --cellularMode <notSupported | searching | failed | active>, --cellularBars <0-4>,\n"
    "       --operatorName <text>, --batteryState <charging | charged | discharging>, --batteryLevel <0-100>");

// One flag of status_bar override, in the order the list shows them.
struct StatusBarFlag {
    std::string name; // without "--"
    std::string title;
    Strings values; // empty: any text, or a number when maximum is set
    // The highest number accepted, counting from 0; -1 marks a flag that is not numeric. It is
    // read only when values is empty.
    int maximum = -1;
};

// A flag's position here sets its place in both the listing and the saved file. kStatusBarUsage is
// separate text and has to be kept in step with the names, values and limits.
const std::vector<StatusBarFlag>& statusBarFlags()
{
    static const std::vector<StatusBarFlag> flags {
        {"time", "Time", {}},
        {"dataNetwork", "Data Network", {"hide", "wifi", "3g", "4g", "lte", "lte-a", "lte+", "5g", "5g+", "5g-uwb", "5g-uc"}},
        {"wifiMode", "Wi-Fi Mode", {"searching", "failed", "active"}},
        {"wifiBars", "Wi-Fi Bars", {}, 3},
        {"cellularMode", "Cellular Mode", {"notSupported", "searching", "failed", "active"}},
        {"cellularBars", "Cellular Bars", {}, 4},
        {"operatorName", "Operator Name", {}},
        {"batteryState", "Battery State", {"charging", "charged", "discharging"}},
        {"batteryLevel", "Battery Level", {}, 100},
    };
    return flags;
}

// Compares the exact name after "--". Null means that the dashes are missing or the name is
// unknown. The pointer leads into the static table, so it stays valid after the call.
const StatusBarFlag* findFlag(const std::string& argument)
{
    if (!argument.starts_with("--"))
        return nullptr;
    for (const StatusBarFlag& flag : statusBarFlags()) {
        if (argument.substr(2) == flag.name)
            return &flag;
    }
    return nullptr;
}

// The value as stored, or nothing when the flag does not take it.
std::optional<std::string> acceptedValue(const StatusBarFlag& flag, const std::string& value)
{
    if (!flag.values.empty())
        return Text::contains(flag.values, value) ? std::optional(value) : std::nullopt;
    // Free text passes as it is, even when empty; time and operatorName end here.
    if (flag.maximum < 0)
        return value;
    // Digits only, so "-1", "+5" and an empty value fail. The limit of three characters keeps stoi
    // from going out of range.
    if (value.empty() || value.size() > 3 || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int number = std::stoi(value);
    // Converting back drops leading zeros: "007" for batteryLevel is stored as "7", while "101"
    // exceeds 100 and is refused.
    return number <= flag.maximum ? std::optional(std::to_string(number)) : std::nullopt;
}

// The sort key for saved overrides. A name that is not in the table gets the table's size and so
// sorts after the known ones.
int flagIndex(const std::string& name)
{
    const auto& flags = statusBarFlags();
    const auto found = std::find_if(flags.begin(), flags.end(), [&](const StatusBarFlag& flag) { return flag.name == name; });
    return int(found - flags.begin());
}

SimctlFailure uiUsage(const std::string& message) { return Diagnostics::usage(message, kUiUsage); }
SimctlFailure statusBarUsage(const std::string& message) { return Diagnostics::usage(message, kStatusBarUsage); }

// Writes the complete settings, not just the changed one, so the caller must start from what was
// read for this device. Success prints nothing.
CommandResult saveSettings(const StandinState& state, const DeviceRecord& device, const InterfaceSettings& settings)
{
    if (!FileSystem::writeJson(InterfaceSettings::path(state.servicesFolder(device)), settings.toJson()))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return std::string();
}

// Replaces the whole record, which is why clear can pass an empty StatusBarOverrides.
CommandResult saveOverrides(const StandinState& state, const DeviceRecord& device, const StatusBarOverrides& overrides)
{
    if (!FileSystem::writeJson(StatusBarOverrides::path(state.servicesFolder(device)), overrides.toJson()))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return std::string();
}

std::string listing(const StatusBarOverrides& overrides)
{
    std::string text = "Current Status Bar Overrides:\n";
    // Goes by the flag table, not by the stored order. Flags without an override are skipped, so
    // with none set only the heading is printed.
    for (const StatusBarFlag& flag : statusBarFlags()) {
        if (const auto value = overrides.value(flag.name))
            text += (flag.title + ": " + *value + "\n");
    }
    return text;
}

} // namespace

// ui() steps through this list by index, so its order is part of the behaviour, not just of the
// display.
const Strings& contentSizes()
{
    static const Strings sizes {
        "extra-small", "small", "medium", "large", "extra-large", "extra-extra-large", "extra-extra-extra-large",
        "accessibility-medium", "accessibility-large", "accessibility-extra-large",
        "accessibility-extra-extra-large", "accessibility-extra-extra-extra-large",
    };
    return sizes;
}

CommandResult ui(const StandinState& state, const Strings& arguments)
{
    const std::string option = arguments[1];
    // A missing value makes the command a query. An empty one is still a value, and is refused
    // below.
    const std::optional<std::string> value = arguments.size() > 2 ? std::optional(arguments[2]) : std::nullopt;
    Strings accepted;
    if (option == "appearance")
        accepted = {"light", "dark"};
    else if (option == "increase_contrast")
        accepted = {"enabled", "disabled"};
    else if (option == "content_size") {
        // A copy, so adding the two step words leaves the shared list alone. No other option
        // accepts them, which the stepping code below relies on.
        accepted = contentSizes();
        accepted.insert(accepted.end(), {"increment", "decrement"});
    } else
        return std::unexpected(uiUsage("Unknown ui option: " + option));
    // Comes before the device is resolved, so a bad value gives a usage error even when the device
    // is unknown or not booted.
    if (value && !Text::contains(accepted, *value))
        return std::unexpected(uiUsage("Invalid " + option + ": " + *value));

    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    InterfaceSettings settings = InterfaceSettings::read(state.servicesFolder(*device));
    // A reference into settings, so assigning to current changes the record that saveSettings()
    // writes.
    std::string& current = option == "appearance"          ? settings.appearance
                       : option == "increase_contrast" ? settings.increaseContrast
                                                                      : settings.contentSize;
    if (!value)
        return (current + "\n");
    if (*value == "increment" || *value == "decrement") {
        // One step towards either end, staying there once reached.
        const Strings& sizes = contentSizes();
        const auto found = std::find(sizes.begin(), sizes.end(), current);
        // A stored size that is not in the list counts as index 0, so increment then leads to
        // "small".
        const std::ptrdiff_t index = found == sizes.end() ? 0 : found - sizes.begin();
        const std::ptrdiff_t step = *value == "increment" ? 1 : -1;
        // From "large", index 3, increment gives index 4, "extra-large"; from the last, index 11,
        // the sum 12 is clamped back to 11. The type is signed so that 0 - 1 becomes -1 and not a
        // huge index.
        current = sizes[size_t(std::clamp<std::ptrdiff_t>(index + step, 0, std::ptrdiff_t(sizes.size()) - 1))];
    } else {
        current = *value;
    }
    return saveSettings(state, *device, settings);
}

CommandResult statusBar(const StandinState& state, const Strings& arguments)
{
    const std::string operation = arguments[1];
    const Strings rest = Text::from(arguments, 2);
    // New overrides gather here first, so one bad pair later in the line leaves the stored record
    // untouched.
    StatusBarOverrides changes;
    if (operation == "override") {
        // Flags and values go by position: a value may be empty or look like a flag itself.
        if (rest.empty() || rest.size() % 2 != 0)
            return std::unexpected(statusBarUsage("override takes pairs of a flag and a value."));
        // In "--operatorName --time" the second word is therefore the operator's name, not another
        // flag.
        for (size_t i = 0; i < rest.size(); i += 2) {
            const StatusBarFlag* flag = findFlag(rest[i]);
            if (!flag)
                return std::unexpected(statusBarUsage("Unknown status bar flag: " + rest[i]));
            const auto value = acceptedValue(*flag, rest[i + 1]);
            if (!value) {
                return std::unexpected(
                    statusBarUsage("Invalid value for " + rest[i] + ": " + rest[i + 1]));
            }
            // The name goes in without its dashes, the form in which listing() and flagIndex()
            // look it up.
            changes.set(flag->name, *value);
        }
    } else if (operation != "list" && operation != "clear") {
        return std::unexpected(statusBarUsage("Unknown status_bar operation: " + operation));
    } else if (!rest.empty()) {
        return std::unexpected(statusBarUsage("Incorrect number of arguments."));
    }

    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    StatusBarOverrides overrides = StatusBarOverrides::read(state.servicesFolder(*device));
    if (operation == "list")
        return listing(overrides);
    if (operation == "clear")
        return saveOverrides(state, *device, {});
    // Overrides add up until they are cleared; the file keeps the list's order.
    for (const auto& [flag, value] : changes.values)
        overrides.set(flag, value);
    // If batteryLevel was stored earlier and time is added now, time (index 0) moves ahead of
    // batteryLevel (index 8). Names unknown to the table share one index, and the stable sort
    // keeps them in their old order.
    std::stable_sort(overrides.values.begin(), overrides.values.end(),
                     [](const auto& a, const auto& b) { return flagIndex(a.first) < flagIndex(b.first); });
    return saveOverrides(state, *device, overrides);
}

} // namespace quorvel::standin::InterfaceCommands
