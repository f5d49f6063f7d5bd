#pragma once

#include "platform/CaseValue.h"
#include "tools/CaptureModelLinks.h"
#include "tools/capture/CaptureDestinationStore.h"
#include "tools/capture/CaptureExportService.h"
#include "tools/capture/ScreenshotCapture.h"
#include "tools/capture/ScreenshotCaptureService.h"
#include "tools/capture/ScreenshotError.h"

#include "selection/SharedTargetSelection.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <optional>
#include <variant>

namespace quorvel {

// The cases of ScreenshotStudioState.
struct ScreenshotStudioStateCases {
    // `previous`: the capture shown until this one ends.
    struct Capturing {
        std::optional<ScreenshotCapture> previous;
        bool operator==(const Capturing&) const = default;
    };
    struct Captured {
        ScreenshotCapture capture;
        bool operator==(const Captured&) const = default;
    };
    struct Failure {
        ScreenshotError error;
        std::optional<ScreenshotCapture> previous;
        bool operator==(const Failure&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };

    using Case = std::variant<Capturing, Captured, Failure, Idle>;
};

// Where single-screenshot mode stands.
struct ScreenshotStudioState : public CaseValue<ScreenshotStudioStateCases> {
    using CaseValue::CaseValue;
    ScreenshotStudioState() : CaseValue(Idle{}) { }

    // The capture on show: saving, copying and the next capture's `previous` use it.
    std::optional<ScreenshotCapture> currentCapture() const;
};

// The Screenshots tool's single-capture mode: captures the target simulator, keeps the last good
// capture on show while a new one runs or after one fails, removes the temporary file of a capture
// a newer one supersedes, and saves or hands out the capture on show. It takes no mutation gate:
// a screenshot changes nothing on the simulator. Main thread only.
class ScreenshotStudioViewModel : public QObject, public ScreenshotStudioLink {
    Q_OBJECT
public:
    ScreenshotStudioViewModel(SharedTargetSelection& selection, ScreenshotCaptureService captureService,
                              ScreenshotExportService exportService, ScreenshotDestinationStore destinationStore,
                              QObject* parent = nullptr);

    const ScreenshotStudioState& state() const { return m_state; }
    void setState(ScreenshotStudioState state);
    const std::optional<QUrl>& savedURL() const { return m_savedURL; }
    void setSavedURL(std::optional<QUrl> url);
    const std::optional<ScreenshotError>& operationError() const { return m_operationError; }
    void setOperationError(std::optional<ScreenshotError> error);

    SharedTargetSelection& sharedSelection() const { return m_selection; }
    const ScreenshotCaptureService& captureService() const { return m_captureService; }
    const ScreenshotExportService& exportService() const { return m_exportService; }
    const ScreenshotDestinationStore& destinationStore() const { return m_destinationStore; }

    // Captures the selected booted simulator; returns when the capture has ended, or at once while
    // one runs. Every outcome is a state.
    QCoro::Task<void> capture();
    // Saves the capture on show into the save folder; its URL, or nothing (failures go to
    // operationError).
    QCoro::Task<std::optional<QUrl>> save();
    // Copies the capture on show to the chosen file, replacing it.
    QCoro::Task<std::optional<QUrl>> saveAs(QUrl destination);
    // The save panel's name for the capture on show.
    std::optional<QString> suggestedFileName() const;
    // The PNG bytes of the capture on show, for the clipboard; clipboardFailed when unreadable.
    std::optional<QByteArray> clipboardPNGData();

    void cleanUpForTermination() override;

signals:
    void stateChanged();
    void savedURLChanged();
    void operationErrorChanged();

private:
    void reportSaveFailure(const ScreenshotError& error);

    SharedTargetSelection& m_selection;
    ScreenshotCaptureService m_captureService;
    ScreenshotExportService m_exportService;
    ScreenshotDestinationStore m_destinationStore;
    ScreenshotStudioState m_state;
    std::optional<QUrl> m_savedURL;
    std::optional<ScreenshotError> m_operationError;
};

} // namespace quorvel
