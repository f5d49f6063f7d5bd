/*
 * Carries out one set or clear of a simulator's location through simctl. perform() checks the
 * UDID, reads a fresh device list, makes sure that the target is booted and only then runs the
 * location command; a step that fails ends the call with a LocationSimulationError. A child that
 * ran and ended badly goes through simctlFailure(), while a run that failed to give readable
 * output goes through the local runFailure and has no exit status.
 */
#include "tools/location/LocationSimulatorService.h"

#include "platform/GraphemeText.h"

#include "simulator/SimctlClient.h"

namespace quorvel {

namespace {

const QString noDiagnostic = QStringLiteral("simctl returned no diagnostic.");

} // namespace

LocationSimulationError simctlFailure(const ProcessRunner::Output& output, std::optional<qsizetype> maximumReasonLength)
{
    // Trimmed before it is cut, so that surrounding blanks don't use up the allowed length and
    // output of blank lines alone counts as no diagnostic.
    QString diagnostic = QString::fromUtf8(output.stderrData).trimmed();
    if (maximumReasonLength)
        diagnostic = GraphemeText::left(diagnostic, *maximumReasonLength);
    // Signal 9 with the diagnostic "x" gives "simctl was terminated by signal 9: x". Without a
    // diagnostic the part after the number is dropped, and noDiagnostic isn't needed because the
    // reason already says something.
    if (output.terminatedBySignal) {
        // A signal number is no exit status.
        QString reason = QStringLiteral("simctl was terminated by signal ") + QString::number(output.terminationStatus);
        if (!diagnostic.isEmpty())
            reason += QStringLiteral(": ") + diagnostic;
        return LocationSimulationError::simctlFailed(std::nullopt, reason);
    }
    return LocationSimulationError::simctlFailed(output.terminationStatus,
                                                 diagnostic.isEmpty() ? noDiagnostic : diagnostic);
}

std::optional<SimulatorDevice> bootedDevice(const QList<SimulatorDevice>& devices, const QString& udid)
{
    for (const SimulatorDevice& device : devices)
        if (device.udid == udid && device.state == SimulatorState::booted)
            return device;
    return std::nullopt;
}

QStringList LocationSimulatorService::arguments(const LocationAction& action, const QString& simulatorUDID)
{
    // The + binds tighter than <<, so latitude, comma and longitude form a single argument, such
    // as "48.5,-122.25".
    QStringList arguments{QStringLiteral("location"), simulatorUDID};
    if (const SimulatedLocation* location = action.location())
        arguments << QStringLiteral("set")
                  << plainDecimalString(location->latitude()) + QLatin1Char(',')
                + plainDecimalString(location->longitude());
    else
        arguments << QStringLiteral("clear");
    return arguments;
}

QCoro::Task<std::expected<LocationCommandResult, LocationSimulationError>>
LocationSimulatorService::perform(LocationAction action, std::optional<QString> simulatorUDID,
                                  std::stop_token stop) const
{
    using enum LocationSimulationError::Code;
    // A UDID that fails isUUIDText() is reported like a missing selection, before a child process
    // is started.
    if (!simulatorUDID || !isUUIDText(*simulatorUDID))
        co_return std::unexpected(noSimulatorSelected);
    const QString udid = *simulatorUDID;
    // The client holds its own copy of the closure: the service may go away while a child runs.
    const SimctlClient simctl(m_run);
    const auto runFailure = [](const ProcessRunnerError& error) {
        return LocationSimulationError::simctlFailed(std::nullopt, error.message());
    };

    // The list is read anew for each call because the simulator may have shut down since it was
    // chosen.
    auto listing = simctl.run({QStringLiteral("list"), QStringLiteral("devices"), QStringLiteral("--json")}, stop);
    const ProcessRunner::Result list = co_await listing;
    if (!list)
        co_return std::unexpected(runFailure(list.error()));
    if (list->terminationStatus != 0 || list->terminatedBySignal)
        co_return std::unexpected(simctlFailure(*list));
    const auto devices = SimctlClient::decodeDevices(list->stdoutData);
    if (!devices)
        co_return std::unexpected(runFailure(devices.error()));
    const std::optional<SimulatorDevice> device = bootedDevice(*devices, udid);
    if (!device)
        co_return std::unexpected(simulatorNotBooted);
    // A stop that comes in after the list was read must not let the command change the simulator's
    // location any more, so it is tested right before that command.
    if (stop.stop_requested())
        co_return std::unexpected(runFailure(ProcessRunnerError(ProcessRunnerError::Cancelled{})));

    auto running = simctl.run(arguments(action, udid), stop);
    const ProcessRunner::Result command = co_await running;
    if (!command)
        co_return std::unexpected(runFailure(command.error()));
    if (command->terminationStatus != 0 || command->terminatedBySignal)
        co_return std::unexpected(simctlFailure(*command));
    // The action can be moved out here, as arguments() has finished with it. The name is the one
    // from the list read above.
    co_return LocationCommandResult{std::move(action), udid, device->name, QString::fromUtf8(command->stdoutData),
                                    QString::fromUtf8(command->stderrData)};
}

} // namespace quorvel
