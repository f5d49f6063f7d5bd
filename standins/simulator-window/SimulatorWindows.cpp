/*
 * Matches the open device windows to the booted devices on disk. A timer calls sync, which reads
 * the folder, drops windows whose device is gone, opens missing ones and updates changed ones;
 * m_windows, keyed by udid, carries the state between calls.
 */
#include "SimulatorWindows.h"

#include <QLabel>
#include <QTimer>

namespace quorvel::standin {

SimulatorWindows::SimulatorWindows(QString stateFolder, QObject* parent)
    : QObject(parent), m_stateFolder(std::move(stateFolder))
{
    // Too low to be docked to (under 100 high with its frame), and wide enough for its title beside
    // the window manager's buttons.
    m_controlWindow = std::make_unique<QLabel>(QStringLiteral("Simulator"));
    m_controlWindow->setAlignment(Qt::AlignCenter);
    m_controlWindow->setWindowTitle(QStringLiteral("Simulator"));
    m_controlWindow->setFixedSize(220, 60);
    m_controlWindow->move(20, 20);
    m_controlWindow->show();

    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &SimulatorWindows::sync);
    m_timer->start();
    // The first timeout is 500 ms away; this opens the windows at once.
    sync();
}

// Defined here because unique_ptr needs the complete QLabel, which the header only forward
// declares.
SimulatorWindows::~SimulatorWindows() = default;

void SimulatorWindows::sync()
{
    std::map<QString, BootedDevice> booted;
    for (BootedDevice& device : BootedDevice::read(m_stateFolder))
        booted.emplace(device.udid, std::move(device));

    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (booted.contains(it->first))
            ++it;
        else
            it = m_windows.erase(it);
    }
    int index = 0;
    for (auto& [udid, device] : booted) {
        auto found = m_windows.find(udid);
        if (found == m_windows.end()) {
            auto window = std::make_unique<DeviceWindow>(device);
            // index also counts devices that already have a window, so the third in udid order
            // opens at 180 + 2 * 480 = 1140.
            window->move(180 + index * 480, 60);
            window->show();
            m_windows.emplace(udid, std::move(window));
        } else if (!(found->second->device() == device)) {
            found->second->setDevice(device);
        }
        ++index;
    }
}

} // namespace quorvel::standin

#include "moc_SimulatorWindows.cpp"
