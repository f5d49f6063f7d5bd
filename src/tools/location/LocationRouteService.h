#pragma once

#include "tools/location/AwaitLocationCommand.h"
#include "tools/location/LocationRoute.h"
#include "tools/location/LocationScenario.h"
#include "tools/location/LocationSimulationError.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"
#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <expected>
#include <optional>
#include <stop_token>

namespace quorvel {

// Drives the simulator's own playback through `simctl location`: starts a route at a speed, lists
// its built-in scenarios and runs one. Every command first checks with a fresh device list that
// the simulator is booted. Keeps nothing between calls.
class LocationRouteService {
public:
    struct StartedRoute {
        QString simulatorUDID;
        QString simulatorName;
        std::int64_t pointCount = 0;
        double speedMetersPerSecond = 0;
        bool operator==(const StartedRoute&) const = default;
    };
    struct StartedScenario {
        QString simulatorUDID;
        QString simulatorName;
        QString scenarioName;
        bool operator==(const StartedScenario&) const = default;
    };

    // Diagnostics of failed commands are cut to this many characters.
    static constexpr qsizetype maximumDiagnosticLength = 500;

    explicit LocationRouteService(SimctlRunner run) : m_run(std::move(run)) { }

    const SimctlRunner& runClosure() const { return m_run; }

    // The UDID unchanged when it is UUID text; noSimulatorSelected otherwise.
    static std::expected<QString, LocationSimulationError> validatedUDID(const std::optional<QString>& udid);

    // `location <udid> start --speed=<speed> -- <lat>,<lon>…`, the segments joined. Failures
    // come as raised: the caller reads them through awaitLocationCommand.
    QCoro::Task<std::expected<StartedRoute, LocationCommandError>> startRoute(QString simulatorUDID,
                                                                              LocationRoute route,
                                                                              double speedMetersPerSecond,
                                                                              std::stop_token stop = {}) const;
    QCoro::Task<std::expected<QList<LocationScenario>, LocationFailure>> listScenarios(QString simulatorUDID,
                                                                                       std::stop_token stop = {}) const;
    // Refuses a name that is empty, begins with "-" or is not listed, before running anything.
    QCoro::Task<std::expected<StartedScenario, LocationFailure>>
    runScenario(LocationScenario scenario, std::optional<QString> simulatorUDID, std::stop_token stop = {}) const;

    // The arguments after "simctl".
    static QStringList startArguments(const QString& simulatorUDID, const LocationRoute& route,
                                      double speedMetersPerSecond);

private:
    SimctlRunner m_run;
};

} // namespace quorvel
