// The stream service with its real log child, the simulator stand-in's `spawn … log stream`:
// streaming, stopping (also a child that ignores SIGINT), ends by itself, lines that are no events,
// and a burst at pipe speed reaching the main thread in a few batches.
#include "ConsoleTestSupport.h"
#include "SelectionParts.h"
#include "StandinSupport.h"

#include "tools/console/ConsoleLogListModel.h"
#include "tools/console/ConsoleLogsView.h"

#include "process/LineFramer.h"
#include "simulator/SimctlClient.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <cerrno>
#include <csignal>
#include <functional>

namespace quorvel {
namespace {

using namespace test;

#ifdef QUORVEL_STANDIN_XCRUN

using Event = SimulatorLogStreamService::Event;
using Entries = SimulatorLogStreamService::Entries;
using Terminated = SimulatorLogStreamService::Terminated;

using quorvel::test::demo::phone;
const QString shutDownPhone = demo::shutDownPhone;

class StandinLogStream : public ::testing::Test {
protected:
    TempDir dir;
    StandinHome standin{dir.filePath("standin")};
    // The children the service started, held weakly so that the service alone keeps them.
    std::vector<std::weak_ptr<ProcessRunner::LongRunningProcess>> children;
    SimulatorLogStreamService service{SimctlRunner(makeSimctlRunner(),
                                                   [this](ProcessRequest request) {
                                                       auto started = makeSimctlRunner().start(std::move(request));
                                                       if (started)
                                                           children.push_back(*started);
                                                       return started;
                                                   }),
                                      SimulatorLogStreamService::standardFlushInterval};
    std::vector<Event> events;
    QList<SimulatorLogEntry> received;
    std::vector<qint64> batchTimes;
    QElapsedTimer clock;

    void SetUp() override
    {
        clock.start();
        ASSERT_TRUE(standin.layOutDemo());
        service.setOnEvent([this](const Event& event) {
            events.push_back(event);
            if (const auto* batch = std::get_if<Entries>(&event)) {
                received.append(batch->entries);
                batchTimes.push_back(clock.elapsed());
            }
        });
    }

    void appendToLog(const QByteArray& line) const
    {
        QFile file(dir.filePath("standin/devices/" + phone + "/services/log.ndjson"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(line + '\n');
    }

    // Appends probe lines now and then until the stream shows one (what is appended before the
    // child follows the log never shows), then one more: once that one has shown, every probe
    // that ever will has shown too.
    void followLog(const std::function<QStringList()>& shown)
    {
        QElapsedTimer sinceProbe;
        ASSERT_TRUE(eventually(
            [&] {
                if (shown().contains("probe"))
                    return true;
                if (!sinceProbe.isValid() || sinceProbe.elapsed() >= 100) {
                    appendToLog(QByteArray::fromStdString(eventLine("probe")));
                    sinceProbe.start();
                }
                return false;
            },
            "the stream to show a probe line"));
        appendToLog(QByteArray::fromStdString(eventLine("following")));
        ASSERT_TRUE(eventually([&] { return shown().contains("following"); }, "the last probe line"));
    }
    // The same on the service's own events; then forgets what it got.
    void waitUntilFollowing()
    {
        followLog([this] { return messagesOf(received); });
        received.clear();
        events.clear();
    }

    std::optional<Terminated> termination() const
    {
        for (const Event& event : events)
            if (const auto* ended = std::get_if<Terminated>(&event))
                return *ended;
        return std::nullopt;
    }

    pid_t childPid() const
    {
        const auto child = children.back().lock();
        return child ? child->pid() : 0;
    }
};

TEST_F(StandinLogStream, newLinesShowWithinAFractionOfASecondUntilAStop)
{
    ASSERT_TRUE(service.start(phone));
    ASSERT_NO_FATAL_FAILURE(waitUntilFollowing());
    const pid_t pid = childPid();
    ASSERT_GT(pid, 0);

    auto logged = await(ProcessRunner::run(standinXcrun(),
                                           {"simctl", "standin-log", phone, "--type", "Error", "--app",
                                            "com.example.Notes", "--subsystem", "com.example.notes", "Sync failed"}));
    ASSERT_TRUE(logged && logged->terminationStatus == 0);
    const qint64 loggedAt = clock.elapsed();
    WAIT_UNTIL(!received.isEmpty());
    // Within a tick and the stand-in's poll (console_latency_bench measures it); this bound only
    // catches a line held back for many ticks.
    EXPECT_LT(batchTimes.back() - loggedAt, 20 * SimulatorLogStreamService::standardFlushInterval.count());
    ASSERT_EQ(received.size(), 1);
    const SimulatorLogEntry& entry = received.front();
    EXPECT_EQ(entry.message, "Sync failed");
    EXPECT_EQ(entry.level, SimulatorLogLevel::error);
    EXPECT_EQ(entry.processName(), "Notes");
    EXPECT_EQ(entry.subsystem, "com.example.notes");
    EXPECT_TRUE(entry.timestamp);
    EXPECT_TRUE(entry.processID);

    events.clear();
    service.stop();
    EXPECT_FALSE(service.hasProcess());
    WAIT_UNTIL(isGone(pid));
    appendToLog(QByteArray::fromStdString(eventLine("after the stop")));
    // Nothing is left of the child to read the line or hand over its end.
    WAIT_UNTIL(children.back().expired());
    EXPECT_TRUE(events.empty());
}

TEST_F(StandinLogStream, aChildIgnoringSigintIsKilledAfterTheGracePeriod)
{
    ScopedVariable fault{"SIMCTL_STANDIN_FAULT_LOG_STREAM", "ignore-sigint"};
    ASSERT_TRUE(service.start(phone));
    ASSERT_NO_FATAL_FAILURE(waitUntilFollowing());
    const pid_t pid = childPid();
    ASSERT_GT(pid, 0);
    const qint64 stoppedAt = clock.elapsed();
    service.stop();
    WAIT_UNTIL(isGone(pid));
    // SIGINT changed nothing: only the kill at the end of the grace period ended it.
    EXPECT_GE(clock.elapsed() - stoppedAt, qint64(ProcessRunner::defaultKillGracePeriod * 1000));
    EXPECT_TRUE(events.empty());

    // The next stream starts while nothing is left of the old one.
    ASSERT_TRUE(service.start(phone));
    EXPECT_TRUE(service.hasProcess());
    service.stop();
}

TEST_F(StandinLogStream, anEndByItselfComesAfterTheLastLinesWhateverTheStatus)
{
    struct Case {
        const char* name;
        QString udid;
        QByteArray fault;
        qsizetype entries;
        std::int32_t status;
    };
    const std::vector<Case> cases{
        {"after its lines", phone, "burst:3,end-after:3", 3, 0},
        {"a shut-down device", shutDownPhone, "", 0, 149},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        received.clear();
        ScopedVariable fault{"SIMCTL_STANDIN_FAULT_LOG_STREAM", c.fault};
        ASSERT_TRUE(service.start(c.udid));
        WAIT_UNTIL(termination().has_value());
        EXPECT_EQ(received.size(), c.entries);
        EXPECT_TRUE(std::holds_alternative<Terminated>(events.back()));
        EXPECT_EQ(*termination(),
                  (Terminated{.intentional = false, .error = ConsoleError(ConsoleError::ProcessExited{c.status, false})}));
        EXPECT_FALSE(service.hasProcess());
    }
}

TEST_F(StandinLogStream, linesThatAreNoEventsBecomePlainEntriesAndAnOversizedLineIsCut)
{
    ScopedVariable fault{"SIMCTL_STANDIN_FAULT_LOG_STREAM", "oversized-line:1200000,non-json,end-after:4"};
    ASSERT_TRUE(service.start(phone));
    WAIT_UNTIL(termination().has_value());
    // Text, an array and a cut object, then the oversized line cut with its marker and what
    // arrived of its rest after the cut: all plain entries.
    ASSERT_EQ(received.size(), 5);
    for (const SimulatorLogEntry& entry : received) {
        EXPECT_FALSE(entry.level);
        EXPECT_EQ(entry.message, entry.raw);
    }
    EXPECT_EQ(messagesOf(received.mid(0, 3)),
              (QStringList{"this line is not JSON", R"(["a JSON array", 1])", R"({"eventMessage": "cut)"}));
    const QByteArray cut = received[3].message.toUtf8();
    EXPECT_EQ(cut.size(), qsizetype(LineFramer::maximumLineBytes + LineFramer::truncationMarker.size()));
    EXPECT_TRUE(cut.endsWith(QByteArray::fromStdString(std::string(LineFramer::truncationMarker))));
    EXPECT_GT(received[4].message.size(), 0);
    EXPECT_LE(received[4].message.toUtf8().size(), 200000);
    EXPECT_TRUE(received[4].message.endsWith('}'));
}

TEST_F(StandinLogStream, aBurstReachesTheMainThreadWholeInAFewBatches)
{
    constexpr int lines = 20000;
    ScopedVariable fault{"SIMCTL_STANDIN_FAULT_LOG_STREAM",
                         QByteArray("burst:") + QByteArray::number(lines) + ",end-after:" + QByteArray::number(lines)};
    const qint64 startedAt = clock.elapsed();
    ASSERT_TRUE(service.start(phone));
    WAIT_UNTIL(termination().has_value());
    const qint64 elapsed = clock.elapsed() - startedAt;
    EXPECT_EQ(received.size(), lines);
    // One batch per tick at most, the last one before the end included.
    EXPECT_LE(qint64(batchTimes.size()), elapsed / SimulatorLogStreamService::standardFlushInterval.count() + 2);
}


// The panel as a person uses it with the demo set: Start, lines as the device logs them, the
// device shutting down.
class StandinConsolePanel : public StandinLogStream, protected SelectionParts {
protected:
    std::unique_ptr<ConsoleLogsViewModel> model;
    std::unique_ptr<ConsoleLogsView> view;

    void SetUp() override
    {
        StandinLogStream::SetUp();
        buildSelection(dir.filePath("Quorvel.plist"), makeSimctlRunner());
        reconcileOnRefresh();
        await(discovery->refresh());
        model = std::make_unique<ConsoleLogsViewModel>(*selection, *appDiscovery, service);
        view = std::make_unique<ConsoleLogsView>(*model, ConsoleLogsView::Options{});
        view->resize(420, 640);
        view->show();
        selection->selectSimulator(phone);
        ASSERT_TRUE(runEventsUntil([&] { return appDiscovery->loadedForUDID() == phone; }));
    }
    void TearDown() override
    {
        view.reset();
        model.reset();
        service.stop();
    }

    void log(const QStringList& arguments) const
    {
        auto logged =
            await(ProcessRunner::run(standinXcrun(), QStringList{"simctl", "standin-log", phone} + arguments));
        ASSERT_TRUE(logged && logged->terminationStatus == 0);
    }
};

TEST_F(StandinConsolePanel, streamsABootedDevicesLogAndStopsWhenTheDeviceShutsDown)
{
    ASSERT_TRUE(view->startButton()->isEnabled());
    view->startButton()->click();
    EXPECT_EQ(view->stateChipText()->text(), "LIVE");
    EXPECT_EQ(view->streamingLabel()->text(), "Streaming from iPhone 15 Pro \u00B7 iOS 17.5");
    followLog([this] { return messagesOf(model->entries()); });
    if (HasFatalFailure())
        return;
    view->clearButton()->click();

    log({"--type", "Error", "--app", "com.example.Notes", "Sync failed"});
    log({"--type", "Info", "Wallpaper loaded"});
    WAIT_UNTIL(view->listModel()->rowCount() == 2);
    EXPECT_EQ(view->countLabel()->text(), "2 entries");
    EXPECT_EQ(view->listModel()->entry(0).processName(), "Notes");

    auto shutdown = await(ProcessRunner::run(standinXcrun(), {"simctl", "shutdown", phone}));
    ASSERT_TRUE(shutdown && shutdown->terminationStatus == 0);
    await(discovery->refresh());
    EXPECT_EQ(view->stateChipText()->text(), "STOPPED");
    EXPECT_FALSE(service.hasProcess());
    EXPECT_EQ(view->countLabel()->text(), "2 entries");
}

#endif

} // namespace
} // namespace quorvel
