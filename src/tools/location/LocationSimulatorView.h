#pragma once

#include "tools/location/LocationMode.h"
#include "tools/location/LocationRouteView.h"

#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QVBoxLayout;

namespace quorvel {

class LocationSimulatorViewModel;
class SimulatorPicker;

// The Location tool's panel: the target simulator, a note when it cannot take a location, the
// mode picker and the chosen mode's content. Each new view starts in point mode.
class LocationSimulatorView : public QScrollArea {
    Q_OBJECT
public:
    struct Confirmation {
        QString title;
        QString message;
        QString destructiveTitle;
    };
    struct Options {
        // Asks a destructive question; true to go ahead. By default a window-modal message box.
        std::function<bool(QWidget* parent, const Confirmation&)> confirm{};
        // The open panel of the route mode.
        std::function<std::optional<QUrl>(QWidget* parent)> chooseGPXFile{};
    };

    LocationSimulatorView(LocationSimulatorViewModel& model, Options options, QWidget* parent = nullptr);

    LocationMode mode() const { return m_mode; }
    void setMode(LocationMode mode);
    SimulatorPicker* simulatorPicker() const { return m_picker; }
    QLabel* targetNote() const { return m_targetNote; }
    QWidget* modePicker() const { return m_modePicker; }
    QAbstractButton* modeButton(LocationMode mode) const { return m_modeButtons.value(mode); }
    // The chosen mode's content.
    QWidget* modeContent() const { return m_content; }
    // The "Location Error" alert while one shows.
    QMessageBox* errorAlert() const { return m_alert; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void renderTargetNote();
    void renderAlert();
    void bootedDevicesChanged();
    void keepSelectionAndOperationsCurrent();
    bool confirm(QWidget* parent, const Confirmation& confirmation) const;

    LocationSimulatorViewModel& m_model;
    Options m_options;
    LocationMode m_mode = LocationMode::point;
    QVBoxLayout* m_column = nullptr;
    SimulatorPicker* m_picker = nullptr;
    QLabel* m_targetNote = nullptr;
    QWidget* m_modePicker = nullptr;
    QButtonGroup* m_modeGroup = nullptr;
    QMap<LocationMode, QAbstractButton*> m_modeButtons;
    QPointer<QWidget> m_content;
    QPointer<QMessageBox> m_alert;
    QList<SimulatorDevice> m_lastBooted;
};

} // namespace quorvel
