#include "tools/controls/SimulatorControlsService.h"

#include "simulator/SimctlClient.h"
#include "simulator/SimulatorAppService.h"

namespace quorvel {
namespace {

using E = SimulatorControlsError;
using Output = ProcessRunner::Output;

E runFailure(const ProcessRunnerError& error)
{
    return E::SimctlFailed{std::nullopt, error.message()};
}

// A finished child as success, or as the failure every command shares.
std::expected<Output, E> exitChecked(ProcessRunner::Result result)
{
    if (!result)
        return std::unexpected(runFailure(result.error()));
    // A signal number is no exit status; say what happened instead.
    if (result->terminatedBySignal)
        return std::unexpected(
            E::SimctlFailed{std::nullopt, QStringLiteral("terminated by ") + result->terminationText()});
    if (result->terminationStatus != 0) {
        QString diagnostic = QString::fromUtf8(result->stderrData).trimmed();
        if (diagnostic.isEmpty())
            diagnostic = QStringLiteral("simctl returned no diagnostic.");
        return std::unexpected(E::SimctlFailed{result->terminationStatus, diagnostic});
    }
    return std::move(*result);
}

// Takes everything by value: it must not reach back into the service once it has suspended.
QCoro::Task<SimulatorControlsService::Result> performWith(SimctlRunner run, SimulatorControlsAction action,
                                                          std::optional<QString> udid, std::stop_token stop)
{
    if (!SimulatorAppService::validatedUDID(udid))
        co_return std::unexpected(E::NoSimulatorSelected{});
    auto listing = run(simctlRequest({QStringLiteral("list"), QStringLiteral("devices"), QStringLiteral("--json")}), stop);
    const auto listed = exitChecked(co_await listing);
    if (!listed)
        co_return std::unexpected(listed.error());
    const auto devices = SimctlClient::decodeDevices(listed->stdoutData);
    if (!devices)
        co_return std::unexpected(runFailure(devices.error()));
    // The first booted device with exactly this UDID; one in another state is passed over.
    const SimulatorDevice* target = nullptr;
    for (const SimulatorDevice& device : *devices)
        if (device.udid == *udid && device.state == SimulatorState::booted) {
            target = &device;
            break;
        }
    if (!target)
        co_return std::unexpected(E::SimulatorNotBooted{});
    const QString simulatorName = target->name;

    if (stop.stop_requested())
        co_return std::unexpected(runFailure(ProcessRunnerError(ProcessRunnerError::Cancelled{})));
    // An action's command line begins with the word simctl, which the request adds itself.
    auto running = run(simctlRequest(action.arguments(*udid).mid(1)), stop);
    const auto output = exitChecked(co_await running);
    if (!output)
        co_return std::unexpected(output.error());
    co_return SimulatorControlsResult{
        .action = std::move(action),
        .simulatorUDID = *udid,
        .simulatorName = simulatorName,
        .standardOutput = QString::fromUtf8(output->stdoutData),
        .standardError = QString::fromUtf8(output->stderrData),
    };
}

} // namespace

QCoro::Task<SimulatorControlsService::Result> SimulatorControlsService::perform(SimulatorControlsAction action,
                                                                                std::optional<QString> simulatorUDID,
                                                                                std::stop_token stop) const
{
    return performWith(m_run, std::move(action), std::move(simulatorUDID), std::move(stop));
}

} // namespace quorvel
