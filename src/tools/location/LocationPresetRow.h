/*
 * Declares a widget that holds a copy of one preset and a reference to the shared model. The copy
 * is fixed at construction, so a changed preset needs a new row, while button states follow the
 * model through render().
 */
#pragma once

#include "tools/location/LocationPresetStore.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quorvel {

class LocationSimulatorViewModel;
class SecondaryIconButton;

// One saved preset: its name and coordinate, Set, Load, Copy, Edit and remove.
class LocationPresetRow : public QWidget {
    Q_OBJECT
public:
    LocationPresetRow(LocationPreset preset, LocationSimulatorViewModel& model, std::function<void()> onEdit,
                      QWidget* parent = nullptr);

    const LocationPreset& preset() const { return m_preset; }
    QLabel* coordinateLabel() const { return m_coordinate; }
    QPushButton* setButton() const { return m_set; }
    QPushButton* loadButton() const { return m_load; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* editButton() const { return m_edit; }
    SecondaryIconButton* removeButton() const { return m_remove; }

    // "<lat>,<lon>" as the rows and the pasteboard write a coordinate.
    static QString coordinateText(const SimulatedLocation& location);

private:
    // Updates button states only; the texts are written once, in the constructor.
    void render();

    LocationPreset m_preset;
    // Not owned. Load, Copy, remove and render() use this reference directly, so the model has to
    // be alive whenever they run.
    LocationSimulatorViewModel& m_model;
    // This label and the buttons below are children of the row, and Qt deletes them with it.
    QLabel* m_coordinate = nullptr;
    QPushButton* m_set = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_edit = nullptr;
    SecondaryIconButton* m_remove = nullptr;
};

} // namespace quorvel
