#include "ProcessTestSupport.h"
#include "process/ProcessRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace quorvel {
namespace {

using test::runShell;
using Error = ProcessRunnerError;

// runShell fails a test whose result never comes: what a missing stop would wait for (a child's own
// end, the kill after a long grace period) outlasts that wait.

// A child that shrugs off SIGTERM and so needs the forced kill.
constexpr auto ignoresTerm = "trap '' TERM; while :; do sleep 0.05; done";

TEST(ProcessRunnerStopTest, TimeOut)
{
    const double timeouts[] = {0.3, 0, -1};
    for (const double timeout : timeouts) {
        SCOPED_TRACE(timeout);
        ProcessRunner::Options options;
        options.timeout = timeout;
        pid_t child = 0;
        options.onLaunch = [&](std::int32_t pid) {
            child = pid;
        };
        const auto result = runShell("exec sleep 30", options);
        ASSERT_FALSE(result.has_value());
        // The configured seconds, not clamped.
        EXPECT_EQ(result.error(), Error(Error::TimedOut{timeout}));
        // The result comes once the child is gone.
        EXPECT_TRUE(child == 0 || test::processEnded(child));
    }
}

TEST(ProcessRunnerStopTest, ChildThatEndsBeforeItsTimeOutGivesItsOutput)
{
    ProcessRunner::Options options;
    options.timeout = 60;
    const auto result = runShell("echo quick", options);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stdoutData, "quick\n");
}

TEST(ProcessRunnerStopTest, Cancellation)
{
    enum When { beforeRun, atLaunch, whileRunning };
    for (const When when : {beforeRun, atLaunch, whileRunning}) {
        SCOPED_TRACE(when);
        std::stop_source stop;
        int launches = 0;
        pid_t child = 0;
        ProcessRunner::Options options;
        options.stop = stop.get_token();
        options.onLaunch = [&](std::int32_t pid) {
            EXPECT_GT(pid, 0);
            ++launches;
            child = pid;
            if (when == atLaunch)
                stop.request_stop();
        };
        if (when == beforeRun)
            stop.request_stop();
        // While the child runs: once it has written its process id.
        test::TempDir dir;
        std::optional<test::StopWhenWritten> running;
        if (when == whileRunning)
            running.emplace(stop, dir.filePath("pid"));

        const auto result = runShell(R"(echo $$ > "$1"; exec sleep 30)", options, {dir.filePath("pid")});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), Error(Error::Cancelled{}));
        EXPECT_EQ(launches, when == beforeRun ? 0 : 1);
        EXPECT_TRUE(child == 0 || test::processEnded(child));
    }
}

TEST(ProcessRunnerStopTest, StopAfterTheResultChangesNothing)
{
    std::stop_source stop;
    ProcessRunner::Options options;
    options.stop = stop.get_token();
    const auto result = runShell("echo done", options);
    stop.request_stop();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stdoutData, "done\n");
}

TEST(ProcessRunnerStopTest, ChildIgnoringTermIsKilledAfterTheGracePeriod)
{
    // Stopped once the child ignores SIGTERM, which it says by writing its pid: a stop before that,
    // on a busy machine, would end it with SIGTERM at once.
    test::TempDir dir;
    const QString pidFile = dir.filePath("child");
    std::stop_source stop;
    ProcessRunner::Options options;
    options.stop = stop.get_token();
    options.killGracePeriod = 0.5;
    QElapsedTimer sinceStop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!sinceStop.isValid() && test::readPid(pidFile) > 0) {
            sinceStop.start();
            stop.request_stop();
        }
    });
    poll.start(5);
    const auto result = runShell(R"(trap '' TERM; echo $$ > "$1"; while :; do sleep 0.05; done)", options, {pidFile});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), Error(Error::Cancelled{}));
    ASSERT_TRUE(sinceStop.isValid());
    EXPECT_GE(sinceStop.elapsed(), 500); // the grace period's own length
    EXPECT_TRUE(test::processEnded(test::readPid(pidFile)));
}

TEST(ProcessRunnerStopTest, ChildThatHonoursTermDoesNotWaitForTheKill)
{
    std::stop_source stop;
    ProcessRunner::Options options;
    options.stop = stop.get_token();
    options.killGracePeriod = test::outlastingEveryWait();
    pid_t child = 0;
    options.onLaunch = [&](std::int32_t pid) {
        child = pid;
        stop.request_stop();
    };
    const auto result = runShell("exec sleep 30", options);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), Error(Error::Cancelled{}));
    EXPECT_TRUE(test::processEnded(child));
}

TEST(ProcessRunnerStopTest, FirstStopReasonWins)
{
    {
        SCOPED_TRACE("cancelled, then timed out during the grace period");
        std::stop_source stop;
        ProcessRunner::Options options;
        options.stop = stop.get_token();
        options.timeout = 0.2;
        options.killGracePeriod = 1.5;
        options.onLaunch = [&](std::int32_t) {
            stop.request_stop();
        };
        const auto result = runShell(ignoresTerm, options);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), Error(Error::Cancelled{}));
    }
    {
        SCOPED_TRACE("timed out, then cancelled during the grace period");
        test::TempDir dir;
        const QString termed = dir.filePath("termed");
        std::stop_source stop;
        ProcessRunner::Options options;
        options.stop = stop.get_token();
        options.timeout = 0.1;
        options.killGracePeriod = 3;
        // Cancelled once the time-out's SIGTERM has come, which the child notes and survives.
        const test::StopWhenWritten cancel(stop, termed);
        const auto result = runShell(R"(trap 'echo $$ > "$1"' TERM; while :; do sleep 0.05; done)", options, {termed});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), Error(Error::TimedOut{0.1}));
    }
}

TEST(ProcessRunnerStopTest, GrandchildHoldingThePipesKeepsTheResultWaitingForTheGracePeriod)
{
    // The child exits at once; its background job still writes to the inherited pipe, within a grace
    // period longer than any wait.
    ProcessRunner::Options options;
    options.killGracePeriod = test::outlastingEveryWait();
    const auto result = runShell("(sleep 0.5; echo late) & echo early", options);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stdoutData, "early\nlate\n");
    EXPECT_EQ(result->terminationStatus, 0);
}

// A descendant that keeps the pipes open for good, in the child's group or in a session of its own,
// holds back the result only for the grace period after the child's exit: what the child wrote and
// its status are the result, not a time-out, and what is left of its group is ended.
TEST(ProcessRunnerStopTest, AfterTheChildExitsPipesHeldForGoodEndWithTheGracePeriod)
{
    const struct {
        const char* name;
        const char* start; // how the descendant is started
        bool inTheGroup;
    } cases[] = {
        {"in the child's group", "", true},
        {"in a session of its own", "setsid ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QString pidFile = dir.filePath("descendant");
        ProcessRunner::Options options;
        options.killGracePeriod = 0.2;
        options.timeout = test::outlastingEveryWait();
        const auto result = runShell(
            QStringLiteral(R"(%1sh -c 'echo $$ > "$1"; exec sleep "$2"' sh "$1" "$2" & )"
                           R"(while [ ! -s "$1" ]; do sleep 0.01; done; echo '{"devices": {}}'; echo warned >&2)")
                .arg(c.start),
            options, {pidFile, QString::number(test::outlastingEveryWait())});
        const pid_t descendant = test::readPid(pidFile);
        ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
        EXPECT_EQ(result->stdoutData, "{\"devices\": {}}\n");
        EXPECT_EQ(result->stderrData, "warned\n");
        EXPECT_EQ(result->terminationStatus, 0);
        ASSERT_GT(descendant, 0);
        if (c.inTheGroup) {
            EXPECT_EVENTUALLY(test::processEnded(descendant));
        } else {
            EXPECT_FALSE(test::processEnded(descendant)) << "a session of its own is out of reach";
            ::kill(descendant, SIGKILL);
        }
    }
}

TEST(ProcessRunnerStopTest, StopClosesPipesHeldByAGrandchild)
{
    // The grandchild ignores SIGTERM and keeps the output pipes open until the kill, which comes
    // after a grace period longer than any wait of a test; a stop must not wait for it, whether the
    // child itself had already exited or is ended by the stop.
    const struct {
        const char* name;
        bool byTimeOut;
        const char* childEnd;
    } cases[] = {
        {"timed out after the child exited", true, "echo early"},
        {"cancelled after the child exited", false, "echo early"},
        {"timed out while the child runs", true, "exec sleep 30"},
        {"cancelled while the child runs", false, "exec sleep 30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QString pidFile = dir.filePath("grandchild");
        std::stop_source stop;
        ProcessRunner::Options options;
        options.stop = stop.get_token();
        options.killGracePeriod = test::outlastingEveryWait();
        std::optional<test::StopWhenWritten> cancel;
        if (c.byTimeOut)
            options.timeout = 0.5;
        else
            cancel.emplace(stop, pidFile);

        const auto result =
            runShell(QStringLiteral(R"(sh -c 'trap "" TERM; echo $$ > "$1"; exec sleep "$2"' sh "$1" "$2" & %1)")
                         .arg(c.childEnd),
                     options, {pidFile, QString::number(test::outlastingEveryWait())});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.byTimeOut ? Error(Error::TimedOut{0.5}) : Error(Error::Cancelled{}));
        const pid_t grandchild = test::readPid(pidFile);
        ASSERT_GT(grandchild, 0);
        // Still there, holding the pipes, when the result came: the result did not wait for it.
        EXPECT_FALSE(test::processEnded(grandchild));
        ::kill(grandchild, SIGKILL);
    }
}

TEST(ProcessRunnerStopTest, ForcedKillReachesTheGroupTheChildLeads)
{
    test::TempDir dir;
    const QString pidFile = dir.filePath("grandchild");
    std::stop_source stop;
    ProcessRunner::Options options;
    options.stop = stop.get_token();
    options.killGracePeriod = 0.3;
    // Cancel once the grandchild is known.
    const test::StopWhenWritten cancel(stop, pidFile);

    // The child leads a group of its own; the grandchild is in it and ignores SIGTERM too.
    const auto result =
        runShell(R"(exec /bin/sh -c 'trap "" TERM; sleep 30 & echo $! > "$1.tmp"; mv "$1.tmp" "$1"; wait' sh "$1")",
                 options, {pidFile});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), Error(Error::Cancelled{}));
    const pid_t grandchild = test::readPid(pidFile);
    ASSERT_GT(grandchild, 0);
    EXPECT_EVENTUALLY(test::processEnded(grandchild));
    ::kill(grandchild, SIGKILL);
}

TEST(ProcessRunnerStopTest, RacingStopsAndExitsGiveOneResultEach)
{
    // Time-outs of 0 race quick exits: each run gets exactly one result, of either kind.
    std::vector<QCoro::Task<ProcessRunner::Result>> tasks;
    for (int i = 0; i < 30; ++i) {
        ProcessRunner::Options options;
        options.timeout = 0;
        tasks.push_back(ProcessRunner::run("/bin/sh", {"-c", "echo hi"}, options));
    }
    for (const auto& result : test::await(test::awaitAll(std::move(tasks)))) {
        if (result)
            EXPECT_EQ(result->stdoutData, "hi\n");
        else
            EXPECT_EQ(result.error(), Error(Error::TimedOut{0}));
    }
}

TEST(LongRunningProcessTest, InterruptThenWaitFromSeveralPlaces)
{
    auto started = ProcessRunner::startLongRunning(
        "/bin/sh", {"-c", "trap 'echo bye >&2; exit 7' INT; echo ready >&2; while :; do sleep 0.05; done"});
    ASSERT_TRUE(started.has_value());
    const auto process = *started;
    EXPECT_GT(process->pid(), 0);

    // Stderr is visible while the child runs (and tells us its trap is in place).
    WAIT_UNTIL(process->currentStandardError() == "ready\n");

    std::vector<QCoro::Task<ProcessRunner::Result>> waits;
    waits.push_back(process->wait());
    waits.push_back(process->wait());
    process->interrupt();
    const auto results = test::await(test::awaitAll(std::move(waits)));

    const ProcessRunner::Output expected{"", "ready\nbye\n", 7, false};
    for (const auto& result : results) {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, expected);
    }
    // After the end: the same result at once, the snapshot empty, signals and cancels ignored.
    EXPECT_EQ(process->currentStandardError(), "");
    process->interrupt();
    process->cancel();
    const auto later = test::await(process->wait());
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(*later, expected);
}

TEST(LongRunningProcessTest, CancelEndsTheChild)
{
    auto started = ProcessRunner::startLongRunning("/bin/sh", {"-c", "exec sleep 30"});
    ASSERT_TRUE(started.has_value());
    const auto process = *started;
    const pid_t pid = process->pid();
    process->cancel();
    const auto result = test::await(process->wait());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), Error(Error::Cancelled{}));
    EXPECT_TRUE(test::processEnded(pid));
}

TEST(LongRunningProcessTest, WaitOutlivesTheHandle)
{
    auto started = ProcessRunner::startLongRunning("/bin/sh", {"-c", "sleep 0.2; echo out"});
    ASSERT_TRUE(started.has_value());
    auto wait = (*started)->wait();
    started = std::unexpected(Error(Error::Cancelled{})); // drop the only handle
    const auto result = test::await(std::move(wait));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stdoutData, "out\n");
}

TEST(LongRunningProcessTest, FailedLaunchWaitsInTheHandle)
{
    test::TempDir dir;
    const QString path = dir.filePath("garbage");
    test::writeFile(path, "\x7f\x01\x02 not a program");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    auto started = ProcessRunner::startLongRunning(path, {});
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ((*started)->pid(), 0);
    (*started)->interrupt();
    const auto result = test::await((*started)->wait());
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<Error::LaunchFailed>());
}

} // namespace
} // namespace quorvel
