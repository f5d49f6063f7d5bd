#pragma once

#include "tools/CaptureModelLinks.h"
#include "tools/capture/CaptureDestinationStore.h"
#include "tools/capture/CaptureExportService.h"
#include "tools/capture/CapturePasteboard.h"
#include "tools/capture/RecordingError.h"
#include "tools/capture/SimulatorRecordingService.h"
#include "tools/capture/SimulatorRecordingSession.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorMutationGate.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace quorvel {

// The Screen Recording tool: at most one recording at a time, started on the selected booted
// simulator while holding its mutation gate, an elapsed time kept fresh for the panel, and saving
// and copying the finished movie. Stopping and discarding belong to the recording itself; whoever
// runs them then calls finishRecordingActivity(). Main thread only.
class ScreenRecordingViewModel : public QObject, public ScreenRecordingLink {
    Q_OBJECT
public:
    static inline const QString gateOwner = QStringLiteral("ScreenRecording");
    static constexpr int elapsedInterval = 200; // ms

    ScreenRecordingViewModel(SharedTargetSelection& selection, SimulatorRecordingService service,
                             RecordingExportService exportService, RecordingDestinationStore destinationStore,
                             SimulatorMutationGate& mutationGate, std::shared_ptr<CapturePasteboard> pasteboard,
                             QObject* parent = nullptr);
    ~ScreenRecordingViewModel() override;

    // The current recording; none before the first Record and after Record Again.
    const std::shared_ptr<SimulatorRecordingSession>& session() const { return m_session; }
    // Every assignment notifies, the same session too.
    void setSession(std::shared_ptr<SimulatorRecordingSession> session);
    const std::optional<RecordingError>& operationError() const { return m_operationError; }
    void setOperationError(std::optional<RecordingError> error);
    const std::optional<QUrl>& savedURL() const { return m_savedURL; }
    double elapsedDisplay() const { return m_elapsedDisplay; }
    bool isElapsedTimerRunning() const { return m_elapsedTimer != nullptr; }

    SharedTargetSelection& sharedSelection() const { return m_selection; }
    const SimulatorRecordingService& service() const { return m_service; }
    const RecordingExportService& exportService() const { return m_exportService; }
    const RecordingDestinationStore& destinationStore() const { return m_destinationStore; }

    // Starting, recording, stopping or finalizing.
    bool isRecordingActive() const;
    std::optional<RecordingError> sessionFailure() const;
    std::optional<RecordingArtifact> artifact() const;

    QCoro::Task<void> startRecording();
    QCoro::Task<void> recordAgain();
    QCoro::Task<std::optional<QUrl>> saveRecording();
    QCoro::Task<std::optional<QUrl>> saveRecording(QUrl destination);
    // Ends the recording under way (after its start, or the stop already running) and saves the
    // movie into the save folder: the saved file, or none when there is no movie to save (the
    // session's failure says why) or saving failed (operationError says why).
    QCoro::Task<std::optional<QUrl>> stopAndSave();
    void copyRecordingToClipboard();
    // Timer off, gate released.
    void finishRecordingActivity();

    void stopForTermination() override;
    void cleanUpForTermination() override;
    QCoro::Task<void> finishForTermination() override;
    // Beyond the stop's grace time: the kill that follows a cancel, and the check of the movie.
    static constexpr std::chrono::milliseconds terminationMargin{4000};

signals:
    void sessionChanged();
    // The current recording moved to another state.
    void sessionStateChanged();
    void operationErrorChanged();
    void savedURLChanged();
    void elapsedDisplayChanged();

private:
    void setSavedURL(std::optional<QUrl> url);
    void setElapsedDisplay(double seconds);
    void startElapsedTimer();
    void stopElapsedTimer();
    void updateElapsedDisplay();
    void deleteReadyMovie();

    SharedTargetSelection& m_selection;
    SimulatorRecordingService m_service;
    RecordingExportService m_exportService;
    RecordingDestinationStore m_destinationStore;
    SimulatorMutationGate& m_mutationGate;
    std::shared_ptr<CapturePasteboard> m_pasteboard;
    std::shared_ptr<SimulatorRecordingSession> m_session;
    QMetaObject::Connection m_sessionConnection;
    std::optional<RecordingError> m_operationError;
    std::optional<QUrl> m_savedURL;
    double m_elapsedDisplay = 0;
    QPointer<QTimer> m_elapsedTimer;
};

} // namespace quorvel
