#pragma once

#include "tools/location/LocationSimulationError.h"

#include "process/ProcessRunner.h"

#include <QCoroTask>

#include <expected>
#include <utility>
#include <variant>

namespace quorvel {

// A command that stopped because its task was cancelled; shown as nothing.
struct LocationTaskCancelled {
    bool operator==(const LocationTaskCancelled&) const = default;
};

// What a route command fails with, as raised: a location error, a failure of the child-process
// runner, or a cancellation.
using LocationCommandError = std::variant<LocationSimulationError, ProcessRunnerError, LocationTaskCancelled>;

// A failure as the callers read it: a location error, or a cancellation.
using LocationFailure = std::variant<LocationSimulationError, LocationTaskCancelled>;

// A location error passes unchanged; a cancellation (the task's, or the runner's cancelled child)
// is a cancellation; any other failure is simctlFailed without a status, with its message.
LocationFailure locationFailure(const LocationCommandError& error);
inline LocationFailure locationFailure(const LocationSimulationError& error)
{
    return error;
}
inline LocationFailure locationFailure(const LocationFailure& failure)
{
    return failure;
}

inline bool isCancellation(const LocationFailure& failure)
{
    return std::holds_alternative<LocationTaskCancelled>(failure);
}

// Awaits a location or route command and reads its failure as locationFailure does; the result
// passes unchanged. The scenario engine's location steps and the routes model await through it.
template <typename T, typename E>
QCoro::Task<std::expected<T, LocationFailure>> awaitLocationCommand(QCoro::Task<std::expected<T, E>> command)
{
    std::expected<T, E> result = co_await command;
    if (!result)
        co_return std::unexpected(locationFailure(result.error()));
    co_return std::move(*result);
}

} // namespace quorvel
