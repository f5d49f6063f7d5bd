#pragma once

#include "tools/controls/StatusBarEditorView.h"

#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class SectionHeader;
class SimulatorControlsViewModel;

// The Controls tool's panel: the target simulator, its appearance, Increase Contrast, content size
// and status-bar overrides, each with its reading, and the status of the last action. Every control
// calls one operation of the model or writes one of its properties.
class SimulatorControlsView : public QScrollArea {
    Q_OBJECT
public:
    explicit SimulatorControlsView(SimulatorControlsViewModel& model, QWidget* parent = nullptr);
    ~SimulatorControlsView() override;

    SimulatorControlsViewModel& model() const { return m_model; }

    QLabel* availabilityCaption() const { return m_availability; }
    QToolButton* appearanceSegment(int index) const { return m_appearanceSegments[index]; }
    QLabel* appearanceCurrent() const { return m_appearanceCurrent; }
    QPushButton* enableContrastButton() const { return m_enableContrast; }
    QPushButton* disableContrastButton() const { return m_disableContrast; }
    QLabel* contrastCurrent() const { return m_contrastCurrent; }
    QComboBox* contentSizePicker() const { return m_contentSizePicker; }
    QPushButton* applyContentSizeButton() const { return m_applyContentSize; }
    QLabel* contentSizeCurrent() const { return m_contentSizeCurrent; }
    const QList<QPushButton*>& presetButtons() const { return m_presetButtons; }
    QPushButton* customButton() const { return m_custom; }
    QPushButton* clearOverridesButton() const { return m_clearOverrides; }
    QLabel* overridesText() const { return m_overrides; }
    // Appearance, Increase Contrast, Content Size, Status Bar.
    QPushButton* refreshButton(int section) const { return m_refreshButtons[section]; }
    QWidget* statusLine() const { return m_statusLine; }
    QLabel* statusText() const { return m_statusText; }
    QProgressBar* statusProgress() const { return m_statusProgress; }
    // The custom status-bar sheet and the error alert while they are open.
    StatusBarEditorView* statusBarEditor() const { return m_editor; }
    QMessageBox* alert() const { return m_alert; }
    // The simulator the running refresh reads; nothing while no refresh runs or without a target.
    const std::optional<QString>& refreshKey() const { return m_refreshKey; }

    void showStatusBarEditor();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* makeAppearanceSection(QWidget* parent);
    QWidget* makeContrastSection(QWidget* parent);
    QWidget* makeContentSizeSection(QWidget* parent);
    QWidget* makeStatusBarSection(QWidget* parent);
    QWidget* makeSection(const QString& title, const QString& refreshName, std::function<void()> refresh,
                         QVBoxLayout*& layout, QWidget* parent);
    QLabel* makeCurrentLabel(QWidget* parent);

    void render();
    void renderStatusLine();
    // The status line's band below the scrolled column, as tall as the line needs.
    void placeStatusLine();
    void renderAlert();
    void bootedDevicesChanged();
    // While on screen: one refresh per target, started when none was or the target changed.
    void updateRefreshTask();
    void cancelRefreshTask();

    SimulatorControlsViewModel& m_model;
    QLabel* m_availability = nullptr;
    QToolButton* m_appearanceSegments[2] = {};
    QLabel* m_appearanceCurrent = nullptr;
    QPushButton* m_enableContrast = nullptr;
    QPushButton* m_disableContrast = nullptr;
    QLabel* m_contrastCurrent = nullptr;
    QComboBox* m_contentSizePicker = nullptr;
    QPushButton* m_applyContentSize = nullptr;
    QLabel* m_contentSizeCurrent = nullptr;
    QList<QPushButton*> m_presetButtons;
    QPushButton* m_custom = nullptr;
    QPushButton* m_clearOverrides = nullptr;
    QLabel* m_overrides = nullptr;
    QList<QPushButton*> m_refreshButtons;
    QWidget* m_statusLine = nullptr;
    QProgressBar* m_statusProgress = nullptr;
    QLabel* m_statusSuccessSymbol = nullptr;
    QLabel* m_statusFailureSymbol = nullptr;
    QLabel* m_statusText = nullptr;
    QPointer<StatusBarEditorView> m_editor;
    QPointer<QMessageBox> m_alert;

    QList<SimulatorDevice> m_lastBooted;
    bool m_refreshStarted = false;
    std::optional<QString> m_refreshKey;
    std::unique_ptr<std::stop_source> m_refreshStop;
};

} // namespace quorvel
