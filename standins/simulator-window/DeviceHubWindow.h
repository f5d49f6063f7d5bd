#pragma once

#include "BootedDevice.h"

#include <QWidget>

namespace quorvel::standin {

// Xcode's window showing the Device Hub, titled "Device Hub — " and the first booted device's name.
class DeviceHubWindow : public QWidget {
    Q_OBJECT
public:
    explicit DeviceHubWindow(QString stateFolder);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_stateFolder;
    std::vector<BootedDevice> m_devices;
};

} // namespace quorvel::standin
