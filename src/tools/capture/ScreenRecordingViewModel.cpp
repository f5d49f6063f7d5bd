/*
 * Takes one simulator recording from Record to a saved movie. Starting checks the target, takes
 * the mutation gate for its UDID and installs a new session; from then on the session's state
 * decides what counts as active, failed or ready to save. When the stop is over,
 * finishRecordingActivity() ends the timer and gives the gate back. startRecording() and
 * stopAndSave() hold their own pointer to the session and, after waiting, check that the model
 * still exists and still has that session. For quitting, one method sets the stop going, one waits
 * for it within a deadline, and one removes the temporary folder.
 */
#include "tools/capture/ScreenRecordingViewModel.h"

#include "platform/Observed.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QDeadlineTimer>

#include <QCoroSignal>

#include <algorithm>

namespace quorvel {

using State = SimulatorRecordingSession::State;

// A null pasteboard is replaced by the system one, so copyRecordingToClipboard() can use
// m_pasteboard without a check.
ScreenRecordingViewModel::ScreenRecordingViewModel(SharedTargetSelection& selection, SimulatorRecordingService service,
                                                   RecordingExportService exportService,
                                                   RecordingDestinationStore destinationStore,
                                                   SimulatorMutationGate& mutationGate,
                                                   std::shared_ptr<CapturePasteboard> pasteboard, QObject* parent)
    : QObject(parent), m_selection(selection), m_service(std::move(service)), m_exportService(exportService),
      m_destinationStore(destinationStore), m_mutationGate(mutationGate),
      m_pasteboard(pasteboard ? std::move(pasteboard) : std::make_shared<SystemCapturePasteboard>())
{ }

ScreenRecordingViewModel::~ScreenRecordingViewModel()
{
    // The session is shared and may outlive the model. QObject would cut the connection only in
    // its own destructor, when the members here are already gone.
    disconnect(m_sessionConnection);
}

void ScreenRecordingViewModel::setSession(std::shared_ptr<SimulatorRecordingSession> session)
{
    // A coroutine may keep the old session alive; still connected, its later changes would be
    // reported as the current recording's.
    disconnect(m_sessionConnection);
    m_session = std::move(session);
    if (m_session)
        m_sessionConnection = connect(m_session.get(), &SimulatorRecordingSession::stateChanged, this,
                                      &ScreenRecordingViewModel::sessionStateChanged);
    emit sessionChanged();
}

void ScreenRecordingViewModel::setOperationError(std::optional<RecordingError> error)
{
    setObserved(this, m_operationError, std::move(error), &ScreenRecordingViewModel::operationErrorChanged);
}

void ScreenRecordingViewModel::setSavedURL(std::optional<QUrl> url)
{
    setObserved(this, m_savedURL, std::move(url), &ScreenRecordingViewModel::savedURLChanged);
}

void ScreenRecordingViewModel::setElapsedDisplay(double seconds)
{
    setObserved(this, m_elapsedDisplay, seconds, &ScreenRecordingViewModel::elapsedDisplayChanged);
}

// A Ready or Failed session does not count as active, so a new recording may replace it.
bool ScreenRecordingViewModel::isRecordingActive() const
{
    if (!m_session)
        return false;
    const State& state = m_session->state();
    return state.is<State::Starting>() || state.is<State::Recording>() || state.is<State::Stopping>()
        || state.is<State::Finalizing>();
}

std::optional<RecordingError> ScreenRecordingViewModel::sessionFailure() const
{
    if (m_session)
        if (const auto* failed = m_session->state().as<State::Failed>())
            return failed->error;
    return std::nullopt;
}

// Empty in every state but Ready, which makes it the guard for saving, copying and deleting. It
// returns a copy, which stays valid when the session is replaced.
std::optional<RecordingArtifact> ScreenRecordingViewModel::artifact() const
{
    if (m_session)
        if (const auto* ready = m_session->state().as<State::Ready>())
            return ready->artifact;
    return std::nullopt;
}

// The session stays Ready although its file is gone, so callers replace the session right
// afterwards; otherwise artifact() would go on offering the removed movie.
void ScreenRecordingViewModel::deleteReadyMovie()
{
    if (const auto ready = artifact())
        m_service.removeTemporaryFile(ready->temporaryURL); // an unsaved recording is lost here
}

// All checks come before the first change to the session, so a refused start keeps the previous
// recording and its unsaved movie.
QCoro::Task<void> ScreenRecordingViewModel::startRecording()
{
    if (isRecordingActive())
        co_return;
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    // Reported ahead of a missing UDID, so that an unknown device state is not shown as a missing
    // selection.
    if (const std::optional<QString> problem = m_selection.targetProblem()) {
        setOperationError(RecordingError::SimulatorStateUnknown{*problem});
        co_return;
    }
    if (!udid) {
        setOperationError(RecordingError::NoSimulatorSelected{});
        co_return;
    }
    std::optional<SimulatorDevice> device;
    // The selected simulator may have shut down since it was chosen. The match is copied because
    // its UDID is needed again after the wait below.
    for (const SimulatorDevice& booted : m_selection.simulatorDiscovery().bootedDevices()) {
        if (booted.udid == *udid) {
            device = booted;
            break;
        }
    }
    if (!device) {
        setOperationError(RecordingError::SimulatorNotBooted{});
        co_return;
    }
    // Taken after the other checks, so none of the returns above has a gate to give back.
    if (!m_mutationGate.acquire(device->udid, gateOwner)) {
        setOperationError(RecordingError::RecordingAlreadyInProgress{});
        co_return;
    }
    deleteReadyMovie();
    auto session = std::make_shared<SimulatorRecordingSession>(RecordingTarget{device->udid, device->name},
                                                               RecordingConfiguration{RecordingCodec::hevc}, m_service);
    // Installed before start(), so that the state changes during the start already reach the
    // panel.
    setSession(session);
    setSavedURL(std::nullopt);

    const QPointer<ScreenRecordingViewModel> self(this);
    auto starting = session->start();
    co_await starting;
    if (!self)
        co_return;
    // A recording that replaced this one meanwhile owns the gate and the timer now.
    if (m_session != session)
        co_return;
    // Only a running recording keeps the gate, until finishRecordingActivity(); a start that
    // failed returns it here.
    if (session->state().is<State::Recording>())
        startElapsedTimer();
    else
        m_mutationGate.release(device->udid, gateOwner); // the UDID taken above, whatever is selected now
}

// Unlike a plain start, this drops the old session first: if startRecording() then refuses, no
// recording is left to show.
QCoro::Task<void> ScreenRecordingViewModel::recordAgain()
{
    deleteReadyMovie();
    setSession(nullptr);
    setSavedURL(std::nullopt);
    auto starting = startRecording();
    co_await starting;
}

void ScreenRecordingViewModel::startElapsedTimer()
{
    // At most one timer ticks, even when this is called twice.
    stopElapsedTimer();
    if (!m_session || !m_session->state().is<State::Recording>())
        return;
    setElapsedDisplay(0);
    auto* timer = new QTimer(this);
    timer->setInterval(elapsedInterval);
    connect(timer, &QTimer::timeout, this, &ScreenRecordingViewModel::updateElapsedDisplay);
    timer->start();
    m_elapsedTimer = timer;
}

void ScreenRecordingViewModel::stopElapsedTimer()
{
    if (m_elapsedTimer) {
        m_elapsedTimer->stop();
        // Deleted later because this call may come from a slot reached through the timer's own
        // timeout.
        m_elapsedTimer->deleteLater();
    }
    // Cleared now, as isElapsedTimerRunning() reads the pointer and the timer itself lives until
    // the event loop deletes it.
    m_elapsedTimer = nullptr;
}

// Measures from the recording's start instead of counting ticks, so late ticks add no error: 12400
// ms since the start shows as 12.4. In other states the last value stays.
void ScreenRecordingViewModel::updateElapsedDisplay()
{
    if (!m_session)
        return;
    if (const auto* recording = m_session->state().as<State::Recording>())
        setElapsedDisplay(double(recording->elapsedSince.msecsTo(m_service.now())) / 1000.0);
}

// The gate is released for the session's own target, as the selection may have moved on. Call it
// while that session is still the current one, or another recording's timer and gate would be hit.
void ScreenRecordingViewModel::finishRecordingActivity()
{
    stopElapsedTimer();
    if (m_session)
        m_mutationGate.release(m_session->target().simulatorUDID, gateOwner);
}

QCoro::Task<std::optional<QUrl>> ScreenRecordingViewModel::saveRecording()
{
    const std::optional<RecordingArtifact> ready = artifact();
    if (!ready)
        co_return std::nullopt;
    const auto folder = m_destinationStore.ensureDestination();
    if (!folder) {
        setOperationError(folder.error());
        co_return std::nullopt;
    }
    const auto saved = m_exportService.save(
        ready->temporaryURL, *folder, RecordingExportService::savedName(ready->target.simulatorName, ready->startedAt));
    if (!saved) {
        setOperationError(saved.error());
        co_return std::nullopt;
    }
    // Set on success only; a failed save leaves an earlier saved URL in place.
    setSavedURL(*saved);
    co_return *saved;
}

// Goes straight to the given file without asking the destination store for its folder.
QCoro::Task<std::optional<QUrl>> ScreenRecordingViewModel::saveRecording(QUrl destination)
{
    const std::optional<RecordingArtifact> ready = artifact();
    if (!ready)
        co_return std::nullopt;
    const auto saved = m_exportService.saveAs(ready->temporaryURL, destination);
    if (!saved) {
        setOperationError(saved.error());
        co_return std::nullopt;
    }
    setSavedURL(*saved);
    co_return *saved;
}

QCoro::Task<std::optional<QUrl>> ScreenRecordingViewModel::stopAndSave()
{
    // Keeps the session alive across the waits, even if the model lets go of it.
    const std::shared_ptr<SimulatorRecordingSession> session = m_session;
    if (!session)
        co_return std::nullopt;
    const QPointer<ScreenRecordingViewModel> self(this);
    // A start still waiting for its handshake may yet record. Named awaiters: each must outlive
    // its suspension, and g++ 12 may end temporaries early there.
    while (session->state().is<State::Starting>()) {
        auto changed = qCoro(session.get(), &SimulatorRecordingSession::stateChanged);
        co_await changed;
    }
    // Checked again because a start can also end in failure, which leaves nothing to stop.
    if (session->state().is<State::Recording>()) {
        auto stopping = session->stop();
        co_await stopping;
        if (self && m_session == session)
            finishRecordingActivity();
    }
    // A stop someone else began ends that stop's own way.
    while (session->state().is<State::Stopping>() || session->state().is<State::Finalizing>()) {
        auto changed = qCoro(session.get(), &SimulatorRecordingSession::stateChanged);
        co_await changed;
    }
    if (!self || m_session != session)
        co_return std::nullopt;
    // A recording that failed gets this far too: it has no artifact, so saveRecording() returns
    // none.
    auto saving = saveRecording();
    co_return co_await saving;
}

void ScreenRecordingViewModel::copyRecordingToClipboard()
{
    const std::optional<RecordingArtifact> ready = artifact();
    if (!ready)
        return;
    // The pasteboard is handed the temporary file, not the saved one, and the next recording
    // deletes that file.
    if (!m_pasteboard->writeFileURL(ready->temporaryURL))
        setOperationError(RecordingError::ClipboardFailed{});
}

// Only sets the end in motion and returns; finishForTermination() does the waiting. A start has no
// movie to finish yet, so its process is cancelled. The stop's task may be dropped, since a QCoro
// coroutine runs on without its Task object.
void ScreenRecordingViewModel::stopForTermination()
{
    if (!m_session)
        return;
    const State& state = m_session->state();
    if (state.is<State::Starting>()) {
        if (const auto& process = m_session->process())
            process->cancel();
    } else if (state.is<State::Recording>() && m_session->process()) {
        // SIGINT, so that simctl finishes the movie; the recording's own stop then checks it, or
        // removes what the recorder left when it does not end in time.
        [[maybe_unused]] auto stopping = m_session->stop();
    }
}

QCoro::Task<void> ScreenRecordingViewModel::finishForTermination()
{
    const std::shared_ptr<SimulatorRecordingSession> session = m_session;
    if (!session)
        co_return;
    // Leaves out Recording, unlike isRecordingActive(): stopForTermination() has to come first, or
    // this returns without waiting.
    const auto isUnderWay = [&session] {
        const State& state = session->state();
        return state.is<State::Starting>() || state.is<State::Stopping>() || state.is<State::Finalizing>();
    };
    // The timeout is in seconds: 5.0 becomes 5000 ms, and with the margin the wait ends after 9000
    // ms at the latest.
    const QDeadlineTimer deadline(std::chrono::milliseconds(qint64(m_service.stopTimeout() * 1000.0))
                                  + terminationMargin);
    // One signal may only lead to the next unfinished state, hence the loop. The time left can
    // fall to 0 just after the expiry check, so the wait is kept at 1 ms or more.
    while (isUnderWay() && !deadline.hasExpired())
        co_await qCoro(session.get(), &SimulatorRecordingSession::stateChanged,
                       std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
    // Still not over: the recorder goes with the program, and the unfinished movie goes now.
    if (isUnderWay() && session->temporaryURL())
        m_service.removeTemporaryFile(*session->temporaryURL());
}

void ScreenRecordingViewModel::cleanUpForTermination()
{
    // An active recording may still be using the folder, so it is left alone.
    if (isRecordingActive())
        return;
    m_service.removeTemporaryDirectory();
}

} // namespace quorvel

#include "moc_ScreenRecordingViewModel.cpp"
