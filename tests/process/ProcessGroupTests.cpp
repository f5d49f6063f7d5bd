#include "ProcessTestSupport.h"
#include "process/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <thread>

#include <unistd.h>

namespace quorvel {
namespace {

using test::runShell;
using Error = ProcessRunnerError;

bool waitForFile(const QString& path)
{
    return test::eventually([&] { return test::readPid(path) > 0; }, "a process id in " + path.toStdString());
}

// Ends a stray process so that a failing test leaves nothing behind.
struct KillOnExit {
    pid_t pid = 0;
    ~KillOnExit()
    {
        if (pid > 0)
            ::kill(pid, SIGKILL);
    }
};

TEST(ProcessGroupTest, EveryChildLeadsAGroupOfItsOwn)
{
    const auto result = runShell("echo $$ $(cut -d ' ' -f 5 /proc/$$/stat)");
    ASSERT_TRUE(result.has_value());
    const QList<QByteArray> ids = result->stdoutData.simplified().split(' ');
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_NE(ids[1].toInt(), ::getpgrp());
}

TEST(ProcessGroupTest, AStopEndsTheGrandchildOfAWrapperThatIgnoresTerm)
{
    // The wrapper ends on SIGTERM; its grandchild ignores it (and keeps the wrapper's output open).
    // Both a time-out and a cancellation must leave nothing running once the grace period is over.
    for (const bool byTimeOut : {true, false}) {
        SCOPED_TRACE(byTimeOut ? "time-out" : "cancellation");
        test::TempDir dir;
        const QString pidFile = dir.filePath("grandchild");
        std::stop_source stop;
        ProcessRunner::Options options;
        options.killGracePeriod = 0.3;
        options.stop = stop.get_token();
        std::optional<test::StopWhenWritten> cancel;
        if (byTimeOut)
            options.timeout = 0.5;
        else
            cancel.emplace(stop, pidFile);
        const auto result =
            runShell(R"(/bin/sh -c 'trap "" TERM; echo $$ > "$1"; exec sleep "$2"' sh "$1" "$2"; echo after)", options,
                     {pidFile, QString::number(test::outlastingEveryWait())});
        KillOnExit grandchild{test::readPid(pidFile)};
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), byTimeOut ? Error(Error::TimedOut{0.5}) : Error(Error::Cancelled{}));
        ASSERT_GT(grandchild.pid, 0);
        EXPECT_EVENTUALLY(test::processEnded(grandchild.pid));
    }
}

TEST(ProcessGroupTest, AStopAfterTheChildExitedEndsWhatItLeftBehind)
{
    // The child is gone at once; its background job holds the pipes and ignores SIGTERM. Whether the
    // stop or the end of the grace period after the exit comes first, the job goes.
    test::TempDir dir;
    const QString pidFile = dir.filePath("background");
    std::stop_source stop;
    ProcessRunner::Options options;
    options.stop = stop.get_token();
    options.killGracePeriod = 1.0;
    const test::StopWhenWritten cancel(stop, pidFile);
    const auto result = runShell(R"((trap "" TERM; exec sleep 30) & echo $! > "$1"; echo early)", options, {pidFile});
    KillOnExit background{test::readPid(pidFile)};
    if (!result.has_value()) {
        EXPECT_EQ(result.error(), Error(Error::Cancelled{}));
    } else {
        EXPECT_EQ(result->stdoutData, "early\n");
    }
    ASSERT_GT(background.pid, 0);
    EXPECT_EVENTUALLY(test::processEnded(background.pid));
}

TEST(ProcessGroupTest, AChildDiesWithTheProgram)
{
    // A program of our own starts a child through the runner and is then killed outright.
    auto host = ProcessRunner::startLongRunning(QStringLiteral(QUORVEL_PROCESS_TEST_HOST),
                                                {QStringLiteral("/bin/sleep"), QStringLiteral("30")});
    ASSERT_TRUE(host.has_value());
    WAIT_UNTIL((*host)->currentStandardError().endsWith('\n'));
    KillOnExit child{(*host)->currentStandardError().trimmed().toInt()};
    ASSERT_GT(child.pid, 0);
    EXPECT_FALSE(test::processEnded(child.pid));

    ::kill((*host)->pid(), SIGKILL);
    EXPECT_EVENTUALLY(test::processEnded(child.pid));
    const auto ended = test::await((*host)->wait());
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(ended->terminatedBySignal);
}

TEST(ProcessGroupTest, AChildStartedOnAPassingThreadOutlivesThatThread)
{
    // The death signal follows the thread that started the child; a worker thread that ends must
    // not take its children with it. The child answers SIGUSR1 on standard error.
    std::shared_ptr<ProcessRunner::LongRunningProcess> process;
    pid_t workerId = 0;
    std::thread worker([&] {
        workerId = ::gettid();
        auto started = ProcessRunner::startLongRunning(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("trap 'echo alive >&2' USR1; echo ready >&2; while :; do sleep 0.05; done")});
        if (started)
            process = *started;
    });
    worker.join();
    ASSERT_TRUE(process);
    KillOnExit child{process->pid()};
    ASSERT_GT(child.pid, 0);
    // The thread is gone from the process once its exit has sent the death signals of its children.
    WAIT_UNTIL(!QDir(QStringLiteral("/proc/self/task/%1").arg(workerId)).exists());
    WAIT_UNTIL(process->currentStandardError() == "ready\n");
    // A death signal sent before would have ended the child before it could answer this one.
    ::kill(child.pid, SIGUSR1);
    WAIT_UNTIL(process->currentStandardError() == "ready\nalive\n" || test::processEnded(child.pid));
    EXPECT_FALSE(test::processEnded(child.pid));
    process->cancel();
    const auto result = test::await(process->wait());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), Error(Error::Cancelled{}));
}

TEST(ProcessGroupTest, QuittingKillsEveryRunningGroup)
{
    test::TempDir dir;
    const QString pidFile = dir.filePath("grandchild");
    auto started = ProcessRunner::startLongRunning(QStringLiteral("/bin/sh"),
                                                   {QStringLiteral("-c"),
                                                    QStringLiteral(R"(trap "" TERM; sleep 30 & echo $! > "$1"; wait)"),
                                                    QStringLiteral("sh"), pidFile});
    ASSERT_TRUE(started.has_value());
    const auto process = *started;
    KillOnExit child{process->pid()};
    ASSERT_TRUE(waitForFile(pidFile));
    KillOnExit grandchild{test::readPid(pidFile)};

    ProcessRunner::killAllChildren();
    const auto result = test::await(process->wait());
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->terminatedBySignal);
    EXPECT_EQ(result->terminationStatus, SIGKILL);
    EXPECT_EVENTUALLY(test::processEnded(grandchild.pid));
}

} // namespace
} // namespace quorvel
