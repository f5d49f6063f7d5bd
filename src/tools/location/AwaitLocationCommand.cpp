/*
 * Narrows three kinds of command error to two; a cancelled child process is picked out before the
 * runner's message is wrapped, so it does not become simctlFailed.
 */
#include "tools/location/AwaitLocationCommand.h"

namespace quorvel {

LocationFailure locationFailure(const LocationCommandError& error)
{
    if (const auto* location = std::get_if<LocationSimulationError>(&error))
        return *location;
    if (const auto* runner = std::get_if<ProcessRunnerError>(&error)) {
        if (runner->is<ProcessRunnerError::Cancelled>())
            return LocationTaskCancelled{};
        return LocationSimulationError::simctlFailed(std::nullopt, runner->message());
    }
    return LocationTaskCancelled{};
}

} // namespace quorvel
