#pragma once

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"
#include "simulator/SimulatorAppService.h"
#include "tools/app-data/AppDataFileOperations.h"
#include "tools/app-data/AppDataResetService.h"
#include "tools/controls/SimulatorControlsService.h"
#include "tools/deep-links/DeepLinkLauncherService.h"
#include "tools/location/LocationRouteService.h"
#include "tools/location/LocationSimulatorService.h"
#include "tools/push-privacy/PushSenderService.h"
#include "simulator/SimulatorPrivacyService.h"
#include "tools/scenarios/ScenarioExecutionPlan.h"
#include "tools/scenarios/ScenarioResult.h"

#include <QCoroTask>

#include <expected>

#include <functional>
#include <stop_token>

namespace quorvel {

// Runs a checked plan step after step through the same services the tools use, reports each
// step's start and end, looks for a stop request before each step, stops after the first failed
// or cancelled step and undoes nothing. Takes no gate and touches no tool's own state.
class ScenarioExecutor {
public:
    // Called on the main thread with the step's index and its new result.
    using Progress = std::function<void(qsizetype index, const ScenarioStepResult& result)>;

    ScenarioExecutor(SimctlRunner run, AppDataFileOperations files);

    // Never fails; the result has one entry per plan step, none pending or running.
    QCoro::Task<ScenarioResult> run(ScenarioExecutionPlan plan, Progress onProgress, std::stop_token stop = {}) const;

    QCoro::Task<ScenarioStepOutcome> performStep(const ScenarioExecutionPlan& plan, const ScenarioPlanStep& step,
                                                 std::stop_token stop) const;
    // Whether the listing shows this exact UDID booted right now; why the listing failed, if it did.
    QCoro::Task<std::expected<bool, QString>> isSimulatorBooted(QString udid, std::stop_token stop = {}) const;

    // "20 m/s", "12.5 m/s".
    static QString routeSpeedText(double speed);

private:
    QCoro::Task<ScenarioStepOutcome> runRoute(QString udid, ScenarioResolvedStep::RunLocationRoute step,
                                              std::stop_token stop) const;

    SimulatorControlsService m_controls;
    LocationSimulatorService m_location;
    LocationRouteService m_routes;
    SimulatorPrivacyService m_privacy;
    SimulatorAppService m_apps;
    AppDataResetService m_appData;
    DeepLinkLauncherService m_deepLink;
    PushSenderService m_push;
    SimctlRunner m_run;
};

} // namespace quorvel
