#pragma once

#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>

class QAbstractButton;
class QLabel;
#include <QMessageBox>
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace quorvel {

class PushSenderViewModel;
class QuorvelActionButton;
class RelativeTimeLabel;

// The Push Notifications panel: the payload editor with its live validity line, Format and Send
// (Ctrl+Return), the outcome of the last send, the presets and the recent payloads. All it keeps of
// its own is whether the clear-all confirmation is open.
class PushSenderView : public QScrollArea {
    Q_OBJECT
public:
    explicit PushSenderView(PushSenderViewModel& model, QWidget* parent = nullptr);

    PushSenderViewModel& model() const { return m_model; }
    QPlainTextEdit* editor() const { return m_editor; }
    QLabel* validityLabel() const { return m_validityText; }
    QLabel* validitySymbol() const { return m_validitySymbol; }
    QuorvelActionButton* formatButton() const { return m_format; }
    QuorvelActionButton* sendButton() const { return m_send; }
    QProgressBar* progressIndicator() const { return m_progress; }
    // The status line's text and symbol while one is shown.
    QWidget* statusLine() const { return m_status; }
    QLabel* statusLabel() const { return m_statusText; }
    QLabel* statusSymbol() const { return m_statusSymbol; }
    const QList<QPushButton*>& presetButtons() const { return m_presetButtons; }
    QPushButton* clearButton() const { return m_clear; }
    QLabel* emptyRecentsLabel() const { return m_emptyRecents; }
    // One row per recent payload, newest first; each row has its load and remove buttons.
    QList<QWidget*> recentRows() const;
    static QPushButton* loadButton(QWidget* row);
    static QAbstractButton* removeButton(QWidget* row);

    bool confirmClear() const { return m_confirmClear; }
    // The clear-all confirmation while it is shown.
    QMessageBox* clearConfirmation() const { return m_confirmation; }
    // Shows or closes the confirmation; closing it in any way sets this back to false.
    void setConfirmClear(bool shown);

    // Brings every recent row's time up to `now`.
    void refreshTimes(const QDateTime& now);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void renderEditor();
    void renderValidity();
    void renderControls();
    void renderStatus();
    void renderRecents();
    void bootedDevicesChanged();
    void sendIfEnabled();

    PushSenderViewModel& m_model;
    QVBoxLayout* m_column = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QLabel* m_validitySymbol = nullptr;
    QLabel* m_validityText = nullptr;
    QuorvelActionButton* m_format = nullptr;
    QProgressBar* m_progress = nullptr;
    QuorvelActionButton* m_send = nullptr;
    QWidget* m_status = nullptr;
    QLabel* m_statusSymbol = nullptr;
    QLabel* m_statusText = nullptr;
    QList<QPushButton*> m_presetButtons;
    QPushButton* m_clear = nullptr;
    QLabel* m_emptyRecents = nullptr;
    QPointer<QWidget> m_recentList;
    QList<RelativeTimeLabel*> m_times;
    QTimer* m_clock = nullptr;
    bool m_confirmClear = false;
    QPointer<QMessageBox> m_confirmation;
    QList<SimulatorDevice> m_lastBooted;
};

} // namespace quorvel
