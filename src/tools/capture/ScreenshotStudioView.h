/*
 * Declares the panel as a scroll area that holds its widgets as plain pointers, set once in the
 * constructor and owned by Qt's parent tree. Widgets that come and go while the panel lives,
 * namely the session panel, the placeholder and the alert, are held in QPointers, which turn null
 * when the widget is deleted. The accessors hand out these pointers without passing ownership.
 */
#pragma once

#include "tools/capture/CaptureFileDialogs.h"
#include "tools/capture/CapturePasteboard.h"
#include "tools/capture/ScreenshotStudioViewModel.h"
#include "ui-kit/PanelPieces.h"

#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;

class QShortcut;
class QVBoxLayout;

namespace quorvel {

class ProgressIndicator;
class CaptureButton;
class DestinationRow;

class ScreenshotPreviewView;
class ScreenshotSessionMode;
class SimulatorPicker;

// The Screenshots tool's panel. Single mode captures, shows, saves, copies and reveals one
// screenshot at a time; Session mode shows the screenshot sessions' own controls. Everything it
// shows comes from the studio model and the session mode; it keeps no state of its own.
class ScreenshotStudioView : public QScrollArea {
    Q_OBJECT
public:
    // The constructor fills every empty member except sessionMode, so the rest of the class can
    // call the others unchecked.
    struct Options {
        // Absent until screenshot sessions exist: then there is no mode control.
        ScreenshotSessionMode* sessionMode = nullptr;
        std::shared_ptr<CapturePasteboard> pasteboard{}; // the desktop's clipboard when absent
        std::function<void(const QString& path)> reveal{}; // the desktop's file manager when absent
        // Called with the parent, the starting folder and a proposed file name; an absent or empty
        // answer means cancelled.
        CaptureFileDialogs::ChooseSaveFile chooseSaveFile{};
        // Called with the parent and the current folder; an absent or empty answer leaves the
        // destination as it is.
        CaptureFileDialogs::ChooseFolder chooseFolder{};
    };

    // model and options.sessionMode are used for as long as the panel lives but not owned, so both
    // must outlive it.
    ScreenshotStudioView(ScreenshotStudioViewModel& model, Options options, QWidget* parent = nullptr);

    // What a person sees, for tests.
    SimulatorPicker* picker() const { return m_picker; }
    QWidget* modeControl() const { return m_modeControl; }
    QAbstractButton* singleSegment() const { return m_single; }
    QAbstractButton* sessionSegment() const { return m_session; }
    QWidget* singleContent() const { return m_singleContent; }
    // Null in Single mode.
    QWidget* sessionPanel() const { return m_sessionPanel; }
    QWidget* previewArea() const { return m_previewArea; }
    // Null until the first capture is shown; afterwards it stays, hidden when there is nothing to
    // show.
    ScreenshotPreviewView* preview() const { return m_preview; }
    // Null while a capture is shown.
    QWidget* previewPlaceholder() const { return m_middle; }
    ProgressIndicator* frontProgress() const { return m_frontProgress; }
    QWidget* summary() const { return m_summary; }
    QLabel* summaryLine() const { return m_summaryLine; }
    QLabel* summaryDateLine() const { return m_dateLine; }
    QWidget* failureRow() const { return m_failureRow; }
    QLabel* failureMessage() const { return m_failureMessage; }
    CaptureButton* tryAgainButton() const { return m_tryAgain; }
    QLabel* savedLine() const { return m_savedLine; }
    CaptureButton* captureButton() const { return m_captureButton; }
    QWidget* savedRow() const { return m_savedRow; }
    CaptureButton* copyButton() const { return m_copy; }
    CaptureButton* saveButton() const { return m_save; }
    CaptureButton* saveAsButton() const { return m_saveAs; }
    CaptureButton* revealButton() const { return m_reveal; }
    DestinationRow* destinationRow() const { return m_destination; }
    QShortcut* captureShortcut() const { return m_shortcut; }
    // Null when no operation error is on display.
    QMessageBox* alert() const { return m_alert; }

    void copyToClipboard();
    void presentSaveAsPanel();
    void revealSavedCapture();
    void chooseDestinationFolder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The render methods can be called at any time and in any number: they set widgets from the
    // current state and do not depend on the previous call.
    void render();
    void renderMode();
    void renderPreview();
    void renderAlert();
    void bootedDevicesChanged();
    void capture();
    bool showsSessionMode() const;

    ScreenshotStudioViewModel& m_model;
    Options m_options;
    QVBoxLayout* m_column = nullptr;
    SimulatorPicker* m_picker = nullptr;
    QWidget* m_modeControl = nullptr;
    QAbstractButton* m_single = nullptr;
    QAbstractButton* m_session = nullptr;
    QWidget* m_singleContent = nullptr;
    QPointer<QWidget> m_sessionPanel;
    RoundedPanel* m_previewArea = nullptr;
    ScreenshotPreviewView* m_preview = nullptr;
    QPointer<QWidget> m_middle;
    // Tells which placeholder m_middle is; cleared when a capture takes its place.
    QString m_middleKey;
    ProgressIndicator* m_frontProgress = nullptr;
    QWidget* m_summary = nullptr;
    QLabel* m_summaryLine = nullptr;
    QLabel* m_dateLine = nullptr;
    QWidget* m_failureRow = nullptr;
    QLabel* m_failureMessage = nullptr;
    CaptureButton* m_tryAgain = nullptr;
    QLabel* m_savedLine = nullptr;
    CaptureButton* m_captureButton = nullptr;
    QWidget* m_savedRow = nullptr;
    CaptureButton* m_copy = nullptr;
    CaptureButton* m_save = nullptr;
    CaptureButton* m_saveAs = nullptr;
    CaptureButton* m_reveal = nullptr;
    DestinationRow* m_destination = nullptr;
    QShortcut* m_shortcut = nullptr;
    QPointer<QMessageBox> m_alert;
    // The booted devices as last seen, kept only to tell a real change from a repeated signal.
    QList<SimulatorDevice> m_lastBooted;
};

} // namespace quorvel
