#include "AttachmentTestSupport.h"

#include "attachment/CocoaFrame.h"
#include "attachment/DisplayLinkTickDriver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Runs the event loop until the condition holds or the deadline passes.
bool spinUntil(const std::function<bool()>& condition, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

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
    EXPECT_TRUE(spinUntil([&] { return first >= 2; }));

    // Again on the same screen: the link stays, the new tick takes over.
    driver.start(firstScreenFrame().offsetBy(10, 10), [&second] { ++second; });
    const int firstSoFar = first;
    EXPECT_TRUE(spinUntil([&] { return second >= 2; }));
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
    EXPECT_TRUE(spinUntil([&] { return ticks == 1 && !driver.isLinkRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1);
}

TEST(DisplayLinkTickDriver, ASecondProbeKeepsTheFirst)
{
    DisplayLinkTickDriver driver;
    int first = 0;
    int second = 0;
    driver.startProbe(0.05, [&first] { ++first; });
    driver.startProbe(0.01, [&second] { ++second; });
    EXPECT_TRUE(spinUntil([&] { return first >= 2; }));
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
