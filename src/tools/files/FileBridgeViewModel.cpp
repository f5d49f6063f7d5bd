/*
 * Holds the state behind the Files panel (dropped items, chosen action, transfer state) and runs
 * transfers and container lookups as coroutines. Most setters emit only on a real change, which
 * keeps the views from redrawing for nothing. A generation number ties each transfer to the
 * choices it started with: when the target changes or the list is cleared the number moves on, and
 * whatever the older transfer still reports is dropped. Each coroutine holds a QPointer to the
 * model and checks it after waiting, before touching any member.
 */
#include "tools/files/FileBridgeViewModel.h"

#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"

#include "simulator/Simctl.h"

namespace quorvel {

FileBridgeViewModel::FileBridgeViewModel(SharedTargetSelection& selection, FileBridgeService bridgeService,
                                         QObject* parent)
    : QObject(parent), m_selection(selection), m_bridgeService(std::move(bridgeService))
{
    // A change of target makes the transfer state shown for the old target obsolete.
    connect(&m_selection, &SharedTargetSelection::choiceWillChange, this, &FileBridgeViewModel::invalidateTransfer);
}

// Asks the running transfer to stop. When startTransfer() resumes it finds its QPointer null and
// returns without setting state.
FileBridgeViewModel::~FileBridgeViewModel()
{
    if (m_activeTransfer)
        m_activeTransfer->cancel();
}

QStringList FileBridgeViewModel::bootedSimulatorUDIDs() const
{
    QStringList udids;
    for (const SimulatorDevice& device : m_selection.simulatorDiscovery().bootedDevices())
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

// Unlike its neighbours it emits on each call; the callers in this class always pass the next
// higher number.
void FileBridgeViewModel::setTransferGeneration(int generation)
{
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
    // The current list is read after the wait, so items added or removed meanwhile are respected.
    // New items go in front: dropping b and c onto [a] gives [b, c, a].
    setDroppedFiles(records + m_droppedFiles);
}

// An unknown id leaves the list equal, and the setter then emits nothing. A running transfer is
// unaffected, as it works on its own copy of the list.
void FileBridgeViewModel::removeDroppedFile(const QUuid& id)
{
    QList<DroppedFile> kept = m_droppedFiles;
    kept.removeIf([&id](const DroppedFile& file) { return file.id == id; });
    setDroppedFiles(std::move(kept));
}

void FileBridgeViewModel::clearDroppedFiles()
{
    setDroppedFiles({});
    invalidateTransfer();
    // invalidateTransfer() resets only a busy state; this also clears a finished result or an
    // error.
    setTransferState(FileTransferState{FileTransferState::Idle{}});
}

std::optional<FileBridgeError> FileBridgeViewModel::selectionError() const
{
    return FileBridgeService::simulatorSelectionError(m_selection.selectedSimulatorUDID(), bootedSimulatorUDIDs());
}

// Container copies also need a chosen app; the other actions need only items and a usable
// simulator.
bool FileBridgeViewModel::canTransfer() const
{
    if (m_droppedFiles.isEmpty() || m_selectedAction == FileBridgeAction::localFiles || selectionError())
        return false;
    if (FileBridgeActions::isAppSandbox(m_selectedAction))
        return m_selection.selectedBundleIdentifier().has_value();
    return true;
}

QCoro::Task<void> FileBridgeViewModel::startTransfer(std::stop_token cancel)
{
    if (m_transferState.isBusy())
        co_return;
    if (m_droppedFiles.isEmpty() || !m_selection.selectedSimulatorUDID())
        co_return;

    // A snapshot: the user may change items, action or target during the wait, and the transfer
    // must keep to what was chosen at the start.
    const FileTransferRequest request{*m_selection.selectedSimulatorUDID(), m_selection.selectedBundleIdentifier(),
                                      m_droppedFiles, m_selectedAction};
    const int generation = m_transferGeneration + 1;
    setTransferGeneration(generation);
    setTransferState(FileTransferState{FileTransferState::Validating{}});

    const QStringList booted = bootedSimulatorUDIDs();
    // The app list counts only when it was loaded for this transfer's simulator.
    const QList<SimulatorApp> apps = m_selection.appDiscovery().loadedForUDID() == request.simulatorUDID
        ? m_selection.appDiscovery().apps()
        : QList<SimulatorApp>();
    // A refusal ends here, before anything is marked in flight, so there is no task to clean up.
    if (const auto refusal = FileBridgeService::validate(request, booted, apps)) {
        setTransferState(FileTransferState{FileTransferState::Failure{*refusal}});
        co_return;
    }

    setInFlightGeneration(generation);
    const QPointer<FileBridgeViewModel> self(this);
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
    // If the caller's token was stopped already, the callback runs right in this constructor and
    // the transfer starts out cancelled. An empty token never fires.
    std::stop_callback forwardCancel(cancel, [task] { task->cancel(); });
    setActiveTransfer(task);
    auto transferring = m_bridgeService.transfer(request, booted, apps, progress, task->token());
    FileTransferResult result = co_await transferring;
    if (!self)
        co_return;

    // The two numbers are compared separately. Say transfer 5 runs and the target changes, making
    // the current generation 6: at the end 5 is still in flight and gets cleared, but its result
    // is not shown. Had transfer 7 started meanwhile, its task would be left alone.
    if (m_inFlightGeneration == generation) {
        setActiveTransfer(nullptr);
        setInFlightGeneration(std::nullopt);
    }
    if (m_transferGeneration == generation)
        setTransferState(FileTransferState{FileTransferState::Success{std::move(result)}});
}

void FileBridgeViewModel::applyTransferProgress(const FileTransferProgress& progress, int generation)
{
    // Reports are queued, so one can arrive after the transfer has ended; with nothing in flight
    // it is dropped instead of replacing the result with a progress state.
    if (m_inFlightGeneration != generation || m_transferGeneration != generation)
        return;
    setTransferState(FileTransferState{FileTransferState::Transferring{progress}});
}

// Does not cancel the task; it only makes its later reports and its result count for nothing.
void FileBridgeViewModel::invalidateTransfer()
{
    setTransferGeneration(m_transferGeneration + 1);
    if (m_transferState.isBusy())
        setTransferState(FileTransferState{FileTransferState::Idle{}});
}

bool FileBridgeViewModel::canRevealDestination() const
{
    return FileBridgeActions::isAppSandbox(m_selectedAction) && m_selection.selectedSimulatorUDID()
        && m_selection.selectedBundleIdentifier();
}

// Asks simctl for the app's container, makes the action's folder there if it is missing, and
// returns its path. Without a full selection it returns nothing and leaves the state alone; each
// later failure is put into the transfer state as well.
QCoro::Task<std::optional<QString>> FileBridgeViewModel::revealDestination()
{
    if (!canRevealDestination())
        co_return std::nullopt;
    // Target and action are copied before the wait, so the path and any error belong to the choice
    // that was clicked.
    const QString udid = *m_selection.selectedSimulatorUDID();
    const QString bundleIdentifier = *m_selection.selectedBundleIdentifier();
    const FileBridgeAction action = m_selectedAction;
    const QPointer<FileBridgeViewModel> self(this);
    const auto fail = [self](FileBridgeError error) {
        if (self)
            self->setTransferState(FileTransferState{FileTransferState::Failure{std::move(error)}});
    };

    auto lookup =
        m_bridgeService.containerService.simctl.run(SimctlClient::containerArguments(udid, bundleIdentifier, true));
    const ProcessRunner::Result output = co_await lookup;
    if (!output) {
        fail(FileBridgeError::SimctlFailed{output.error().message()});
        co_return std::nullopt;
    }
    // A command that ran but failed, and one that gave no usable path, both end as
    // ContainerUnavailable; a command that could not be run was handled above.
    const auto container =
        output->succeeded() ? SimulatorContainerService::containerURL(output->stdoutData) : std::nullopt;
    if (!container) {
        fail(FileBridgeError::ContainerUnavailable{bundleIdentifier});
        co_return std::nullopt;
    }
    // For a sandbox folder "Documents/Inbox" this is the container path followed by
    // "/Documents/Inbox".
    const QString folder = *container + QLatin1Char('/') + FileBridgeActions::sandboxFolder(action);
    // A file or link in the way already is a FileBridgeError and passes through; a file system
    // error is wrapped as SimctlFailed with its message.
    const auto refuse = [&](const FileBridgeService::DirectoryError& error) {
        if (const auto* refusal = std::get_if<FileBridgeError>(&error))
            fail(*refusal);
        else
            fail(FileBridgeError::SimctlFailed{std::get<FileError>(error).message()});
    };
    const auto opened = FileBridgeService::openContainer(*container);
    if (!opened) {
        refuse(opened.error());
        co_return std::nullopt;
    }
    if (const auto made = FileBridgeService::ensureDirectory(*opened, FileBridgeActions::sandboxFolder(action));
        !made) {
        refuse(made.error());
        co_return std::nullopt;
    }
    co_return folder;
}

} // namespace quorvel

#include "moc_FileBridgeViewModel.cpp"
