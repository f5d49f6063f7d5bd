/*
 * Runs `simctl location` commands as coroutines, each a chain that stops at its first failure. A
 * fresh device list gives the booted device, then the command itself runs, and one shared check
 * turns its exit status into output or an error. The device from the first step also supplies the
 * simulator name for the results. Starting a route passes errors on as they come, while listing
 * and running scenarios convert them to `LocationFailure` first.
 */
#include "tools/location/LocationRouteService.h"

#include "tools/location/LocationSimulatorService.h"
#include "tools/location/SimulatedLocation.h"

#include "simulator/SimctlClient.h"

namespace quorvel {

namespace {

using Code = LocationSimulationError::Code;

// The exit status check of every command: status 0 passes.
std::expected<ProcessRunner::Output, LocationCommandError> checked(const ProcessRunner::Result& result)
{
    // A run that gave no result keeps its own error. One that ended badly becomes a simctl failure
    // with a shortened diagnostic; the signal is tested separately, so a killed process fails even
    // if its status reads 0.
    if (!result)
        return std::unexpected(result.error());
    if (result->terminationStatus != 0 || result->terminatedBySignal)
        return std::unexpected(simctlFailure(*result, LocationRouteService::maximumDiagnosticLength));
    return *result;
}

// The booted device of that UDID, from a fresh device list.
QCoro::Task<std::expected<SimulatorDevice, LocationCommandError>> bootedDeviceOf(SimctlClient simctl, QString udid,
                                                                                 std::stop_token stop)
{
    // The parameters are taken by value because the coroutine can be suspended here, and a
    // reference to a caller's temporary could dangle by the time it resumes.
    auto listing = simctl.run({QStringLiteral("list"), QStringLiteral("devices"), QStringLiteral("--json")}, stop);
    const auto output = checked(co_await listing);
    if (!output)
        co_return std::unexpected(output.error());
    const auto devices = SimctlClient::decodeDevices(output->stdoutData);
    if (!devices)
        co_return std::unexpected(devices.error());
    // An unknown UDID and a device that is shut down end in the same error.
    std::optional<SimulatorDevice> device = bootedDevice(*devices, udid);
    if (!device)
        co_return std::unexpected(LocationSimulationError(Code::simulatorNotBooted));
    co_return *device;
}

// Does not check that the device is booted; both callers do that first.
QCoro::Task<std::expected<QList<LocationScenario>, LocationCommandError>> listOn(SimctlClient simctl, QString udid,
                                                                                 std::stop_token stop)
{
    auto listing = simctl.run({QStringLiteral("location"), udid, QStringLiteral("list")}, stop);
    const auto output = checked(co_await listing);
    if (!output)
        co_return std::unexpected(output.error());
    auto scenarios = LocationScenario::parseList(QString::fromUtf8(output->stdoutData));
    if (!scenarios)
        co_return std::unexpected(scenarios.error());
    co_return *scenarios;
}

} // namespace

// No selection and malformed text give the same error. `runScenario` calls this itself;
// `startRoute` and `listScenarios` do not, so their callers hand over a UDID already chosen.
std::expected<QString, LocationSimulationError> LocationRouteService::validatedUDID(const std::optional<QString>& udid)
{
    if (!udid || !isUUIDText(*udid))
        return std::unexpected(Code::noSimulatorSelected);
    return *udid;
}

QStringList LocationRouteService::startArguments(const QString& simulatorUDID, const LocationRoute& route,
                                                 double speedMetersPerSecond)
{
    // The "--" ends the options. Without it a southern latitude, as in "-33.5,151.2", would begin
    // with a dash and could be read as an option.
    QStringList arguments{QStringLiteral("location"), simulatorUDID, QStringLiteral("start"),
                          QStringLiteral("--speed=") + formatSpeed(speedMetersPerSecond), QStringLiteral("--")};
    // Segment borders are not passed on: segments of 2 and 3 points become five coordinates in a
    // row, and the gap between them is travelled like any other leg.
    for (const LocationRouteSegment& segment : route.segments)
        for (const LocationRoutePoint& point : segment.points)
            arguments << plainDecimalString(point.latitude) + QLatin1Char(',') + plainDecimalString(point.longitude);
    return arguments;
}

QCoro::Task<std::expected<LocationRouteService::StartedRoute, LocationCommandError>>
LocationRouteService::startRoute(QString simulatorUDID, LocationRoute route, double speedMetersPerSecond,
                                 std::stop_token stop) const
{
    const SimctlClient simctl(m_run);
    auto checking = bootedDeviceOf(simctl, simulatorUDID, stop);
    const auto device = co_await checking;
    if (!device)
        co_return std::unexpected(device.error());
    // The stop may have come while the device list was being read. Checking again here keeps a
    // cancelled request from starting playback.
    if (stop.stop_requested())
        co_return std::unexpected(LocationTaskCancelled{});
    auto starting = simctl.run(startArguments(simulatorUDID, route, speedMetersPerSecond), stop);
    const auto output = checked(co_await starting);
    if (!output)
        co_return std::unexpected(output.error());
    // Reports what was asked for, the route's own point count and the given speed; nothing is read
    // from the command's output.
    co_return StartedRoute{simulatorUDID, device->name, route.pointCount(), speedMetersPerSecond};
}

QCoro::Task<std::expected<QList<LocationScenario>, LocationFailure>>
LocationRouteService::listScenarios(QString simulatorUDID, std::stop_token stop) const
{
    // There is no extra stop check between the two commands, as in `startRoute`, since listing
    // changes nothing on the simulator; the token still goes to both.
    const SimctlClient simctl(m_run);
    auto checking = bootedDeviceOf(simctl, simulatorUDID, stop);
    const auto device = co_await checking;
    if (!device)
        co_return std::unexpected(locationFailure(device.error()));
    auto listing = listOn(simctl, simulatorUDID, stop);
    auto scenarios = co_await listing;
    if (!scenarios)
        co_return std::unexpected(locationFailure(scenarios.error()));
    co_return std::move(*scenarios);
}

QCoro::Task<std::expected<LocationRouteService::StartedScenario, LocationFailure>>
LocationRouteService::runScenario(LocationScenario scenario, std::optional<QString> simulatorUDID,
                                  std::stop_token stop) const
{
    const auto udid = validatedUDID(simulatorUDID);
    if (!udid)
        co_return std::unexpected(udid.error());
    // Built once for the three refusals below: an unusable name, a name not in the list, and
    // simctl's own report that it cannot find the scenario.
    const LocationSimulationError unavailable = LocationSimulationError::ScenarioUnavailable{scenario.name};
    // The name is passed to `run` without a "--" before it, so one with a leading dash could be
    // taken for an option. Testing it first also saves two commands.
    if (scenario.name.isEmpty() || scenario.name.startsWith(QLatin1Char('-')))
        co_return std::unexpected(unavailable);
    const SimctlClient simctl(m_run);
    auto checking = bootedDeviceOf(simctl, *udid, stop);
    const auto device = co_await checking;
    if (!device)
        co_return std::unexpected(locationFailure(device.error()));
    auto listing = listOn(simctl, *udid, stop);
    const auto scenarios = co_await listing;
    if (!scenarios)
        co_return std::unexpected(locationFailure(scenarios.error()));
    // The match is exact, including upper and lower case.
    const bool listed = std::any_of(scenarios->begin(), scenarios->end(),
                                    [&](const LocationScenario& listed) { return listed.name == scenario.name; });
    if (!listed)
        co_return std::unexpected(unavailable);
    if (stop.stop_requested())
        co_return std::unexpected(LocationTaskCancelled{});
    auto running = simctl.run({QStringLiteral("location"), *udid, QStringLiteral("run"), scenario.name}, stop);
    // Kept unchecked for a moment, because `checked` would turn a missing scenario into a general
    // command failure. The list can change between reading it and running, so the error text is
    // looked at first.
    const ProcessRunner::Result result = co_await running;
    if (result && result->terminationStatus != 0
        && QString::fromUtf8(result->stderrData).contains(QStringLiteral("Could not find scenario")))
        co_return std::unexpected(unavailable);
    // Every other outcome goes through the usual check, including a run without a result, which
    // the test above skips.
    const auto output = checked(result);
    if (!output)
        co_return std::unexpected(locationFailure(output.error()));
    co_return StartedScenario{*udid, device->name, scenario.name};
}

} // namespace quorvel
