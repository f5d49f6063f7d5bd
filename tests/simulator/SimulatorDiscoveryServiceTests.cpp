/*
 * Drives SimulatorDiscoveryService against a fake simctl and checks what each refresh leaves in
 * the device list, the last error, the refresh time and the signals. A test either queues an
 * answer and then awaits refresh(), or sets deferAnswers and completes the entries of fake.pending
 * by hand. The second way holds a listing open, so that the state between two answers can be
 * looked at. The number of entries in fake.calls tells how many children were started.
 */
#include "DeviceNames.h"
#include "FakeSimctl.h"
#include "TestSupport.h"

#include "simulator/SimulatorDiscoveryService.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::exitWith;
using quorvel::test::names;

namespace {

// The udid comes from the position: {{"A", "Booted"}, {"B", "Shutdown"}} gives U0 and U1. The same
// pairs in the same order therefore give the same bytes, which the check for an unchanged list
// relies on. Names and states go in unescaped, so a quote or backslash in one would break the
// JSON.
QByteArray listing(std::initializer_list<std::pair<const char*, const char*>> devices)
{
    QByteArray items;
    int n = 0;
    for (const auto& [name, state] : devices) {
        // Empty only before the first device, so commas stand between items and an empty list
        // still gives valid JSON.
        if (!items.isEmpty())
            items += ",";
        items += QByteArray("{\"udid\":\"U") + QByteArray::number(n++) + "\",\"name\":\"" + name + "\",\"state\":\""
            + state + "\"}";
    }
    return "{\"devices\":{\"com.apple.CoreSimulator.SimRuntime.iOS-17-5\":[" + items + "]}}";
}

class DiscoveryTest : public ::testing::Test {
protected:
    // Declared before the service and so destroyed after it: the service can still stop a child
    // through the fake while it is being destroyed.
    test::FakeSimctl fake;
    // Held by pointer so that a test can destroy the service in the middle of a refresh.
    std::unique_ptr<SimulatorDiscoveryService> service =
        std::make_unique<SimulatorDiscoveryService>(SimctlClient{fake.closure()});
    int refreshCallbacks = 0;

    void SetUp() override
    {
        QObject::connect(service.get(), &SimulatorDiscoveryService::refreshed, [this] { ++refreshCallbacks; });
    }
};

} // namespace

TEST_F(DiscoveryTest, SuccessReplacesTheListAndFailureKeepsIt)
{
    test::SignalCounter devicesChanged(service.get(), &SimulatorDiscoveryService::devicesChanged);
    test::SignalCounter errorChanged(service.get(), &SimulatorDiscoveryService::lastErrorChanged);

    // Of the three states only Booted puts a device into bootedDevices(); Booting does not count
    // yet.
    fake.answer(exitWith(0, listing({{"A", "Booted"}, {"B", "Shutdown"}, {"C", "Booting"}})));
    test::await(service->refresh());
    EXPECT_EQ(names(service->devices()), QStringList({"A", "B", "C"}));
    EXPECT_EQ(names(service->bootedDevices()), QStringList({"A"}));
    EXPECT_EQ(service->lastError(), std::nullopt);
    ASSERT_TRUE(service->lastRefreshed().has_value());
    const QDateTime firstRefresh = *service->lastRefreshed();
    EXPECT_EQ(refreshCallbacks, 1);
    EXPECT_EQ(devicesChanged.count(), 1);

    fake.answer(exitWith(64, {}, "simctl: busy"));
    test::await(service->refresh());
    EXPECT_EQ(names(service->devices()), QStringList({"A", "B", "C"}));
    EXPECT_EQ(service->lastError(), QString("Process exited with status 64: simctl: busy"));
    // A failure does not move the refresh time, so it still tells how old the kept list is.
    EXPECT_EQ(service->lastRefreshed(), firstRefresh);
    EXPECT_EQ(refreshCallbacks, 1);
    // One signal after two refreshes: the earlier success left the error at nullopt, which was no
    // change.
    EXPECT_EQ(errorChanged.count(), 1);

    // The same list again: no devices notification, but the error clears and the callback runs.
    fake.answer(exitWith(0, listing({{"A", "Booted"}, {"B", "Shutdown"}, {"C", "Booting"}})));
    test::await(service->refresh());
    EXPECT_EQ(devicesChanged.count(), 1);
    EXPECT_EQ(errorChanged.count(), 2);
    EXPECT_EQ(service->lastError(), std::nullopt);
    // Not EXPECT_GT, because two quick refreshes can get the same time stamp.
    EXPECT_GE(*service->lastRefreshed(), firstRefresh);
    EXPECT_EQ(refreshCallbacks, 2);

    fake.answer(exitWith(0, listing({{"A", "Shutdown"}})));
    test::await(service->refresh());
    EXPECT_EQ(devicesChanged.count(), 2);
    EXPECT_TRUE(service->bootedDevices().isEmpty());
}

TEST_F(DiscoveryTest, OverlappingRefreshesShareOneChildAndRunOnceMore)
{
    fake.deferAnswers = true;
    auto first = service->refresh();
    auto second = service->refresh();
    auto third = service->refresh();
    // One child at a time, however many refreshes wait.
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_FALSE(first.isReady());

    // complete() carries the service forward before it returns: no event loop runs between this
    // line and the checks below.
    fake.pending[0]->complete(exitWith(0, listing({{"Old", "Booted"}})));
    // The first caller is served; the two that came during the listing wait for one more child.
    EXPECT_TRUE(first.isReady());
    EXPECT_FALSE(second.isReady());
    EXPECT_FALSE(third.isReady());
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(names(service->devices()), QStringList({"Old"}));

    fake.pending[1]->complete(exitWith(0, listing({{"New", "Booted"}})));
    EXPECT_TRUE(second.isReady());
    EXPECT_TRUE(third.isReady());
    EXPECT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(names(service->devices()), QStringList({"New"}));
    // The signal goes with the listing, not with the request: three requests, two listings, two
    // signals.
    EXPECT_EQ(refreshCallbacks, 2);

    // Idle again: the next refresh starts its own child at once.
    auto fourth = service->refresh();
    EXPECT_EQ(fake.calls.size(), 3u);
    fake.pending[2]->complete(exitWith(0, listing({{"Newest", "Booted"}})));
    EXPECT_TRUE(fourth.isReady());
    EXPECT_EQ(names(service->devices()), QStringList({"Newest"}));
}

TEST_F(DiscoveryTest, ARefreshAskedForOnTheRefreshedSignalRunsAfterIt)
{
    fake.deferAnswers = true;
    bool askedAgain = false;
    std::optional<QCoro::Task<void>> again;
    QObject::connect(service.get(), &SimulatorDiscoveryService::refreshed, [&] {
        // exchange() gives false for the first signal and true from then on. Without it the second
        // listing's own signal would ask for a third, and so on.
        if (!std::exchange(askedAgain, true))
            again.emplace(service->refresh());
    });
    auto first = service->refresh();
    fake.pending[0]->complete(exitWith(0, listing({{"A", "Booted"}})));
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(again->isReady());
    ASSERT_EQ(fake.calls.size(), 2u);
    fake.pending[1]->complete(exitWith(0, listing({{"B", "Booted"}})));
    EXPECT_TRUE(again->isReady());
    EXPECT_EQ(names(service->devices()), QStringList({"B"}));
}

TEST_F(DiscoveryTest, DestroyingTheServiceStopsTheChildAndReleasesWaiters)
{
    fake.deferAnswers = true;
    auto first = service->refresh();
    auto second = service->refresh();
    // The second refresh is still queued here; it must be released without starting a child of its
    // own.
    service.reset();
    EXPECT_EQ(fake.stopsSeen, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.isReady());
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(fake.calls.size(), 1u);
}

TEST_F(DiscoveryTest, FallbackTimerRefreshesPeriodicallyAndRestartsAsOne)
{
    test::SignalCounter timerChanged(service.get(), &SimulatorDiscoveryService::fallbackTimerChanged);
    EXPECT_EQ(service->fallbackInterval(), std::chrono::seconds(30));
    // Shortened from the default so that several ticks pass quickly.
    service->setFallbackInterval(std::chrono::milliseconds(20));
    service->startFallbackTimer();
    service->startFallbackTimer();
    EXPECT_TRUE(service->isFallbackTimerRunning());
    // The second start replaces the first timer instead of adding one, yet both starts are
    // signalled.
    EXPECT_EQ(service->findChildren<QTimer*>().size(), 1);
    EXPECT_EQ(timerChanged.count(), 2);

    for (int i = 0; i < 3; ++i)
        fake.answer(exitWith(0, listing({{"A", "Booted"}})));
    WAIT_UNTIL(fake.calls.size() >= 2);
    EXPECT_EQ(names(service->devices()), QStringList({"A"}));

    service->stopFallbackTimer();
    EXPECT_FALSE(service->isFallbackTimerRunning());
    // Checked before the event loop runs again, so a timer merely handed to deleteLater() would
    // still be found.
    EXPECT_TRUE(service->findChildren<QTimer*>().isEmpty());
    EXPECT_EQ(timerChanged.count(), 3);
    // Stopping a stopped timer changes nothing and signals nothing: the count stays at two starts
    // and one stop.
    service->stopFallbackTimer();
    EXPECT_EQ(timerChanged.count(), 3);
}
