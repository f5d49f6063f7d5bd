#include "LocationCommand.h"

#include "AppInstaller.h"
#include "CommandTable.h"
#include "FileSystem.h"

#include <charconv>
#include <cmath>

namespace quorvel::standin::LocationCommand {

namespace {

using Json = nlohmann::ordered_json;

std::optional<double> parseNumber(const QString& text)
{
    const std::string bytes = text.toStdString();
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (bytes.empty() || error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

struct Scenario {
    QString name;
    QString description;
};

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> list {
        {QStringLiteral("City Run"), QStringLiteral("A run through the city")},
        {QStringLiteral("City Bicycle Ride"), QStringLiteral("A bicycle ride through the city")},
        {QStringLiteral("Freeway Drive"), QStringLiteral("A drive along a freeway")},
    };
    return list;
}

// "<lat>,<lon>" in the C locale, within ±90 and ±180.
std::optional<std::pair<double, double>> parseCoordinate(const QString& text)
{
    const QStringList parts = text.split(',');
    if (parts.size() != 2)
        return std::nullopt;
    const auto latitude = parseNumber(parts[0]);
    const auto longitude = parseNumber(parts[1]);
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return std::nullopt;
    return std::pair(*latitude, *longitude);
}

SimctlFailure usage(const QString& message)
{
    return Diagnostics::usage(message, CommandTable::usageOf(*CommandTable::find(QStringLiteral("location"))));
}

QByteArray scenarioTable()
{
    constexpr int kNameWidth = 20;
    QString text = QStringLiteral("%1%2\n").arg(QStringLiteral("Name"), -kNameWidth).arg(QStringLiteral("Description"));
    qsizetype width = 0;
    for (const Scenario& scenario : scenarios())
        width = std::max(width, kNameWidth + scenario.description.size());
    text += QString(width, '=') + "\n";
    for (const Scenario& scenario : scenarios())
        text += QStringLiteral("%1%2\n").arg(scenario.name, -kNameWidth).arg(scenario.description);
    return text.toUtf8();
}

struct Change {
    Json state;     // what location.json then holds; null: nothing changes
    QByteArray out;
};

std::expected<Change, SimctlFailure> interpret(const QStringList& arguments)
{
    const QString& action = arguments[1];
    const QStringList rest = arguments.mid(2);
    if (action == QLatin1String("set")) {
        if (rest.size() != 1)
            return std::unexpected(usage(QStringLiteral("set takes one <latitude>,<longitude>.")));
        const auto point = parseCoordinate(rest[0]);
        if (!point)
            return std::unexpected(usage(QStringLiteral("Invalid coordinate: %1").arg(rest[0])));
        return Change {Json {{"mode", "point"}, {"latitude", point->first}, {"longitude", point->second}}, {}};
    }
    if (action == QLatin1String("clear") || action == QLatin1String("list")) {
        if (!rest.isEmpty())
            return std::unexpected(usage(QStringLiteral("%1 takes no arguments.").arg(action)));
        if (action == QLatin1String("list"))
            return Change {nullptr, scenarioTable()};
        return Change {Json {{"mode", "none"}}, {}};
    }
    if (action == QLatin1String("start")) {
        std::optional<double> speed;
        Json points = Json::array();
        bool optionsEnded = false;
        for (const QString& argument : rest) {
            if (!optionsEnded && argument == QLatin1String("--")) {
                optionsEnded = true;
            } else if (!optionsEnded && argument.startsWith(QLatin1String("--speed="))) {
                speed = parseNumber(argument.mid(8));
                if (!speed || *speed <= 0)
                    return std::unexpected(usage(QStringLiteral("Invalid speed: %1").arg(argument.mid(8))));
            } else if (!optionsEnded && argument.startsWith(QLatin1String("--"))) {
                return std::unexpected(usage(QStringLiteral("Unrecognized option: %1").arg(argument)));
            } else if (const auto point = parseCoordinate(argument)) {
                points.push_back(Json::array({point->first, point->second}));
            } else {
                return std::unexpected(usage(QStringLiteral("Invalid coordinate: %1").arg(argument)));
            }
        }
        if (points.size() < 2)
            return std::unexpected(usage(QStringLiteral("start needs at least two waypoints.")));
        Json state {{"mode", "route"}};
        if (speed)
            state["speed"] = *speed;
        state["points"] = points;
        return Change {state, {}};
    }
    if (action == QLatin1String("run")) {
        if (rest.size() != 1)
            return std::unexpected(usage(QStringLiteral("run takes one scenario name.")));
        const bool known = std::any_of(scenarios().begin(), scenarios().end(),
                                       [&](const Scenario& scenario) { return scenario.name == rest[0]; });
        if (!known)
            return std::unexpected(Diagnostics::plain(1, {QStringLiteral("Could not find scenario %1").arg(rest[0])}));
        return Change {Json {{"mode", "scenario"}, {"scenario", rest[0].toStdString()}}, {}};
    }
    return std::unexpected(usage(QStringLiteral("Unknown location action: %1").arg(action)));
}

} // namespace

CommandResult run(const StandinState& state, const QStringList& arguments)
{
    // Usage errors come before the device is looked at, as with every verb.
    const auto change = interpret(arguments);
    if (!change && change.error().exitStatus == kUsageExitStatus)
        return std::unexpected(change.error());
    const auto device = state.resolveBootedDevice(arguments[0]);
    if (!device)
        return std::unexpected(device.error());
    if (!change)
        return std::unexpected(change.error());
    if (!change->state.is_null()
        && !FileSystem::writeJson(state.servicesFolder(*device) + "/location.json", change->state))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return change->out;
}

} // namespace quorvel::standin::LocationCommand
