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

#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <cerrno>
#include <csignal>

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

    // Appends until the stream shows it is following the log, then forgets what it got.
    void waitUntilFollowing()
    {
        QElapsedTimer waited;
        waited.start();
        while (received.isEmpty() && waited.elapsed() < 10000) {
            appendToLog(QByteArray::fromStdString(eventLine("probe")));
            runEventsFor(100);
        }
        ASSERT_FALSE(received.isEmpty()) << "the stream never showed a line";
        runEventsFor(300);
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
    waitUntilFollowing();
    const pid_t pid = childPid();
    ASSERT_GT(pid, 0);

    auto logged = await(ProcessRunner::run(standinXcrun(),
                                           {"simctl", "standin-log", phone, "--type", "Error", "--app",
                                            "com.example.Notes", "--subsystem", "com.example.notes", "Sync failed"}));
    ASSERT_TRUE(logged && logged->terminationStatus == 0);
    const qint64 loggedAt = clock.elapsed();
    ASSERT_TRUE(runEventsUntil([&] { return !received.isEmpty(); }, 5000));
    EXPECT_LT(batchTimes.back() - loggedAt, 600);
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
    ASSERT_TRUE(runEventsUntil([&] { return isGone(pid); }, 2000));
    appendToLog(QByteArray::fromStdString(eventLine("after the stop")));
    runEventsFor(400);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(children.back().expired());
}

TEST_F(StandinLogStream, aChildIgnoringSigintIsKilledAfterTheGracePeriod)
{
    ScopedVariable fault{"SIMCTL_STANDIN_FAULT_LOG_STREAM", "ignore-sigint"};
    ASSERT_TRUE(service.start(phone));
    waitUntilFollowing();
    const pid_t pid = childPid();
    ASSERT_GT(pid, 0);
    const qint64 stoppedAt = clock.elapsed();
    service.stop();
    runEventsFor(1000);
    EXPECT_FALSE(isGone(pid)); // SIGINT changed nothing
    ASSERT_TRUE(runEventsUntil([&] { return isGone(pid); }, 4000));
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
        ASSERT_TRUE(runEventsUntil([&] { return termination().has_value(); }, 10000));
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
    ASSERT_TRUE(runEventsUntil([&] { return termination().has_value(); }, 10000));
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
    ASSERT_TRUE(runEventsUntil([&] { return termination().has_value(); }, 30000));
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
    // Until the stream follows the log, what is appended may not show.
    for (int i = 0; i < 100 && view->listModel()->rowCount() == 0; ++i) {
        appendToLog(QByteArray::fromStdString(eventLine("probe")));
        runEventsFor(100);
    }
    ASSERT_GT(view->listModel()->rowCount(), 0);
    runEventsFor(300);
    view->clearButton()->click();

    log({"--type", "Error", "--app", "com.example.Notes", "Sync failed"});
    log({"--type", "Info", "Wallpaper loaded"});
    ASSERT_TRUE(runEventsUntil([&] { return view->listModel()->rowCount() == 2; }, 3000));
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
