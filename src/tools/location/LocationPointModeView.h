#pragma once

#include "tools/location/LocationPresetEditor.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class LocationSimulatorViewModel;
class ProgressLine;
class QuorvelActionButton;
class SecondaryIconButton;
class SymbolTextLine;

// The point mode of the Location tool: coordinate fields with live validation, Set Location,
// Clear and copy, the status of the last command, the presets and the recent locations.
class LocationPointModeView : public QWidget {
    Q_OBJECT
public:
    // Asks whether to go ahead with clearing the recent locations.
    using ConfirmClearRecents = std::function<bool(QWidget* parent)>;

    LocationPointModeView(LocationSimulatorViewModel& model, ConfirmClearRecents confirmClearRecents,
                          QWidget* parent = nullptr);

    QLineEdit* latitudeField() const { return m_latitude; }
    QLineEdit* longitudeField() const { return m_longitude; }
    SymbolTextLine* validationLine() const { return m_validation; }
    QuorvelActionButton* setButton() const { return m_setButton; }
    QuorvelActionButton* clearButton() const { return m_clearButton; }
    SecondaryIconButton* copyButton() const { return m_copyButton; }
    // The status of the last set or clear; null while idle.
    QWidget* statusLine() const { return m_status; }
    QPushButton* addPresetButton() const { return m_addPreset; }
    QPushButton* clearRecentsButton() const { return m_clearRecents; }
    QWidget* presetList() const { return m_presetList; }
    QWidget* recentList() const { return m_recentList; }
    // The open preset editor, if any.
    LocationPresetEditor* presetEditor() const { return m_editor; }

    void openPresetEditor(LocationPresetEditorTarget target);
    // The Set Location shortcut's action: sets when Set Location is enabled.
    void setLocationIfEnabled();

private:
    void render();
    void renderStatus();
    void renderPresets();
    void renderRecents();

    LocationSimulatorViewModel& m_model;
    ConfirmClearRecents m_confirmClearRecents;
    QLineEdit* m_latitude = nullptr;
    QLineEdit* m_longitude = nullptr;
    SymbolTextLine* m_validation = nullptr;
    QuorvelActionButton* m_setButton = nullptr;
    QuorvelActionButton* m_clearButton = nullptr;
    SecondaryIconButton* m_copyButton = nullptr;
    QVBoxLayout* m_statusSlot = nullptr;
    QPointer<QWidget> m_status;
    QPushButton* m_addPreset = nullptr;
    QPushButton* m_clearRecents = nullptr;
    QVBoxLayout* m_presetSlot = nullptr;
    QPointer<QWidget> m_presetList;
    QVBoxLayout* m_recentSlot = nullptr;
    QPointer<QWidget> m_recentList;
    QPointer<LocationPresetEditor> m_editor;
};

} // namespace quorvel
