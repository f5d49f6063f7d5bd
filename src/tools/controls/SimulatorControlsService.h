#pragma once

#include "tools/controls/SimulatorControlsAction.h"
#include "tools/controls/SimulatorControlsError.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"

#include <QString>

#include <QCoroTask>

#include <expected>
#include <optional>
#include <stop_token>

namespace quorvel {

// Carries out one controls action on one simulator: checks afresh that it is booted, then runs the
// action's simctl command. Holds nothing but its runner; calls do not know of each other.
class SimulatorControlsService {
public:
    using Result = std::expected<SimulatorControlsResult, SimulatorControlsError>;

    explicit SimulatorControlsService(SimctlRunner run) : m_run(std::move(run)) { }

    const SimctlRunner& runClosure() const { return m_run; }

    // A UDID that is absent or no UUID fails at once with noSimulatorSelected. Otherwise lists the
    // devices, requires the one with exactly this UDID to be booted (simulatorNotBooted), and runs
    // the action. A non-zero exit is simctlFailed with its status and trimmed standard error; any
    // other failure, including a stop request seen before the action starts, is simctlFailed
    // without a status. The service may go away while a call runs.
    QCoro::Task<Result> perform(SimulatorControlsAction action, std::optional<QString> simulatorUDID,
                                std::stop_token stop = {}) const;

private:
    SimctlRunner m_run;
};

} // namespace quorvel
