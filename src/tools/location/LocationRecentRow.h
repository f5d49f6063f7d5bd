/*
 * Declares a widget that holds a copy of one history entry and a reference to the shared model.
 * Button states change with the model and the age changes with the clock, so each has its own
 * update method.
 */
#pragma once

#include "tools/location/LocationHistoryStore.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace quorvel {

class LocationSimulatorViewModel;
class SecondaryIconButton;

// One recently set location: its coordinate (selectable), how long ago, Set, Load, Copy and remove.
class LocationRecentRow : public QWidget {
    Q_OBJECT
public:
    LocationRecentRow(LocationHistoryEntry entry, LocationSimulatorViewModel& model, QWidget* parent = nullptr);

    const LocationHistoryEntry& entry() const { return m_entry; }
    QLabel* coordinateLabel() const { return m_coordinate; }
    QLabel* ageLabel() const { return m_age; }
    QPushButton* setButton() const { return m_set; }
    QPushButton* loadButton() const { return m_load; }
    QPushButton* copyButton() const { return m_copy; }
    SecondaryIconButton* removeButton() const { return m_remove; }

protected:
    // This pair starts and stops the age timer. An override further down has to call both, or the
    // age stops updating or the timer keeps running.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    void renderAge();

    LocationHistoryEntry m_entry;
    // Not owned; it has to be alive whenever render(), Load, Copy or remove uses it.
    LocationSimulatorViewModel& m_model;
    QLabel* m_coordinate = nullptr;
    QLabel* m_age = nullptr;
    QPushButton* m_set = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_copy = nullptr;
    SecondaryIconButton* m_remove = nullptr;
    // A child of the row, created in the constructor before the row can be shown, so the event
    // handlers use it without a null check.
    QTimer* m_ageTimer = nullptr;
};

} // namespace quorvel
