#pragma once

#include "tools/ScreenshotSessionsLink.h"
#include "tools/screenshot-sessions/AutoCaptureDetector.h"
#include "tools/screenshot-sessions/AutoCaptureStatus.h"
#include "tools/screenshot-sessions/ScreenshotSession.h"
#include "tools/screenshot-sessions/ScreenshotSessionClock.h"
#include "tools/screenshot-sessions/ScreenshotSessionError.h"
#include "tools/screenshot-sessions/ScreenshotSessionExporter.h"
#include "tools/screenshot-sessions/ScreenshotSessionStore.h"
#include "tools/screenshot-sessions/SimulatorDisplaySource.h"

#include "simulator/SimulatorDevice.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace quorvel {

class SharedTargetSelection;
class UserDefaults;

// The one screenshot session of the program: starts it on the target simulator, runs the
// observation loop that captures each new settled screen (and every Capture Now), ends it on
// Stop, at quit or by itself, keeps the ended session as the last session until the next start,
// and offers the gallery's file operations. Also keeps the three session settings. Failures go
// to `error`, one at a time. Main thread only.
class ScreenshotSessionController : public QObject, public ScreenshotSessionsLink {
    Q_OBJECT
public:
    enum class Phase { idle, recording };

    // A capture or duplicate decision of the current session, and when it happened.
    struct Outcome {
        AutoCaptureStatus::Outcome kind = AutoCaptureStatus::Outcome::captured;
        SessionDate at;
        bool operator==(const Outcome&) const = default;
    };

    // Refreshes the device list, so that the booted devices are current afterwards.
    using DeviceRefresh = std::function<QCoro::Task<void>()>;

    struct Services {
        ScreenshotSessionStore store;
        std::shared_ptr<SimulatorDisplaySource> source;
        std::shared_ptr<ScreenshotSessionClock> clock;
        DeviceRefresh refreshDevices;
        ObservationPacing pacing{};
    };

    static constexpr std::int64_t minimumFreeBytes = 536870912; // 512 MiB
    static constexpr int observationFailureLimit = 3;

    // Reads the three settings from `defaults`.
    ScreenshotSessionController(SharedTargetSelection& selection, Services services, UserDefaults& defaults,
                                QObject* parent = nullptr);
    ~ScreenshotSessionController() override;

    // Observed state.
    Phase phase() const { return m_phase; }
    const std::optional<ScreenshotSession>& session() const { return m_session; }
    // The environment assigns the start-up load's session; the controller's own changes go here too.
    void setSession(std::optional<ScreenshotSession> session);
    ScreenshotSessionCaptureMode mode() const { return m_mode; }
    void setMode(ScreenshotSessionCaptureMode mode); // also stored, even when unchanged
    ScreenshotSessionCaptureSpeed captureSpeed() const { return m_captureSpeed; }
    void setCaptureSpeed(ScreenshotSessionCaptureSpeed speed);
    bool showsSessionPanel() const { return m_showsSessionPanel; }
    void setShowsSessionPanel(bool shows);
    const std::optional<SessionDate>& lastCaptureAt() const { return m_lastCaptureAt; }
    bool isCapturing() const { return m_isCapturing; }
    const std::optional<ScreenshotSessionEndReason>& lastEndReason() const { return m_lastEndReason; }
    const AutoCaptureActivity& autoCaptureActivity() const { return m_autoCaptureActivity; }
    const std::optional<Outcome>& lastOutcome() const { return m_lastOutcome; }
    const std::optional<ScreenshotSessionError>& error() const { return m_error; }
    void setError(std::optional<ScreenshotSessionError> error); // views dismiss with nothing

    SharedTargetSelection& sharedSelection() const { return m_selection; }
    const ScreenshotSessionStore& store() const { return m_store; }
    SimulatorDisplaySource& source() const { return *m_source; }
    const ObservationPacing& pacing() const { return m_pacing; }
    const AutoCaptureDetector& detector() const { return m_detector; }
    bool isManualCaptureRequested() const { return m_manualCaptureRequested; }
    int observationCount() const { return m_observationCount; }
    int duplicateCount() const { return m_duplicateCount; }

    // Starts a session on the target simulator; nothing while one records.
    void start();
    // Ends the recording session: saved with its end, staging folder removed; onSessionEnded
    // runs when `notify`. Nothing when idle.
    void endSession(ScreenshotSessionEndReason reason, bool notify);
    // Capture Now: taken at the loop's next turn.
    void requestCapture();

    // The booted device the shared selection names.
    std::optional<SimulatorDevice> targetDevice() const;
    // Idle with a kept session that holds captures.
    bool hasCapturesToReplace() const;
    // The status line at `at`; a capture or duplicate shows for `outcomeHold` seconds.
    AutoCaptureStatus autoCaptureStatus(const SessionDate& at, double outcomeHold) const;
    static QString statusText(const AutoCaptureStatus& status) { return status.spokenText(); }
    void updateAutoCaptureActivity();

    // The capture's file in the current session's folder (the capture is not looked up).
    std::optional<QString> fileURL(const ScreenshotSessionCapture& capture) const;
    void renameCapture(const QUuid& captureID, const QString& name);
    void deleteCaptures(const QSet<QUuid>& captureIDs);
    // Every capture without ids; the result, or nothing with the failure in `error`.
    std::optional<ScreenshotSessionExportResult> exportCaptures(const std::optional<QSet<QUuid>>& captureIDs,
                                                                const QString& destination);

    // What the shell calls.
    bool isRecording() const override { return m_phase == Phase::recording; }
    void endStoppedSession(bool notify) override { endSession(ScreenshotSessionEndReason::stopped, notify); }
    void setOnSessionEnded(std::function<void()> onSessionEnded) override { m_onSessionEnded = std::move(onSessionEnded); }
    void removeObservationDirectory() override;
    void removeStaleObservationDirectories(const QDateTime& now) override;
    // The gallery's window on this controller.
    std::unique_ptr<ScreenshotSessionGalleryLink> makeGallery(UserDefaults& defaults,
                                                              const QString& autosaveName) override;

    static QString modeKey() { return QStringLiteral("Quorvel.ScreenshotSession.mode"); }
    static QString captureSpeedKey() { return QStringLiteral("Quorvel.ScreenshotSession.captureSpeed"); }
    static QString showsPanelKey() { return QStringLiteral("Quorvel.ScreenshotSession.showsPanel"); }
    // The settle time of a session of that speed.
    static double settleDuration(ScreenshotSessionCaptureSpeed speed);

signals:
    void phaseChanged();
    void sessionChanged();
    void modeChanged();
    void captureSpeedChanged();
    void showsSessionPanelChanged();
    void lastCaptureAtChanged();
    void isCapturingChanged();
    void lastEndReasonChanged();
    void autoCaptureActivityChanged();
    void lastOutcomeChanged();
    void errorChanged();

private:
    void setPhase(Phase phase);
    void setLastCaptureAt(std::optional<SessionDate> date);
    void setIsCapturing(bool capturing);
    void setLastEndReason(std::optional<ScreenshotSessionEndReason> reason);
    void setAutoCaptureActivity(AutoCaptureActivity activity);
    void setLastOutcome(std::optional<Outcome> outcome);

    QCoro::Task<void> observationLoop(QUuid sessionID, std::stop_token stop);
    QCoro::Task<void> captureFullResolution(ScreenshotSessionCaptureReason reason,
                                            std::optional<VisualFrame> settledFrame, std::stop_token stop);
    QCoro::Task<bool> isSimulatorGone(QString udid);
    // Sleeps in slices of at most 0.1 s, ending early for Capture Now or a stop.
    QCoro::Task<void> wait(double seconds, std::stop_token stop);
    // The wait before the next observation, counted from the start of this one.
    double observationWait(double observationStart, double now) const;

    SharedTargetSelection& m_selection;
    ScreenshotSessionStore m_store;
    std::shared_ptr<SimulatorDisplaySource> m_source;
    std::shared_ptr<ScreenshotSessionClock> m_clock;
    DeviceRefresh m_refreshDevices;
    UserDefaults& m_defaults;
    ObservationPacing m_pacing;

    Phase m_phase = Phase::idle;
    std::optional<ScreenshotSession> m_session;
    ScreenshotSessionCaptureMode m_mode = ScreenshotSessionCaptureMode::automatic;
    ScreenshotSessionCaptureSpeed m_captureSpeed = ScreenshotSessionCaptureSpeed::balanced;
    bool m_showsSessionPanel = false;
    std::optional<SessionDate> m_lastCaptureAt;
    bool m_isCapturing = false;
    std::optional<ScreenshotSessionEndReason> m_lastEndReason;
    AutoCaptureActivity m_autoCaptureActivity;
    std::optional<Outcome> m_lastOutcome;
    std::optional<ScreenshotSessionError> m_error;
    std::function<void()> m_onSessionEnded;

    // The running loop's handle: stopping it cancels the loop and the commands it waits for.
    std::optional<std::stop_source> m_loopTask;
    bool m_manualCaptureRequested = false;
    AutoCaptureDetector m_detector;
    int m_observationCount = 0;
    int m_duplicateCount = 0;
    // Gone when the controller is: a suspended loop checks it before it touches anything.
    std::shared_ptr<char> m_lifetime = std::make_shared<char>();
};

} // namespace quorvel
