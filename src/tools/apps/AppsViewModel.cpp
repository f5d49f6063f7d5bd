/*
 * Drives listing, launching, terminating, installing and uninstalling a booted simulator's apps,
 * and finding their containers. An operation claims the single activity slot through
 * beginActivity, awaits a copy of the service, then leaves its result in the outcome and frees the
 * slot with finishActivity. Install and uninstall also hold the mutation gate for their simulator
 * in between. Code that resumes after an await checks that the model still exists before touching
 * it, and a listing also checks its generation and the selection. Listings and outcomes carry a
 * simulator UDID, so a change of selection hides what belongs to another simulator.
 */
#include "tools/apps/AppsViewModel.h"

#include "platform/MacPasteboardAccessing.h"

#include "platform/FileManagerReveal.h"

#include "platform/Observed.h"
#include "simulator/CodePointOrder.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QCollator>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <numeric>
#include <vector>

namespace quorvel {
namespace {

using E = SimulatorAppError;

// Case and accents folded away, for a search that ignores both.
QString folded(const QString& text)
{
    // Form D splits an accented letter into its base and a combining mark: "É" becomes "E" plus
    // U+0301. The loop drops the mark and the case folding leaves "e", so "É", "é" and "E" all
    // match. Characters stored as surrogate pairs pass through whole, since neither half counts as
    // a mark.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            kept.append(c);
    return kept.toCaseFolded();
}

// The file manager's order of names: case-insensitive, numbers by value, in the user's locale.
class AppOrder {
public:
    AppOrder() : m_collator(collationLocale())
    {
        // Digits compare by value, so "App 2" comes before "App 10"; compared as plain text, the
        // "1" would put "App 10" first.
        m_collator.setNumericMode(true);
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    }

    // Compares two apps directly, collating both names on each call. The name comparison is passed
    // as a callable, so it runs only when the kinds don't already decide the order.
    bool operator()(const SimulatorApp& a, const SimulatorApp& b) const
    {
        return before(a, b, [&] { return m_collator.compare(AppsViewModel::appName(a), AppsViewModel::appName(b)); });
    }

    // The same with each name's collation key worked out once.
    QList<SimulatorApp> sorted(QList<SimulatorApp> apps) const
    {
        // keys[i] belongs to apps[i], so neither list may be reordered while the sort runs. Only
        // the index list moves: names "b", "a", "c" start as indexes 0, 1, 2 and end as 1, 0, 2,
        // and the result is then built in that order.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(std::size_t(apps.size()));
        for (const SimulatorApp& app : apps)
            keys.push_back(m_collator.sortKey(AppsViewModel::appName(app)));
        std::vector<qsizetype> order(std::size_t(apps.size()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return before(apps[a], apps[b], [&] { return keys[std::size_t(a)].compare(keys[std::size_t(b)]); });
        });
        QList<SimulatorApp> inOrder;
        inOrder.reserve(apps.size());
        for (const qsizetype index : order)
            inOrder.append(apps[index]);
        return inOrder;
    }

private:
    template <typename ByName>
    static bool before(const SimulatorApp& a, const SimulatorApp& b, const ByName& byName)
    {
        // User apps form the first group and all other kinds the second. When exactly one of the
        // two is a user app, that alone decides.
        const bool aIsUser = a.kind == SimulatorAppKind::user;
        if (aIsUser != (b.kind == SimulatorAppKind::user))
            return aIsUser;
        // Zero means the names collate as equal, as "Demo" and "demo" do here, and the comparison
        // falls through to the bundle identifier.
        if (const int order = byName(); order != 0)
            return order < 0;
        // The code point comparison of identifiers keeps the order of equally named apps the same
        // from one listing to the next, whatever order they arrived in.
        return lessByCodePoint(a.bundleIdentifier, b.bundleIdentifier);
    }

    // The C locale collates by code point alone, without numbers by value or case folding.
    static QLocale collationLocale()
    {
        const QLocale locale;
        return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
    }

    QCollator m_collator;
};

QString containerWords(bool dataContainer)
{
    return dataContainer ? QStringLiteral("data container") : QStringLiteral("app bundle");
}

} // namespace

QString AppsViewModel::busyMessage()
{
    // Shown as information, not as a failure, when acquireMutationGate is refused.
    return QStringLiteral("Another change to this simulator's apps is in progress. Try again when it finishes.");
}

QString AppsViewModel::clipboardFailureMessage()
{
    return QStringLiteral("Couldn't copy to the clipboard.");
}

QString AppsViewModel::cancelledInstallMessage()
{
    return QStringLiteral("Install cancelled. Checking what was installed") + QChar(0x2026);
}

AppsViewModel::AppsViewModel(SharedTargetSelection& selection, SimulatorAppService service,
                             SimulatorMutationGate& mutationGate, Callbacks callbacks, QObject* parent)
    : QObject(parent), m_selection(selection), m_service(std::move(service)), m_mutationGate(mutationGate),
      m_callbacks(std::move(callbacks))
{
    // After these defaults, reveal and copy can be called without a test. onAppsChanged gets no
    // default and may stay empty, which is why notifyAppsChanged tests it.
    if (!m_callbacks.reveal)
        m_callbacks.reveal = &revealInFileManager;
    if (!m_callbacks.copy)
        m_callbacks.copy = [](const QString& text) { return GeneralMacPasteboard().writeString(text); };
    // A reveal problem arrives by signal, apart from the reveal call, and is matched by path so
    // that only the container this model last revealed is reported here. An empty path is rejected
    // first because m_revealedPath is itself empty when no reveal is outstanding. Clearing the
    // path makes one reveal report at most one problem, and the stored UDID ties the message to
    // the simulator it concerns.
    connect(&RevealProblems::shared(), &RevealProblems::failed, this, [this](const QString& path, const QString& message) {
        if (path.isEmpty() || path != m_revealedPath)
            return;
        m_revealedPath.clear();
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Info{message}}, m_revealedUDID);
    });
}

// Releases the gate directly, since finishActivity would also announce state changes from an
// object being destroyed. A coroutine that resumes later finds its QPointer null and returns
// before its own finishActivity, so the release has to happen here.
AppsViewModel::~AppsViewModel()
{
    // An operation cut short by the model's end must not leave the simulator held.
    if (m_heldMutationUDID)
        m_mutationGate.release(*m_heldMutationUDID, mutationOwnerTag());
}

// MARK: observed state

void AppsViewModel::setApps(QList<SimulatorApp> apps)
{
    // Like the setters below, hands the member, its new value and its change signal to
    // setObserved. Change these members through their setters, or observers won't hear of it.
    setObserved(this, m_apps, std::move(apps), &AppsViewModel::appsChanged);
}

void AppsViewModel::setListState(AppsListState state)
{
    setObserved(this, m_listState, std::move(state), &AppsViewModel::listStateChanged);
}

void AppsViewModel::setListedUDID(std::optional<QString> udid)
{
    // Names the simulator whose rows m_apps holds; nullopt means no listing is held. Code that
    // reads the rows for a simulator compares this with the selection first.
    setObserved(this, m_listedUDID, std::move(udid), &AppsViewModel::listedUDIDChanged);
}

void AppsViewModel::setListingNote(std::optional<QString> note)
{
    setObserved(this, m_listingNote, std::move(note), &AppsViewModel::listingNoteChanged);
}

void AppsViewModel::setSearchText(const QString& text)
{
    setObserved(this, m_searchText, text, &AppsViewModel::searchTextChanged);
}

void AppsViewModel::setFilter(SimulatorAppFilter filter)
{
    setObserved(this, m_filter, filter, &AppsViewModel::filterChanged);
}

void AppsViewModel::setSelectedBundleIdentifier(const std::optional<QString>& bundleIdentifier)
{
    setObserved(this, m_selectedBundleIdentifier, bundleIdentifier, &AppsViewModel::selectedBundleIdentifierChanged);
}

void AppsViewModel::setActivity(std::optional<SimulatorAppActivity> activity)
{
    setObserved(this, m_activity, std::move(activity), &AppsViewModel::activityChanged);
}

void AppsViewModel::setPendingUninstall(const std::optional<PendingAppUninstall>& pending)
{
    setObserved(this, m_pendingUninstall, pending, &AppsViewModel::pendingUninstallChanged);
}

void AppsViewModel::setRefreshGeneration(int generation)
{
    setObserved(this, m_refreshGeneration, generation, &AppsViewModel::refreshGenerationChanged);
}

void AppsViewModel::setHeldMutationUDID(std::optional<QString> udid)
{
    setObserved(this, m_heldMutationUDID, std::move(udid), &AppsViewModel::heldMutationUDIDChanged);
}

void AppsViewModel::setOpenInSandbox(std::function<void(const QString&)> openInSandbox)
{
    // An empty function becomes one that does nothing, so openInSandboxBrowser can call the member
    // without a test. Two std::function values can't be compared with each other, so the signal
    // goes out on each set.
    m_openInSandbox = openInSandbox ? std::move(openInSandbox) : [](const QString&) {
    };
    emit openInSandboxChanged();
}

void AppsViewModel::setOutcome(std::optional<SimulatorAppOutcome> outcome, std::optional<QString> simulatorUDID)
{
    // Both change before either is announced, so a reader never sees one without the other.
    const bool outcomeChanged = m_outcome != outcome;
    // Both comparisons have to be made before the moves below overwrite the old values.
    const bool udidChanged = m_outcomeSimulatorUDID != simulatorUDID;
    m_outcome = std::move(outcome);
    m_outcomeSimulatorUDID = std::move(simulatorUDID);
    // The local flag hides the signal of the same name, hence the explicit this-> in the emit.
    if (outcomeChanged)
        emit this->outcomeChanged();
    if (udidChanged)
        emit outcomeSimulatorUDIDChanged();
}

// Leaves the list state alone: each caller follows with the state that fits, such as Idle after a
// change of selection or Failed after an error.
void AppsViewModel::clearListing()
{
    setApps({});
    setListedUDID(std::nullopt);
    setSelectedBundleIdentifier(std::nullopt);
    setListingNote(std::nullopt);
}

// MARK: derived values

std::optional<SimulatorDevice> AppsViewModel::targetDevice() const
{
    // Gives a device only while the selected simulator is among the booted ones and its own state
    // says booted too. A simulator that is selected but shut down gives nullopt, which targetError
    // turns into SimulatorNotBooted.
    const std::optional<QString> selected = m_selection.selectedSimulatorUDID();
    if (!selected)
        return std::nullopt;
    for (const SimulatorDevice& device : m_selection.simulatorDiscovery().bootedDevices())
        if (device.udid == *selected && device.state == SimulatorState::booted)
            return device;
    return std::nullopt;
}

std::optional<SimulatorAppError> AppsViewModel::targetError() const
{
    // The order matters: a problem with the target means the simulator's state isn't known, so it
    // is reported before the checks that would claim nothing is selected or booted.
    if (const std::optional<QString> problem = m_selection.targetProblem())
        return E::SimulatorStateUnknown{*problem};
    if (!m_selection.selectedSimulatorUDID())
        return E::NoSimulatorSelected{};
    if (!targetDevice())
        return E::SimulatorNotBooted{};
    return std::nullopt;
}

bool AppsViewModel::canStartOperation() const
{
    // The same two conditions that beginActivity tests. The mutation gate isn't consulted, so an
    // install or uninstall can still be turned away as busy after this answers true.
    return !m_activity && !targetError();
}

std::optional<SimulatorApp> AppsViewModel::selectedApp() const
{
    // Between a change of selection and the next sync or refresh, the rows may still belong to the
    // earlier simulator. Comparing the UDIDs keeps such a row from being taken for an app of the
    // new one.
    if (!m_selectedBundleIdentifier || m_listedUDID != m_selection.selectedSimulatorUDID())
        return std::nullopt;
    for (const SimulatorApp& app : m_apps)
        if (app.bundleIdentifier == *m_selectedBundleIdentifier)
            return app;
    return std::nullopt;
}

QList<SimulatorApp> AppsViewModel::visibleApps() const
{
    // Blanks around the query are ignored, and a query of blanks alone filters nothing. Otherwise
    // the folded query must occur somewhere in the folded name or bundle identifier: " CAFE "
    // finds an app named "Café".
    const QString query = m_searchText.trimmed();
    const QString foldedQuery = folded(query);
    // Positions are gathered first and apps copied only at the end, so a search that drops nothing
    // copies no app. Ascending positions also keep the list order.
    std::vector<qsizetype> kept;
    kept.reserve(std::size_t(m_apps.size()));
    for (qsizetype i = 0; i < m_apps.size(); ++i) {
        const SimulatorApp& app = m_apps[i];
        if (!SimulatorAppFilters::keeps(m_filter, app))
            continue;
        if (!query.isEmpty() && !folded(appName(app)).contains(foldedQuery)
            && !folded(app.bundleIdentifier).contains(foldedQuery))
            continue;
        kept.push_back(i);
    }
    // Every app kept: the list itself, shared rather than copied app by app (a simulator may hold
    // thousands).
    if (qsizetype(kept.size()) == m_apps.size())
        return m_apps;
    QList<SimulatorApp> visible;
    visible.reserve(qsizetype(kept.size()));
    for (const qsizetype i : kept)
        visible.append(m_apps[i]);
    return visible;
}

std::optional<SimulatorAppOutcome> AppsViewModel::visibleOutcome() const
{
    // An outcome for another simulator is hidden, not erased, and shows again if that simulator is
    // selected while it still stands. Two empty UDIDs are equal, so an outcome set with no
    // simulator selected is visible while none is.
    if (m_outcomeSimulatorUDID != m_selection.selectedSimulatorUDID())
        return std::nullopt;
    return m_outcome;
}

QString AppsViewModel::appName(const SimulatorApp& app)
{
    return app.label();
}

QString AppsViewModel::bundleName(const QUrl& appURL)
{
    // A folder URL may end in a slash, which would leave an empty last component.
    // "/Builds/Demo.app/" is cut to "/Builds/Demo.app", whose last component "Demo.app" gives
    // "Demo". The loop keeps at least one character, so the path "/" ends as an empty name.
    QString path = appURL.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // Only the last extension goes: "My.Demo.app" is "My.Demo"; a name that is only an extension stays.
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // A position of -1 means there is no dot and 0 means the name starts with its only dot, as in
    // ".app"; both leave the name whole.
    if (dot > 0)
        last.truncate(dot);
    return last;
}

std::optional<QString> AppsViewModel::listingNote(int unreadableEntryCount, int duplicateCount)
{
    // Each part appears only for a count of at least one and takes its own singular or plural: 1
    // and 3 give "1 unreadable entry skipped; 3 duplicate bundle IDs ignored".
    QStringList parts;
    if (unreadableEntryCount >= 1)
        parts << QString::number(unreadableEntryCount) + QStringLiteral(" unreadable entr")
                + (unreadableEntryCount == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
                + QStringLiteral(" skipped");
    if (duplicateCount >= 1)
        parts << QString::number(duplicateCount) + QStringLiteral(" duplicate bundle ID")
                + (duplicateCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" ignored");
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral("; "));
}

bool AppsViewModel::appSortsBefore(const SimulatorApp& a, const SimulatorApp& b)
{
    // Builds a collator for this one comparison. To sort a whole list use inListOrder, which
    // builds one collator and one key per name.
    return AppOrder()(a, b);
}

QList<SimulatorApp> AppsViewModel::inListOrder(QList<SimulatorApp> apps)
{
    return AppOrder().sorted(std::move(apps));
}

// MARK: the listing

void AppsViewModel::syncWithSelection()
{
    // The restore must come first, because both checks below compare against the selection it may
    // change.
    m_selection.restoreSimulatorSelectionIfNeeded();
    const std::optional<QString> selected = m_selection.selectedSimulatorUDID();
    // A confirmation belongs to the simulator it was asked for, so it is dropped once another one,
    // or none, is selected.
    if (m_pendingUninstall && (!selected || *selected != m_pendingUninstall->simulatorUDID))
        setPendingUninstall(std::nullopt);
    // Also true when nothing is listed and nothing is selected, in which case the list state stays
    // as it is. Past this point the list is only emptied and set idle; loading the new simulator's
    // apps takes a refresh.
    if (m_listedUDID == selected)
        return;
    clearListing();
    setListState(AppsListState{AppsListState::Idle{}});
}

QCoro::Task<void> AppsViewModel::refresh(std::stop_token stop)
{
    // The number is taken before any check or await, so even a refresh that fails at once outdates
    // those still running. If one started as 4 and another then takes 5, the first resumes, sees 5
    // instead of 4 and returns without touching the newer one's state.
    const int generation = m_refreshGeneration + 1;
    setRefreshGeneration(generation);
    const std::optional<QString> selected = m_selection.selectedSimulatorUDID();
    // Rows of another simulator go before the Loading state is announced, so they are never shown
    // as the ones being reloaded.
    if (m_listedUDID && m_listedUDID != selected)
        clearListing();
    // The test of selected also guards the dereference below. Rows already held are dropped on
    // this path, even those of the same simulator.
    if (const std::optional<SimulatorAppError> error = targetError(); !selected || error) {
        clearListing();
        setListState(AppsListState{AppsListState::Failed{error.value_or(E::NoSimulatorSelected{})}});
        co_return;
    }
    const QString udid = *selected;
    // The rows of an earlier listing of this simulator stay while it reloads.
    setListState(AppsListState{AppsListState::Loading{}});

    // The model may be destroyed while the listing is awaited. The QPointer then reads null, and
    // the local copy of the service doesn't depend on the model's own.
    const QPointer<AppsViewModel> self(this);
    const SimulatorAppService service = m_service;
    auto listing = service.listApps(udid, stop);
    const SimulatorAppService::Result<ListAppsParseResult> result = co_await listing;
    if (!self)
        co_return;
    // A newer listing, or another simulator chosen meanwhile: this answer is out of date.
    if (m_refreshGeneration != generation || m_selection.selectedSimulatorUDID() != udid)
        co_return;

    // The ordering works on its own copy of the apps and on a static function, so it needs nothing
    // from the model and may run apart from it. Awaiting it is a second chance for the model, the
    // generation or the selection to change, so all three are checked again before anything is
    // applied.
    if (result) {
        // Put in the list order once, rather than at every render.
        auto ordering = workOnListing<QList<SimulatorApp>>(isLongListing(result->apps),
                                                           [apps = result->apps] { return inListOrder(apps); });
        QList<SimulatorApp> ordered = co_await ordering;
        if (!self || m_refreshGeneration != generation || m_selection.selectedSimulatorUDID() != udid)
            co_return;
        setApps(std::move(ordered));
        setListedUDID(udid);
        setListState(AppsListState{AppsListState::Loaded{}});
        setListingNote(listingNote(result->unreadableEntryCount, int(result->duplicateBundleIdentifiers.size())));
        // The row selection survives a reload as long as its app is still listed. Otherwise it is
        // cleared, so that it doesn't name an app that is gone.
        if (m_selectedBundleIdentifier && std::none_of(m_apps.cbegin(), m_apps.cend(), [this](const SimulatorApp& app) {
                return app.bundleIdentifier == *m_selectedBundleIdentifier;
            }))
            setSelectedBundleIdentifier(std::nullopt);
        co_return;
    }
    // Cancelling isn't a failure. If rows of this simulator from an earlier listing are still held
    // the state returns to Loaded, otherwise to Idle, so the list isn't left in Loading.
    if (result.error().is<E::Cancelled>()) {
        if (m_listState.is<AppsListState::Loading>())
            setListState(m_listedUDID == udid ? AppsListState{AppsListState::Loaded{}}
                                              : AppsListState{AppsListState::Idle{}});
        co_return;
    }
    clearListing();
    setListState(AppsListState{AppsListState::Failed{result.error()}});
}

QCoro::Task<bool> AppsViewModel::refreshIfStillSelected(QString udid, std::stop_token stop)
{
    // The operation that asks for this reload may have run long enough for the selection to move
    // on; the new simulator's list is then left alone.
    if (m_selection.selectedSimulatorUDID() != udid)
        co_return false;
    const QPointer<AppsViewModel> self(this);
    auto refreshing = refresh(stop);
    co_await refreshing;
    // The pointer is tested before m_listState because refresh also returns when the model is
    // gone. A reload that failed, or was overtaken by one still loading, answers false.
    co_return self&& m_listState.is<AppsListState::Loaded>();
}

// MARK: operations

std::optional<AppsViewModel::Target> AppsViewModel::beginActivity(SimulatorAppOperation operation)
{
    // While an operation runs, a second one is dropped silently, leaving the first one's activity
    // and outcome as they are. On nullopt the caller must return without calling finishActivity,
    // which would end the operation that is running.
    if (m_activity)
        return std::nullopt;
    // Here the refusal is shown, tied to the selected simulator so that visibleOutcome lets it
    // through.
    if (const std::optional<SimulatorAppError> error = targetError()) {
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Failure{*error}}, m_selection.selectedSimulatorUDID());
        return std::nullopt;
    }
    const std::optional<SimulatorDevice> device = targetDevice();
    if (!device)
        return std::nullopt;
    // From here the slot is taken, and each path of the caller has to end in finishActivity unless
    // the model is gone. The returned copy of UDID and name keeps the operation on the simulator
    // it began with, even if the selection changes during an await.
    setActivity(SimulatorAppActivity{std::move(operation), device->udid, device->name});
    setOutcome(std::nullopt, std::nullopt);
    return Target{device->udid, device->name};
}

bool AppsViewModel::acquireMutationGate(const QString& udid)
{
    // Call this only after beginActivity has succeeded. The UDID is recorded only once the gate is
    // acquired, so on refusal finishActivity ends the activity without releasing another holder's
    // claim. After false the caller just returns, as the activity is over and the outcome set.
    if (m_mutationGate.acquire(udid, mutationOwnerTag())) {
        setHeldMutationUDID(udid);
        return true;
    }
    // Whoever holds it, this tool included, keeps it; nobody waits.
    finishActivity();
    setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Info{busyMessage()}}, udid);
    return false;
}

void AppsViewModel::finishActivity()
{
    // Ends any operation, gated or not: the release happens only when a UDID was recorded, and
    // clearing it keeps the destructor from releasing a second time.
    setActivity(std::nullopt);
    if (m_heldMutationUDID) {
        m_mutationGate.release(*m_heldMutationUDID, mutationOwnerTag());
        setHeldMutationUDID(std::nullopt);
    }
}

void AppsViewModel::applyPlainFailure(const SimulatorAppError& error, const QString& udid)
{
    // A cancelled operation leaves an empty banner instead of an error, since the caller asked for
    // it.
    if (error.is<E::Cancelled>())
        setOutcome(std::nullopt, std::nullopt);
    else
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Failure{error}}, udid);
}

void AppsViewModel::applyContainerFailure(const SimulatorAppError& error, const QString& name, bool dataContainer,
                                          const QString& udid)
{
    // An app without the wanted container is an ordinary answer, so it reads as information, for
    // example "Demo has no data container." Other errors take the plain path.
    if (error.is<E::ContainerUnavailable>())
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Info{name + QStringLiteral(" has no ")
                                                                 + containerWords(dataContainer) + QLatin1Char('.')}},
                   udid);
    else
        applyPlainFailure(error, udid);
}

void AppsViewModel::notifyAppsChanged()
{
    // Calls a local copy, so the function object stays alive until its own call returns.
    if (const auto onAppsChanged = m_callbacks.onAppsChanged)
        onAppsChanged();
}

QCoro::Task<void> AppsViewModel::launch(SimulatorApp app, std::stop_token stop)
{
    // The app and the stop token are taken by value, so the coroutine owns them across its awaits;
    // a reference could outlive the caller's object. The other operations do the same.
    const QString name = appName(app);
    const std::optional<Target> target = beginActivity({SimulatorAppOperation::Kind::launching, name});
    if (!target)
        co_return;
    // After the await no member may be touched until this pointer has been tested. The operations
    // below follow the same pattern.
    const QPointer<AppsViewModel> self(this);
    const SimulatorAppService service = m_service;
    auto launching = service.launch(app.bundleIdentifier, target->udid, stop);
    const auto result = co_await launching;
    if (!self)
        co_return;
    if (result) {
        QString message = QStringLiteral("Launched ") + name;
        // The process identifier is optional: with 4321 the message reads "Launched Demo (pid
        // 4321)", without one just "Launched Demo".
        if (result->processIdentifier)
            message += QStringLiteral(" (pid ") + QString::number(*result->processIdentifier) + QLatin1Char(')');
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Success{message}}, target->udid);
        finishActivity();
        co_return;
    }
    // The activity ends before the reload below, so a slow listing doesn't keep other operations
    // waiting.
    finishActivity();
    applyPlainFailure(result.error(), target->udid);
    if (result.error().is<E::LaunchFailed>()) {
        // The app may be gone from the simulator. The reload is not the caller's to cancel.
        auto reloading = refreshIfStillSelected(target->udid);
        co_await reloading;
    }
}

QCoro::Task<void> AppsViewModel::terminate(SimulatorApp app, std::stop_token stop)
{
    const QString name = appName(app);
    const std::optional<Target> target = beginActivity({SimulatorAppOperation::Kind::terminating, name});
    if (!target)
        co_return;
    const QPointer<AppsViewModel> self(this);
    const SimulatorAppService service = m_service;
    auto terminating = service.terminate(app.bundleIdentifier, target->udid, stop);
    const auto result = co_await terminating;
    if (!self)
        co_return;
    // An app that wasn't running is reported as information, since the state asked for already
    // holds. The branches don't suspend, so the one finishActivity after them serves all three.
    if (result)
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Success{QStringLiteral("Terminated ") + name}},
                   target->udid);
    else if (result.error().is<E::NothingToTerminate>())
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Info{name + QStringLiteral(" isn't running.")}},
                   target->udid);
    else
        applyPlainFailure(result.error(), target->udid);
    finishActivity();
}

QCoro::Task<void> AppsViewModel::install(QUrl appURL, std::stop_token stop)
{
    const QString name = bundleName(appURL);
    const std::optional<Target> target = beginActivity({SimulatorAppOperation::Kind::installing, name});
    // The activity is claimed before the gate, because a refused gate ends that activity itself;
    // nothing is left to undo here.
    if (!target || !acquireMutationGate(target->udid))
        co_return;
    // Anything but a local folder is refused by the service as no .app.
    const QString path = appURL.isLocalFile() ? appURL.toLocalFile() : QString();
    const QPointer<AppsViewModel> self(this);
    const SimulatorAppService service = m_service;
    auto installing = service.install(path, target->udid, stop);
    const auto result = co_await installing;
    if (!self)
        co_return;
    // Slot and gate are freed before the outcome is announced and the list reloaded, so neither
    // the listeners nor the listing run under the gate.
    finishActivity();
    if (result) {
        const QString installed = *result;
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Success{QStringLiteral("Installed ") + name
                                                                    + QStringLiteral(" on ") + target->name}},
                   target->udid);
        notifyAppsChanged();
        auto reloading = refreshIfStillSelected(target->udid);
        const bool reloaded = co_await reloading;
        if (!self)
            co_return;
        // The service answers with the installed app's bundle identifier. Its row is selected only
        // if the reload succeeded and lists it, so the selection doesn't point at a missing row.
        if (reloaded && std::any_of(m_apps.cbegin(), m_apps.cend(), [&installed](const SimulatorApp& app) {
                return app.bundleIdentifier == installed;
            }))
            setSelectedBundleIdentifier(installed);
        co_return;
    }
    if (result.error().is<E::Cancelled>()) {
        // A cut-short install may still have put the app on the simulator: look again.
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Info{cancelledInstallMessage()}}, target->udid);
        notifyAppsChanged();
        auto reloading = refreshIfStillSelected(target->udid);
        co_await reloading;
        co_return;
    }
    setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Failure{result.error()}}, target->udid);
}

QCoro::Task<void> AppsViewModel::confirmUninstall(PendingAppUninstall pending, std::stop_token stop)
{
    // The confirmation may come after the selection has moved. Uninstalling would then act on a
    // simulator the user no longer has in view, so it is refused before any activity starts, and
    // the refusal is tied to the simulator now selected so that it is visible.
    const std::optional<QString> selected = m_selection.selectedSimulatorUDID();
    if (!selected || *selected != pending.simulatorUDID) {
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Failure{E::StaleTarget{}}}, selected);
        co_return;
    }
    const QString name = appName(pending.app);
    const std::optional<Target> target = beginActivity({SimulatorAppOperation::Kind::uninstalling, name});
    if (!target || !acquireMutationGate(target->udid))
        co_return;
    const QPointer<AppsViewModel> self(this);
    const SimulatorAppService service = m_service;
    auto uninstalling = service.uninstall(pending.app, target->udid, stop);
    const auto result = co_await uninstalling;
    if (!self)
        co_return;
    finishActivity();
    if (result) {
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Success{QStringLiteral("Uninstalled ") + name}},
                   target->udid);
        notifyAppsChanged();
        auto reloading = refreshIfStillSelected(target->udid);
        co_await reloading;
        co_return;
    }
    applyPlainFailure(result.error(), target->udid);
    // Null for any other kind of error. Failures that leave no doubt about the app keep the list
    // as it is, without a reload.
    const auto* notConfirmed = result.error().as<E::UninstallNotConfirmed>();
    // Whether the app is still there is in doubt: look again.
    if ((notConfirmed && notConfirmed->bundleIdentifier == pending.app.bundleIdentifier)
        || result.error().is<E::Cancelled>()) {
        auto reloading = refreshIfStillSelected(target->udid);
        co_await reloading;
    }
}

QCoro::Task<void> AppsViewModel::openInSandboxBrowser(SimulatorApp app, std::stop_token stop)
{
    const QString name = appName(app);
    const std::optional<Target> target = beginActivity({SimulatorAppOperation::Kind::resolvingContainer, name});
    if (!target)
        co_return;
    const QPointer<AppsViewModel> self(this);
    const SimulatorAppService service = m_service;
    // The true asks for the data container, matching the one named in the failure message below.
    auto locating = service.containerURL(app.bundleIdentifier, target->udid, true, stop);
    const auto result = co_await locating;
    if (!self)
        co_return;
    finishActivity();
    if (!result) {
        applyContainerFailure(result.error(), name, true, target->udid);
        co_return;
    }
    // The callback receives only a bundle identifier, not a simulator. If the selection moved
    // during the await, the identifier would be handed on for the wrong one, so this ends as a
    // stale target.
    const std::optional<QString> selected = m_selection.selectedSimulatorUDID();
    if (selected != target->udid) {
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Failure{E::StaleTarget{}}}, selected);
        co_return;
    }
    // The container only had to exist; the Sandbox tool finds it again by itself.
    setOutcome(std::nullopt, std::nullopt);
    // Copied for the length of the call, so the running function survives if the member is set
    // again from inside it.
    const auto openInSandbox = m_openInSandbox;
    openInSandbox(app.bundleIdentifier);
}

QCoro::Task<void> AppsViewModel::revealContainer(SimulatorApp app, bool dataContainer, std::stop_token stop)
{
    const QString name = appName(app);
    const std::optional<Target> target = beginActivity({SimulatorAppOperation::Kind::resolvingContainer, name});
    if (!target)
        co_return;
    const QPointer<AppsViewModel> self(this);
    const SimulatorAppService service = m_service;
    auto locating = service.containerURL(app.bundleIdentifier, target->udid, dataContainer, stop);
    const auto result = co_await locating;
    if (!self)
        co_return;
    finishActivity();
    if (!result) {
        applyContainerFailure(result.error(), name, dataContainer, target->udid);
        co_return;
    }
    // The old outcome is cleared and the path and UDID recorded before the reveal call. A problem
    // reported during that call is then recognised by its path, and its message isn't wiped
    // afterwards.
    setOutcome(std::nullopt, std::nullopt);
    m_revealedPath = *result;
    m_revealedUDID = target->udid;
    m_callbacks.reveal(*result);
}

QCoro::Task<void> AppsViewModel::copyContainerPath(SimulatorApp app, bool dataContainer, std::stop_token stop)
{
    const QString name = appName(app);
    const std::optional<Target> target = beginActivity({SimulatorAppOperation::Kind::resolvingContainer, name});
    if (!target)
        co_return;
    const QPointer<AppsViewModel> self(this);
    const SimulatorAppService service = m_service;
    auto locating = service.containerURL(app.bundleIdentifier, target->udid, dataContainer, stop);
    const auto result = co_await locating;
    if (!self)
        co_return;
    finishActivity();
    if (!result) {
        applyContainerFailure(result.error(), name, dataContainer, target->udid);
        co_return;
    }
    // The outcome is tied to the simulator the path came from, so it stays hidden if another one
    // was selected during the await.
    if (m_callbacks.copy(*result))
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Success{
                       QStringLiteral("Copied ") + containerWords(dataContainer) + QStringLiteral(" path")}},
                   target->udid);
    else
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Info{clipboardFailureMessage()}}, target->udid);
}

void AppsViewModel::copyBundleIdentifier(const SimulatorApp& app)
{
    // Needs neither a booted simulator nor the activity slot, as it only copies text already at
    // hand, so it also works while an operation runs. With no simulator selected the outcome
    // carries no UDID and still shows.
    const std::optional<QString> selected = m_selection.selectedSimulatorUDID();
    if (m_callbacks.copy(app.bundleIdentifier))
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Success{QStringLiteral("Copied ") + app.bundleIdentifier}},
                   selected);
    else
        setOutcome(SimulatorAppOutcome{SimulatorAppOutcome::Info{clipboardFailureMessage()}}, selected);
}

} // namespace quorvel

#include "moc_AppsViewModel.cpp"
