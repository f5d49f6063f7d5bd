/*
 * Holds the state behind the Location panel: the coordinate fields, the state of the running or
 * last command, the recent locations and the presets. Set and clear both end in run(), which
 * checks the target, awaits the service and then brings the routes and the history into line with
 * what happened. Failures take two ways: those of a command go into the state, while those of
 * storing or copying go into the operation error, which the panel shows as an alert. After a
 * successful change to a store the list is published again, so the views follow the signals.
 */
#include "tools/location/LocationSimulatorViewModel.h"

#include "platform/Observed.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QPointer>

namespace quorvel {

// Members are initialized in the order of their declaration in the class, not of this list. The
// notices must stay declared after the stores and before m_recents and m_presets, so that
// unreadable records are set aside before the lists are read.
LocationSimulatorViewModel::LocationSimulatorViewModel(SharedTargetSelection& selection,
                                                       LocationSimulatorService service, LocationHistoryStore history,
                                                       LocationPresetStore presetStore, CopyString copy,
                                                       std::unique_ptr<LocationRoutesViewModel> routes, QObject* parent)
    : QObject(parent), m_selection(selection), m_service(std::move(service)), m_history(std::move(history)),
      m_presetStore(std::move(presetStore)), m_copy(std::move(copy)), m_routes(std::move(routes)),
      m_recentsNotice(setAsideEntriesText(m_history.storage().setAsideUnreadableRecords<LocationHistoryEntry>(),
                                          QStringLiteral("recent location"), QStringLiteral("recent locations"))),
      m_presetsNotice(setAsideEntriesText(m_presetStore.storage().setAsideUnreadableRecords<LocationPreset>(),
                                          QStringLiteral("saved preset"), QStringLiteral("saved presets"))),
      m_recents(m_history.entries()), m_presets(m_presetStore.presets())
{ }

LocationSimulatorViewModel::~LocationSimulatorViewModel()
{
    // Asks a command that is still running to stop. When its coroutine resumes in run(), it finds
    // the model gone and returns without touching it.
    m_lifetime.request_stop();
}

// MARK: observed properties

void LocationSimulatorViewModel::setLatitudeInput(const QString& text)
{
    setObserved(this, m_latitudeInput, text, &LocationSimulatorViewModel::latitudeInputChanged);
}

void LocationSimulatorViewModel::setLongitudeInput(const QString& text)
{
    setObserved(this, m_longitudeInput, text, &LocationSimulatorViewModel::longitudeInputChanged);
}

void LocationSimulatorViewModel::setState(LocationOperationState state)
{
    setObserved(this, m_state, std::move(state), &LocationSimulatorViewModel::stateChanged);
}

void LocationSimulatorViewModel::setOperationError(std::optional<LocationSimulationError> error)
{
    setObserved(this, m_operationError, std::move(error), &LocationSimulatorViewModel::operationErrorChanged);
}

// Takes back persistenceFailed alone. A clipboard failure, for instance, has nothing to do with a
// write and stays.
void LocationSimulatorViewModel::storedAfterAll()
{
    // A write that succeeds answers the one that failed before it.
    if (m_operationError && m_operationError->code() == LocationSimulationError::Code::persistenceFailed)
        setOperationError(std::nullopt);
}

void LocationSimulatorViewModel::setRecents(QList<LocationHistoryEntry> recents)
{
    setObserved(this, m_recents, std::move(recents), &LocationSimulatorViewModel::recentsChanged);
}

void LocationSimulatorViewModel::setPresets(QList<LocationPreset> presets)
{
    setObserved(this, m_presets, std::move(presets), &LocationSimulatorViewModel::presetsChanged);
}

// MARK: derived

std::optional<SimulatorDevice> LocationSimulatorViewModel::targetDevice() const
{
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    if (!udid)
        return std::nullopt;
    // Empty both without a selection and when the selected simulator isn't among the booted ones;
    // targetError() tells the two apart.
    return bootedDevice(m_selection.simulatorDiscovery().bootedDevices(), *udid);
}

std::optional<LocationSimulationError> LocationSimulatorViewModel::targetError() const
{
    // Comes first because, while the simulators' state can't be determined, the two checks below
    // would give a misleading answer. A missing selection is tested next, since targetDevice() is
    // empty in that case too.
    if (const std::optional<QString> problem = m_selection.targetProblem())
        return LocationSimulationError::SimulatorStateUnknown{*problem};
    if (!m_selection.selectedSimulatorUDID())
        return LocationSimulationError::Code::noSimulatorSelected;
    if (!targetDevice())
        return LocationSimulationError::Code::simulatorNotBooted;
    return std::nullopt;
}

bool LocationSimulatorViewModel::canSetLocation() const
{
    return !isBusy() && parsedLocation().has_value() && !targetError();
}

std::expected<SimulatedLocation, LocationSimulationError> LocationSimulatorViewModel::parsedLocation() const
{
    // Latitude is read first, so with both fields wrong the user hears about the latitude. Once
    // that is corrected, the longitude is reported.
    const auto latitude = parseCoordinateText(m_latitudeInput, CoordinateAxis::latitude);
    if (!latitude)
        return std::unexpected(latitude.error());
    const auto longitude = parseCoordinateText(m_longitudeInput, CoordinateAxis::longitude);
    if (!longitude)
        return std::unexpected(longitude.error());
    return SimulatedLocation::make(*latitude, *longitude);
}

// MARK: commands

QCoro::Task<void> LocationSimulatorViewModel::setLocation()
{
    if (isBusy())
        co_return;
    // Unusable input ends up in the state and not in the operation error, so it doesn't raise the
    // alert.
    const auto location = parsedLocation();
    if (!location) {
        setState({LocationOperationState::Failure{location.error()}});
        co_return;
    }
    auto running = run(LocationAction::set(*location));
    co_await running;
}

QCoro::Task<void> LocationSimulatorViewModel::clearLocation()
{
    if (isBusy())
        co_return;
    auto running = run(LocationAction::clear());
    co_await running;
}

QCoro::Task<void> LocationSimulatorViewModel::apply(double latitude, double longitude)
{
    if (isBusy())
        co_return;
    // The numbers go through the input fields as text and are parsed again by setLocation(), so
    // the fields show the coordinate that is sent.
    fillCoordinate(latitude, longitude);
    auto setting = setLocation();
    co_await setting;
}

QCoro::Task<void> LocationSimulatorViewModel::run(LocationAction action)
{
    if (isBusy())
        co_return;
    // Clearing reaches this point without any earlier look at the target, and for setting the
    // target may have changed since the button was enabled.
    if (auto problem = targetError()) {
        setState({LocationOperationState::Failure{*problem}});
        co_return;
    }
    // Copied before the wait, as another simulator can be selected while the command runs.
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    // Set before the first co_await, so that the model already shows the command as under way when
    // control returns to the caller.
    if (action.isClear())
        setState({LocationOperationState::Clearing{}});
    else
        setState({LocationOperationState::Setting{}});
    setOperationError(std::nullopt);

    // The model can be destroyed during the wait. After it, self has to be tested before any
    // member is used, on the failure path as well.
    const QPointer<LocationSimulatorViewModel> self(this);
    auto performing = m_service.perform(action, udid, m_lifetime.get_token());
    const auto result = co_await performing;
    if (!self)
        co_return;
    if (!result) {
        setState({LocationOperationState::Failure{result.error()}});
        co_return;
    }
    // The simulator has taken the command by now. If recording the location fails further down,
    // this Success stands and the failure is reported as an operation error beside it.
    setState({LocationOperationState::Success{*result}});
    // What ran on that simulator has been replaced by this location, or cleared with it.
    m_routes->removeActiveOperations(result->simulatorUDID);
    // Only a Success is taken back; a route state of another kind, such as a failure, is left as
    // it is.
    if (m_routes->operationState().is<LocationRouteOperationState::Success>())
        m_routes->setOperationState({LocationRouteOperationState::Idle{}});
    // Points into this coroutine's own action, which is still intact because perform() was handed
    // a copy. It is null after a clear, which has nothing to record.
    const SimulatedLocation* location = action.location();
    if (!location)
        co_return;
    if (auto recorded = m_history.record(*location); !recorded) {
        setOperationError(recorded.error());
    } else {
        storedAfterAll();
        setRecents(m_history.entries());
    }
}

void LocationSimulatorViewModel::fillCoordinate(double latitude, double longitude)
{
    // While a command runs the fields are left alone, so they don't change under it.
    if (isBusy())
        return;
    setLatitudeInput(plainDecimalString(latitude));
    setLongitudeInput(plainDecimalString(longitude));
    // An earlier success or failure spoke of the former coordinate and no longer fits the fields.
    setState({LocationOperationState::Idle{}});
}

void LocationSimulatorViewModel::copyCoordinate(double latitude, double longitude)
{
    // Latitude comes first and there is no space after the comma, as in "48.5,-122.25".
    const QString text = plainDecimalString(latitude) + QLatin1Char(',') + plainDecimalString(longitude);
    // Without a copy closure this counts as a clipboard failure. A copy that works clears whatever
    // operation error was set, not just an earlier clipboard one.
    if (m_copy && m_copy(text))
        setOperationError(std::nullopt);
    else
        setOperationError(LocationSimulationError::Code::clipboardFailed);
}

// MARK: presets and recent locations

void LocationSimulatorViewModel::deletePreset(const QUuid& id)
{
    // When the store can't remove the preset, the published list stays as it was and still shows
    // it.
    if (auto removed = m_presetStore.remove(id); !removed) {
        setOperationError(removed.error());
        return;
    }
    storedAfterAll();
    // Read back from the store instead of edited here, so that the list matches what the store
    // holds.
    setPresets(m_presetStore.presets());
}

void LocationSimulatorViewModel::removeRecent(const QUuid& id)
{
    // Works like deletePreset(): on failure the entry stays in the list and the error goes to the
    // alert.
    if (auto removed = m_history.remove(id); !removed) {
        setOperationError(removed.error());
        return;
    }
    storedAfterAll();
    setRecents(m_history.entries());
}

void LocationSimulatorViewModel::clearRecents()
{
    m_history.storage().removeList<LocationHistoryEntry>();
    setRecents({});
}

std::expected<void, LocationSimulationError> LocationSimulatorViewModel::savePreset(const std::optional<QUuid>& id,
                                                                                    const QString& label,
                                                                                    const QString& latitudeText,
                                                                                    const QString& longitudeText)
{
    // Errors are returned to the caller and not set as the operation error, so a bad coordinate or
    // a refused save raises no alert from here. The coordinates are checked before the store sees
    // the label, so they are reported first when both are wrong.
    const auto latitude = parseCoordinateText(latitudeText, CoordinateAxis::latitude);
    if (!latitude)
        return std::unexpected(latitude.error());
    const auto longitude = parseCoordinateText(longitudeText, CoordinateAxis::longitude);
    if (!longitude)
        return std::unexpected(longitude.error());
    const auto location = SimulatedLocation::make(*latitude, *longitude);
    if (!location)
        return std::unexpected(location.error());
    if (auto saved = m_presetStore.save(id, label, *location); !saved)
        return saved;
    // Reached only after the store has accepted the preset; a refused save leaves both the
    // published list and an earlier storage error untouched.
    storedAfterAll();
    setPresets(m_presetStore.presets());
    return {};
}

void LocationSimulatorViewModel::clearOperationError()
{
    // The panel calls this when its alert is finished, so that a dismissed error doesn't come up
    // again the next time the panel is shown.
    setOperationError(std::nullopt);
}

} // namespace quorvel

#include "moc_LocationSimulatorViewModel.cpp"
