/*
 * Turns the arguments of the location verb into a JSON record of a fixed point, a route, a named
 * scenario or no location, and writes it to location.json in the booted device's services folder.
 * interpret() does the parsing without touching a device and returns a Change; run() then resolves
 * the device, saves the record and returns the text to print. A new record replaces the former one
 * as a whole. Routes and scenarios are only recorded here, not played.
 */
#include "LocationCommand.h"

#include "AppInstaller.h"
#include "CommandTable.h"
#include "FileSystem.h"

#include <charconv>
#include <cmath>

namespace quorvel::standin::LocationCommand {

namespace {

using Json = nlohmann::ordered_json;

std::optional<double> parseNumber(const std::string& text)
{
    const std::string& bytes = text;
    double value = 0;
    // from_chars ignores the locale and skips neither blanks nor a leading "+". The whole text
    // must be used up, so "12x" fails; "inf" and "nan" do parse and are caught by isfinite.
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (bytes.empty() || error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

struct Scenario {
    std::string name;
    std::string description;
};

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> list {
        {"City Run", "A run through the city"},
        {"City Bicycle Ride", "A bicycle ride through the city"},
        {"Freeway Drive", "A drive along a freeway"},
    };
    return list;
}

// "<lat>,<lon>" in the C locale, within ±90 and ±180.
std::optional<std::pair<double, double>> parseCoordinate(const std::string& text)
{
    const Strings parts = Text::split(text, ',');
    if (parts.size() != 2)
        return std::nullopt;
    const auto latitude = parseNumber(parts[0]);
    const auto longitude = parseNumber(parts[1]);
    // The limits themselves are allowed: "90,-180" passes, "90.1,0" does not.
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return std::nullopt;
    return std::pair(*latitude, *longitude);
}

SimctlFailure usage(const std::string& message)
{
    // The lookup is dereferenced at once, so the command table must keep an entry named
    // "location".
    return Diagnostics::usage(message, CommandTable::usageOf(*CommandTable::find("location")));
}

std::string scenarioTable()
{
    constexpr int kNameWidth = 20;
    std::string text = Text::paddedRight("Name", kNameWidth) + "Description\n";
    // The rule is as long as the longest row: 20 for the name column and 31 for "A bicycle ride
    // through the city" make 51.
    size_t width = 0;
    for (const Scenario& scenario : scenarios())
        width = std::max(width, kNameWidth + Text::width(scenario.description));
    text += std::string(width, '=') + "\n";
    for (const Scenario& scenario : scenarios())
        text += Text::paddedRight(scenario.name, kNameWidth) + scenario.description + "\n";
    return text;
}

struct Change {
    Json state;     // what location.json then holds; null: nothing changes
    std::string out;
};

// Expects the action in arguments[1]. It can fail with a usage error or, for an unknown scenario,
// with a plain error; run() tells them apart by exit status.
std::expected<Change, SimctlFailure> interpret(const Strings& arguments)
{
    const std::string& action = arguments[1];
    const Strings rest = Text::from(arguments, 2);
    if (action == "set") {
        if (rest.size() != 1)
            return std::unexpected(usage("set takes one <latitude>,<longitude>."));
        const auto point = parseCoordinate(rest[0]);
        if (!point)
            return std::unexpected(usage("Invalid coordinate: " + rest[0]));
        return Change {Json {{"mode", "point"}, {"latitude", point->first}, {"longitude", point->second}}, {}};
    }
    if (action == "clear" || action == "list") {
        if (!rest.empty())
            return std::unexpected(usage(action + " takes no arguments."));
        // The null state makes list leave location.json alone, whereas clear overwrites it with
        // mode "none".
        if (action == "list")
            return Change {nullptr, scenarioTable()};
        return Change {Json {{"mode", "none"}}, {}};
    }
    if (action == "start") {
        std::optional<double> speed;
        Json points = Json::array();
        bool optionsEnded = false;
        // Options and waypoints may be mixed, and a repeated --speed replaces the earlier one.
        // After "--" each argument is read as a waypoint.
        for (const std::string& argument : rest) {
            if (!optionsEnded && argument == "--") {
                optionsEnded = true;
            } else if (!optionsEnded && argument.starts_with("--speed=")) {
                // The prefix is 8 characters long, so "--speed=12.5" gives 12.5. Zero, negative
                // and empty speeds are refused.
                speed = parseNumber(argument.substr(8));
                if (!speed || *speed <= 0)
                    return std::unexpected(usage("Invalid speed: " + argument.substr(8)));
            } else if (!optionsEnded && argument.starts_with("--")) {
                // It takes two dashes to be an option, so a southern latitude as in "-33.8,151.2"
                // goes on to parseCoordinate().
                return std::unexpected(usage("Unrecognized option: " + argument));
            } else if (const auto point = parseCoordinate(argument)) {
                points.push_back(Json::array({point->first, point->second}));
            } else {
                return std::unexpected(usage("Invalid coordinate: " + argument));
            }
        }
        if (points.size() < 2)
            return std::unexpected(usage("start needs at least two waypoints."));
        Json state {{"mode", "route"}};
        // Without --speed the key is left out, not filled with a default.
        if (speed)
            state["speed"] = *speed;
        state["points"] = points;
        return Change {state, {}};
    }
    if (action == "run") {
        if (rest.size() != 1)
            return std::unexpected(usage("run takes one scenario name."));
        const bool known = std::any_of(scenarios().begin(), scenarios().end(),
                                       [&](const Scenario& scenario) { return scenario.name == rest[0]; });
        if (!known)
            return std::unexpected(Diagnostics::plain(1, {"Could not find scenario " + rest[0]}));
        return Change {Json {{"mode", "scenario"}, {"scenario", rest[0]}}, {}};
    }
    return std::unexpected(usage("Unknown location action: " + action));
}

} // namespace

CommandResult run(const StandinState& state, const Strings& arguments)
{
    // Usage errors come before the device is looked at, as with every verb.
    const auto change = interpret(arguments);
    // An unknown scenario gets past this point, so a device that cannot be resolved is reported
    // ahead of it.
    if (!change && change.error().exitStatus == kUsageExitStatus)
        return std::unexpected(change.error());
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    if (!change)
        return std::unexpected(change.error());
    // list skips the write, though it too needs a booted device to get this far.
    if (!change->state.is_null()
        && !FileSystem::writeJson(state.servicesFolder(*device) + "/location.json", change->state))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return change->out;
}

} // namespace quorvel::standin::LocationCommand
