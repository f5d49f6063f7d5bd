#pragma once

#include "selection/SharedTargetSelection.h"
#include "selection/SimulatorPicker.h"

#include <QWidget>

#include <functional>

namespace quorvel {

// Makes the app picker for the app row; the Apps tool supplies it.
using AppPickerFactory = std::function<QWidget*(QWidget* parent)>;

// The target box at the top of a tool panel: the simulator picker and, for tools that act on an
// app, the app picker once a simulator is chosen.
class TargetContext : public QWidget {
    Q_OBJECT
public:
    TargetContext(SharedTargetSelection& selection, bool includesApp, AppPickerFactory makeAppPicker = {},
                  QWidget* parent = nullptr);

    bool includesApp() const { return m_includesApp; }
    SimulatorPicker* simulatorPicker() const { return m_simulatorPicker; }
    // The app row, while it is shown.
    QWidget* appRow() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    SharedTargetSelection& m_selection;
    bool m_includesApp;
    AppPickerFactory m_makeAppPicker;
    SimulatorPicker* m_simulatorPicker = nullptr;
    QWidget* m_appRow = nullptr;
};

} // namespace quorvel
