/*
 * Takes the browser from the shared selection to an open container, then through folder listings
 * and the changes made in them. openSession checks the selection, finds the container with simctl
 * and publishes a session at the root list; navigation edits the path stack, and loadCurrentFolder
 * reads its last entry on a worker. A file action first awaits validatedContainer and works on the
 * container that returns; one that changes files then lists the folder again. Shown state is set
 * through setters that pass its signal to setObserved. Other calls can run during a co_await, so
 * code that goes on to use members first checks a QPointer to the model and, where a result may be
 * out of date, the counters.
 */
#include "tools/sandbox/SandboxBrowserViewModel.h"

#include "tools/sandbox/SandboxListingView.h"

#include "platform/BackgroundWork.h"
#include "platform/Observed.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <sys/stat.h>

namespace quorvel {

namespace {

// Matches by container-relative path and returns a copy, so a selection can be carried over to a
// fresh listing even when the item's size or date has changed. No match gives nullopt, which
// callers pass on to clear the selection.
std::optional<SandboxItem> itemWithPath(const QList<SandboxItem>& items, const QString& relativePath)
{
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const SandboxItem& item) { return item.relativePath == relativePath; });
    if (found == items.end())
        return std::nullopt;
    return *found;
}

} // namespace

// Holds the selection by reference, so it must outlive the model; the two services are owned
// copies.
SandboxBrowserViewModel::SandboxBrowserViewModel(SharedTargetSelection& fileBridge,
                                                 SimulatorContainerService containerService,
                                                 SandboxFileSystemService fileSystemService, QObject* parent)
    : QObject(parent), m_fileBridge(fileBridge), m_containerService(std::move(containerService)),
      m_fileSystemService(std::move(fileSystemService))
{ }

SandboxBrowserViewModel::~SandboxBrowserViewModel() = default;

// MARK: observed fields

void SandboxBrowserViewModel::setSession(std::optional<SandboxSession> session)
{
    setObserved(this, m_session, std::move(session), &SandboxBrowserViewModel::sessionChanged);
}

void SandboxBrowserViewModel::setPathStack(QStringList stack)
{
    setObserved(this, m_pathStack, std::move(stack), &SandboxBrowserViewModel::pathStackChanged);
}

void SandboxBrowserViewModel::setCurrentListing(SandboxLoadState listing)
{
    // Points into m_currentListing, so it may be read only before setObserved puts the new listing
    // there.
    const auto* shown = m_currentListing.as<SandboxLoadState::Loaded>();
    // A big listing is freed on a worker, also while no panel shows it: 200,000 items took the
    // main thread a tenth of a second. Kept until the listing view has let go of its own copy, so
    // that no last copy goes on this thread.
    std::optional<SandboxLoadState> bigListing;
    // The copy shares the QList's data, so taking it is cheap however long the listing is. A
    // listing below the limit is simply freed here.
    if (shown && shown->items.size() >= SandboxListingModel::bigListing)
        bigListing = m_currentListing;
    setObserved(this, m_currentListing, std::move(listing), &SandboxBrowserViewModel::currentListingChanged);
    // std::exchange empties the local as the value is handed over, so this frame has no share of
    // the items left when it returns. Doing this before setObserved would leave m_currentListing
    // with a share to free on this thread.
    if (bigListing)
        BackgroundWork::letGo(*std::exchange(bigListing, std::nullopt), /*handBack=*/true);
}

void SandboxBrowserViewModel::setSelectedItem(std::optional<SandboxItem> item)
{
    setObserved(this, m_selectedItem, std::move(item), &SandboxBrowserViewModel::selectedItemChanged);
}

void SandboxBrowserViewModel::setOperationError(std::optional<SandboxError> error)
{
    setObserved(this, m_operationError, std::move(error), &SandboxBrowserViewModel::operationErrorChanged);
}

// MARK: the target

bool SandboxBrowserViewModel::isBooted(const QString& udid) const
{
    // Asked anew at each call, as a simulator can shut down during a session. The local matters:
    // begin and end must come from the same list.
    const QList<SimulatorDevice> booted = m_fileBridge.simulatorDiscovery().bootedDevices();
    return std::any_of(booted.begin(), booted.end(),
                       [&](const SimulatorDevice& device) { return device.udid == udid; });
}

// The strings are taken by value because the coroutine may outlive the caller's arguments. False
// has several meanings: the app is not listed, no list for this simulator could be had, or the
// model went away. Callers ask appListProblem to tell a time-out from a missing app.
QCoro::Task<bool> SandboxBrowserViewModel::isInstalled(QString udid, QString bundleIdentifier)
{
    // An app list of another simulator, or of none, says nothing about this one: wait for its own.
    if (m_fileBridge.appDiscovery().loadedForUDID() != udid) {
        // Set before the wait, since the model can be destroyed while the app list loads; after
        // that not even m_fileBridge may be read.
        const QPointer<SandboxBrowserViewModel> self(this);
        auto listing = m_fileBridge.refreshApps(udid);
        co_await listing;
        if (!self)
            co_return false;
    }
    const SimulatorAppDiscoveryService& discovery = m_fileBridge.appDiscovery();
    // The refresh may have failed, or the list may have been loaded for another simulator
    // meanwhile, so its owner is checked again before the apps are searched.
    if (discovery.loadedForUDID() != udid)
        co_return false;
    // Every listed app counts, system apps included: they have containers too.
    const QList<SimulatorApp>& apps = discovery.apps();
    co_return std::any_of(apps.begin(), apps.end(),
                          [&](const SimulatorApp& app) { return app.bundleIdentifier == bundleIdentifier; });
}

// Keeps two failures apart: a time-out becomes NotAnswering with the time waited, anything else
// becomes ContainerUnavailable with the bundle identifier.
QCoro::Task<std::expected<QString, SandboxError>> SandboxBrowserViewModel::lookUpContainer(QString udid,
                                                                                         QString bundleIdentifier) const
{
    // The client copies its closure before the child runs; nothing of this model is read after.
    const SimctlClient simctl = m_containerService.simctl;
    auto running = simctl.run(SimctlClient::containerArguments(udid, bundleIdentifier, true));
    const ProcessRunner::Result result = co_await running;
    // Other run errors fall through with container left empty and are reported as
    // ContainerUnavailable below.
    if (!result) {
        if (const auto* timedOut = result.error().as<ProcessRunnerError::TimedOut>())
            co_return std::unexpected(SandboxError::NotAnswering{timedOut->after});
    }
    std::optional<QString> container;
    // The exit status is checked before the output is read, so what a failed command printed is
    // never taken for a path.
    if (result && result->succeeded())
        container = SimulatorContainerService::containerURL(result->stdoutData);
    if (!container)
        co_return std::unexpected(SandboxError::ContainerUnavailable{bundleIdentifier});
    co_return *container;
}

// Both callers ask this right after isInstalled said no, and fall back to AppNotInstalled when it
// returns nothing.
std::optional<SandboxError> SandboxBrowserViewModel::appListProblem(const QString& udid) const
{
    // Only a listing that ran past its time-out says nothing of whether the app is there.
    const SimulatorAppDiscoveryService& discovery = m_fileBridge.appDiscovery();
    // Once a list has been loaded for this simulator, it answers the question itself and a
    // recorded failure no longer matters.
    if (discovery.loadedForUDID() == udid || !discovery.lastFailure())
        return std::nullopt;
    if (const auto* timedOut = discovery.lastFailure()->as<ProcessRunnerError::TimedOut>())
        return SandboxError::NotAnswering{timedOut->after};
    return std::nullopt;
}

// MARK: session

QCoro::Task<void> SandboxBrowserViewModel::openSession()
{
    // Counted before any wait. The session generation rises only after the app check, so two opens
    // waiting for the app list could not be told apart by it. With attempts 1 and 2 both waiting,
    // the first resumes, finds m_openAttempts at 2 and leaves.
    const int attempt = ++m_openAttempts;
    const std::optional<QString> udid = m_fileBridge.selectedSimulatorUDID();
    // Tested before the missing and the unbooted simulator, because while the state is unknown
    // neither of those answers would mean anything.
    if (const std::optional<QString> problem = m_fileBridge.targetProblem()) {
        resetSession(SandboxError::SimulatorStateUnknown{*problem});
        co_return;
    }
    if (!udid) {
        resetSession(SandboxError::NoSimulatorSelected{});
        co_return;
    }
    if (!isBooted(*udid)) {
        resetSession(SandboxError::SimulatorNotBooted{});
        co_return;
    }
    const std::optional<QString> bundleIdentifier = m_fileBridge.selectedBundleIdentifier();
    if (!bundleIdentifier) {
        resetSession(SandboxError::NoAppSelected{});
        co_return;
    }
    const QPointer<SandboxBrowserViewModel> self(this);
    // Catches a resetSession during the wait, which raises the generation but does not count as an
    // attempt.
    const int generationBefore = m_sessionGeneration;
    auto checking = isInstalled(*udid, *bundleIdentifier);
    const bool installed = co_await checking;
    // A wait for the app list may have been overtaken by another open or a reset.
    if (!self || attempt != m_openAttempts || generationBefore != m_sessionGeneration)
        co_return;
    // A no may come from a list that timed out; the user then sees NotAnswering instead of being
    // told that the app is missing.
    if (!installed) {
        resetSession(appListProblem(*udid).value_or(SandboxError::AppNotInstalled{*bundleIdentifier}));
        co_return;
    }

    // Raised before the lookup, so an earlier lookup still running drops its result. The same
    // number is stored in the new session, where folder loads and validatedContainer compare it to
    // notice a replaced session.
    const int generation = ++m_sessionGeneration;
    // The old session, path and selection stay while the lookup runs.
    setCurrentListing(SandboxLoadState::Loading{});
    auto lookup = lookUpContainer(*udid, *bundleIdentifier);
    const std::expected<QString, SandboxError> container = co_await lookup;
    // The attempt count is left out on purpose here: a newer open still waiting for its app list
    // does not hold this one back, and replaces this session once its own check has passed.
    if (!self || m_sessionGeneration != generation)
        co_return;
    if (!container) {
        setSession(std::nullopt);
        setCurrentListing(SandboxLoadState::Failure{container.error()});
        co_return;
    }
    // Held from here on: every listing and change of this session goes through this descriptor.
    auto held = ContainerRoot::open(*container);
    // A container that could not be opened does not stop the session: the root list needs no disk
    // access, and reachContainer tries again, and reports the error, when a folder is first
    // reached.
    setSession(SandboxSession{.simulatorUDID = *udid,
                              .bundleIdentifier = *bundleIdentifier,
                              .containerURL = *container,
                              .container = held ? std::optional<ContainerRoot>(std::move(*held)) : std::nullopt,
                              .generation = generation});
    setPathStack({});
    setSelectedItem(std::nullopt);
    setOperationError(std::nullopt);
    // Set last, so whoever reacts to currentListingChanged already finds the new session, path and
    // selection. The load token is not raised here; a folder load of the old session is dropped
    // because its generation differs.
    setCurrentListing(SandboxLoadState::Loaded{SandboxItem::rootItems()});
}

// Besides clearing the session, this shows the reason in place of the listing, as a Failure state
// and not as an operationError.
void SandboxBrowserViewModel::resetSession(const SandboxError& error)
{
    // With no session and this very error on show there is nothing left to end. A running lookup
    // is not missed by this return, since openSession puts Loading on show before it starts one.
    if (!m_session && m_currentListing == SandboxLoadState(SandboxLoadState::Failure{error}))
        return;
    ++m_sessionGeneration; // a lookup still running is dropped
    setSession(std::nullopt);
    setPathStack({});
    setSelectedItem(std::nullopt);
    setOperationError(std::nullopt);
    setCurrentListing(SandboxLoadState::Failure{error});
}

// MARK: navigation and listing

void SandboxBrowserViewModel::showRootList()
{
    ++m_loadToken; // a listing still on its way is dropped
    setCurrentListing(SandboxLoadState::Loaded{SandboxItem::rootItems()});
}

// A QCoro task starts at once and runs to its first real wait before the call returns, so Loading
// or the root list is already set by then. Dropping the task object does not stop the coroutine.
void SandboxBrowserViewModel::startLoadingCurrentFolder()
{
    // Runs on by itself on the main thread; the tokens decide which result applies.
    [[maybe_unused]] auto loading = loadCurrentFolder();
}

QCoro::Task<void> SandboxBrowserViewModel::loadCurrentFolder()
{
    if (!m_session)
        co_return;
    // Raised before the test for the root, so that arriving at the root also outdates a folder
    // load still under way.
    const int token = ++m_loadToken;
    if (m_pathStack.isEmpty()) {
        setCurrentListing(SandboxLoadState::Loaded{SandboxItem::rootItems()});
        co_return;
    }
    const int generation = m_session->generation;
    const QString relativePath = m_pathStack.last();
    // Remembered by path, because the reload replaces the items; the match is looked up again in
    // the new listing.
    const std::optional<QString> selectedPath =
        m_selectedItem ? std::optional<QString>(m_selectedItem->relativePath) : std::nullopt;
    setCurrentListing(SandboxLoadState::Loading{});
    // Copied here because the worker must not read the model's members.
    const bool showHidden = m_showHiddenFiles;

    // A starting value only: a failed resolve or the worker's answer replaces it before it is
    // read.
    std::expected<QList<SandboxItem>, SandboxError> listing = std::unexpected(SandboxError::StaleSession{});
    // An error from reaching the container is passed on through folder, so one test below handles
    // both failures. Resolving happens on this thread; only the reading of the folder's contents
    // goes to the worker.
    auto container = reachContainer(relativePath);
    auto folder = container
        ? m_fileSystemService.resolveEntry(relativePath, *container, SandboxPathExpectation::folder)
        : std::expected<SandboxFileSystemService::ResolvedEntry, SandboxError>(std::unexpected(container.error()));
    if (!folder) {
        listing = std::unexpected(folder.error());
    } else {
        const QPointer<SandboxBrowserViewModel> self(this);
        // The closure owns copies of the service, the entry and the path, so the read can finish
        // even when the model is gone.
        auto reading = runInBackground<std::expected<QList<SandboxItem>, SandboxError>>(
            [service = m_fileSystemService, entry = *folder, relativePath, showHidden] {
                return service.listContents(entry, relativePath, showHidden);
            });
        listing = co_await reading;
        if (!self)
            co_return;
    }
    // If one folder is opened with token 5 and another with token 6 before the first answers, the
    // first finds 6 and leaves the listing alone; the second finds its own token and shows its
    // result. The generation covers a session replaced in between, which does not raise the token.
    if (m_loadToken != token || !m_session || m_session->generation != generation)
        co_return;
    if (!listing) {
        setCurrentListing(SandboxLoadState::Failure{listing.error()});
        co_return;
    }
    if (listing->isEmpty())
        setCurrentListing(SandboxLoadState::Empty{});
    else
        setCurrentListing(SandboxLoadState::Loaded{*listing});
    // Follows the listing, so a selected item is one of those on show. It also runs for an empty
    // folder, where it clears the selection; after a failed load the selection is left as it was.
    setSelectedItem(selectedPath ? itemWithPath(*listing, *selectedPath) : std::nullopt);
}

QCoro::Task<void> SandboxBrowserViewModel::refresh()
{
    if (m_pathStack.isEmpty()) {
        showRootList();
        co_return;
    }
    // Awaited, unlike in the navigation methods, so the caller's task ends when the load has been
    // applied or dropped.
    auto loading = loadCurrentFolder();
    co_await loading;
}

void SandboxBrowserViewModel::openFolder(const SandboxItem& item)
{
    if (item.kind != SandboxItemKind::directory || item.isSymbolicLink)
        return;
    // The item's path is already relative to the container, so it is added whole: from
    // ["Documents"], opening "Documents/Logs" gives ["Documents", "Documents/Logs"].
    // loadCurrentFolder relies on this when it uses the last entry alone.
    setPathStack(m_pathStack + QStringList{item.relativePath});
    setSelectedItem(std::nullopt);
    startLoadingCurrentFolder();
}

void SandboxBrowserViewModel::navigateUp()
{
    if (m_pathStack.isEmpty())
        return;
    // Edited as a copy and handed to setPathStack, so that the change is announced.
    QStringList stack = m_pathStack;
    stack.removeLast();
    setPathStack(stack);
    setSelectedItem(std::nullopt);
    if (!m_pathStack.isEmpty())
        startLoadingCurrentFolder();
    else
        showRootList();
}

void SandboxBrowserViewModel::navigate(int level)
{
    // The level is an index into the path stack, so the root cannot be reached this way. With
    // three entries, 0 keeps the outermost one, 2 keeps all three and reloads, and 3 or -1 does
    // nothing.
    if (level < 0 || level >= m_pathStack.size())
        return;
    setPathStack(m_pathStack.first(level + 1));
    setSelectedItem(std::nullopt);
    startLoadingCurrentFolder();
}

void SandboxBrowserViewModel::setShowHiddenFiles(bool show)
{
    // The new value has to be in place before the load starts, because loadCurrentFolder copies it
    // for the worker.
    if (!setObserved(this, m_showHiddenFiles, show, &SandboxBrowserViewModel::showHiddenFilesChanged))
        return;
    // The root list has no hidden entries.
    if (!m_pathStack.isEmpty())
        startLoadingCurrentFolder();
}

std::expected<ContainerRoot, SandboxError> SandboxBrowserViewModel::reachContainer(const QString& relativePath)
{
    if (!m_session)
        return std::unexpected(SandboxError::StaleSession{});
    // Happens when the container could not be opened along with the session. A failure is not
    // remembered, so the next call tries again.
    if (!m_session->container) {
        auto opened = SandboxFileSystemService::openContainer(m_session->containerURL, relativePath);
        if (!opened)
            return std::unexpected(opened.error());
        // The same session, now holding its container: nothing that shows changes.
        m_session->container = std::move(*opened);
    }
    return *m_session->container;
}

// Being const, this does not open the container: a session that does not hold one yet gives
// nothing until a load or a file action has reached it.
std::optional<QString> SandboxBrowserViewModel::resolvedURL(const SandboxItem& item) const
{
    if (!m_session || !m_session->container)
        return std::nullopt;
    auto resolved =
        m_fileSystemService.resolve(item.relativePath, *m_session->container, SandboxPathExpectation::existingItem);
    if (!resolved)
        return std::nullopt;
    return *resolved;
}

// MARK: file actions

QCoro::Task<std::expected<ContainerRoot, SandboxError>>
SandboxBrowserViewModel::validatedContainer(QString relativePath)
{
    // A copy, since m_session can be replaced during the waits below; the later checks must
    // compare with the session the action began on.
    const std::optional<SandboxSession> session = m_session;
    if (!session)
        co_return std::unexpected(SandboxError::StaleSession{});
    // A selection that has become empty differs too and is reported as stale. The checks that need
    // no wait come first.
    if (m_fileBridge.selectedSimulatorUDID() != session->simulatorUDID
        || m_fileBridge.selectedBundleIdentifier() != session->bundleIdentifier)
        co_return std::unexpected(SandboxError::StaleSession{});
    if (const std::optional<QString> problem = m_fileBridge.targetProblem())
        co_return std::unexpected(SandboxError::SimulatorStateUnknown{*problem});
    if (!isBooted(session->simulatorUDID))
        co_return std::unexpected(SandboxError::SimulatorNotBooted{});
    const QPointer<SandboxBrowserViewModel> self(this);
    auto checking = isInstalled(session->simulatorUDID, session->bundleIdentifier);
    const bool installed = co_await checking;
    if (!self)
        co_return std::unexpected(SandboxError::StaleSession{});
    if (!installed)
        co_return std::unexpected(appListProblem(session->simulatorUDID)
                                      .value_or(SandboxError::AppNotInstalled{session->bundleIdentifier}));
    // Asked of simctl again for each action, as the path kept in the session may be from before a
    // reinstall.
    auto lookup = lookUpContainer(session->simulatorUDID, session->bundleIdentifier);
    const std::expected<QString, SandboxError> container = co_await lookup;
    if (!self)
        co_return std::unexpected(SandboxError::StaleSession{});
    if (!container)
        co_return std::unexpected(container.error());
    if (*container != session->containerURL) {
        // The app was reinstalled: show the new container's root, and touch neither.
        auto reopening = openSession();
        co_await reopening;
        co_return std::unexpected(SandboxError::StaleSession{});
    }
    // The folder the session holds; one reached for the first time is held by it from now on.
    const bool current = m_session && m_session->generation == session->generation;
    // Three cases: the session already held its container when the action began; it did not, but
    // is still the current one, so reachContainer opens and keeps it; or it was replaced during
    // the waits, and the container is opened for this call alone, so that nothing is stored in the
    // newer session.
    const auto held = session->container ? std::expected<ContainerRoot, SandboxError>(*session->container)
        : current                        ? reachContainer(relativePath)
                                         : SandboxFileSystemService::openContainer(session->containerURL, relativePath);
    if (!held)
        co_return std::unexpected(held.error());
    if (const auto refusal = SandboxFileSystemService::movedRefusal(*held, relativePath)) {
        // The same path leads to another folder now (a folder above it swapped, the container made
        // anew): as for a reinstall, the new one is shown from its root, and neither is touched.
        if (refusal->is<SandboxError::StaleSession>()) {
            auto reopening = openSession();
            co_await reopening;
        }
        // Reads only a local, because the model may have gone while the session was reopened.
        // Refusals other than StaleSession come here without reopening anything.
        co_return std::unexpected(*refusal);
    }
    co_return *held;
}

// Item and name are taken by value: the listing that the item came from can be replaced during the
// waits.
QCoro::Task<void> SandboxBrowserViewModel::rename(SandboxItem item, QString newName)
{
    const QPointer<SandboxBrowserViewModel> self(this);
    auto checking = validatedContainer(item.relativePath);
    const auto container = co_await checking;
    if (!self)
        co_return;
    if (!container) {
        setOperationError(container.error());
        co_return;
    }
    // Works on the container just proven, not on m_session, which may have changed since.
    const auto renamed = m_fileSystemService.rename(item.relativePath, newName, *container);
    if (!renamed) {
        setOperationError(renamed.error());
        co_return;
    }
    auto loading = loadCurrentFolder();
    co_await loading;
    if (!self)
        co_return;
    // The reload looked for the old path, which is no longer listed, so the item is selected again
    // under its new one. If the folder could not be listed, the selection is left alone.
    if (const auto* loaded = m_currentListing.as<SandboxLoadState::Loaded>())
        setSelectedItem(itemWithPath(loaded->items, renamed->relativePath));
}

QCoro::Task<void> SandboxBrowserViewModel::deleteItem(SandboxItem item)
{
    const QPointer<SandboxBrowserViewModel> self(this);
    auto checking = validatedContainer(item.relativePath);
    const auto container = co_await checking;
    if (!self)
        co_return;
    if (!container) {
        setOperationError(container.error());
        co_return;
    }
    if (const auto deleted = m_fileSystemService.deleteItem(item.relativePath, *container); !deleted) {
        setOperationError(deleted.error());
        co_return;
    }
    // Cleared before the reload, so the deleted item does not stay selected while the folder
    // loads, or after a load that fails.
    if (m_selectedItem && m_selectedItem->relativePath == item.relativePath)
        setSelectedItem(std::nullopt);
    auto loading = loadCurrentFolder();
    co_await loading;
}

QCoro::Task<void> SandboxBrowserViewModel::replace(SandboxItem item, QString replacementPath)
{
    const QPointer<SandboxBrowserViewModel> self(this);
    auto checking = validatedContainer(item.relativePath);
    const auto container = co_await checking;
    if (!self)
        co_return;
    if (!container) {
        setOperationError(container.error());
        co_return;
    }
    if (const auto replaced = m_fileSystemService.replace(item.relativePath, replacementPath, *container); !replaced) {
        setOperationError(replaced.error());
        co_return;
    }
    // The path is unchanged, so the reload finds a selected item again and swaps in its new
    // details.
    auto loading = loadCurrentFolder();
    co_await loading;
}

QCoro::Task<QList<SandboxBrowserViewModel::ImportOutcome>> SandboxBrowserViewModel::importItems(QStringList sourceURLs)
{
    if (sourceURLs.isEmpty())
        co_return {};
    // The root list is made up and not a folder read from disk, so there is nowhere to import to.
    // This check also makes the call to last() below valid.
    if (m_pathStack.isEmpty()) {
        setOperationError(SandboxError::UnsupportedItem{QStringLiteral("Open a folder first.")});
        co_return {};
    }
    const QPointer<SandboxBrowserViewModel> self(this);
    auto checking = validatedContainer(m_pathStack.last());
    const auto container = co_await checking;
    if (!self)
        co_return {};
    if (!container) {
        // Reported twice: as the browser's error, and as one failed outcome per source, so that
        // the caller still gets an answer for each file.
        setOperationError(container.error());
        QList<ImportOutcome> refused;
        for (const QString& source : sourceURLs)
            refused.append(ImportOutcome{QUuid::createUuid(), source, std::unexpected(container.error())});
        co_return refused;
    }
    if (m_pathStack.isEmpty()) // the session was replaced while it was checked
        co_return {};
    auto importing = m_fileSystemService.importItems(sourceURLs, m_pathStack.last(), *container);
    const QList<ImportOutcome> outcomes = co_await importing;
    // The import has taken place even though the model is gone, so its outcomes are still
    // returned.
    if (!self)
        co_return outcomes;
    // Done whatever the outcomes say, as some sources may have arrived while others failed.
    auto loading = loadCurrentFolder();
    co_await loading;
    co_return outcomes;
}

QCoro::Task<std::expected<void, SandboxError>> SandboxBrowserViewModel::exportItem(SandboxItem item,
                                                                                   QString destination)
{
    const QPointer<SandboxBrowserViewModel> self(this);
    auto checking = validatedContainer(item.relativePath);
    const auto container = co_await checking;
    // May come before the check of self, since it reads only the local result.
    if (!container)
        co_return std::unexpected(container.error());
    if (!self)
        co_return std::unexpected(SandboxError::StaleSession{});
    auto resolved =
        m_fileSystemService.resolveEntry(item.relativePath, *container, SandboxPathExpectation::existingItem);
    if (!resolved)
        co_return std::unexpected(resolved.error());
    // Decided by the kind found on disk now, not by the one in the listing, which may be older.
    if (resolved->kind == SandboxExistingItemKind::directory)
        co_return std::unexpected(
            SandboxError::UnsupportedItem{QStringLiteral("Exporting a folder isn't supported yet.")});
    struct stat existing { };
    // encodeName turns the path into the bytes that the system call takes. An existing destination
    // is refused, not overwritten, and the error carries just the last part: "notes.txt" for
    // "/tmp/notes.txt".
    if (::stat(QFile::encodeName(destination).constData(), &existing) == 0)
        co_return std::unexpected(SandboxError::DestinationExists{QFileInfo(destination).fileName()});
    // No reload follows, as an export leaves the browsed folder unchanged.
    auto exporting = m_fileSystemService.exportItem(*resolved, destination);
    co_return co_await exporting;
}

} // namespace quorvel

#include "moc_SandboxBrowserViewModel.cpp"
