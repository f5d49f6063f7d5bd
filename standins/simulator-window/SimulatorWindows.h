#pragma once

#include "DeviceWindow.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>

class QLabel;
class QTimer;

namespace quorvel::standin {

// Keeps one device window per booted device of the state folder, reading it twice a second, and
// shows the small control window of the Simulator application.
class SimulatorWindows : public QObject {
    Q_OBJECT
public:
    explicit SimulatorWindows(QString stateFolder, QObject* parent = nullptr);
    ~SimulatorWindows() override;

    void sync();

private:
    QString m_stateFolder;
    std::unique_ptr<QLabel> m_controlWindow;
    std::map<QString, std::unique_ptr<DeviceWindow>> m_windows;
    QTimer* m_timer = nullptr;
};

} // namespace quorvel::standin
