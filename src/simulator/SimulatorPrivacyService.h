#pragma once

#include "simulator/SimulatorPrivacyAction.h"
#include "simulator/SimulatorPrivacyError.h"
#include "simulator/SimulatorPrivacyServiceType.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlClient.h"

#include <QString>

#include <QCoroTask>

#include <expected>
#include <optional>
#include <stop_token>

namespace quorvel {

// A privacy change as applied: the identifier and UDID exactly as the caller passed them.
struct SimulatorPrivacyChange {
    SimulatorPrivacyAction action;
    SimulatorPrivacyServiceType service;
    QString bundleIdentifier;
    QString simulatorUDID;
    bool operator==(const SimulatorPrivacyChange&) const = default;
};

// Grants, revokes or resets one privacy permission (or, for reset, all of them) of an installed app
// on a booted simulator: checks its inputs, confirms the app with `simctl appinfo`, then runs
// `simctl privacy`. Holds nothing but its runner, so other tools build their own and call it
// from their own tasks; it continues wherever its caller runs.
class SimulatorPrivacyService {
public:
    using Result = std::expected<SimulatorPrivacyChange, SimulatorPrivacyError>;

    explicit SimulatorPrivacyService(SimctlRunner run) : m_simctl(std::move(run)) { }

    const SimctlClient& simctl() const { return m_simctl; }

    // A stop request is looked at before each of the two commands; one that comes while a command
    // runs ends the child. Either way the result is operationCancelled.
    QCoro::Task<Result> perform(SimulatorPrivacyAction action, SimulatorPrivacyServiceType service,
                                std::optional<QString> bundleIdentifier, std::optional<QString> simulatorUDID,
                                std::stop_token stop = {}) const;

private:
    SimctlClient m_simctl;
};

} // namespace quorvel
