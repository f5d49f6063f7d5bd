/*
 * Records screenshot sessions of one booted simulator and publishes their state through change
 * signals. start() writes a new session to disk, resets the detector and launches a coroutine
 * loop; the loop observes frames, lets the detector judge them and takes a full-resolution capture
 * when it decides so or when one is requested. endSession() stops the loop and saves the final
 * document. The coroutines share the controller's members, so after a suspension they check the
 * lifetime token, the stop token and the session before using them. Changes to the session are
 * saved first and published afterwards, except that an ended session is published even if its save
 * failed.
 */
#include "tools/screenshot-sessions/ScreenshotSessionController.h"

#include "tools/screenshot-sessions/SanitizedScreenshotName.h"
#include "tools/screenshot-sessions/ScreenshotSessionGalleryWindowController.h"
#include "tools/screenshot-sessions/ScreenshotSessionsLog.h"
#include "tools/screenshot-sessions/SimctlDisplaySource.h"

#include "platform/RemoveItemIgnoringErrors.h"

#include "platform/FileHelpers.h"
#include "platform/Observed.h"
#include "platform/UserDefaults.h"
#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QFileInfo>

#include <algorithm>

namespace quorvel {

namespace {

// Constants of the loop.
constexpr double recentMotionWindow = 3.0; // motion this recent keeps the active pace
constexpr double quietLimit = 10.0;
constexpr double idleLimit = 60.0;
constexpr double waitSlice = 0.1; // Capture Now and Stop are noticed within this
constexpr double manualSessionWait = 0.25;
// Seconds between a failed observation and the next try.
constexpr double failurePause = 1.0;

} // namespace

ScreenshotSessionController::ScreenshotSessionController(SharedTargetSelection& selection, Services services,
                                                         UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      m_selection(selection),
      m_store(std::move(services.store)),
      m_source(std::move(services.source)),
      m_clock(std::move(services.clock)),
      m_refreshDevices(std::move(services.refreshDevices)),
      m_defaults(defaults),
      m_pacing(services.pacing)
{
    // A stored value of another type, or a text that names nothing, reads as the default.
    const auto mode = m_defaults.string(modeKey());
    // The text is reached through two checks: the read must have succeeded, and a value must be
    // present.
    m_mode = mode && *mode && **mode == QLatin1String("manual") ? ScreenshotSessionCaptureMode::manual
                                                                 : ScreenshotSessionCaptureMode::automatic;
    const auto speed = m_defaults.string(captureSpeedKey());
    m_captureSpeed = (speed && *speed ? captureSpeedFromRawValue(**speed) : std::nullopt)
                         .value_or(ScreenshotSessionCaptureSpeed::balanced);
    const auto shows = m_defaults.boolean(showsPanelKey());
    m_showsSessionPanel = shows && *shows && **shows;
}

ScreenshotSessionController::~ScreenshotSessionController()
{
    // Expires the token before the stop is requested, so that a coroutine resumed by the stop or
    // later finds the controller gone and returns without touching its members.
    m_lifetime.reset();
    if (m_loopTask)
        m_loopTask->request_stop();
}

// MARK: observed state

void ScreenshotSessionController::setPhase(Phase phase)
{
    setObserved(this, m_phase, phase, &ScreenshotSessionController::phaseChanged);
}

void ScreenshotSessionController::setSession(std::optional<ScreenshotSession> session)
{
    setObserved(this, m_session, std::move(session), &ScreenshotSessionController::sessionChanged);
}

// A failed write is only logged: the new mode still applies while this controller lives, but the
// next one reads the old value. The other two stored settings work the same way.
void ScreenshotSessionController::setMode(ScreenshotSessionCaptureMode mode)
{
    if (const auto written = m_defaults.setString(modeKey(), rawValue(mode)); !written)
        qCWarning(screenshotSessionsLog) << written.error().message();
    setObserved(this, m_mode, mode, &ScreenshotSessionController::modeChanged);
}

// The detector gets its settle duration in start(), so a change during a recording takes effect
// with the next session.
void ScreenshotSessionController::setCaptureSpeed(ScreenshotSessionCaptureSpeed speed)
{
    if (const auto written = m_defaults.setString(captureSpeedKey(), rawValue(speed)); !written)
        qCWarning(screenshotSessionsLog) << written.error().message();
    setObserved(this, m_captureSpeed, speed, &ScreenshotSessionController::captureSpeedChanged);
}

void ScreenshotSessionController::setShowsSessionPanel(bool shows)
{
    if (const auto written = m_defaults.setBoolean(showsPanelKey(), shows); !written)
        qCWarning(screenshotSessionsLog) << written.error().message();
    setObserved(this, m_showsSessionPanel, shows, &ScreenshotSessionController::showsSessionPanelChanged);
}

void ScreenshotSessionController::setLastCaptureAt(std::optional<SessionDate> date)
{
    setObserved(this, m_lastCaptureAt, date, &ScreenshotSessionController::lastCaptureAtChanged);
}

void ScreenshotSessionController::setIsCapturing(bool capturing)
{
    setObserved(this, m_isCapturing, capturing, &ScreenshotSessionController::isCapturingChanged);
}

void ScreenshotSessionController::setLastEndReason(std::optional<ScreenshotSessionEndReason> reason)
{
    setObserved(this, m_lastEndReason, reason, &ScreenshotSessionController::lastEndReasonChanged);
}

void ScreenshotSessionController::setAutoCaptureActivity(AutoCaptureActivity activity)
{
    setObserved(this, m_autoCaptureActivity, activity, &ScreenshotSessionController::autoCaptureActivityChanged);
}

void ScreenshotSessionController::setLastOutcome(std::optional<Outcome> outcome)
{
    setObserved(this, m_lastOutcome, outcome, &ScreenshotSessionController::lastOutcomeChanged);
}

void ScreenshotSessionController::setError(std::optional<ScreenshotSessionError> error)
{
    setObserved(this, m_error, std::move(error), &ScreenshotSessionController::errorChanged);
}

// Republishes the detector's activity as observed state. It has to be called after a step that may
// change that activity: a new detector, a processed frame or a rejected capture.
void ScreenshotSessionController::updateAutoCaptureActivity()
{
    setAutoCaptureActivity(m_detector.activity());
}

// MARK: starting and ending

double ScreenshotSessionController::settleDuration(ScreenshotSessionCaptureSpeed speed)
{
    // Seconds handed to the detector as its settle duration. The return after the switch covers a
    // value outside the enumerators and equals the balanced one.
    switch (speed) {
    case ScreenshotSessionCaptureSpeed::fast:
        return 0.5;
    case ScreenshotSessionCaptureSpeed::balanced:
        return 0.8;
    case ScreenshotSessionCaptureSpeed::careful:
        return 1.2;
    }
    return 0.8;
}

// Returns nothing both when no simulator is selected and when the selected one is not booted;
// start() tests the selection first to tell the two errors apart.
std::optional<SimulatorDevice> ScreenshotSessionController::targetDevice() const
{
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    if (!udid)
        return std::nullopt;
    for (const SimulatorDevice& device : m_selection.simulatorDiscovery().bootedDevices())
        if (device.udid == *udid)
            return device;
    return std::nullopt;
}

bool ScreenshotSessionController::hasCapturesToReplace() const
{
    // start() deletes the previous session once the new one is written, so this tells whether
    // starting now would discard captures.
    return m_phase == Phase::idle && m_session && !m_session->captures.isEmpty();
}

void ScreenshotSessionController::start()
{
    // A second start during a recording returns before the error and the end reason are cleared,
    // so it changes nothing.
    if (m_phase != Phase::idle)
        return;
    setError(std::nullopt);
    setLastEndReason(std::nullopt);
    if (const std::optional<QString> problem = m_selection.targetProblem()) {
        setError(ScreenshotSessionError::SimulatorStateUnknown{*problem});
        return;
    }
    if (!m_selection.selectedSimulatorUDID()) {
        setError(ScreenshotSessionError::NoSimulatorSelected{});
        return;
    }
    const std::optional<SimulatorDevice> device = targetDevice();
    if (!device) {
        setError(ScreenshotSessionError::SimulatorNotBooted{});
        return;
    }

    ScreenshotSession session;
    session.schemaVersion = ScreenshotSession::currentSchemaVersion;
    session.id = QUuid::createUuid();
    session.createdAt = m_clock->now();
    session.device = {.udid = device->udid, .name = device->name};
    session.captureMode = m_mode;
    // Left empty in manual mode, where no settling is judged.
    if (m_mode == ScreenshotSessionCaptureMode::automatic)
        session.captureSpeed = m_captureSpeed;

    // The new session is on disk before the previous one goes: a failed start keeps the last
    // session, and after a crash in between the start-up load keeps the newer of the two.
    std::expected<void, FileError> written = ScreenshotSessionStore::createDirectory(m_store.rootDirectory);
    // Each step runs only if the one before it succeeded, and `written` ends up holding the first
    // error.
    if (written)
        written = ScreenshotSessionStore::createDirectory(m_store.capturesFolder(session.id));
    if (written)
        written = m_store.save(session);
    if (!written) {
        qCWarning(screenshotSessionsLog) << "Could not start a session:" << written.error().message();
        // Removes whatever part of the new session was already written; m_session still holds the
        // previous one.
        m_store.deleteSession(session.id);
        setError(ScreenshotSessionError::StorageUnavailable{});
        return;
    }
    if (m_session)
        m_store.deleteSession(m_session->id);
    setSession(session);

    AutoCaptureConfiguration configuration = AutoCaptureConfiguration::standard();
    configuration.settleDuration = settleDuration(m_captureSpeed);
    // A fresh detector, so that frames and motion times of the previous session do not influence
    // this one.
    m_detector = AutoCaptureDetector(configuration);
    updateAutoCaptureActivity();
    setLastOutcome(std::nullopt);
    m_manualCaptureRequested = false;
    setLastCaptureAt(std::nullopt);
    m_observationCount = 0;
    m_duplicateCount = 0;
    // Has to come before the loop is launched, because the loop returns at its first check unless
    // the phase is recording.
    setPhase(Phase::recording);

    // An earlier loop has been cancelled by its session's end; it sees that at its next check.
    m_loopTask.emplace();
    // A QCoro task starts running at once and goes on after its Task object is dropped. The
    // session, detector and flags must therefore be complete by now, and the stop source is the
    // means to cancel the loop.
    [[maybe_unused]] auto loop = observationLoop(session.id, m_loopTask->get_token());
}

// Does nothing unless a session is recording, so a session is ended once even if several paths ask
// for it. The callback comes last, when the ended session has been saved and published.
void ScreenshotSessionController::endSession(ScreenshotSessionEndReason reason, bool notify)
{
    if (m_phase != Phase::recording)
        return;
    if (m_loopTask) {
        // Taken out first: a loop that resumes from inside the stop finds itself cancelled.
        std::stop_source loop = std::move(*m_loopTask);
        m_loopTask.reset();
        loop.request_stop();
    }
    // Set before the document is saved, so anything that reacts to the later signals already finds
    // the controller idle.
    setPhase(Phase::idle);
    setIsCapturing(false);
    setLastEndReason(reason);
    m_source->removeObservationDirectory();
    if (!m_session)
        return;
    ScreenshotSession ended = *m_session;
    ended.endedAt = m_clock->now();
    // Any reason but a plain stop counts as an interruption: a session ended by
    // captureLimitReached is saved with wasInterrupted true.
    ended.wasInterrupted = reason != ScreenshotSessionEndReason::stopped;
    // A failed save is logged and the session still ends in memory, so the controller cannot stay
    // stuck in recording.
    if (const auto saved = m_store.save(ended); !saved)
        qCWarning(screenshotSessionsLog) << "Could not save the ended session:" << saved.error().message();
    removeItemIgnoringErrors(m_store.incomingFolder(ended.id));
    setSession(ended);
    if (notify && m_onSessionEnded)
        m_onSessionEnded();
}

void ScreenshotSessionController::requestCapture()
{
    // Only raises a flag, which ends the loop's current wait early. Several requests made before
    // the loop looks again merge into one capture, and start() clears one left over from an
    // earlier session.
    if (m_phase == Phase::recording)
        m_manualCaptureRequested = true;
}

// The order of the tests is the priority: a running capture hides settling, settling hides
// changing, and a recent outcome shows only when none of these applies.
AutoCaptureStatus ScreenshotSessionController::autoCaptureStatus(const SessionDate& at, double outcomeHold) const
{
    std::optional<AutoCaptureStatus::Outcome> outcome;
    // The outcome is held for less than outcomeHold seconds: with a hold of 2, one that is 1.9 s
    // old is shown and one that is 2.0 s old is not.
    if (m_lastOutcome && at.secondsSince(m_lastOutcome->at) < outcomeHold)
        outcome = m_lastOutcome->kind;
    if (m_isCapturing)
        return AutoCaptureStatus::Capturing{};
    if (const auto* settling = m_autoCaptureActivity.as<AutoCaptureActivity::Settling>()) {
        // With 0.8 s required and 0.6 s stable, progress is 0.75 and 0.2 s remain. A required time
        // of zero gives progress 0 instead of a division by zero.
        const double progress =
            settling->required > 0 ? std::clamp(settling->stable / settling->required, 0.0, 1.0) : 0.0;
        return AutoCaptureStatus::Settling{.progress = progress,
                                           .remaining = std::max(0.0, settling->required - settling->stable)};
    }
    if (m_autoCaptureActivity.as<AutoCaptureActivity::Changing>())
        return AutoCaptureStatus::Changing{};
    if (outcome == AutoCaptureStatus::Outcome::captured)
        return AutoCaptureStatus::Captured{};
    if (outcome == AutoCaptureStatus::Outcome::duplicate)
        return AutoCaptureStatus::AlreadyCaptured{};
    return AutoCaptureStatus::Watching{};
}

// MARK: the gallery's file operations

std::optional<QString> ScreenshotSessionController::fileURL(const ScreenshotSessionCapture& capture) const
{
    if (!m_session)
        return std::nullopt;
    return m_store.capturesFolder(m_session->id) + u'/' + capture.fileName;
}

void ScreenshotSessionController::renameCapture(const QUuid& captureID, const QString& name)
{
    if (!m_session)
        return;
    // The edit is made on a copy and published only after it is saved, so a failed save leaves the
    // shown session equal to the last published one. An unknown ID is ignored.
    ScreenshotSession renamed = *m_session;
    const auto capture = std::find_if(renamed.captures.begin(), renamed.captures.end(),
                                      [&](const ScreenshotSessionCapture& c) { return c.id == captureID; });
    if (capture == renamed.captures.end())
        return;
    capture->displayName = sanitizedScreenshotName(name);
    if (const auto saved = m_store.save(renamed); !saved) {
        qCWarning(screenshotSessionsLog) << "Could not save a renamed capture:" << saved.error().message();
        setError(ScreenshotSessionError::StorageUnavailable{});
        return;
    }
    setSession(renamed);
}

void ScreenshotSessionController::deleteCaptures(const QSet<QUuid>& captureIDs)
{
    if (!m_session || captureIDs.isEmpty())
        return;
    const auto updated = m_store.deleteCaptures(captureIDs, *m_session);
    if (!updated) {
        qCWarning(screenshotSessionsLog) << "Could not delete captures:" << updated.error().message();
        setError(ScreenshotSessionError::StorageUnavailable{});
        return;
    }
    setSession(*updated);
}

// An empty result has two causes: there is no session, which sets no error, or the export failed,
// which does.
std::optional<ScreenshotSessionExportResult>
ScreenshotSessionController::exportCaptures(const std::optional<QSet<QUuid>>& captureIDs, const QString& destination)
{
    if (!m_session)
        return std::nullopt;
    const ScreenshotSessionExporter exporter{.store = m_store};
    auto exported = exporter.exportCaptures(*m_session, captureIDs, destination);
    if (!exported) {
        setError(exported.error());
        return std::nullopt;
    }
    return std::move(*exported);
}

// MARK: what the shell calls

void ScreenshotSessionController::removeObservationDirectory()
{
    m_source->removeObservationDirectory();
}

void ScreenshotSessionController::removeStaleObservationDirectories(const QDateTime& now)
{
    SimctlDisplaySource::removeStaleObservationDirectories(now);
}

std::unique_ptr<ScreenshotSessionGalleryLink> ScreenshotSessionController::makeGallery(UserDefaults& defaults,
                                                                                      const QString& autosaveName)
{
    return std::make_unique<ScreenshotSessionGalleryWindowController>(*this, defaults, autosaveName);
}

// MARK: the observation loop

QCoro::Task<void> ScreenshotSessionController::observationLoop(QUuid sessionID, std::stop_token stop)
{
    // Everything the loop awaits is its own copy; after each suspension it checks that the
    // controller is still there and the session still its own before it touches anything.
    const std::weak_ptr<char> alive = m_lifetime;
    const std::shared_ptr<SimulatorDisplaySource> source = m_source;
    const std::shared_ptr<ScreenshotSessionClock> clock = m_clock;
    int failures = 0;

    for (;;) {
        if (alive.expired() || stop.stop_requested() || m_phase != Phase::recording)
            co_return;
        if (!m_session || m_session->id != sessionID)
            co_return; // a newer session has a loop of its own
        if (m_manualCaptureRequested) {
            // Cleared before the capture starts, so a request made while it runs is kept and
            // served in the next round.
            m_manualCaptureRequested = false;
            // Without a settled frame the capture skips the comparison with the screen that
            // settled: a manual capture takes whatever is shown.
            auto capturing = captureFullResolution(ScreenshotSessionCaptureReason::manual, std::nullopt, stop);
            co_await capturing;
            continue;
        }
        // Copied, because m_session may be replaced while the loop is suspended.
        const QString udid = m_session->device.udid;
        // The session's own mode: changing the setting does not change a running session.
        if (m_session->captureMode == ScreenshotSessionCaptureMode::manual) {
            // A manual session observes no frames; it wakes here to look for a request, a stop or
            // an ended session.
            auto waiting = wait(manualSessionWait, stop);
            co_await waiting;
            continue;
        }

        // Taken before the frame is fetched, so that the fetching time counts as part of the
        // observation period.
        const double observationStart = clock->uptime();
        auto observing = source->observeFrame(udid, stop);
        const std::expected<VisualFrame, DisplaySourceError> observed = co_await observing;
        if (alive.expired() || stop.stop_requested())
            co_return;
        if (!observed) {
            // A cancelled observation is neither a failure nor a sign that the device has gone.
            if (observed.error().is<DisplaySourceError::Cancelled>())
                co_return;
            // Asked after each failure before it is counted, so that a simulator that was shut
            // down ends the session as unavailable and not as failing.
            auto checking = isSimulatorGone(udid);
            const bool gone = co_await checking;
            // A Stop during the refresh: the end is done, and a newer session is not ours to end.
            if (alive.expired() || stop.stop_requested())
                co_return;
            if (gone) {
                endSession(ScreenshotSessionEndReason::deviceUnavailable, true);
                co_return;
            }
            // Failures up to one below the limit are followed by a pause and another try; the one
            // that reaches the limit ends the session. The count is local to this loop, so a new
            // session starts at zero.
            if (failures + 1 < observationFailureLimit) {
                auto pausing = clock->sleep(failurePause, stop);
                co_await pausing;
                ++failures;
                continue;
            }
            setError(ScreenshotSessionError::CaptureFailed{});
            endSession(ScreenshotSessionEndReason::captureFailing, true);
            co_return;
        }
        if (m_phase != Phase::recording)
            co_return;

        ++m_observationCount;
        // The detector gets the uptime after the frame has arrived, on the same clock that
        // observationWait() later compares with its motion times.
        const AutoCaptureDecision decision = m_detector.process(*observed, clock->uptime());
        updateAutoCaptureActivity();
        if (decision == AutoCaptureDecision::alreadyCaptured) {
            setLastOutcome(Outcome{.kind = AutoCaptureStatus::Outcome::duplicate, .at = clock->now()});
            ++m_duplicateCount;
        } else if (decision == AutoCaptureDecision::capture) {
            auto capturing = captureFullResolution(ScreenshotSessionCaptureReason::automatic, *observed, stop);
            co_await capturing;
            // Only the lifetime matters here, for the member calls below. If the capture ended the
            // session, wait() returns at once on the stop request and the checks at the top finish
            // the loop.
            if (alive.expired())
                co_return;
        }

        auto waiting = wait(observationWait(observationStart, clock->uptime()), stop);
        co_await waiting;
        // Reached only after an observation that succeeded, so the limit counts failures with no
        // successful round between them.
        failures = 0;
    }
}

// Picks a period by how long the screen has been quiet and subtracts the time already spent. With
// the default pacing, motion 15 s ago selects 2.0 s, and after an observation of 0.4 s the loop
// waits 1.6 s. If the observation took longer than the period, the wait is 0.
double ScreenshotSessionController::observationWait(double observationStart, double now) const
{
    const double elapsed = now - observationStart;
    // A state not yet judged, a pending outlier or an ignored region keeps the active pace,
    // however long ago the last motion was.
    const bool quiet = m_detector.hasEvaluatedCurrentState() && !m_detector.pendingOutlier()
        && !m_detector.ignoredRegion();
    double period = m_pacing.activePeriod;
    if (quiet) {
        std::optional<double> quietFor;
        if (const auto lastMotion = m_detector.lastMotionTime()) {
            // Motion less than 3 s ago leaves quietFor empty, and so the active period in place.
            if (now - *lastMotion >= recentMotionWindow)
                quietFor = now - *lastMotion;
        } else {
            // No motion seen so far: the quiet time is counted from the detector's anchor instead.
            quietFor = now - m_detector.anchorTime();
        }
        if (quietFor)
            period = *quietFor < quietLimit ? m_pacing.quietPeriod
                : *quietFor < idleLimit     ? m_pacing.idlePeriod
                                            : m_pacing.longIdlePeriod;
    }
    return std::max(0.0, period - elapsed);
}

// Sleeps in short slices because a manual request does not interrupt the clock's sleep, as a stop
// does. A wait of 0.25 s becomes slices of about 0.1, 0.1 and 0.05 s. It subtracts the requested
// time, not the measured time, so late wake-ups lengthen the whole wait.
QCoro::Task<void> ScreenshotSessionController::wait(double seconds, std::stop_token stop)
{
    const std::weak_ptr<char> alive = m_lifetime;
    const std::shared_ptr<ScreenshotSessionClock> clock = m_clock;
    double remaining = seconds;
    while (remaining > 0 && !alive.expired() && !stop.stop_requested() && !m_manualCaptureRequested) {
        const double slice = std::min(remaining, waitSlice);
        auto sleeping = clock->sleep(slice, stop);
        co_await sleeping;
        remaining -= slice;
    }
}

QCoro::Task<bool> ScreenshotSessionController::isSimulatorGone(QString udid)
{
    const std::weak_ptr<char> alive = m_lifetime;
    // Without a refresh function the answer rests on the device list as it was last discovered.
    if (m_refreshDevices) {
        auto refreshing = m_refreshDevices();
        co_await refreshing;
    }
    // This false means no answer; the caller checks the lifetime itself before it uses the result.
    if (alive.expired())
        co_return false;
    const QList<SimulatorDevice> booted = m_selection.simulatorDiscovery().bootedDevices();
    co_return std::none_of(booted.begin(), booted.end(), [&](const SimulatorDevice& d) { return d.udid == udid; });
}

// MARK: the capture path

QCoro::Task<void> ScreenshotSessionController::captureFullResolution(ScreenshotSessionCaptureReason reason,
                                                                     std::optional<VisualFrame> settledFrame,
                                                                     std::stop_token stop)
{
    // Takes one screenshot into a staging file, checks it and commits it to the session. A failed
    // or mismatched shot is dropped and the session goes on; a full session, low disk space or a
    // storage error ends it.
    if (!m_session || m_phase != Phase::recording)
        co_return;
    const std::weak_ptr<char> alive = m_lifetime;
    const std::shared_ptr<SimulatorDisplaySource> source = m_source;
    const std::shared_ptr<ScreenshotSessionClock> clock = m_clock;
    const QUuid sessionID = m_session->id;
    const ScreenshotSessionDevice device = m_session->device;

    if (m_session->captures.size() >= m_store.captureLimit) {
        setError(ScreenshotSessionError::CaptureLimitReached{});
        endSession(ScreenshotSessionEndReason::captureLimitReached, true);
        co_return;
    }
    // Free space is asked for the root folder or, if that is missing or cannot be examined, for
    // its parent.
    const QString probe = FileHelpers::fileKind(m_store.rootDirectory).value_or(FileKind::Missing) != FileKind::Missing
        ? m_store.rootDirectory
        : QFileInfo(m_store.rootDirectory).absolutePath();
    // The check is skipped when no capacity function is set or when it returns no figure.
    if (const auto free = m_store.capacity ? m_store.capacity(probe) : std::nullopt;
        free && *free < minimumFreeBytes) {
        setError(ScreenshotSessionError::InsufficientDiskSpace{});
        endSession(ScreenshotSessionEndReason::diskFull, true);
        co_return;
    }

    // Set after the limit and space checks, so their exits have no flag to reset.
    setIsCapturing(true);
    const auto incoming = m_store.incomingURL(sessionID);
    if (!incoming) {
        qCWarning(screenshotSessionsLog) << "No staging folder:" << incoming.error().message();
        setError(ScreenshotSessionError::StorageUnavailable{});
        endSession(ScreenshotSessionEndReason::storageFailed, true);
        setIsCapturing(false);
        co_return;
    }
    const QString staging = *incoming;
    // The state after a suspension belongs to this capture only while its session records.
    auto stillOurs = [&] {
        // The lifetime is tested first because the later terms read members of the controller.
        return !alive.expired() && !stop.stop_requested() && m_phase == Phase::recording && m_session
            && m_session->id == sessionID;
    };

    auto capturing = source->captureScreenshot(device.udid, staging, stop);
    const std::expected<void, DisplaySourceError> captured = co_await capturing;
    if (!stillOurs()) {
        // Only the staged file is removed. The capturing flag is left alone: endSession() has
        // cleared it, a newer session may have set it again, or the controller is gone.
        removeItemIgnoringErrors(staging);
        co_return;
    }
    if (!captured) {
        // A failed capture is quiet: the session goes on.
        removeItemIgnoringErrors(staging);
        setIsCapturing(false);
        co_return;
    }

    const auto pixelSize = imagePixelSize(staging);
    auto comparing = source->comparisonFrame(staging, device.udid, stop);
    const std::optional<VisualFrame> comparison = co_await comparing;
    if (!stillOurs()) {
        removeItemIgnoringErrors(staging);
        co_return;
    }
    // A file whose size or comparison frame cannot be read counts as a failed capture and is
    // dropped without an error.
    if (!pixelSize || !comparison) {
        removeItemIgnoringErrors(staging);
        setIsCapturing(false);
        co_return;
    }

    if (settledFrame) {
        // An automatic capture must still show the screen that settled.
        const FrameDifference difference = settledFrame->difference(*comparison, m_detector.ignoredRegion());
        // Frames that cannot be compared are rejected. If no cell was left to compare, the capture
        // is accepted without dividing by zero; otherwise 12 changed of 400 compared gives 0.03,
        // which must not exceed captureMatchFraction.
        const bool accepted = difference.isComparable
            && (difference.comparedCount == 0
                || double(difference.changedCount) / double(difference.comparedCount)
                    <= m_detector.configuration().captureMatchFraction);
        if (!accepted) {
            removeItemIgnoringErrors(staging);
            // The detector learns of the mismatch from both frames. The last capture time and the
            // last outcome stay as they were, since nothing was saved.
            m_detector.noteRejectedCapture(*comparison, *settledFrame, clock->uptime());
            updateAutoCaptureActivity();
            setIsCapturing(false);
            co_return;
        }
    }

    ScreenshotSessionCapture capture;
    capture.id = QUuid::createUuid();
    // Read from the current session after the suspensions, so captures deleted meanwhile are taken
    // into account. Sequences 1, 2 and 5 give 6.
    capture.sequence = m_session->nextSequence();
    capture.capturedAt = clock->now();
    // Named by the new ID and not by the sequence, because a sequence number can be used again
    // after a deletion.
    capture.fileName = canonicalUUIDText(capture.id) + QStringLiteral(".png");
    capture.pixelWidth = pixelSize->width();
    capture.pixelHeight = pixelSize->height();
    capture.perceptualFingerprint = comparison->perceptualFingerprint();
    capture.reason = reason;

    // Uses the current m_session and not a copy from before the suspensions; there is no
    // suspension up to setSession(), so a rename or deletion made during the capture is not
    // overwritten.
    auto committed = m_store.commitCapture(staging, capture, *m_session);
    if (!committed) {
        setError(committed.error());
        endSession(ScreenshotSessionEndReason::storageFailed, true);
        setIsCapturing(false);
        co_return;
    }
    setSession(std::move(*committed));
    // Manual captures are recorded too, so the detector knows about each saved screen and not just
    // those it chose itself.
    m_detector.recordSavedFrame(*comparison);
    setLastCaptureAt(capture.capturedAt);
    setLastOutcome(Outcome{.kind = AutoCaptureStatus::Outcome::captured, .at = capture.capturedAt});
    // Lowered last, so that observers of the flag already find the new capture, its time and its
    // outcome in place.
    setIsCapturing(false);
}

} // namespace quorvel

#include "moc_ScreenshotSessionController.cpp"
