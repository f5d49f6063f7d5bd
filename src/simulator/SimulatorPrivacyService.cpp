/*
 * Applies one privacy change by running two simctl commands in turn. perform hands its arguments
 * to a coroutine that checks them, asks appinfo about the app and only then runs privacy. Both
 * commands go through one helper, which sorts out shared failures and leaves other exit statuses
 * to the caller, as their meaning depends on the command.
 */
#include "simulator/SimulatorPrivacyService.h"

#include "simulator/SimulatorAppService.h"

namespace quorvel {

namespace {

using Failure = SimulatorPrivacyError;
using ChangeResult = SimulatorPrivacyService::Result;

// Tested in runCommand before the output is handed on, so these two statuses never reach the user
// as a plain ProcessFailure.
bool exitsAsNotBooted(std::int32_t status)
{
    return status == 148 || status == 149;
}

// A command's finished child, or the failure every command shares: not run at all, cancelled,
// ended by a signal, or a simulator that is not booted.
QCoro::Task<std::expected<ProcessRunner::Output, SimulatorPrivacyError>>
runCommand(SimctlClient simctl, QStringList arguments, std::stop_token stop)
{
    // The stop token is passed on without being moved, because it is asked again after the child
    // ends.
    auto running = simctl.run(std::move(arguments), stop);
    const ProcessRunner::Result output = co_await running;
    if (!output) {
        // A failure that arrives once a stop is requested counts as cancelled, whatever its own
        // cause. A child that finished normally keeps its output even then.
        if (output.error().is<ProcessRunnerError::Cancelled>() || stop.stop_requested())
            co_return std::unexpected(Failure(Failure::OperationCancelled{}));
        co_return std::unexpected(Failure(Failure::ProcessLaunchFailure{output.error().message()}));
    }
    // A signal is never told as an exit status.
    if (output->terminatedBySignal)
        co_return std::unexpected(
            Failure(Failure::ProcessLaunchFailure{QStringLiteral("terminated by ") + output->terminationText()}));
    if (exitsAsNotBooted(output->terminationStatus))
        co_return std::unexpected(Failure(Failure::SimulatorNotBooted{}));
    // Success here means only that the child exited by itself; the status may still be nonzero and
    // the caller must look at it.
    co_return *output;
}

Failure processFailure(const ProcessRunner::Output& output)
{
    return Failure::ProcessFailure{output.terminationStatus, SimulatorAppService::cleanedDiagnostic(output.stderrData)};
}

// Parameters are taken by value because they live in the coroutine frame across both waits;
// references could outlast what they refer to. The first failed check decides the error: with
// neither simulator nor app chosen, the result is SimulatorNotSelected.
QCoro::Task<ChangeResult> performChange(SimctlClient simctl, SimulatorPrivacyAction action,
                                  SimulatorPrivacyServiceType service, std::optional<QString> bundleIdentifier,
                                  std::optional<QString> simulatorUDID, std::stop_token stop)
{
    // Only the hyphenated UUID form names a simulator here; "booted" does not.
    const auto udid = SimulatorAppService::validatedUDID(simulatorUDID);
    if (!udid)
        co_return std::unexpected(Failure(Failure::SimulatorNotSelected{}));
    // Must come before the validation below, which dereferences the optional.
    if (!bundleIdentifier || bundleIdentifier->isEmpty())
        co_return std::unexpected(Failure(Failure::AppNotSelected{}));
    if (!SimulatorAppService::validateBundleIdentifier(*bundleIdentifier))
        co_return std::unexpected(Failure(Failure::InvalidBundleIdentifier{}));
    // Refused before any child starts: grant with all returns UnsupportedAction, while reset with
    // all goes on.
    if (service == SimulatorPrivacyServiceType::all && action != SimulatorPrivacyAction::reset)
        co_return std::unexpected(Failure(Failure::UnsupportedAction{action, service}));

    if (stop.stop_requested())
        co_return std::unexpected(Failure(Failure::OperationCancelled{}));
    auto checking = runCommand(simctl, {QStringLiteral("appinfo"), *udid, *bundleIdentifier}, stop);
    const auto installed = co_await checking;
    if (!installed)
        co_return std::unexpected(installed.error());
    // Must precede the general test below, which would report 3 as a ProcessFailure.
    if (installed->terminationStatus == 3)
        co_return std::unexpected(Failure(Failure::AppNotInstalled{*bundleIdentifier}));
    if (installed->terminationStatus != 0)
        co_return std::unexpected(processFailure(*installed));

    // The app check can finish normally although a stop came meanwhile. Looking again here keeps
    // the change from being started after that.
    if (stop.stop_requested())
        co_return std::unexpected(Failure(Failure::OperationCancelled{}));
    // Resetting photos, for example, passes privacy, the UDID, reset, photos and the bundle
    // identifier, in that order.
    auto changing = runCommand(
        simctl, {QStringLiteral("privacy"), *udid, rawValue(action), simctlName(service), *bundleIdentifier}, stop);
    const auto changed = co_await changing;
    if (!changed)
        co_return std::unexpected(changed.error());
    // 3 here is no "not installed": the check above said it is.
    if (changed->terminationStatus != 0)
        co_return std::unexpected(processFailure(*changed));
    // A stop that comes too late to end the child does not hide the change: it was applied and is
    // reported so.
    co_return SimulatorPrivacyChange{action, service, *bundleIdentifier, *udid};
}

} // namespace

// Not a coroutine itself: it returns performChange's task, whose frame holds no pointer to this
// object.
QCoro::Task<ChangeResult> SimulatorPrivacyService::perform(SimulatorPrivacyAction action, SimulatorPrivacyServiceType service,
                                                     std::optional<QString> bundleIdentifier,
                                                     std::optional<QString> simulatorUDID, std::stop_token stop) const
{
    // The client travels by value: the service may be gone before the children end.
    return performChange(m_simctl, action, service, std::move(bundleIdentifier), std::move(simulatorUDID),
                         std::move(stop));
}

} // namespace quorvel
