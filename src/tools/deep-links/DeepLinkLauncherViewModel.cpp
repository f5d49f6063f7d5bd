/*
 * Opens a URL on the selected simulator and reads the selected app's URL schemes, one of which can
 * prefill the URL field. Both coroutines take their target from the shared selection, publish an
 * interim state, await a service and then publish the outcome, provided the model still exists.
 * Opens exclude each other through the Opening state, while scheme reads may overlap and a
 * generation number decides whose answer counts. Stored results carry the simulator or app they
 * belong to, so the derived getters can hide them when the selection moves on, without anything
 * being cleared.
 */
#include "tools/deep-links/DeepLinkLauncherViewModel.h"

#include "tools/deep-links/CanonicalText.h"

#include "platform/Observed.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QPointer>

#include <algorithm>

namespace quorvel {
namespace {

using E = DeepLinkError;

QString stubFor(const DeclaredURLScheme& scheme)
{
    return scheme.scheme + QStringLiteral("://");
}

} // namespace

// Loads nothing: recents and favourites stay empty until a caller sets them. The selection is held
// by reference and must outlive the model.
DeepLinkLauncherViewModel::DeepLinkLauncherViewModel(SharedTargetSelection& selection,
                                                     DeepLinkLauncherService launcherService,
                                                     DeepLinkHistoryStore historyStore,
                                                     DeepLinkFavoriteStore favoriteStore,
                                                     AppURLSchemeService schemeService, QObject* parent)
    : QObject(parent), m_selection(selection), m_launcherService(std::move(launcherService)),
      m_historyStore(std::move(historyStore)), m_favoriteStore(std::move(favoriteStore)),
      m_schemeService(std::move(schemeService))
{ }

DeepLinkLauncherViewModel::~DeepLinkLauncherViewModel() = default;

// MARK: observed state

void DeepLinkLauncherViewModel::setUrlInput(const QString& text)
{
    // Leaves the generated stub alone. Whether the field still holds it is found by comparing the
    // two texts in canReplaceURLWithStub.
    setObserved(this, m_urlInput, text, &DeepLinkLauncherViewModel::urlInputChanged);
}

void DeepLinkLauncherViewModel::setRecents(const QList<DeepLinkHistoryEntry>& recents)
{
    setObserved(this, m_recents, recents, &DeepLinkLauncherViewModel::recentsChanged);
}

void DeepLinkLauncherViewModel::setFavorites(const QList<DeepLinkFavorite>& favorites)
{
    setObserved(this, m_favorites, favorites, &DeepLinkLauncherViewModel::favoritesChanged);
}

void DeepLinkLauncherViewModel::setFavoritesNotice(const QString& notice)
{
    setObserved(this, m_favoritesNotice, notice, &DeepLinkLauncherViewModel::favoritesNoticeChanged);
}

void DeepLinkLauncherViewModel::setOperationError(const std::optional<DeepLinkError>& error)
{
    setObserved(this, m_operationError, error, &DeepLinkLauncherViewModel::operationErrorChanged);
}

void DeepLinkLauncherViewModel::setState(DeepLinkOpenState state, std::optional<QString> simulatorUDID)
{
    // Compared before the moves below, which overwrite the old values.
    const bool stateChanged = m_state != state;
    const bool udidChanged = m_stateSimulatorUDID != simulatorUDID;
    m_state = std::move(state);
    m_stateSimulatorUDID = std::move(simulatorUDID);
    // The local bool hides the signal of the same name, hence `this->`.
    if (stateChanged)
        emit this->stateChanged();
    if (udidChanged)
        emit stateSimulatorUDIDChanged();
}

void DeepLinkLauncherViewModel::setSchemeRecord(SchemeRecord record)
{
    m_schemeRecord = std::move(record);
    emit schemeRecordChanged();
}

void DeepLinkLauncherViewModel::setSchemeGeneration(int generation)
{
    setObserved(this, m_schemeGeneration, generation, &DeepLinkLauncherViewModel::schemeGenerationChanged);
}

void DeepLinkLauncherViewModel::setGeneratedStub(std::optional<QString> stub)
{
    setObserved(this, m_generatedStub, std::move(stub), &DeepLinkLauncherViewModel::generatedStubChanged);
}

// MARK: derived values

DeepLinkOpenState DeepLinkLauncherViewModel::displayedState() const
{
    // A failure stored without a UDID, such as an invalid URL, shows for every selection. A result
    // for simulator A turns idle while B or nothing is selected, and shows again once A is back.
    if (m_stateSimulatorUDID && m_selection.selectedSimulatorUDID() != m_stateSimulatorUDID)
        return DeepLinkOpenState::Idle{};
    return m_state;
}

bool DeepLinkLauncherViewModel::canOpen() const
{
    // Looks at the real state, not displayedState: an open still running on another simulator
    // blocks this one too, although the panel shows idle.
    return !m_state.is<DeepLinkOpenState::Opening>() && m_selection.selectedSimulatorUDID().has_value()
        && DeepLinkLauncherService::validate(m_urlInput).has_value();
}

std::optional<DeepLinkSchemeTarget> DeepLinkLauncherViewModel::schemeTarget() const
{
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    const std::optional<SimulatorApp>& app = m_selection.selectedApp();
    if (!udid || !app)
        return std::nullopt;
    return DeepLinkSchemeTarget{*udid, app->bundleIdentifier};
}

std::optional<DeepLinkSchemeRequestKey> DeepLinkLauncherViewModel::schemeRequestKey() const
{
    const std::optional<DeepLinkSchemeTarget> target = schemeTarget();
    if (!target)
        return std::nullopt;
    // The app can be dereferenced because schemeTarget has a value only when one is selected. Path
    // and listing revision let the key change while the target stays the same.
    return DeepLinkSchemeRequestKey{*target, m_selection.selectedApp()->bundlePath, m_selection.appListingRevision()};
}

DeepLinkSchemePhase DeepLinkLauncherViewModel::schemePhase() const
{
    const std::optional<DeepLinkSchemeTarget> target = schemeTarget();
    if (!target)
        return DeepLinkSchemePhase::NoApp{};
    // A record for another target counts as loading, so the previous app's schemes don't appear
    // under the new app before its own read has begun.
    if (!m_schemeRecord || m_schemeRecord->target != *target)
        return DeepLinkSchemePhase::Loading{};
    if (const auto* loaded = std::get_if<SchemeRecord::Loaded>(&m_schemeRecord->phase))
        return DeepLinkSchemePhase::Loaded{loaded->schemes};
    if (const auto* failed = std::get_if<SchemeRecord::Failed>(&m_schemeRecord->phase))
        return DeepLinkSchemePhase::Failed{failed->error};
    return DeepLinkSchemePhase::Loading{};
}

std::optional<DeclaredURLScheme> DeepLinkLauncherViewModel::selectedScheme() const
{
    const DeepLinkSchemePhase phase = schemePhase();
    const auto* loaded = phase.as<DeepLinkSchemePhase::Loaded>();
    // A loaded phase can only come from the record, so the record exists here.
    if (!loaded || !m_schemeRecord->selectedSchemeID)
        return std::nullopt;
    for (const DeclaredURLScheme& scheme : loaded->schemes)
        if (scheme.id() == *m_schemeRecord->selectedSchemeID)
            return scheme;
    return std::nullopt;
}

std::optional<QString> DeepLinkLauncherViewModel::selectedAppName() const
{
    const std::optional<SimulatorApp>& app = m_selection.selectedApp();
    if (!app)
        return std::nullopt;
    // An empty display name counts as missing.
    if (app->displayName && !app->displayName->isEmpty())
        return *app->displayName;
    return app->bundleIdentifier;
}

bool DeepLinkLauncherViewModel::canReplaceURLWithStub() const
{
    if (m_urlInput.trimmed().isEmpty())
        return true;
    return m_generatedStub && canonicallyEqual(m_urlInput, *m_generatedStub);
}

// MARK: opening

QCoro::Task<void> DeepLinkLauncherViewModel::openCurrentURL(QString text)
{
    // One open at a time; a second request is dropped without a word.
    if (m_state.is<DeepLinkOpenState::Opening>())
        co_return;
    // Checked before the simulator, so bad text is reported even with none selected, and the
    // failure is tied to no simulator.
    const auto link = DeepLinkLauncherService::validate(text);
    if (!link) {
        setState(DeepLinkOpenState::Failure{link.error()}, std::nullopt);
        co_return;
    }
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    // A target problem takes precedence over a missing selection, so `udid` may still be empty
    // here.
    if (const std::optional<QString> problem = m_selection.targetProblem()) {
        setState(DeepLinkOpenState::Failure{E::SimulatorStateUnknown{*problem}}, udid);
        co_return;
    }
    if (!udid) {
        setState(DeepLinkOpenState::Failure{E::NoSimulatorSelected{}}, std::nullopt);
        co_return;
    }
    const QList<SimulatorDevice> booted = m_selection.simulatorDiscovery().bootedDevices();
    const auto device = std::find_if(booted.cbegin(), booted.cend(),
                                     [&](const SimulatorDevice& candidate) { return candidate.udid == *udid; });
    if (device == booted.cend()) {
        setState(DeepLinkOpenState::Failure{E::SimulatorNotBooted{}}, *udid);
        co_return;
    }
    // The completion uses what was found now, whatever the selection does meanwhile.
    const QString simulatorUDID = *udid;
    const QString simulatorName = device->name;
    // Set before the await, so that a second call arriving during it meets the check at the top.
    setState(DeepLinkOpenState::Opening{}, simulatorUDID);

    // The model can be destroyed during the await. The pointer tells, and the service is copied so
    // that the call doesn't lean on a member.
    const QPointer<DeepLinkLauncherViewModel> self(this);
    const DeepLinkLauncherService service = m_launcherService;
    auto opening = service.open(*link, simulatorUDID, true);
    const DeepLinkLauncherService::OpenResult result = co_await opening;
    if (!self)
        co_return;
    if (!result) {
        setState(DeepLinkOpenState::Failure{result.error()}, simulatorUDID);
        co_return;
    }
    // Only a successful open gets this far and is recorded. The recents are then read back from
    // the store, so the list matches what it holds.
    setState(DeepLinkOpenState::Success{*result, simulatorName}, simulatorUDID);
    m_historyStore.record(link->urlString);
    setRecents(m_historyStore.load());
}

void DeepLinkLauncherViewModel::editRecent(const DeepLinkHistoryEntry& entry)
{
    // The stub isn't updated, so a later scheme choice treats this URL as typed text unless it
    // equals the stub.
    setUrlInput(entry.urlString);
}

// MARK: schemes

void DeepLinkLauncherViewModel::writeStub(const DeclaredURLScheme& scheme)
{
    if (!canReplaceURLWithStub())
        return;
    const QString stub = stubFor(scheme);
    setUrlInput(stub);
    setGeneratedStub(stub);
}

void DeepLinkLauncherViewModel::selectScheme(const DeclaredURLScheme& scheme)
{
    const std::optional<DeepLinkSchemeTarget> target = schemeTarget();
    if (!target || !m_schemeRecord || m_schemeRecord->target != *target)
        return;
    const DeepLinkSchemePhase phase = schemePhase();
    const auto* loaded = phase.as<DeepLinkSchemePhase::Loaded>();
    // Turns away a choice from an outdated list, and any choice made during a read.
    if (!loaded || !loaded->schemes.contains(scheme))
        return;
    // The choice holds even if the field has typed text and writeStub leaves it alone. Changed in
    // place, the record needs its signal sent by hand.
    m_schemeRecord->selectedSchemeID = scheme.id();
    emit schemeRecordChanged();
    writeStub(scheme);
}

QCoro::Task<void> DeepLinkLauncherViewModel::loadSchemes(std::stop_token stop)
{
    const std::optional<DeepLinkSchemeTarget> target = schemeTarget();
    if (!target)
        co_return;
    // If read 5 starts while read 4 is waiting, 4 finds the generation at 5 on its return and
    // drops its answer.
    const int generation = m_schemeGeneration + 1;
    setSchemeGeneration(generation);
    // The earlier choice holds only for the same simulator and app.
    const std::optional<QString> remembered =
        m_schemeRecord && m_schemeRecord->target == *target ? m_schemeRecord->selectedSchemeID : std::nullopt;
    // The loading record carries the earlier choice along, so a further read started before this
    // one ends can still find it.
    setSchemeRecord(SchemeRecord{*target, SchemeRecord::Loading{}, remembered});

    const QPointer<DeepLinkLauncherViewModel> self(this);
    const AppURLSchemeService service = m_schemeService;
    auto reading = service.declaredSchemes(target->simulatorUDID, target->bundleIdentifier, std::move(stop));
    const AppURLSchemeService::Result result = co_await reading;
    if (!self)
        co_return;
    // A newer read owns the record; this answer is out of date.
    if (m_schemeGeneration != generation)
        co_return;

    std::optional<QString> chosen;
    if (result) {
        const QList<DeclaredURLScheme>& schemes = *result;
        // With `b` remembered, a list of `a` and `b` keeps `b`, a list of `a` and `c` falls back
        // to `a`, and an empty list leaves no choice.
        if (remembered && std::any_of(schemes.cbegin(), schemes.cend(), [&](const DeclaredURLScheme& scheme) {
                return scheme.id() == *remembered;
            }))
            chosen = remembered;
        else if (!schemes.isEmpty())
            chosen = schemes.first().id();
        setSchemeRecord(SchemeRecord{*target, SchemeRecord::Loaded{schemes}, chosen});
    } else {
        // A failure drops the remembered choice, so the next successful read takes the first
        // scheme.
        setSchemeRecord(SchemeRecord{*target, SchemeRecord::Failed{result.error()}, std::nullopt});
    }

    // Another simulator or app was chosen meanwhile: its field is not this read's to change.
    if (schemeTarget() != target)
        co_return;
    // Reads the record just stored, and finds nothing after a failure or an empty list.
    if (const std::optional<DeclaredURLScheme> selected = selectedScheme()) {
        writeStub(*selected);
        co_return;
    }
    // An app without schemes takes back the stub written for the previous one, but never typed text.
    if (result && result->isEmpty() && m_generatedStub && canonicallyEqual(m_urlInput, *m_generatedStub)) {
        // A failed read doesn't come here, so the field then keeps its stub.
        setUrlInput(QString());
        setGeneratedStub(std::nullopt);
    }
}

} // namespace quorvel

#include "moc_DeepLinkLauncherViewModel.cpp"
