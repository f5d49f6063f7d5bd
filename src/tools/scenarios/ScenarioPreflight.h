#pragma once

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"
#include "simulator/SimulatorApp.h"
#include "simulator/SimulatorAppService.h"
#include "simulator/SimulatorDevice.h"
#include "tools/location/LocationRouteLibrary.h"
#include "tools/scenarios/ScenarioDefinition.h"
#include "tools/scenarios/ScenarioExecutionPlan.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace quorvel {

// Why a scenario cannot run now. Step issues carry the step's id.
struct ScenarioPreflightIssue {
    enum class Kind {
        unsupportedSchemaVersion, // number
        appNotInstalled, // text: bundle id
        systemAppNotSupported, // step, text: bundle id
        invalidStatusBarOverride, // step, text: reason
        invalidLocation, // step
        routeNotFound, // step
        routeInvalid, // step, text: reason
        invalidRouteSpeed, // step
        unsupportedPrivacyService, // step, text: name
        unsupportedPrivacyAction, // step, text: action, secondText: service
        invalidDeepLinkURL, // step, text: reason
        invalidPushPayload, // step, text: reason
        installSourceUnavailable, // step
        noSteps,
        simulatorNotSelected,
        simulatorNotFound,
        simulatorNotBooted,
        deviceListUnreadable, // text: why
        appRequired,
    };
    Kind kind = Kind::noSteps;
    std::optional<QUuid> stepID{};
    QString text{};
    QString secondText{};
    std::int64_t number = 0;

    bool operator==(const ScenarioPreflightIssue&) const = default;
    // The sentence the list shows.
    QString message() const;
};

// The ready plan, or what stands in the way (never an empty list).
using ScenarioPreflightOutcome = std::variant<ScenarioExecutionPlan, QList<ScenarioPreflightIssue>>;

// Checks a definition against the target simulator and app as they are now and resolves every
// step, or lists every problem. Changes nothing; keeps nothing between checks.
class ScenarioPreflight {
public:
    ScenarioPreflight(SimctlRunner run, SimulatorAppService apps, LocationRouteLibrary routeLibrary)
        : m_run(std::move(run)), m_apps(std::move(apps)), m_routeLibrary(std::move(routeLibrary))
    { }

    // The recent routes a route step may name; the composer offers them too.
    const LocationRouteLibrary& routeLibrary() const { return m_routeLibrary; }

    QCoro::Task<ScenarioPreflightOutcome> check(ScenarioDefinition definition, std::optional<QString> simulatorUDID,
                                                std::optional<SimulatorApp> app) const;

    // One step against the device and the app; exactly one issue when it does not resolve.
    std::variant<ScenarioPlanStep, ScenarioPreflightIssue> resolve(const ScenarioStep& step,
                                                                   const SimulatorDevice& device,
                                                                   const std::optional<SimulatorApp>& app) const;

private:
    // The saved routes the steps name, read ahead off the main thread, by recent route id.
    using ReadRoutes = QHash<QUuid, std::expected<LocationRoute, LocationSimulationError>>;

    std::variant<ScenarioPlanStep, ScenarioPreflightIssue> resolve(const ScenarioStep& step,
                                                                   const SimulatorDevice& device,
                                                                   const std::optional<SimulatorApp>& app,
                                                                   const ReadRoutes& routes) const;
    std::variant<ScenarioResolvedStep, ScenarioPreflightIssue>
    resolveRoute(const QUuid& stepID, const ScenarioStepKind::RunLocationRoute& step, const ReadRoutes& routes) const;

    SimctlRunner m_run;
    SimulatorAppService m_apps;
    LocationRouteLibrary m_routeLibrary;
};

} // namespace quorvel
