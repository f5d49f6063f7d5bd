#include "AttachmentTestSupport.h"
#include "RunEventsUntil.h"

#include "attachment/CocoaFrame.h"
#include "attachment/DisplayLinkTickDriver.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

Rect firstScreenFrame()
{
    return cocoaFrame(QRectF(QGuiApplication::screens().first()->geometry()));
}

TEST(DisplayLinkTickDriver, TicksAtTheScreensRateAndKeepsTheLinkOnTheSameScreen)
{
    DisplayLinkTickDriver driver;
    int first = 0;
    int second = 0;
    driver.start(firstScreenFrame(), [&first] { ++first; });
    ASSERT_TRUE(driver.isLinkRunning());
    EXPECT_EQ(driver.linkScreen(), QGuiApplication::screens().first());
    const double rate = driver.linkScreen()->refreshRate() > 1 ? driver.linkScreen()->refreshRate() : 60.0;
    EXPECT_EQ(driver.linkInterval(), int(std::lround(1000.0 / rate)));
    EXPECT_EVENTUALLY(first >= 2);

    // Again on the same screen: the link stays, the new tick takes over.
    driver.start(firstScreenFrame().offsetBy(10, 10), [&second] { ++second; });
    const int firstSoFar = first;
    EXPECT_EVENTUALLY(second >= 2);
    EXPECT_EQ(first, firstSoFar);

    driver.stop();
    EXPECT_FALSE(driver.isLinkRunning());
    EXPECT_EQ(driver.linkScreen(), nullptr);
}

TEST(DisplayLinkTickDriver, AStopFromItsOwnTickIsSafe)
{
    DisplayLinkTickDriver driver;
    int ticks = 0;
    driver.start(firstScreenFrame(), [&] {
        ++ticks;
        driver.stop();
    });
    const int period = driver.linkInterval();
    WAIT_UNTIL(ticks == 1 && !driver.isLinkRunning());
    // A timer of twice the link's period, started now, fires after any tick a link still running
    // would make.
    bool later = false;
    QTimer::singleShot(2 * period, [&] { later = true; });
    WAIT_UNTIL(later);
    EXPECT_EQ(ticks, 1);
}

TEST(DisplayLinkTickDriver, ASecondProbeKeepsTheFirst)
{
    DisplayLinkTickDriver driver;
    int first = 0;
    int second = 0;
    driver.startProbe(0.05, [&first] { ++first; });
    driver.startProbe(0.01, [&second] { ++second; });
    // The second probe's period is a fifth of the first's: two ticks of the first leave it time to tick.
    EXPECT_EVENTUALLY(first >= 2);
    EXPECT_EQ(second, 0);
    driver.stopProbe();
    EXPECT_FALSE(driver.isProbeRunning());
    // The link and the probe are independent.
    driver.start(firstScreenFrame(), [] {});
    driver.startProbe(0.05, [] {});
    driver.stop();
    EXPECT_TRUE(driver.isProbeRunning());
}

} // namespace
} // namespace quorvel
