// The stream service over scripted log children: generations across start, stop and start, late
// callbacks, one batch per tick and no tick while quiet, the last lines before the end, and how
// starts fail.
#include "ConsoleTestSupport.h"

#include "tools/console/SimulatorLogStreamService.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <thread>

namespace quorvel {
namespace {

using namespace test;
using Event = SimulatorLogStreamService::Event;
using Entries = SimulatorLogStreamService::Entries;
using Terminated = SimulatorLogStreamService::Terminated;

const QString udid = demo::phone;
constexpr std::chrono::milliseconds tick{40};

class StreamService : public ::testing::Test {
protected:
    ScopedVariable xcrun{"QUORVEL_XCRUN", "/opt/test/xcrun"};
    FakeLogProcesses processes;
    std::unique_ptr<SimulatorLogStreamService> service =
        std::make_unique<SimulatorLogStreamService>(processes.runner(), tick);
    std::vector<Event> events;

    void SetUp() override
    {
        service->setOnEvent([this](const Event& event) { events.push_back(event); });
    }

    QStringList batchMessages(std::size_t index) const
    {
        const auto* batch = std::get_if<Entries>(&events.at(index));
        return batch ? messagesOf(batch->entries) : QStringList{"(not a batch)"};
    }
};

TEST_F(StreamService, startsTheLogChildOnceAndRefusesASecondStart)
{
    ASSERT_TRUE(service->start(udid));
    ASSERT_EQ(processes.made.size(), 1u);
    EXPECT_EQ(processes.last().executable, "/opt/test/xcrun");
    EXPECT_EQ(processes.last().arguments, (QStringList{"simctl", "spawn", udid, "log", "stream", "--style", "ndjson",
                                                       "--level", "debug"}));
    EXPECT_TRUE(service->hasProcess());
    EXPECT_FALSE(service->isFlushTimerRunning()); // nothing to hand over yet

    const auto second = service->start(udid);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), ConsoleError(ConsoleError::StreamAlreadyRunning{}));
    EXPECT_EQ(second.error().message(), "A log stream is already running.");
    EXPECT_EQ(processes.made.size(), 1u); // the first stream keeps running
    processes.last().write(eventLine("still here"));
    ASSERT_TRUE(runEventsUntil([&] { return !events.empty(); }));
    EXPECT_EQ(batchMessages(0), QStringList{"still here"});
}

TEST_F(StreamService, sendsEverythingOfOneTickAsOneBatchAndWaitsForNothingWhileQuiet)
{
    ASSERT_TRUE(service->start(udid));
    for (int i = 0; i < 300; ++i)
        processes.last().write(eventLine("line " + std::to_string(i)));
    processes.last().write("");                                   // blank: no entry
    processes.last().write(R"({"messageType":"Error"})");         // no eventMessage: dropped
    processes.last().write("plain text");                         // a plain entry
    ASSERT_TRUE(runEventsUntil([&] { return !events.empty(); }));
    const QStringList messages = batchMessages(0);
    ASSERT_EQ(messages.size(), 301);
    EXPECT_EQ(messages.front(), "line 0");
    EXPECT_EQ(messages[299], "line 299");
    EXPECT_EQ(messages.back(), "plain text");
    // Quiet: four periods bring nothing, and no timer wakes the main thread meanwhile.
    runEventsFor(int(tick.count()) * 4);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(service->isFlushTimerRunning());
    // A line after the quiet spell still comes, on its own.
    processes.last().write(eventLine("after a while"));
    ASSERT_TRUE(runEventsUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(batchMessages(1), QStringList{"after a while"});
    EXPECT_FALSE(service->isFlushTimerRunning());
}

TEST_F(StreamService, aBusyChildStillGetsAtMostOneBatchPerTick)
{
    ASSERT_TRUE(service->start(udid));
    std::atomic<bool> writing = true;
    const std::shared_ptr<FakeLogProcess> process = processes.made.back();
    // Lines arrive on another thread the whole time, as from a reader thread.
    std::thread writer([&] {
        for (int i = 0; writing; ++i)
            process->write(eventLine("busy " + std::to_string(i)));
    });
    QElapsedTimer clock;
    clock.start();
    const ::testing::AssertionResult batched = eventually([&] { return events.size() >= 10; }, "ten batches");
    const qint64 elapsed = clock.elapsed();
    writing = false;
    writer.join();
    ASSERT_TRUE(batched);
    // The timer's own period: batches as often as lines come would be many more.
    EXPECT_LE(qint64(events.size()), elapsed / tick.count() + 1);
}

TEST_F(StreamService, aStopDropsWhatIsPendingAndEverythingTheOldChildStillDoes)
{
    ASSERT_TRUE(service->start(udid));
    const std::shared_ptr<FakeLogProcess> old = processes.made.back();
    old->write(eventLine("pending at the stop"));
    service->stop();
    EXPECT_EQ(old->stops, 1);
    EXPECT_FALSE(service->hasProcess());
    EXPECT_FALSE(service->isFlushTimerRunning());
    EXPECT_EQ(service->generation(), 2u);
    old->write(eventLine("late line"));
    old->end(cancelled());
    WAIT_UNTIL(!old->isAwaited()); // its end has come back
    // A tick after the stop would have sent what the stop left pending.
    runEventsFor(int(tick.count()) * 2);
    EXPECT_TRUE(events.empty());

    // The next stream ignores the old child even when it appends after the new start.
    ASSERT_TRUE(service->start(udid));
    EXPECT_EQ(service->generation(), 3u);
    old->write(eventLine("old after the new start"));
    processes.last().write(eventLine("new"));
    old->end(exited(0));
    ASSERT_TRUE(runEventsUntil([&] { return !events.empty(); }));
    // Two more ticks: nothing of the old child follows.
    runEventsFor(int(tick.count()) * 2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(batchMessages(0), QStringList{"new"});
    EXPECT_TRUE(service->hasProcess()); // the old child's end is not this stream's
}

TEST_F(StreamService, stopWithoutAStreamDoesNothing)
{
    service->stop();
    EXPECT_EQ(service->generation(), 0u);
    runEventsFor(int(tick.count()) * 2); // two of the timer's periods
    EXPECT_TRUE(events.empty());
}

TEST_F(StreamService, anEndByItselfSendsTheLastLinesFirstWhateverTheStatus)
{
    for (const std::int32_t status : {0, 1}) {
        events.clear();
        ASSERT_TRUE(service->start(udid));
        processes.last().write(eventLine("last words"));
        processes.last().end(exited(status));
        ASSERT_TRUE(runEventsUntil([&] { return events.size() >= 2; }));
        EXPECT_EQ(batchMessages(0), QStringList{"last words"});
        EXPECT_EQ(events[1], Event(Terminated{.intentional = false,
                                              .error = ConsoleError(ConsoleError::ProcessExited{status, false})}));
        EXPECT_FALSE(service->hasProcess());
        EXPECT_FALSE(service->isFlushTimerRunning());
    }
}

TEST_F(StreamService, aChildThatEndsAfterItsOwnStopIsIntentional)
{
    ASSERT_TRUE(service->start(udid));
    processes.last().end(cancelled());
    ASSERT_TRUE(runEventsUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events.front(), Event(Terminated{.intentional = true, .error = std::nullopt}));
}

TEST_F(StreamService, aFailedStartLeavesTheServiceIdleAndTheNextStartGoesAhead)
{
    processes.nextFailure = ProcessRunnerError(ProcessRunnerError::ExecutableNotFound{"/opt/test/xcrun"});
    const auto failed = service->start(udid);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), ConsoleError(ConsoleError::ProcessLaunchFailed{
                                  "Executable not found at /opt/test/xcrun."}));
    EXPECT_EQ(failed.error().message(), "Couldn't start the log stream.");
    EXPECT_FALSE(service->hasProcess());
    EXPECT_FALSE(service->isFlushTimerRunning());
    EXPECT_EQ(service->generation(), 1u);

    ASSERT_TRUE(service->start(udid));
    EXPECT_EQ(service->generation(), 2u);
    EXPECT_TRUE(service->hasProcess());
}

TEST(StreamServiceChild, aDroppedServiceStopsItsChildAndHandsOverNothingMore)
{
    TempDir dir;
    const QString xcrun = dir.filePath("xcrun");
    writeFile(xcrun, "#!/bin/sh\necho first\nexec sleep 30\n");
    QFile::setPermissions(xcrun, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScopedVariable variable{"QUORVEL_XCRUN", QFile::encodeName(xcrun)};
    std::vector<Event> events;
    std::weak_ptr<ProcessRunner::LongRunningProcess> child;
    const SimctlRunner production = makeSimctlRunner();
    auto service = std::make_unique<SimulatorLogStreamService>(
        SimctlRunner(production,
                     [&](ProcessRequest request) {
                         auto started = production.start(std::move(request));
                         if (started)
                             child = *started;
                         return started;
                     }),
        tick);
    service->setOnEvent([&](const Event& event) { events.push_back(event); });
    ASSERT_TRUE(service->start(udid));
    ASSERT_TRUE(runEventsUntil([&] { return !events.empty(); }));
    const pid_t pid = child.lock()->pid();
    events.clear();
    service.reset();
    WAIT_UNTIL(isGone(pid));
    WAIT_UNTIL(child.expired()); // nothing of the child is left to hand anything over
    EXPECT_TRUE(events.empty());
}

TEST_F(StreamService, callbacksAfterTheServiceIsGoneDoNothing)
{
    ASSERT_TRUE(service->start(udid));
    const std::shared_ptr<FakeLogProcess> process = processes.made.back();
    service.reset();
    process->write(eventLine("nobody listens"));
    process->end(exited(0));
    WAIT_UNTIL(!process->isAwaited()); // its end has come back, to nobody
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace quorvel
