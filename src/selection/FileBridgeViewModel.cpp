/*
 * Holds the chosen simulator and app and runs file transfers into that target. A choice goes
 * through private setters that recompute the derived status and app before they emit; it is then
 * written to the selection store, and choosing a simulator also starts an app listing that may
 * drop the remembered app. Discovery signals feed the same recomputation. Two numbers guard
 * transfers: the current generation, raised by a start or an invalidation, and the in-flight
 * generation, set while the service runs. Progress shows only when both match its own number, a
 * result only when the current one does.
 */
#include "selection/FileBridgeViewModel.h"

#include "simulator/Simctl.h"

namespace quorvel {

namespace {

// The listing that follows a choice of simulator, and the forget step after it. Neither starter
// waits for it.
QCoro::Task<void> listAppsThenForget(QPointer<FileBridgeViewModel> model, QPointer<SimulatorAppDiscoveryService> discovery,
                                     QString udid)
{
    if (!discovery)
        co_return;
    auto listing = discovery->refresh(udid);
    co_await listing;
    // The model may have been destroyed during the wait, so the guarded pointer is tested here.
    // `udid` is this coroutine's own copy and still names the simulator that was listed, even if
    // the choice has moved on.
    if (model)
        model->forgetSelectedAppIfMissing(udid);
}

QCoro::Task<void> listApps(QPointer<SimulatorAppDiscoveryService> discovery, QString udid)
{
    if (!discovery)
        co_return;
    auto listing = discovery->refresh(udid);
    co_await listing;
}

} // namespace

FileBridgeViewModel::FileBridgeViewModel(SimulatorDiscoveryService& simulatorDiscovery,
                                         SimulatorAppDiscoveryService& appDiscovery, SimulatorSelectionStore selectionStore,
                                         FileBridgeService bridgeService, QObject* parent)
    : SharedTargetSelection(parent),
      m_simulatorDiscovery(simulatorDiscovery),
      m_appDiscovery(appDiscovery),
      m_selectionStore(selectionStore),
      m_bridgeService(std::move(bridgeService))
{
    // Devices may be known already, and the signal connected below tells only of later changes, so
    // the first status is computed here.
    m_targetStatus = SimulatorTargetStatus::resolve(std::nullopt, m_simulatorDiscovery.bootedDevices(),
                                                    m_simulatorDiscovery.devices());
    connect(&m_simulatorDiscovery, &SimulatorDiscoveryService::devicesChanged, this, &FileBridgeViewModel::updateTargetStatus);
    // The selected app depends both on the list and on the simulator it was loaded for, so either
    // signal recomputes it. A second run that finds the same app emits nothing.
    connect(&m_appDiscovery, &SimulatorAppDiscoveryService::appsChanged, this, &FileBridgeViewModel::updateSelectedApp);
    connect(&m_appDiscovery, &SimulatorAppDiscoveryService::loadedForUDIDChanged, this,
            &FileBridgeViewModel::updateSelectedApp);
    connect(&m_appDiscovery, &SimulatorAppDiscoveryService::listingRevisionChanged, this,
            &FileBridgeViewModel::appListingRevisionChanged);
}

FileBridgeViewModel::~FileBridgeViewModel()
{
    // A running transfer's coroutine holds its own reference to the task, so dropping this one
    // would not end it; it has to be asked to stop.
    if (m_activeTransfer)
        m_activeTransfer->cancel();
}

// MARK: shared selection

void FileBridgeViewModel::reconcileSimulatorSelection()
{
    const auto stored = m_selectionStore.storedSimulatorUDID();
    const QStringList booted = bootedSimulatorUDIDs();
    std::optional<QString> candidate = m_selectedSimulatorUDID;
    if (!candidate)
        candidate = stored;
    // A stored simulator wins even when it is not booted. With two booted and none stored, the
    // candidate stays empty and the choice is left open.
    if (!candidate && booted.size() == 1)
        candidate = booted.first();
    // Equal when a choice already exists or no candidate was found; the call then neither reloads
    // the app list nor rewrites the store.
    if (candidate != m_selectedSimulatorUDID)
        selectSimulator(candidate);
}

void FileBridgeViewModel::restoreSimulatorSelectionIfNeeded()
{
    if (m_selectedSimulatorUDID)
        return;
    if (const auto stored = m_selectionStore.storedSimulatorUDID()) {
        selectSimulator(stored);
        return;
    }
    // Reached only with nothing chosen and nothing stored, so what is left to find is a sole
    // booted simulator.
    reconcileSimulatorSelection();
}

void FileBridgeViewModel::selectSimulator(const std::optional<QString>& udid)
{
    // Must come before the setter, which overwrites the old value compared here. Choosing the same
    // simulator again leaves a running transfer visible but still reloads its app list.
    if (udid != m_selectedSimulatorUDID)
        invalidateTransfer();
    setSelectedSimulatorUDID(udid);
    if (udid) {
        m_selectionStore.storeSimulatorUDID(udid);
        setSelectedBundleIdentifier(m_selectionStore.storedBundleIdentifier(*udid));
        listAppsThenForget(this, &m_appDiscovery, *udid);
    } else {
        m_selectionStore.storeSimulatorUDID(std::nullopt);
        m_appDiscovery.clear();
        // Empties the app in the model only. Unlike selectApp with a simulator chosen, this writes
        // no app to the store.
        setSelectedBundleIdentifier(std::nullopt);
    }
}

void FileBridgeViewModel::selectApp(const std::optional<QString>& bundleIdentifier)
{
    if (bundleIdentifier != m_selectedBundleIdentifier)
        invalidateTransfer();
    setSelectedBundleIdentifier(bundleIdentifier);
    // The app is remembered per simulator; without one there is nothing to file it under, and the
    // choice lives only in this object.
    if (m_selectedSimulatorUDID)
        m_selectionStore.storeBundleIdentifier(bundleIdentifier, *m_selectedSimulatorUDID);
}

void FileBridgeViewModel::forgetSelectedAppIfMissing(const QString& udid)
{
    if (!m_selectedBundleIdentifier)
        return;
    // Only a successful listing of the simulator still chosen can show the app to be gone; a failed
    // listing, or one that another choice has overtaken, says nothing about it.
    if (m_selectedSimulatorUDID != udid || m_appDiscovery.loadedForUDID() != udid)
        return;
    for (const SimulatorApp& app : m_appDiscovery.apps())
        if (app.bundleIdentifier == *m_selectedBundleIdentifier)
            return;
    // Uses the setter, not selectApp, so the transfer generation stays as it is and a transfer
    // under way keeps showing its progress and result. An empty list loaded for this simulator
    // also leads here.
    setSelectedBundleIdentifier(std::nullopt);
    m_selectionStore.storeBundleIdentifier(std::nullopt, udid);
}

void FileBridgeViewModel::refreshApps()
{
    if (m_selectedSimulatorUDID)
        listApps(&m_appDiscovery, *m_selectedSimulatorUDID);
}

QCoro::Task<void> FileBridgeViewModel::refreshApps(QString udid)
{
    auto listing = listApps(&m_appDiscovery, std::move(udid));
    co_await listing;
}

void FileBridgeViewModel::setSelectedSimulatorUDID(std::optional<QString> udid)
{
    if (m_selectedSimulatorUDID == udid)
        return;
    m_selectedSimulatorUDID = std::move(udid);
    // Derived values first, so that whoever hears of the change reads them current.
    const bool statusChanged = refreshTargetStatus();
    const bool appChanged = refreshSelectedApp();
    emit selectedSimulatorUDIDChanged();
    if (statusChanged)
        emit targetStatusChanged();
    if (appChanged)
        emit selectedAppChanged();
}

void FileBridgeViewModel::setSelectedBundleIdentifier(std::optional<QString> bundleIdentifier)
{
    if (m_selectedBundleIdentifier == bundleIdentifier)
        return;
    m_selectedBundleIdentifier = std::move(bundleIdentifier);
    // The target status is resolved from the simulator alone, so only the app needs recomputing.
    const bool appChanged = refreshSelectedApp();
    emit selectedBundleIdentifierChanged();
    if (appChanged)
        emit selectedAppChanged();
}

void FileBridgeViewModel::updateTargetStatus()
{
    if (refreshTargetStatus())
        emit targetStatusChanged();
}

void FileBridgeViewModel::updateSelectedApp()
{
    if (refreshSelectedApp())
        emit selectedAppChanged();
}

bool FileBridgeViewModel::refreshTargetStatus()
{
    auto status = SimulatorTargetStatus::resolve(m_selectedSimulatorUDID, m_simulatorDiscovery.bootedDevices(),
                                                 m_simulatorDiscovery.devices());
    if (status == m_targetStatus)
        return false;
    m_targetStatus = std::move(status);
    return true;
}

bool FileBridgeViewModel::refreshSelectedApp()
{
    std::optional<SimulatorApp> app;
    // The same bundle identifier can be installed on two simulators. Without the UDID comparison,
    // an entry from the previous simulator's list could pass for the app on the new one.
    if (m_selectedSimulatorUDID && m_selectedBundleIdentifier && m_appDiscovery.loadedForUDID() == m_selectedSimulatorUDID) {
        for (const SimulatorApp& candidate : m_appDiscovery.apps()) {
            if (candidate.bundleIdentifier == *m_selectedBundleIdentifier) {
                app = candidate;
                break;
            }
        }
    }
    // Losing the app counts as a change, since an empty optional differs from a filled one; a
    // reload that brings an equal entry does not.
    if (app == m_selectedApp)
        return false;
    m_selectedApp = std::move(app);
    return true;
}

QStringList FileBridgeViewModel::bootedSimulatorUDIDs() const
{
    QStringList udids;
    for (const SimulatorDevice& device : m_simulatorDiscovery.bootedDevices())
        udids.append(device.udid);
    return udids;
}

// MARK: Files tool

void FileBridgeViewModel::setDroppedFiles(QList<DroppedFile> files)
{
    if (m_droppedFiles == files)
        return;
    m_droppedFiles = std::move(files);
    emit droppedFilesChanged();
}

void FileBridgeViewModel::setSelectedAction(FileBridgeAction action)
{
    if (m_selectedAction == action)
        return;
    m_selectedAction = action;
    emit selectedActionChanged();
}

void FileBridgeViewModel::setTransferState(FileTransferState state)
{
    if (m_transferState == state)
        return;
    m_transferState = std::move(state);
    emit transferStateChanged();
}

void FileBridgeViewModel::setTransferGeneration(int generation)
{
    // Has no equality check, unlike the setters around it: both callers pass the current number
    // plus one.
    m_transferGeneration = generation;
    emit transferGenerationChanged();
}

void FileBridgeViewModel::setInFlightGeneration(std::optional<int> generation)
{
    if (m_inFlightGeneration == generation)
        return;
    m_inFlightGeneration = generation;
    emit inFlightGenerationChanged();
}

void FileBridgeViewModel::setActiveTransfer(std::shared_ptr<FileTransferTask> task)
{
    if (m_activeTransfer == task)
        return;
    m_activeTransfer = std::move(task);
    emit activeTransferChanged();
}

QCoro::Task<void> FileBridgeViewModel::addDroppedFiles(QList<QUrl> urls)
{
    const QPointer<FileBridgeViewModel> self(this);
    auto loading = loadDroppedFiles(std::move(urls));
    QList<DroppedFile> records = co_await loading;
    if (!self || records.isEmpty())
        co_return;
    // The list is read after the wait, so drops and removals made meanwhile are kept: a new record
    // C in front of A and B gives C, A, B.
    setDroppedFiles(records + m_droppedFiles);
}

void FileBridgeViewModel::removeDroppedFile(const QUuid& id)
{
    // Works on a copy so that the setter can compare it with the old list; an unknown id leaves
    // them equal and emits nothing.
    QList<DroppedFile> kept = m_droppedFiles;
    kept.removeIf([&id](const DroppedFile& file) { return file.id == id; });
    setDroppedFiles(std::move(kept));
}

void FileBridgeViewModel::clearDroppedFiles()
{
    setDroppedFiles({});
    invalidateTransfer();
    // Invalidating resets only a busy state; this also clears the outcome of a transfer that has
    // already ended.
    setTransferState(FileTransferState{FileTransferState::Idle{}});
}

std::optional<FileBridgeError> FileBridgeViewModel::selectionError() const
{
    return FileBridgeService::simulatorSelectionError(m_selectedSimulatorUDID, bootedSimulatorUDIDs());
}

bool FileBridgeViewModel::canTransfer() const
{
    // startTransfer does not call this: it tests the files and the simulator itself and then asks
    // FileBridgeService::validate.
    if (m_droppedFiles.isEmpty() || m_selectedAction == FileBridgeAction::localFiles || selectionError())
        return false;
    if (FileBridgeActions::isAppSandbox(m_selectedAction))
        return m_selectedBundleIdentifier.has_value();
    return true;
}

QCoro::Task<void> FileBridgeViewModel::startTransfer(std::stop_token cancel)
{
    // Returns before the generation is raised, so a second start does not disturb the visible
    // transfer. After an invalidation the state is no longer busy, so a new transfer can start
    // while the old one is still running.
    if (m_transferState.isBusy())
        co_return;
    if (m_droppedFiles.isEmpty() || !m_selectedSimulatorUDID)
        co_return;

    // A snapshot: choices and drops made during the wait do not alter what this transfer sends or
    // where.
    const FileTransferRequest request{*m_selectedSimulatorUDID, m_selectedBundleIdentifier, m_droppedFiles,
                                      m_selectedAction};
    // Kept in the coroutine so that later steps can tell whether this transfer is still the
    // current one. A refusal below uses up a number too, but never sets the in-flight one.
    const int generation = m_transferGeneration + 1;
    setTransferGeneration(generation);
    setTransferState(FileTransferState{FileTransferState::Validating{}});

    const QStringList booted = bootedSimulatorUDIDs();
    // The app list counts only when it was loaded for this transfer's simulator.
    const QList<SimulatorApp> apps =
        m_appDiscovery.loadedForUDID() == request.simulatorUDID ? m_appDiscovery.apps() : QList<SimulatorApp>();
    if (const auto refusal = FileBridgeService::validate(request, booted, apps)) {
        setTransferState(FileTransferState{FileTransferState::Failure{*refusal}});
        co_return;
    }

    setInFlightGeneration(generation);
    const QPointer<FileBridgeViewModel> self(this);
    // Each report carries its generation, because queued delivery can come after this transfer has
    // ended or another has started; applyTransferProgress drops it then.
    auto progress = [self, generation](const FileTransferProgress& value) {
        if (!self)
            return;
        // Each report reaches the model as a step of its own, after whatever runs now.
        QMetaObject::invokeMethod(
            self.data(),
            [self, value, generation] {
                if (self)
                    self->applyTransferProgress(value, generation);
            },
            Qt::QueuedConnection);
    };
    const auto task = std::make_shared<FileTransferTask>();
    // If `cancel` was already stopped, the callback runs right here and the transfer begins with a
    // stopped token. The callback lives in the coroutine, so it forwards a stop for as long as the
    // transfer is awaited.
    std::stop_callback forwardCancel(cancel, [task] { task->cancel(); });
    setActiveTransfer(task);
    auto transferring = m_bridgeService.transfer(request, booted, apps, progress, task->token());
    FileTransferResult result = co_await transferring;
    if (!self)
        co_return;

    // A newer transfer may own these fields by now. Say 5 is running, an invalidation makes the
    // current number 6 and a new start takes 7: when 5 ends, the in-flight number is 7, so the
    // newer handle stays in place.
    if (m_inFlightGeneration == generation) {
        setActiveTransfer(nullptr);
        // Cleared before the result is shown: a progress report still in the queue then finds no
        // match and cannot replace the final state.
        setInFlightGeneration(std::nullopt);
    }
    // An invalidated transfer ends without a word, leaving whatever state was set since.
    if (m_transferGeneration == generation)
        setTransferState(FileTransferState{FileTransferState::Success{std::move(result)}});
}

void FileBridgeViewModel::applyTransferProgress(const FileTransferProgress& progress, int generation)
{
    // Both tests are needed. Progress of 5 is dropped after an invalidation (in flight 5, current
    // 6) and also after its end (in flight empty, current still 5).
    if (m_inFlightGeneration != generation || m_transferGeneration != generation)
        return;
    setTransferState(FileTransferState{FileTransferState::Transferring{progress}});
}

void FileBridgeViewModel::invalidateTransfer()
{
    // Leaves the in-flight number and the active handle alone, so the running transfer can still
    // be cancelled through its task.
    setTransferGeneration(m_transferGeneration + 1);
    if (m_transferState.isBusy())
        setTransferState(FileTransferState{FileTransferState::Idle{}});
}

bool FileBridgeViewModel::canRevealDestination() const
{
    return FileBridgeActions::isAppSandbox(m_selectedAction) && m_selectedSimulatorUDID && m_selectedBundleIdentifier;
}

QCoro::Task<std::optional<QString>> FileBridgeViewModel::revealDestination()
{
    if (!canRevealDestination())
        co_return std::nullopt;
    // Copied before the wait, so the folder belongs to the target chosen at the call even if the
    // selection changes meanwhile.
    const QString udid = *m_selectedSimulatorUDID;
    const QString bundleIdentifier = *m_selectedBundleIdentifier;
    const FileBridgeAction action = m_selectedAction;
    const QPointer<FileBridgeViewModel> self(this);
    const auto fail = [self](FileBridgeError error) {
        if (self)
            self->setTransferState(FileTransferState{FileTransferState::Failure{std::move(error)}});
    };

    // With the closure in a local too, nothing after the wait reads the model's members; only
    // `fail` reaches it, through the guarded pointer.
    const ProcessRunClosure run = m_bridgeService.containerService.run;
    const QStringList arguments{QStringLiteral("simctl"), QStringLiteral("get_app_container"), udid, bundleIdentifier,
                                QStringLiteral("data")};
    auto lookup = run(simctlExecutable(), arguments, {});
    const ProcessRunner::Result output = co_await lookup;
    // Two kinds of failure are kept apart: a run that gave no output reports its own message,
    // while a nonzero exit or output without a container path becomes ContainerUnavailable below.
    if (!output) {
        fail(FileBridgeError::SimctlFailed{output.error().message()});
        co_return std::nullopt;
    }
    const auto container =
        output->terminationStatus == 0 ? SimulatorContainerService::containerURL(output->stdoutData) : std::nullopt;
    if (!container) {
        fail(FileBridgeError::ContainerUnavailable{bundleIdentifier});
        co_return std::nullopt;
    }
    const QString folder = *container + QLatin1Char('/') + FileBridgeActions::sandboxFolder(action);
    if (const auto made = FileBridgeService::ensureDirectory(folder, *container); !made) {
        // The error is one of two types, and the failure state takes only FileBridgeError: that
        // one passes through unchanged, while a FileError hands over its message inside
        // SimctlFailed.
        if (const auto* error = std::get_if<FileBridgeError>(&made.error()))
            fail(*error);
        else
            fail(FileBridgeError::SimctlFailed{std::get<FileError>(made.error()).message()});
        co_return std::nullopt;
    }
    co_return folder;
}

} // namespace quorvel
