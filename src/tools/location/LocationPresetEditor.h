#pragma once

#include "tools/location/LocationPresetStore.h"

#include <QDialog>
#include <QString>
#include <QUuid>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class LocationSimulatorViewModel;

// What one opening of the preset editor edits: a new preset from the point mode's fields, or a
// preset with its coordinate written as plain decimal text.
struct LocationPresetEditorTarget {
    QUuid id; // new for every opening
    std::optional<LocationPreset> preset;
    QString latitude;
    QString longitude;
};

// The sheet that adds or edits a preset. It checks nothing itself: Save hands the texts as typed
// to the model and shows the first failure's message under the fields.
class LocationPresetEditor : public QDialog {
    Q_OBJECT
public:
    LocationPresetEditor(LocationPresetEditorTarget target, LocationSimulatorViewModel& model,
                         QWidget* parent = nullptr);

    const LocationPresetEditorTarget& target() const { return m_target; }
    QLabel* titleLabel() const { return m_title; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* latitudeField() const { return m_latitude; }
    QLineEdit* longitudeField() const { return m_longitude; }
    // Shown only after a failed save.
    QLabel* errorLabel() const { return m_error; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }

    void save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    LocationPresetEditorTarget m_target;
    LocationSimulatorViewModel& m_model;
    QLabel* m_title = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_latitude = nullptr;
    QLineEdit* m_longitude = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace quorvel
