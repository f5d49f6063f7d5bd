#pragma once

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quorvel {

class SheetColumn;

class SimulatorControlsViewModel;

// The sheet "Custom Status Bar Override": edits the model's draft fields directly, shows why the
// draft cannot be applied, and on a valid Apply closes and lets the model apply it. Holds no copy
// of the values and runs no command itself.
class StatusBarEditorView : public QDialog {
    Q_OBJECT
public:
    explicit StatusBarEditorView(SimulatorControlsViewModel& model, QWidget* parent = nullptr);

    // The message of the last failed Apply of this presentation.
    std::optional<QString> error() const { return m_error; }

    QLineEdit* timeField() const { return m_time; }
    QComboBox* dataNetworkPicker() const { return m_dataNetwork; }
    QComboBox* wifiModePicker() const { return m_wifiMode; }
    QSpinBox* wifiBarsStepper() const { return m_wifiBars; }
    QComboBox* cellularModePicker() const { return m_cellularMode; }
    QSpinBox* cellularBarsStepper() const { return m_cellularBars; }
    QLineEdit* operatorField() const { return m_operator; }
    QComboBox* batteryStatePicker() const { return m_batteryState; }
    QLineEdit* batteryLevelField() const { return m_batteryLevel; }
    QLabel* errorLabel() const { return m_errorLabel; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* applyButton() const { return m_apply; }

    void apply();
    void setVisible(bool visible) override;

private:
    // 340 wide where the screen leaves the room.
    static constexpr int preferredWidth = 340;

    void render();
    void setError(std::optional<QString> error);

    SimulatorControlsViewModel& m_model;
    std::optional<QString> m_error;
    QLineEdit* m_time = nullptr;
    QComboBox* m_dataNetwork = nullptr;
    QComboBox* m_wifiMode = nullptr;
    QSpinBox* m_wifiBars = nullptr;
    QComboBox* m_cellularMode = nullptr;
    QSpinBox* m_cellularBars = nullptr;
    QLineEdit* m_operator = nullptr;
    QComboBox* m_batteryState = nullptr;
    QLineEdit* m_batteryLevel = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
    SheetColumn* m_column = nullptr;
};

} // namespace quorvel
