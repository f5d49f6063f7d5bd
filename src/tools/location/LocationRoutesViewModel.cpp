/*
 * Keeps the state of a location tool and runs its slow work as coroutines: reading GPX files and
 * stored routes, starting and stopping simulated movement, and listing scenarios. Setters store a
 * value and announce it, and the views draw from that. The import state and the operation state
 * double as locks: a method tests its state and sets a busy one before it first waits, so a second
 * call finds the lock taken, and each later way out sets a resting state again. After a wait the
 * model may have been destroyed, so a QPointer is tested before any member is touched.
 */
#include "tools/location/LocationRoutesViewModel.h"

#include "tools/location/LocationSimulatorService.h"

#include "platform/BackgroundWork.h"
#include "platform/Observed.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QPointer>
#include <QSet>

namespace quorvel {

namespace {

using Code = LocationSimulationError::Code;
using OperationState = LocationRouteOperationState;

} // namespace

// The speed is kept as the text in the field and parsed only when needed, so half-typed input can
// be held too. It starts as the text for 20.
LocationRoutesViewModel::LocationRoutesViewModel(SharedTargetSelection& selection, LocationRouteService service,
                                                 LocationRouteLibrary library, LoadFile loadFile, QObject* parent)
    : QObject(parent), m_selection(selection), m_service(std::move(service)), m_library(std::move(library)),
      m_loadFile(std::move(loadFile)), m_speedInput(formatSpeed(20)),
      m_recentsNotice(setAsideEntriesText(m_library.storage().setAsideUnreadableRecords<LocationRouteRecent>(),
                                          QStringLiteral("recent route"), QStringLiteral("recent routes"))),
      m_recents(m_library.recents())
{ }

LocationRoutesViewModel::~LocationRoutesViewModel()
{
    // Cancels work still under way through the tokens taken from m_lifetime. A coroutine that
    // resumes after the model is gone finds its QPointer null and leaves without touching members.
    m_lifetime.request_stop();
}

// MARK: observed properties

void LocationRoutesViewModel::setLoadedRoute(std::optional<LoadedLocationRoute> route)
{
    // The new value is stored before the signal, so a slot that reads the model back, as
    // renderCard does, finds the new route.
    setObserved(this, m_loadedRoute, std::move(route), &LocationRoutesViewModel::loadedRouteChanged);
}

void LocationRoutesViewModel::setImportState(LocationRouteImportState state)
{
    setObserved(this, m_importState, std::move(state), &LocationRoutesViewModel::importStateChanged);
}

void LocationRoutesViewModel::setSpeedInput(const QString& text)
{
    setObserved(this, m_speedInput, text, &LocationRoutesViewModel::speedInputChanged);
}

void LocationRoutesViewModel::setOperationState(LocationRouteOperationState state)
{
    setObserved(this, m_operationState, std::move(state), &LocationRoutesViewModel::operationStateChanged);
}

void LocationRoutesViewModel::setRecents(QList<LocationRouteRecent> recents)
{
    setObserved(this, m_recents, std::move(recents), &LocationRoutesViewModel::recentsChanged);
}

void LocationRoutesViewModel::setOperationError(std::optional<LocationSimulationError> error)
{
    setObserved(this, m_operationError, std::move(error), &LocationRoutesViewModel::operationErrorChanged);
}

void LocationRoutesViewModel::storedAfterAll()
{
    // A write that succeeds answers the one that failed before it.
    if (m_operationError && m_operationError->code() == LocationSimulationError::Code::persistenceFailed)
        setOperationError(std::nullopt);
}

void LocationRoutesViewModel::setScenarioState(LocationScenarioListState state)
{
    setObserved(this, m_scenarioState, std::move(state), &LocationRoutesViewModel::scenarioStateChanged);
}

void LocationRoutesViewModel::setActiveOperations(QList<LocationActiveOperation> operations)
{
    // An edit of the list always announces itself, also when nothing was removed.
    m_activeOperations = std::move(operations);
    // Recording, removing and pruning all end here, so this is the one place that tells listeners
    // about the list.
    emit activeOperationsChanged();
}

// MARK: derived

std::optional<SimulatorDevice> LocationRoutesViewModel::targetDevice() const
{
    // Gives nothing both when no simulator is selected and when the selected one is not among the
    // booted devices. targetProblem tells these cases apart by testing the selection first.
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    if (!udid)
        return std::nullopt;
    return bootedDevice(m_selection.simulatorDiscovery().bootedDevices(), *udid);
}

std::optional<LocationSimulationError> LocationRoutesViewModel::targetProblem() const
{
    // The order picks the message. A problem reported by the selection comes first; only then does
    // a missing selection, and after it a simulator that is not booted, become the reason.
    if (const std::optional<QString> problem = m_selection.targetProblem())
        return LocationSimulationError::SimulatorStateUnknown{*problem};
    if (!m_selection.selectedSimulatorUDID())
        return Code::noSimulatorSelected;
    if (!targetDevice())
        return Code::simulatorNotBooted;
    return std::nullopt;
}

std::optional<LocationSimulationError> LocationRoutesViewModel::routeProblem() const
{
    // No route counts as no problem here, which is why canStartRoute tests m_loadedRoute on its
    // own.
    if (!m_loadedRoute)
        return std::nullopt;
    if (auto valid = validateRouteForStart(m_loadedRoute->route); !valid)
        return valid.error();
    return std::nullopt;
}

bool LocationRoutesViewModel::canStartRoute() const
{
    // The busy and reading states come first, then the route, the speed and the target. startRoute
    // checks most of this again, since it reports the reason where this gives only yes or no.
    return !m_operationState.isBusy() && !m_importState.is<LocationRouteImportState::Reading>() && m_loadedRoute
        && !routeProblem() && parseSpeed(m_speedInput).has_value() && !targetProblem();
}

std::optional<double> LocationRoutesViewModel::timestampSpeed() const
{
    if (!m_loadedRoute)
        return std::nullopt;
    const LocationRouteMetrics& metrics = m_loadedRoute->metrics;
    // A duration of zero would divide by zero, and a negative duration or no distance gives no
    // meaningful speed. Such a route offers no average.
    if (!metrics.duration || *metrics.duration <= 0 || metrics.distanceMeters <= 0)
        return std::nullopt;
    // Metres over seconds: 6000 m in 1200 s gives 5 m/s. A result outside the allowed speeds is
    // dropped rather than moved to the nearest limit, as it would no longer be the average.
    const double speed = metrics.distanceMeters / *metrics.duration;
    if (speed < minimumSpeed || speed > maximumSpeed)
        return std::nullopt;
    return speed;
}

// MARK: import and recent routes

QCoro::Task<void> LocationRoutesViewModel::importRoute(QUrl fileURL)
{
    // A second file is turned away while one is read. Nothing waits between this test and setting
    // Reading, so two calls from the same thread cannot both get through. The URL is taken by
    // value because the coroutine outlives the caller's argument.
    if (m_importState.is<LocationRouteImportState::Reading>())
        co_return;
    setImportState({LocationRouteImportState::Reading{}});
    const QPointer<LocationRoutesViewModel> self(this);
    // Off the main thread, and quitting does not wait for it: both quitting and the model's end stop
    // it, so that no worker goes on with a file nobody will see.
    using Outcome = std::expected<GPXParseResult, LocationSimulationError>;
    // The worker gets copies of the load function, the URL and the token, and no pointer to the
    // model, because it may still run when the model is gone.
    auto reading = runDiscardableInBackground<Outcome>([load = m_loadFile, fileURL, lifetime = m_lifetime.get_token()] {
        // Joins two reasons to stop into the one token that load accepts. A callback registered
        // after the stop was requested runs at once, so an early stop is not missed. The source is
        // declared first and so outlives both callbacks that refer to it.
        std::stop_source stop;
        const std::stop_callback modelEnds(lifetime, [&stop] { stop.request_stop(); });
        const std::stop_callback programQuits(BackgroundWork::quitting(), [&stop] { stop.request_stop(); });
        return load(fileURL, stop.get_token());
    });
    Outcome outcome = co_await reading;
    if (!self)
        co_return;
    // A failed import changes only the import state; a route loaded before stays loaded and can
    // still be started.
    if (!outcome) {
        setImportState({LocationRouteImportState::Failed{outcome.error()}});
        co_return;
    }
    // The route is set before the state goes back to Idle, so listeners told that reading has
    // ended already find the new route. The speed text is left as it was.
    setLoadedRoute(LoadedLocationRoute(std::move(outcome->route), outcome->notes));
    setImportState({LocationRouteImportState::Idle{}});
    // Only a shown outcome goes: a command in flight keeps its busy state, so that no second
    // command can start beside it.
    if (m_operationState.is<OperationState::Success>() || m_operationState.is<OperationState::Failure>())
        setOperationState({OperationState::Idle{}});
}

QCoro::Task<void> LocationRoutesViewModel::loadRecent(LocationRouteRecent recent)
{
    // Stricter than importRoute, which may run beside a command: this one also replaces the speed,
    // and it waits until no command is running.
    if (m_operationState.isBusy() || m_importState.is<LocationRouteImportState::Reading>())
        co_return;
    setImportState({LocationRouteImportState::Reading{}});
    const QPointer<LocationRoutesViewModel> self(this);
    // The route file is read and decoded off the main thread: it may be large, or not a file.
    using Outcome = std::expected<LocationRoute, LocationSimulationError>;
    // The path is worked out here, before the worker starts, so the worker calls only a static
    // function on its own copies and leaves m_library to this thread.
    auto reading = runDiscardableInBackground<Outcome>(
        [file = m_library.routeFilePath(recent.id), recent] { return LocationRouteLibrary::readRoute(file, recent); });
    Outcome route = co_await reading;
    if (!self)
        co_return;
    if (!route) {
        setImportState({LocationRouteImportState::Failed{route.error()}});
        co_return;
    }
    setLoadedRoute(LoadedLocationRoute(std::move(*route)));
    // Puts back the speed stored with the recent, so that Start Route repeats the earlier run. It
    // is set only after the route has been read, so a failure leaves the typed speed alone.
    setSpeedInput(formatSpeed(recent.speedMetersPerSecond));
    setImportState({LocationRouteImportState::Idle{}});
    if (m_operationState.is<OperationState::Success>() || m_operationState.is<OperationState::Failure>())
        setOperationState({OperationState::Idle{}});
}

void LocationRoutesViewModel::removeRecent(const LocationRouteRecent& recent)
{
    // When the entry cannot be removed, the shown list stays as it is and the error is reported
    // apart from the operation state, which belongs to simulator commands.
    if (auto removed = m_library.remove(recent.id); !removed) {
        setOperationError(removed.error());
        return;
    }
    storedAfterAll();
    // Taken from the library again instead of edited here, so the shown list matches what is
    // stored.
    setRecents(m_library.recents());
}

// MARK: route commands

QCoro::Task<void> LocationRoutesViewModel::startRoute()
{
    // Both cases end silently: a running command already shows its state, and without a route
    // there is nothing to start.
    if (m_operationState.isBusy() || !m_loadedRoute)
        co_return;
    // A copy, because another route may be loaded during the wait below. The active operation and
    // the recent entry must describe the route that was sent.
    const LocationRoute route = m_loadedRoute->route;
    // Checked here as well as in canStartRoute, since the target may have changed and a refusal
    // should state its reason. The checks come before Starting is set, so a refused start is not
    // shown as begun.
    if (auto problem = targetProblem()) {
        setOperationState({OperationState::Failure{*problem}});
        co_return;
    }
    if (auto valid = validateRouteForStart(route); !valid) {
        setOperationState({OperationState::Failure{valid.error()}});
        co_return;
    }
    const auto speed = parseSpeed(m_speedInput);
    if (!speed) {
        setOperationState({OperationState::Failure{speed.error()}});
        co_return;
    }
    const std::optional<QString> selected = m_selection.selectedSimulatorUDID();
    // From here on the state is busy. Each way out below must set another state while the model
    // lives, or later commands would stay locked out.
    setOperationState({OperationState::Starting{}});
    setOperationError(std::nullopt);

    const auto udid = LocationRouteService::validatedUDID(selected);
    if (!udid) {
        setOperationState({OperationState::Failure{udid.error()}});
        co_return;
    }
    const QPointer<LocationRoutesViewModel> self(this);
    auto starting = awaitLocationCommand(m_service.startRoute(*udid, route, *speed, m_lifetime.get_token()));
    const auto started = co_await starting;
    if (!self)
        co_return;
    if (!started) {
        // A cancelled command is not a failure and goes back to Idle. The error holds either a
        // cancellation or a LocationSimulationError, so std::get is right only after this test.
        if (isCancellation(started.error()))
            setOperationState({OperationState::Idle{}});
        else
            setOperationState({OperationState::Failure{std::get<LocationSimulationError>(started.error())}});
        co_return;
    }
    // The simulator's id and name come from the service's answer and not from the selection, which
    // may have moved on during the wait.
    recordActiveOperation(
        LocationActiveOperation{LocationActiveOperation::Route{route.name, started->pointCount, *speed},
                                started->simulatorUDID, started->simulatorName, QDateTime::currentDateTimeUtc()});
    setOperationState({OperationState::Success{QStringLiteral("Route started on ") + started->simulatorName}});
    // The route is already running, so a failed write to the recents does not undo the success; it
    // is reported through the operation error instead.
    if (auto recorded = m_library.record(route, *speed); !recorded) {
        setOperationError(recorded.error());
    } else {
        storedAfterAll();
        setRecents(m_library.recents());
    }
}

QCoro::Task<void> LocationRoutesViewModel::stop(LocationActiveOperation operation)
{
    if (m_operationState.isBusy())
        co_return;
    // Shares the operation state with starting, so a start and a stop cannot overlap. The
    // operation is taken by value, as its entry may leave the list during the wait.
    setOperationState({OperationState::Stopping{}});
    const QPointer<LocationRoutesViewModel> self(this);
    const LocationSimulatorService clearing(m_service.runClosure());
    // Clears the location on the simulator named in the operation, whichever one is selected now.
    auto performing = clearing.perform(LocationAction::clear(), operation.simulatorUDID, m_lifetime.get_token());
    const auto result = co_await performing;
    if (!self)
        co_return;
    if (result) {
        removeActiveOperations(operation.simulatorUDID);
        setOperationState(
            {OperationState::Success{QStringLiteral("Stopped and cleared location on ") + result->simulatorName}});
        co_return;
    }
    // A simulator that is not booted runs no operation any more, so the entry goes although the
    // command failed. The failure is still shown.
    if (result.error().code() == Code::simulatorNotBooted) {
        removeActiveOperations(operation.simulatorUDID);
        setOperationState({OperationState::Failure{result.error()}});
        co_return;
    }
    // The error here is a plain LocationSimulationError without a separate cancellation case, so
    // the token tells whether the command was called off.
    if (m_lifetime.stop_requested()) {
        setOperationState({OperationState::Idle{}});
        co_return;
    }
    // The entry stays in the list after any other failure, so Stop can be tried again.
    setOperationState({OperationState::Failure{result.error()}});
}

// MARK: scenarios

QCoro::Task<void> LocationRoutesViewModel::loadScenarios(std::stop_token stop)
{
    // Kept for the whole run: the listing is made for this id, and the result is compared with the
    // selection afterwards.
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    if (!udid) {
        setScenarioState({LocationScenarioListState::Failed{Code::noSimulatorSelected}});
        co_return;
    }
    if (auto problem = targetProblem()) {
        setScenarioState({LocationScenarioListState::Failed{*problem}});
        co_return;
    }
    setScenarioState({LocationScenarioListState::Loading{}});

    const auto validated = LocationRouteService::validatedUDID(udid);
    if (!validated) {
        setScenarioState({LocationScenarioListState::Failed{validated.error()}});
        co_return;
    }
    const QPointer<LocationRoutesViewModel> self(this);
    // Stopped by the caller or by the model's end, whichever comes first.
    std::stop_source listing;
    std::stop_callback byCaller(stop, [&listing] { listing.request_stop(); });
    std::stop_callback byModel(m_lifetime.get_token(), [&listing] { listing.request_stop(); });
    auto running = m_service.listScenarios(*validated, listing.get_token());
    auto listed = co_await running;
    if (!self)
        co_return;
    // A listing for a simulator that is no longer the selected one is dropped.
    const bool stillSelected = m_selection.selectedSimulatorUDID() == udid;
    // If the user picks simulator B while the list for A is on its way, A's list is dropped and
    // the state set for B stands.
    if (listed) {
        if (stillSelected)
            setScenarioState({LocationScenarioListState::Loaded{std::move(*listed)}});
        co_return;
    }
    if (isCancellation(listed.error())) {
        // Back to Idle only if the state is still Loading. Another listing may have set a result
        // or a failure meanwhile, which a late cancellation must not wipe out.
        if (stillSelected && m_scenarioState.is<LocationScenarioListState::Loading>())
            setScenarioState({LocationScenarioListState::Idle{}});
        co_return;
    }
    if (stillSelected)
        setScenarioState({LocationScenarioListState::Failed{std::get<LocationSimulationError>(listed.error())}});
}

QCoro::Task<void> LocationRoutesViewModel::runScenario(LocationScenario scenario)
{
    // Uses the same lock as startRoute and stop, so one command runs at a time, be it a route or a
    // scenario.
    if (m_operationState.isBusy())
        co_return;
    if (auto problem = targetProblem()) {
        setOperationState({OperationState::Failure{*problem}});
        co_return;
    }
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    setOperationState({OperationState::Starting{}});
    setOperationError(std::nullopt);

    const QPointer<LocationRoutesViewModel> self(this);
    auto running = m_service.runScenario(scenario, udid, m_lifetime.get_token());
    const auto started = co_await running;
    if (!self)
        co_return;
    if (started) {
        // Recorded before Success is announced, so a listener that reacts to the success finds the
        // operation in the list. Scenarios are not added to the recent routes.
        recordActiveOperation(LocationActiveOperation{LocationActiveOperation::Scenario{scenario.name},
                                                      started->simulatorUDID, started->simulatorName,
                                                      QDateTime::currentDateTimeUtc()});
        setOperationState({OperationState::Success{QStringLiteral("Scenario “") + scenario.name
                                                   + QStringLiteral("” started on ") + started->simulatorName}});
        co_return;
    }
    if (isCancellation(started.error())) {
        setOperationState({OperationState::Idle{}});
        co_return;
    }
    const LocationSimulationError error = std::get<LocationSimulationError>(started.error());
    setOperationState({OperationState::Failure{error}});
    // The shown list offered a scenario the simulator does not have, so it is read again.
    // loadScenarios changes only the scenario state.
    if (error.code() == Code::scenarioUnavailable) {
        // The failure stays shown while the list is read again.
        auto refreshing = loadScenarios();
        co_await refreshing;
    }
}

// MARK: active operations

void LocationRoutesViewModel::recordActiveOperation(LocationActiveOperation operation)
{
    QList<LocationActiveOperation> operations = m_activeOperations;
    // Keeps at most one entry for each simulator. With a route on A and a scenario on B, starting
    // a scenario on A leaves B first and the new entry for A last.
    operations.removeIf(
        [&](const LocationActiveOperation& listed) { return listed.simulatorUDID == operation.simulatorUDID; });
    operations.append(std::move(operation));
    setActiveOperations(std::move(operations));
}

void LocationRoutesViewModel::removeActiveOperations(const QString& simulatorUDID)
{
    QList<LocationActiveOperation> operations = m_activeOperations;
    operations.removeIf([&](const LocationActiveOperation& listed) { return listed.simulatorUDID == simulatorUDID; });
    setActiveOperations(std::move(operations));
}

void LocationRoutesViewModel::pruneActiveOperations()
{
    // Drops entries whose simulator is no longer booted: with only A booted, a list of A and B
    // becomes A alone. If no device is booted, the list ends up empty.
    QSet<QString> booted;
    for (const SimulatorDevice& device : m_selection.simulatorDiscovery().bootedDevices())
        booted.insert(device.udid);
    QList<LocationActiveOperation> operations = m_activeOperations;
    operations.removeIf([&](const LocationActiveOperation& listed) { return !booted.contains(listed.simulatorUDID); });
    setActiveOperations(std::move(operations));
}

} // namespace quorvel

#include "moc_LocationRoutesViewModel.cpp"
