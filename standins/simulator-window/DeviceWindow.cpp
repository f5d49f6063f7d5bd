/*
 * A window that repaints one device's picture from its own copy, which setDevice replaces along
 * with the title.
 */
#include "DeviceWindow.h"

#include "DeviceScreenPainter.h"

#include <QPainter>

namespace quorvel::standin {

DeviceWindow::DeviceWindow(BootedDevice device) : m_device(std::move(device))
{
    // SimulatorWindows owns the window through a unique_ptr, so closing must only hide it, not
    // delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(m_device.isTablet() ? QSize(440, 600) : QSize(300, 620));
    setDevice(m_device);
}

void DeviceWindow::setDevice(BootedDevice device)
{
    m_device = std::move(device);
    setWindowTitle(m_device.name + QStringLiteral(" — ") + m_device.runtimeDisplayName());
    update();
}

void DeviceWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDeviceFrame(painter, rect(), m_device);
}

} // namespace quorvel::standin

#include "moc_DeviceWindow.cpp"
