/*
 * Drives one recording from launch through handshake, interrupt and validation to a finished movie
 * or a failure. start() and finish() suspend while discard() may run in between, so they look
 * again at shared members after waiting: a start compares its generation number, and finish()
 * reads a flag that discard() leaves. m_process and m_temporaryURL hold what must be ended or
 * deleted on the way out. The session must already be owned by a shared pointer when an operation
 * is called, since one that waits takes a pointer to itself.
 */
#include "tools/capture/SimulatorRecordingSession.h"

#include "tools/capture/MovieValidation.h"

#include "platform/BackgroundWork.h"
#include "simulator/SimctlRunner.h"

#include <QUuid>

namespace quorvel {

SimulatorRecordingSession::SimulatorRecordingSession(RecordingTarget target, RecordingConfiguration configuration,
                                                     SimulatorRecordingService service)
    : m_target(std::move(target)), m_configuration(configuration), m_service(std::move(service))
{ }

void SimulatorRecordingSession::setState(State::Case state)
{
    // An equal state is dropped without a signal. Directly connected slots run inside this call,
    // so members a listener may read are set first, such as m_startedAt before Recording.
    State next{std::move(state)};
    if (m_state == next)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

QCoro::Task<void> SimulatorRecordingSession::start()
{
    if (!m_state.is<State::Idle>())
        co_return;
    // Held across every wait below: whoever dropped the session meanwhile, this frame may go on.
    const auto keepAlive = shared_from_this();
    setState(State::Starting{});
    // If this start takes 1, a discard during the handshake raises the counter to 2, and the
    // resumed start sees that 2 is not 1 and leaves the state alone.
    const int generation = ++m_startGeneration;

    if (const auto prepared = m_service.prepareTemporaryDirectory(); !prepared) {
        failStart(generation, RecordingError::TemporaryLocationUnavailable{prepared.error()});
        co_return;
    }
    const QString movie = m_service.temporaryDirectory() + u'/'
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".mov");
    // Stored before the launch so that a failed launch or a discard during the handshake can find
    // the file to delete.
    m_temporaryURL = QUrl::fromLocalFile(movie);
    // The arguments begin with the word simctl, which the request adds itself.
    auto launched = m_service.start(
        simctlRequest(recordVideoArguments(m_configuration.codec, m_target.simulatorUDID, movie).mid(1)));
    if (!launched) {
        failStart(generation, RecordingError::LaunchFailed{launched.error().message()});
        co_return;
    }
    m_process = *launched;

    auto waiting = m_service.waitForStartHandshake(m_process);
    const auto handshake = co_await waiting;
    if (m_startGeneration != generation)
        co_return; // discarded meanwhile
    if (!handshake) {
        failStart(generation, handshake.error());
        co_return;
    }
    const QDateTime confirmed = m_service.now();
    m_startedAt = confirmed;
    setState(State::Recording{confirmed});
}

void SimulatorRecordingSession::failStart(int generation, const RecordingError& error)
{
    if (m_startGeneration != generation)
        return;
    if (m_process)
        m_process->cancel();
    m_process.reset();
    if (m_temporaryURL)
        m_service.removeTemporaryFile(*m_temporaryURL);
    m_temporaryURL.reset();
    setState(State::Failed{error});
}

QCoro::Task<void> SimulatorRecordingSession::stop()
{
    if (!m_state.is<State::Recording>() || !m_process || !m_temporaryURL)
        co_return;
    const auto keepAlive = shared_from_this();
    setState(State::Stopping{});
    // finish() takes both by value, as it resets the members while still using them.
    auto finishing = finish(m_process, *m_temporaryURL, false);
    co_await finishing;
}

QCoro::Task<void> SimulatorRecordingSession::finish(std::shared_ptr<LongRunningProcessHandle> process,
                                                    QUrl temporaryURL, bool discarding)
{
    const auto keepAlive = shared_from_this();
    m_finishing = true;
    m_discardWhenFinished = false;
    process->interrupt();
    auto waiting = m_service.waitForExit(process);
    const auto exited = co_await waiting;
    if (!exited) {
        // Still running: end it, so that it does not keep the simulator's recording busy.
        process->cancel();
        m_process.reset();
        m_service.removeTemporaryFile(temporaryURL);
        m_temporaryURL.reset();
        m_finishing = false;
        setState(State::Failed{exited.error()});
        co_return;
    }
    // Only the file counts: the child's status and output are not looked at.
    m_process.reset();
    setState(State::Finalizing{});
    const QString path = temporaryURL.toLocalFile();
    // The task gets a copy of the path and nothing of the session, whose members belong to the
    // main thread.
    auto validating = runInBackground<std::expected<MovieMeasurements, RecordingError>>(
        std::function<std::expected<MovieMeasurements, RecordingError>()>([path] { return validateMovie(path); }));
    const auto measured = co_await validating;
    m_finishing = false;
    // The flag is read only after both waits, so a discard made during either one counts here.
    discarding = discarding || std::exchange(m_discardWhenFinished, false);
    if (measured && !discarding) {
        setState(State::Ready{RecordingArtifact{
            .id = QUuid::createUuid(),
            .target = m_target,
            .configuration = m_configuration,
            .startedAt = m_startedAt.value_or(m_service.now()),
            .temporaryURL = temporaryURL,
            .duration = measured->duration,
            .pixelWidth = measured->pixelWidth,
            .pixelHeight = measured->pixelHeight,
            .fileSize = measured->fileSize,
        }});
        co_return;
    }
    m_service.removeTemporaryFile(temporaryURL);
    m_temporaryURL.reset();
    // A discard outweighs a failed validation and gives Idle. Without one, `measured` must hold an
    // error here, since a good movie returned above, so error() may be read.
    if (discarding)
        setState(State::Idle{});
    else
        setState(State::Failed{measured.error()});
}

QCoro::Task<void> SimulatorRecordingSession::discard()
{
    const auto keepAlive = shared_from_this();
    if (m_state.is<State::Idle>())
        co_return;
    if (m_state.is<State::Starting>()) {
        ++m_startGeneration; // the running start's outcome no longer counts
        if (m_process)
            m_process->cancel();
        m_process.reset();
        if (m_temporaryURL)
            m_service.removeTemporaryFile(*m_temporaryURL);
        m_temporaryURL.reset();
        setState(State::Idle{});
        co_return;
    }
    if (m_state.is<State::Stopping>() || m_state.is<State::Finalizing>()) {
        // This call returns while the stop is still running, unlike the Recording case below,
        // which waits for the end.
        if (m_finishing) {
            m_discardWhenFinished = true; // the running stop ends first, then drops its movie
            co_return;
        }
        setState(State::Idle{});
        co_return;
    }
    if (m_state.is<State::Recording>()) {
        if (!m_process || !m_temporaryURL) {
            setState(State::Idle{});
            co_return;
        }
        setState(State::Stopping{});
        auto finishing = finish(m_process, *m_temporaryURL, true);
        co_await finishing;
        co_return;
    }
    if (const auto* ready = m_state.as<State::Ready>()) {
        // `ready` belongs to the current state, so the artifact is used before setState() replaces
        // it.
        m_service.removeTemporaryFile(ready->artifact.temporaryURL);
        setState(State::Idle{});
        co_return;
    }
    // The child and the movie were already given up before Failed was entered, so only the state
    // changes.
    setState(State::Idle{}); // failed
}

} // namespace quorvel

#include "moc_SimulatorRecordingSession.cpp"
