/*
 * Shows a sidebar of device names and the first device's picture, from one read of the state
 * folder at construction; later changes on disk do not reach it.
 */
#include "DeviceHubWindow.h"

#include "DeviceScreenPainter.h"

#include <QPainter>

namespace quorvel::standin {

// m_stateFolder must stay declared before m_devices, whose initializer reads it after the
// parameter has been moved from.
DeviceHubWindow::DeviceHubWindow(QString stateFolder)
    : m_stateFolder(std::move(stateFolder)), m_devices(BootedDevice::read(m_stateFolder))
{
    setWindowTitle(m_devices.empty() ? QStringLiteral("Device Hub")
                                     : QStringLiteral("Device Hub — ") + m_devices.front().name);
    resize(760, 520);
}

void DeviceHubWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(40, 40, 44));
    const QRectF sidebar(0, 0, 220, height());
    painter.fillRect(sidebar, QColor(52, 52, 58));
    painter.setPen(Qt::white);
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        painter.drawText(QRectF(16, 20 + double(i) * 28, 200, 24), Qt::AlignVCenter, m_devices[i].name);
    if (!m_devices.empty())
        paintDeviceFrame(painter, QRectF(380, 20, 240, 480), m_devices.front());
}

} // namespace quorvel::standin

#include "moc_DeviceHubWindow.cpp"
