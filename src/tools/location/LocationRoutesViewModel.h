#pragma once

#include "platform/CaseValue.h"
#include "tools/location/GPXRouteParser.h"
#include "tools/location/LocationActiveOperation.h"
#include "tools/location/LocationRoute.h"
#include "tools/location/LocationRouteLibrary.h"
#include "tools/location/LocationRouteService.h"
#include "tools/location/LocationScenario.h"
#include "tools/location/LocationSimulationError.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <variant>

namespace quorvel {

// The cases of LocationRouteImportState.
struct LocationRouteImportStateCases {
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Reading {
        bool operator==(const Reading&) const = default;
    };
    struct Failed { // the last import or recent-route load
        LocationSimulationError error;
        bool operator==(const Failed&) const = default;
    };

    using Case = std::variant<Idle, Reading, Failed>;
};

// The reading of a GPX file.
struct LocationRouteImportState : public CaseValue<LocationRouteImportStateCases> {
    using CaseValue::CaseValue;
    LocationRouteImportState() : CaseValue(Idle{}) { }
};

// The cases of LocationScenarioListState.
struct LocationScenarioListStateCases {
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    struct Loaded {
        QList<LocationScenario> scenarios;
        bool operator==(const Loaded&) const = default;
    };
    struct Failed {
        LocationSimulationError error;
        bool operator==(const Failed&) const = default;
    };

    using Case = std::variant<Idle, Loading, Loaded, Failed>;
};

// The built-in scenarios of the target simulator.
struct LocationScenarioListState : public CaseValue<LocationScenarioListStateCases> {
    using CaseValue::CaseValue;
    LocationScenarioListState() : CaseValue(Idle{}) { }
};

// The route on screen.
struct LoadedLocationRoute {
    LocationRoute route;
    LocationRouteMetrics metrics; // always of `route`
    GPXParseNotes notes;

    explicit LoadedLocationRoute(LocationRoute route, GPXParseNotes notes = {})
        : route(std::move(route)), metrics(this->route), notes(notes)
    { }
    bool operator==(const LoadedLocationRoute&) const = default;
};

// The route and scenario modes of the Location tool: the imported route with its speed, the one
// route, stop or scenario command, the routes and scenarios started and regarded as running, the
// recently started routes and the target's scenario list. Main thread only; every outcome is
// stored, never thrown.
class LocationRoutesViewModel : public QObject {
    Q_OBJECT
public:
    // Reads a GPX file; called on a worker thread, and stopped when the model goes.
    using LoadFile =
        std::function<std::expected<GPXParseResult, LocationSimulationError>(const QUrl&, std::stop_token)>;

    LocationRoutesViewModel(SharedTargetSelection& selection, LocationRouteService service,
                            LocationRouteLibrary library, LoadFile loadFile, QObject* parent = nullptr);
    ~LocationRoutesViewModel() override;

    SharedTargetSelection& selection() const { return m_selection; }
    const LocationRouteService& service() const { return m_service; }
    const LocationRouteLibrary& library() const { return m_library; }

    const std::optional<LoadedLocationRoute>& loadedRoute() const { return m_loadedRoute; }
    void setLoadedRoute(std::optional<LoadedLocationRoute> route);
    const LocationRouteImportState& importState() const { return m_importState; }
    void setImportState(LocationRouteImportState state);
    const QString& speedInput() const { return m_speedInput; }
    void setSpeedInput(const QString& text);
    const LocationRouteOperationState& operationState() const { return m_operationState; }
    void setOperationState(LocationRouteOperationState state);
    const QList<LocationActiveOperation>& activeOperations() const { return m_activeOperations; }
    const QList<LocationRouteRecent>& recents() const { return m_recents; }
    // What the first read of the list set aside as unreadable, for the panel to say; else empty.
    const QString& recentsNotice() const { return m_recentsNotice; }
    void setRecents(QList<LocationRouteRecent> recents);
    const LocationScenarioListState& scenarioState() const { return m_scenarioState; }
    const std::optional<LocationSimulationError>& operationError() const { return m_operationError; }
    void setOperationError(std::optional<LocationSimulationError> error);

    // Derived on every read.
    std::optional<SimulatorDevice> targetDevice() const;
    std::optional<LocationSimulationError> targetProblem() const;
    std::optional<LocationSimulationError> routeProblem() const;
    bool canStartRoute() const;
    // The GPX timing's average speed, when the route has one within 0.1 to 1000 m/s.
    std::optional<double> timestampSpeed() const;

    // Reads and parses a GPX file off the main thread and puts it on screen.
    QCoro::Task<void> importRoute(QUrl fileURL);
    // Plays the loaded route on the target at the typed speed.
    QCoro::Task<void> startRoute();
    // Clears the location of that operation's own simulator.
    QCoro::Task<void> stop(LocationActiveOperation operation);
    // Puts a recent route's saved points on screen with its speed; its file is read off the main
    // thread.
    QCoro::Task<void> loadRecent(LocationRouteRecent recent);
    void removeRecent(const LocationRouteRecent& recent);
    // Lists the target's built-in scenarios; stopping `stop` drops the listing.
    QCoro::Task<void> loadScenarios(std::stop_token stop = {});
    QCoro::Task<void> runScenario(LocationScenario scenario);

    // The record of what runs where.
    void recordActiveOperation(LocationActiveOperation operation);
    void removeActiveOperations(const QString& simulatorUDID);
    // Forgets what runs on simulators that are no longer booted.
    void pruneActiveOperations();

signals:
    void loadedRouteChanged();
    void importStateChanged();
    void speedInputChanged();
    void operationStateChanged();
    void activeOperationsChanged();
    void recentsChanged();
    void scenarioStateChanged();
    void operationErrorChanged();

private:
    // Clears a failed write's error once a write has succeeded.
    void storedAfterAll();
    void setScenarioState(LocationScenarioListState state);
    void setActiveOperations(QList<LocationActiveOperation> operations);

    SharedTargetSelection& m_selection;
    LocationRouteService m_service;
    LocationRouteLibrary m_library;
    LoadFile m_loadFile;

    std::optional<LoadedLocationRoute> m_loadedRoute;
    LocationRouteImportState m_importState;
    QString m_speedInput;
    LocationRouteOperationState m_operationState;
    QList<LocationActiveOperation> m_activeOperations;
    // Before the list: the read that sets unreadable entries aside is the one that tells it.
    QString m_recentsNotice;
    QList<LocationRouteRecent> m_recents;
    LocationScenarioListState m_scenarioState;
    std::optional<LocationSimulationError> m_operationError;

    // Requested when the model goes: its children stop.
    std::stop_source m_lifetime;
};

} // namespace quorvel
