/*
 * Runs changes and reads against the selected booted simulator and keeps their results in members
 * that announce changes by signal. A change goes through performAction, which admits one at a time
 * by testing m_state, and a successful one is followed by a read of the same kind. Reads leave
 * m_state alone; a generation number per kind decides which answer is kept. Coroutines that use
 * members after a co_await first test a QPointer to the model, since it can be destroyed while
 * they are suspended. The draft fields are loaded once at construction, then converted, stored and
 * sent by applyDraftOverride.
 */
#include "tools/controls/SimulatorControlsViewModel.h"

#include "platform/Observed.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QPointer>

#include <array>
#include <charconv>
#include <string>

namespace quorvel {
namespace {

using A = SimulatorControlsAction;
using State = SimulatorControlsOperationState;
using Outcome = SimulatorControlsOutcome;

// The switch has no default, so compilers that check enum switches can point out a newly added
// kind. The status-bar case leaves the switch, which gives the function a return value on its last
// path.
SimulatorControlsAction queryAction(SimulatorControlsReadingKind kind)
{
    switch (kind) {
    case SimulatorControlsReadingKind::appearance:
        return A::QueryAppearance{};
    case SimulatorControlsReadingKind::increaseContrast:
        return A::QueryIncreaseContrast{};
    case SimulatorControlsReadingKind::contentSize:
        return A::QueryContentSize{};
    case SimulatorControlsReadingKind::statusBar:
        break;
    }
    return A::QueryStatusBarOverrides{};
}

// Turns a blank field into an absent value, so that it is not passed on as an empty string: " 9:41
// " gives "9:41", while "   " gives nothing.
std::optional<QString> nonEmptyTrimmed(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// The selection is held by reference and must outlive the model. The draft is assigned straight to
// the members, so loading it emits no change signals.
SimulatorControlsViewModel::SimulatorControlsViewModel(SharedTargetSelection& selection,
                                                       SimulatorControlsService service,
                                                       SimulatorControlsPersistence persistence, QObject* parent)
    : QObject(parent), m_selection(selection), m_service(std::move(service)), m_persistence(std::move(persistence))
{
    const StatusBarEditorDraft draft = m_persistence.loadDraft();
    m_draftTime = draft.time;
    m_draftDataNetwork = draft.dataNetwork;
    m_draftWifiMode = draft.wifiMode;
    m_draftWifiBars = draft.wifiBars;
    m_draftCellularMode = draft.cellularMode;
    m_draftCellularBars = draft.cellularBars;
    m_draftOperatorName = draft.operatorName;
    m_draftBatteryState = draft.batteryState;
    // The stored level is a number with a separate empty flag, because 0 alone could not tell a
    // blank field from a typed 0: the flag gives "", and level 0 without it gives "0".
    m_draftBatteryLevelText = draft.batteryLevelIsEmpty ? QString() : QString::number(draft.batteryLevel);
}

// MARK: observed fields

void SimulatorControlsViewModel::setState(SimulatorControlsOperationState state)
{
    setObserved(this, m_state, std::move(state), &SimulatorControlsViewModel::stateChanged);
}

void SimulatorControlsViewModel::setOperationError(std::optional<SimulatorControlsError> error)
{
    setObserved(this, m_operationError, std::move(error), &SimulatorControlsViewModel::operationErrorChanged);
}

void SimulatorControlsViewModel::setSelectedContentSize(SimulatorContentSize size)
{
    setObserved(this, m_selectedContentSize, size, &SimulatorControlsViewModel::selectedContentSizeChanged);
}

void SimulatorControlsViewModel::setDraftTime(const QString& value)
{
    setObserved(this, m_draftTime, value, &SimulatorControlsViewModel::draftTimeChanged);
}

void SimulatorControlsViewModel::setDraftDataNetwork(std::optional<StatusBarDataNetwork> value)
{
    setObserved(this, m_draftDataNetwork, value, &SimulatorControlsViewModel::draftDataNetworkChanged);
}

void SimulatorControlsViewModel::setDraftWifiMode(std::optional<StatusBarWifiMode> value)
{
    setObserved(this, m_draftWifiMode, value, &SimulatorControlsViewModel::draftWifiModeChanged);
}

// Takes the number unchecked. It reaches StatusBarOverride::validated only when a Wi-Fi mode is
// also set; see makeDraftOverride.
void SimulatorControlsViewModel::setDraftWifiBars(std::int64_t value)
{
    setObserved(this, m_draftWifiBars, value, &SimulatorControlsViewModel::draftWifiBarsChanged);
}

void SimulatorControlsViewModel::setDraftCellularMode(std::optional<StatusBarCellularMode> value)
{
    setObserved(this, m_draftCellularMode, value, &SimulatorControlsViewModel::draftCellularModeChanged);
}

void SimulatorControlsViewModel::setDraftCellularBars(std::int64_t value)
{
    setObserved(this, m_draftCellularBars, value, &SimulatorControlsViewModel::draftCellularBarsChanged);
}

void SimulatorControlsViewModel::setDraftOperatorName(const QString& value)
{
    setObserved(this, m_draftOperatorName, value, &SimulatorControlsViewModel::draftOperatorNameChanged);
}

void SimulatorControlsViewModel::setDraftBatteryState(std::optional<StatusBarBatteryState> value)
{
    setObserved(this, m_draftBatteryState, value, &SimulatorControlsViewModel::draftBatteryStateChanged);
}

// The level stays raw text while it is edited, so half-typed or non-numeric input is kept as it is
// until makeDraftOverride parses it.
void SimulatorControlsViewModel::setDraftBatteryLevelText(const QString& value)
{
    setObserved(this, m_draftBatteryLevelText, value, &SimulatorControlsViewModel::draftBatteryLevelTextChanged);
}

// MARK: target

std::optional<SimulatorDevice> SimulatorControlsViewModel::targetDevice() const
{
    const std::optional<QString> selected = m_selection.selectedSimulatorUDID();
    if (!selected)
        return std::nullopt;
    // The selection can name a simulator that is not in the booted list. The result is then empty,
    // which availabilityError reports as SimulatorNotBooted.
    for (const SimulatorDevice& device : m_selection.simulatorDiscovery().bootedDevices())
        if (device.udid == *selected)
            return device;
    return std::nullopt;
}

std::optional<SimulatorControlsError> SimulatorControlsViewModel::availabilityError() const
{
    // The order of these tests picks the error. A target problem wins over the other two, and the
    // missing selection must be tested before targetDevice(), which returns nothing both without a
    // selection and for a simulator that is not booted.
    if (const std::optional<QString> problem = m_selection.targetProblem())
        return SimulatorControlsError::SimulatorStateUnknown{*problem};
    if (!m_selection.selectedSimulatorUDID())
        return SimulatorControlsError::NoSimulatorSelected{};
    if (!targetDevice())
        return SimulatorControlsError::SimulatorNotBooted{};
    return std::nullopt;
}

std::optional<QString> SimulatorControlsViewModel::readingTargetUDID()
{
    if (m_state.isBusy())
        return std::nullopt;
    if (const auto error = availabilityError()) {
        // Raised through the operation error, not m_state, so the status of the last action stays
        // as it was.
        setOperationError(*error);
        return std::nullopt;
    }
    return m_selection.selectedSimulatorUDID();
}

// MARK: actions

QCoro::Task<SimulatorControlsOutcome> SimulatorControlsViewModel::performAction(SimulatorControlsAction action)
{
    // A refusal leaves m_state untouched, because it still describes the action that is running.
    if (m_state.isBusy())
        co_return Outcome::RefusedWhileBusy{};
    if (const auto error = availabilityError()) {
        setState(State::Failure{*error});
        co_return Outcome::Unavailable{*error};
    }
    // The state is set before the first suspension. As everything runs on one thread, no second
    // call can slip in between the busy test above and this change.
    if (action.is<A::ClearStatusBarOverrides>())
        setState(State::Clearing{});
    else
        setState(State::Applying{});
    setOperationError(std::nullopt);

    const QPointer<SimulatorControlsViewModel> self(this);
    // The target is read once, here. Selecting another simulator while the action runs does not
    // redirect it.
    auto performing = m_service.perform(action, m_selection.selectedSimulatorUDID());
    const SimulatorControlsService::Result result = co_await performing;
    if (result) {
        // Only the state update needs the model. The outcome is built from the local result, so
        // the caller gets it even when the model is gone.
        if (self)
            self->setState(State::Success{*result});
        co_return Outcome::Done{*result};
    }
    if (self)
        self->setState(State::Failure{result.error()});
    co_return Outcome::Failed{result.error()};
}

QCoro::Task<SimulatorControlsOutcome> SimulatorControlsViewModel::changeAndReread(SimulatorControlsAction action,
                                                                                  ReadingKind kind)
{
    const QPointer<SimulatorControlsViewModel> self(this);
    auto performing = performAction(action);
    const Outcome outcome = co_await performing;
    if (!self)
        co_return outcome;
    // The state, not the outcome, decides: the value is read back only after this very change.
    const auto* success = m_state.as<State::Success>();
    // While this coroutine was suspended, another action may have replaced the state. Without a
    // Success that carries this same action, which is also the case after a refusal or a failure,
    // nothing is read back.
    if (!success || success->result.action != action)
        co_return outcome;
    // Reads from the simulator that was changed, even if the selection has moved since. The
    // success pointer points into m_state, so it must not be used after a later state change;
    // refreshReading takes its own copy of the UDID. A failed read leaves an empty reading and
    // raises no alert.
    auto reading = refreshReading(kind, success->result.simulatorUDID, /*reportsFailure=*/false);
    co_await reading;
    co_return outcome;
}

QCoro::Task<SimulatorControlsOutcome> SimulatorControlsViewModel::setAppearance(SimulatorAppearance appearance)
{
    return changeAndReread(A::SetAppearance{appearance}, ReadingKind::appearance);
}

// Awaits the change only to drop its outcome; callers find the result in state().
QCoro::Task<void> SimulatorControlsViewModel::setIncreaseContrast(bool enabled)
{
    auto changing = changeAndReread(A::SetIncreaseContrast{enabled}, ReadingKind::increaseContrast);
    co_await changing;
}

QCoro::Task<void> SimulatorControlsViewModel::setContentSize(SimulatorContentSize size)
{
    auto changing = changeAndReread(A::SetContentSize{size}, ReadingKind::contentSize);
    co_await changing;
}

// Whatever action is passed, the overrides are what is read back, so this suits only actions that
// change the status bar.
QCoro::Task<void> SimulatorControlsViewModel::performStatusBarAction(SimulatorControlsAction action)
{
    auto changing = changeAndReread(std::move(action), ReadingKind::statusBar);
    co_await changing;
}

QCoro::Task<void> SimulatorControlsViewModel::applyDraftOverride()
{
    // Tested here as well as in performAction, because an invalid draft would otherwise overwrite
    // the running action's state with a Failure below.
    if (m_state.isBusy())
        co_return;
    const auto override = makeDraftOverride();
    if (!override) {
        // An invalid draft is neither stored nor sent, so the last stored draft stays in place.
        setState(State::Failure{override.error()});
        co_return;
    }
    // Stored before the target is checked; a failure to store is logged by the store and does not
    // hold back the override.
    (void)m_persistence.saveDraft(currentDraft());
    auto applying = performStatusBarAction(A::ApplyStatusBarOverride{*override});
    co_await applying;
}

// MARK: readings

std::int64_t SimulatorControlsViewModel::readGeneration(ReadingKind kind) const
{
    // Uses find because operator[] would insert a missing kind and cannot be called on a const
    // map.
    const auto found = m_readGenerations.find(kind);
    return found == m_readGenerations.end() ? 0 : found->second;
}

QCoro::Task<void> SimulatorControlsViewModel::refreshReading(ReadingKind kind, QString simulatorUDID,
                                                             bool reportsFailure, std::stop_token stop)
{
    // Numbers the read so that late answers can be told apart. If appearance read 1 is still
    // waiting when read 2 starts, the map holds 2; when read 1 resumes, it compares 1 with 2 and
    // drops its answer, whichever finishes first.
    const std::int64_t generation = readGeneration(kind) + 1;
    std::map<ReadingKind, std::int64_t> generations = m_readGenerations;
    generations[kind] = generation;
    setObserved(this, m_readGenerations, std::move(generations), &SimulatorControlsViewModel::readGenerationsChanged);

    const QPointer<SimulatorControlsViewModel> self(this);
    auto querying = m_service.perform(queryAction(kind), simulatorUDID, std::move(stop));
    const SimulatorControlsService::Result result = co_await querying;
    // Only the query started last of its kind may store its answer.
    if (!self || readGeneration(kind) != generation)
        co_return;
    if (result) {
        storeReading(kind, simulatorUDID, result->standardOutput);
        co_return;
    }
    // A failed query replaces the earlier reading with an empty one, so an outdated value is not
    // kept as if it were current.
    storeReading(kind, simulatorUDID, std::nullopt);
    // The alert is raised only while the simulator that was asked is still the selected one.
    if (reportsFailure && m_selection.selectedSimulatorUDID() == simulatorUDID)
        setOperationError(result.error());
}

// A missing output and one the parser rejects end alike: a reading that has the simulator's UDID
// but no value. That differs from a kind never read, whose member holds no reading at all.
void SimulatorControlsViewModel::storeReading(ReadingKind kind, const QString& simulatorUDID,
                                              const std::optional<QString>& output)
{
    // A reading is assigned with notification even when it equals the one before.
    switch (kind) {
    case ReadingKind::appearance:
        m_appearanceReading = Reading<SimulatorAppearance>{
            simulatorUDID, output ? simulatorAppearanceFromSimctlOutput(*output) : std::nullopt};
        emit appearanceReadingChanged();
        return;
    case ReadingKind::increaseContrast:
        m_increaseContrastReading =
            Reading<bool>{simulatorUDID, output ? parseIncreaseContrast(*output) : std::nullopt};
        emit increaseContrastReadingChanged();
        return;
    case ReadingKind::contentSize:
        m_contentSizeReading = Reading<SimulatorContentSize>{
            simulatorUDID, output ? simulatorContentSizeFromSimctlOutput(*output) : std::nullopt};
        emit contentSizeReadingChanged();
        return;
    case ReadingKind::statusBar:
        m_statusBarReading = Reading<QString>{simulatorUDID, output ? parseStatusBarOverrides(*output) : std::nullopt};
        emit statusBarReadingChanged();
        return;
    }
}

QCoro::Task<void> SimulatorControlsViewModel::refreshReadings(std::stop_token stop)
{
    // Returns silently where refreshSingle would raise the availability error. The busy state is
    // tested only here, so an action that starts later does not end the loop.
    if (m_state.isBusy() || availabilityError())
        co_return;
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    if (!udid)
        co_return;
    const QPointer<SimulatorControlsViewModel> self(this);
    // One after another, all for the simulator selected when the refresh began.
    static constexpr std::array kinds{ReadingKind::appearance, ReadingKind::increaseContrast, ReadingKind::contentSize,
                                      ReadingKind::statusBar};
    for (const ReadingKind kind : kinds) {
        if (!self)
            co_return;
        // Each read finishes before the next kind is queried. If the selection changes midway, the
        // remaining readings still carry the old UDID, and currentValue then returns nothing for
        // them.
        auto reading = refreshReading(kind, *udid, /*reportsFailure=*/false, stop);
        co_await reading;
    }
}

QCoro::Task<void> SimulatorControlsViewModel::refreshSingle(ReadingKind kind)
{
    // readingTargetUDID has already raised any availability error, so an empty result needs no
    // further report.
    const std::optional<QString> udid = readingTargetUDID();
    if (!udid)
        co_return;
    auto reading = refreshReading(kind, *udid, /*reportsFailure=*/true);
    co_await reading;
}

QCoro::Task<void> SimulatorControlsViewModel::refreshAppearance()
{
    return refreshSingle(ReadingKind::appearance);
}

QCoro::Task<void> SimulatorControlsViewModel::refreshIncreaseContrast()
{
    return refreshSingle(ReadingKind::increaseContrast);
}

QCoro::Task<void> SimulatorControlsViewModel::refreshContentSize()
{
    return refreshSingle(ReadingKind::contentSize);
}

QCoro::Task<void> SimulatorControlsViewModel::refreshStatusBar()
{
    return refreshSingle(ReadingKind::statusBar);
}

// MARK: draft

std::optional<std::int64_t> SimulatorControlsViewModel::parseWholeNumber(const QString& text)
{
    qsizetype start = 0;
    bool negative = false;
    // A sign is accepted only as the first character, and a sign alone is rejected below. "+85"
    // gives 85, "-5" gives -5, and "+" and "" give nothing.
    if (!text.isEmpty() && (text.at(0) == u'+' || text.at(0) == u'-')) {
        negative = text.at(0) == u'-';
        start = 1;
    }
    if (start == text.size())
        return std::nullopt;
    // The minus is passed on and the plus dropped, because std::from_chars accepts only a leading
    // minus. Keeping the minus also lets the lowest 64-bit value parse.
    std::string digits = negative ? "-" : "";
    for (qsizetype i = start; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Compares with ASCII digits because QChar::isDigit also accepts digits of other scripts.
        // "8.5" stops here at the point.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        digits += char(c);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Catches numbers outside 64 bits, such as 9223372036854775808, which is one above the
    // largest.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::expected<StatusBarOverride, SimulatorControlsError> SimulatorControlsViewModel::makeDraftOverride() const
{
    // The whole-number check of the battery text comes before every range check.
    std::optional<std::int64_t> batteryLevel;
    // A blank field skips the parse and leaves the level absent. " 85 " becomes 85, "abc" returns
    // the error, and 105 parses here and is left to StatusBarOverride::validated.
    if (const auto batteryText = nonEmptyTrimmed(m_draftBatteryLevelText)) {
        batteryLevel = parseWholeNumber(*batteryText);
        if (!batteryLevel)
            return std::unexpected(SimulatorControlsError(SimulatorControlsError::InvalidStatusBarValue{
                QStringLiteral("Battery level must be a whole number between 0 and 100.")}));
    }
    // Bars are passed only with their mode. The members always hold a number, 0 by default, so
    // without this condition an untouched count would be passed as if it had been chosen.
    return StatusBarOverride::validated({
        .time = nonEmptyTrimmed(m_draftTime),
        .dataNetwork = m_draftDataNetwork,
        .wifiMode = m_draftWifiMode,
        .wifiBars = m_draftWifiMode ? std::optional<std::int64_t>(m_draftWifiBars) : std::nullopt,
        .cellularMode = m_draftCellularMode,
        .cellularBars = m_draftCellularMode ? std::optional<std::int64_t>(m_draftCellularBars) : std::nullopt,
        .operatorName = nonEmptyTrimmed(m_draftOperatorName),
        .batteryState = m_draftBatteryState,
        .batteryLevel = batteryLevel,
    });
}

StatusBarEditorDraft SimulatorControlsViewModel::currentDraft() const
{
    // The battery level as it was applied: the trimmed whole number, or an empty field kept empty,
    // so that a relaunch shows what was sent and sends nothing the user did not type.
    const QString batteryText = m_draftBatteryLevelText.trimmed();
    // Time and operator name are stored as typed, and bars are stored even without a mode. Battery
    // text " 085 " is stored as 85 and blank text as 0 with the empty flag. Text that is not a
    // number would also become 0, but applyDraftOverride rejects it before storing.
    return StatusBarEditorDraft{
        .time = m_draftTime,
        .dataNetwork = m_draftDataNetwork,
        .wifiMode = m_draftWifiMode,
        .wifiBars = m_draftWifiBars,
        .cellularMode = m_draftCellularMode,
        .cellularBars = m_draftCellularBars,
        .operatorName = m_draftOperatorName,
        .batteryState = m_draftBatteryState,
        .batteryLevel = parseWholeNumber(batteryText).value_or(0),
        .batteryLevelIsEmpty = batteryText.isEmpty(),
    };
}

// MARK: parsers

std::optional<bool> SimulatorControlsViewModel::parseIncreaseContrast(const QString& output)
{
    // Trimming removes the line break that command output usually ends with. The comparison is
    // case-sensitive, and any other word gives no value, not false.
    const QString trimmed = output.trimmed();
    if (trimmed == QLatin1String("enabled"))
        return true;
    if (trimmed == QLatin1String("disabled"))
        return false;
    return std::nullopt;
}

std::optional<QString> SimulatorControlsViewModel::parseStatusBarOverrides(const QString& output)
{
    const QString trimmed = output.trimmed();
    // The heading is what marks the output as a listing. It stays in the returned text, so a
    // listing with nothing below the heading still counts as a value.
    if (!trimmed.startsWith(QLatin1String("Current Status Bar Overrides:")))
        return std::nullopt;
    return trimmed;
}

} // namespace quorvel

#include "moc_SimulatorControlsViewModel.cpp"
