#pragma once

#include "BootedDevice.h"

#include <QWidget>

namespace quorvel::standin {

// The display window of one booted device.
class DeviceWindow : public QWidget {
    Q_OBJECT
public:
    explicit DeviceWindow(BootedDevice device);

    const BootedDevice& device() const { return m_device; }
    void setDevice(BootedDevice device);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BootedDevice m_device;
};

} // namespace quorvel::standin
