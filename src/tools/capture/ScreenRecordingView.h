#pragma once

#include "tools/capture/CaptureFileDialogs.h"
#include "tools/capture/RecordingPreviewView.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "ui-kit/PanelPieces.h"

#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

class QLabel;

class QVBoxLayout;

namespace quorvel {

class CaptureButton;
class DestinationRow;

class SimulatorPicker;

// The Screen Recording tool's panel: the target simulator, the current recording's state (ready,
// starting, the elapsed time, stopping, finalizing, the finished movie or the failure), Record,
// Stop and Cancel, the movie's summary, saving, copying and revealing it, and the save folder.
// It follows the model and the current recording's own state changes.
class ScreenRecordingView : public QScrollArea {
    Q_OBJECT
public:
    struct Options {
        std::function<void(const QString& path)> reveal{}; // the desktop's file manager when absent
        CaptureFileDialogs::ChooseSaveFile chooseSaveFile{};
        CaptureFileDialogs::ChooseFolder chooseFolder{};
    };

    ScreenRecordingView(ScreenRecordingViewModel& model, Options options, QWidget* parent = nullptr);

    // What a person sees, for tests.
    SimulatorPicker* picker() const { return m_picker; }
    QWidget* statusArea() const { return m_statusArea; }
    QWidget* stateContent() const { return m_stateContent; }
    // The elapsed time or the title of the recording status, while it shows.
    QLabel* statusText() const { return m_statusText; }
    RecordingPreviewView* preview() const { return m_preview; }
    QWidget* summary() const { return m_summary; }
    QLabel* summaryLine() const { return m_summaryLine; }
    QLabel* summaryDetailLine() const { return m_detailLine; }
    QLabel* savedLine() const { return m_savedLine; }
    CaptureButton* recordButton() const { return m_record; }
    CaptureButton* recordAgainButton() const { return m_recordAgain; }
    CaptureButton* stopButton() const { return m_stop; }
    CaptureButton* cancelButton() const { return m_cancel; }
    QWidget* savedRow() const { return m_savedRow; }
    CaptureButton* copyButton() const { return m_copy; }
    CaptureButton* saveButton() const { return m_save; }
    CaptureButton* saveAsButton() const { return m_saveAs; }
    CaptureButton* revealButton() const { return m_reveal; }
    DestinationRow* destinationRow() const { return m_destination; }
    QMessageBox* alert() const { return m_alert; }

    // The save panel's name for the ready recording, "Recording.mov" without one.
    QString suggestedFileName() const;
    void presentSaveAsPanel();
    void revealSavedRecording();
    void chooseDestinationFolder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void renderStateContent();
    void renderElapsed();
    void renderAlert();
    void bootedDevicesChanged();
    void stopOrCancel(bool discard);

    ScreenRecordingViewModel& m_model;
    Options m_options;
    SimulatorPicker* m_picker = nullptr;
    RoundedPanel* m_statusArea = nullptr;
    QPointer<QWidget> m_stateContent;
    QString m_stateKey;
    QPointer<QLabel> m_statusText;
    QPointer<QWidget> m_statusBlock;
    QPointer<RecordingPreviewView> m_preview;
    QWidget* m_summary = nullptr;
    QLabel* m_summaryLine = nullptr;
    QLabel* m_detailLine = nullptr;
    QLabel* m_savedLine = nullptr;
    CaptureButton* m_record = nullptr;
    CaptureButton* m_recordAgain = nullptr;
    QWidget* m_stopRow = nullptr;
    CaptureButton* m_stop = nullptr;
    CaptureButton* m_cancel = nullptr;
    CaptureButton* m_disabledStop = nullptr;
    QWidget* m_savedRow = nullptr;
    CaptureButton* m_copy = nullptr;
    CaptureButton* m_save = nullptr;
    CaptureButton* m_saveAs = nullptr;
    CaptureButton* m_reveal = nullptr;
    DestinationRow* m_destination = nullptr;
    QPointer<QMessageBox> m_alert;
    QList<SimulatorDevice> m_lastBooted;
};

} // namespace quorvel
