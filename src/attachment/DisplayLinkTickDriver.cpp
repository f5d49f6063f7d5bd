/*
 * Drives two independent timers: a precise one at the refresh rate of the screen that holds the
 * frame, and a coarse probe at an interval the caller sets. The link's function is kept in a
 * member and can be swapped while the timer runs, whereas the probe's belongs to its connection.
 */
#include "DisplayLinkTickDriver.h"

#include "attachment/ScreenArea.h"
#include "attachment/TimerDisposal.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace quorvel {

DisplayLinkTickDriver::DisplayLinkTickDriver(QObject* parent) : QObject(parent)
{ }

DisplayLinkTickDriver::~DisplayLinkTickDriver() = default;

void DisplayLinkTickDriver::start(const Rect& cocoaFrame, std::function<void()> tick)
{
    // Stored before the early return below, so a repeated start on the same screen swaps the
    // function without restarting the timer.
    m_tick = std::move(tick);
    QScreen* screen = screenContainingMostOf(cocoaFrame);
    if (!screen && qGuiApp)
        screen = QGuiApplication::primaryScreen();
    if (m_link) {
        if (screen == m_linkScreen || (!screen && !m_linkScreen))
            return;
        disposeTimer(m_link);
    }
    if (!screen) {
        m_linkScreen = nullptr;
        return;
    }
    // A reported rate of 1 or less is replaced by 60, which rounds to a 17 ms interval; 144 gives
    // 7 ms. The lower bound of 1 avoids a zero interval, which would fire on every pass of the
    // event loop.
    const double rate = screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    m_link = new QTimer(this);
    m_link->setTimerType(Qt::PreciseTimer);
    m_link->setInterval(std::max(1, int(std::lround(1000.0 / rate))));
    connect(m_link, &QTimer::timeout, this, &DisplayLinkTickDriver::fire);
    m_link->start();
    m_linkScreen = screen;
}

void DisplayLinkTickDriver::stop()
{
    disposeTimer(m_link);
    m_linkScreen = nullptr;
    m_tick = nullptr;
}

int DisplayLinkTickDriver::linkInterval() const
{
    return m_link ? m_link->interval() : 0;
}

void DisplayLinkTickDriver::startProbe(double interval, std::function<void()> tick)
{
    // While a probe runs, a new interval or function is ignored; stopProbe has to come first.
    if (m_probeTimer)
        return;
    m_probeTimer = new QTimer(this);
    // A coarse timer lets the system gather wake-ups, as the Mac's timer tolerance does.
    m_probeTimer->setTimerType(Qt::CoarseTimer);
    m_probeTimer->setInterval(std::max(1, int(std::lround(interval * 1000))));
    connect(m_probeTimer, &QTimer::timeout, this, [tick = std::move(tick)] {
        if (tick)
            tick();
    });
    m_probeTimer->start();
}

void DisplayLinkTickDriver::stopProbe()
{
    disposeTimer(m_probeTimer);
}

void DisplayLinkTickDriver::fire()
{
    // Copied: the tick may stop the link, which clears the stored function.
    if (const std::function<void()> tick = m_tick)
        tick();
}

} // namespace quorvel

#include "moc_DisplayLinkTickDriver.cpp"
