#pragma once

#include "tools/screenshot-sessions/ScreenshotSession.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QShortcut;
class QTimer;
class QVBoxLayout;

namespace quorvel {

class AutoCaptureStatusView;
class CaptureButton;
class ScreenshotSessionController;

// The Screenshots tool's Session mode: the setup face while idle (mode, speed, Start Session and
// the last session kept on disk) and the recording face while a session records (live status and
// count, Capture Now, Stop), with the controller's error below either. It keeps no session data.
class ScreenshotSessionPanelView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> openGallery{};
        // Speaks to assistive technologies; the panel's own live label when absent.
        std::function<void(const QString&)> announce{};
        std::function<SessionDate()> now{}; // the wall clock when absent
    };

    ScreenshotSessionPanelView(ScreenshotSessionController& controller, Options options, QWidget* parent = nullptr);

    // "1 screenshot", otherwise "<n> screenshots".
    static QString countText(qsizetype count);
    static QString modeText(const ScreenshotSession& session);
    static QString speedTitle(ScreenshotSessionCaptureSpeed speed);
    static QString speedExplanation(ScreenshotSessionCaptureSpeed speed);
    static QString lastCaptureText(const std::optional<SessionDate>& lastCaptureAt, const SessionDate& at);
    static constexpr double outcomeHold = 1.5;

    // Rebuilds the live block for the time given (the 0.25 s timer passes the current time).
    void refreshLive(const SessionDate& at);

    // What a person sees, for tests.
    QWidget* idleFace() const { return m_idleFace; }
    QWidget* recordingFace() const { return m_recordingFace; }
    QAbstractButton* modeRow(ScreenshotSessionCaptureMode mode) const;
    QWidget* speedPicker() const { return m_speedPicker; }
    QAbstractButton* speedSegment(ScreenshotSessionCaptureSpeed speed) const;
    QLabel* speedExplanationLine() const { return m_speedExplanation; }
    CaptureButton* startButton() const { return m_start; }
    QWidget* lastSession() const { return m_lastSession; }
    QLabel* lastSessionTitle() const { return m_lastSessionTitle; }
    QLabel* lastSessionLine() const { return m_lastSessionLine; }
    QAbstractButton* openGalleryButton() const { return m_openGallery; }
    QMessageBox* replaceConfirmation() const { return m_confirmation; }
    bool isConfirmingReplace() const { return !m_confirmation.isNull(); }
    QLabel* recordingModeLine() const { return m_recordingMode; }
    QLabel* recordingDeviceLine() const { return m_recordingDevice; }
    QWidget* liveBlock() const { return m_live; }
    AutoCaptureStatusView* statusView() const { return m_statusView; }
    QLabel* capturedLine() const { return m_captured; }
    QLabel* lastCaptureLine() const { return m_lastCapture; }
    QLabel* hintLine() const { return m_hint; }
    CaptureButton* captureNowButton() const { return m_captureNow; }
    CaptureButton* stopButton() const { return m_stop; }
    QShortcut* captureNowShortcut() const { return m_captureNowShortcut; }
    QWidget* errorRow() const { return m_errorRow; }
    QLabel* errorMessage() const { return m_errorMessage; }
    QAbstractButton* dismissErrorButton() const { return m_dismissError; }
    QLabel* liveAnnouncement() const { return m_liveAnnouncement; }

private:
    QWidget* buildIdleFace();
    QWidget* buildRecordingFace();
    QWidget* buildErrorRow();
    void render();
    void renderIdle();
    void renderRecording();
    void renderError();
    void pressStart();
    void captureNow();
    void announce(const QString& text);

    ScreenshotSessionController& m_controller;
    Options m_options;
    QVBoxLayout* m_column = nullptr;

    QWidget* m_idleFace = nullptr;
    QAbstractButton* m_automaticRow = nullptr;
    QAbstractButton* m_manualRow = nullptr;
    QWidget* m_speedPicker = nullptr;
    QList<QAbstractButton*> m_speedSegments;
    QLabel* m_speedExplanation = nullptr;
    CaptureButton* m_start = nullptr;
    QWidget* m_lastSession = nullptr;
    QLabel* m_lastSessionTitle = nullptr;
    QLabel* m_lastSessionLine = nullptr;
    QAbstractButton* m_openGallery = nullptr;
    QPointer<QMessageBox> m_confirmation;

    QWidget* m_recordingFace = nullptr;
    QWidget* m_recordingContent = nullptr;
    QLabel* m_recordingMode = nullptr;
    QLabel* m_recordingDevice = nullptr;
    QWidget* m_live = nullptr;
    AutoCaptureStatusView* m_statusView = nullptr;
    QLabel* m_captured = nullptr;
    QLabel* m_lastCapture = nullptr;
    QLabel* m_hint = nullptr;
    CaptureButton* m_captureNow = nullptr;
    CaptureButton* m_stop = nullptr;
    QShortcut* m_captureNowShortcut = nullptr;
    QTimer* m_liveTimer = nullptr;

    QWidget* m_errorRow = nullptr;
    QLabel* m_errorMessage = nullptr;
    QAbstractButton* m_dismissError = nullptr;
    QLabel* m_liveAnnouncement = nullptr;
};

} // namespace quorvel
