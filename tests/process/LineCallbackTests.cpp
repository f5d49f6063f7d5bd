// Children whose output is handed over line by line: both pipes, the last partial line before the
// result, how the child ended, a stop with the signal the request names, descendants that keep the
// pipes open, and the thread the lines arrive on.
#include "ProcessTestSupport.h"

#include "process/ProcessIOLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <csignal>
#include <future>
#include <mutex>

namespace quorvel {
namespace {

using Error = ProcessRunnerError;

// What a child handed over, in order, from its reader thread; "end" once its result is in.
struct HandedLines {
    std::mutex lock;
    QStringList sequence; // "out:<line>", "err:<line>", "end"
    bool onCallerThread = false;

    ProcessRunner::Options options(ProcessRunner::Options options = {})
    {
        options.onOutputLine = [this](const std::string& line) { add("out:" + QString::fromStdString(line)); };
        options.onErrorLine = [this](const std::string& line) { add("err:" + QString::fromStdString(line)); };
        return options;
    }
    void add(const QString& text)
    {
        std::lock_guard guard(lock);
        onCallerThread = onCallerThread || QThread::currentThread() == QCoreApplication::instance()->thread();
        sequence << text;
    }
    QStringList snapshot()
    {
        std::lock_guard guard(lock);
        return sequence;
    }
    QStringList of(const QString& stream)
    {
        QStringList lines;
        for (const QString& item : snapshot())
            if (item.startsWith(stream + ':'))
                lines << item.mid(stream.size() + 1);
        return lines;
    }
};

TEST(LineCallbackTest, bothPipesComeLineByLineOffTheCallersThreadAndTheLastPartialLinesBeforeTheResult)
{
    HandedLines lines;
    auto started = ProcessRunner::startLongRunning(
        "/bin/sh", {"-c", "printf 'one\\r\\ntwo\\nlast'; printf 'oops\\npartial' >&2; exit 3"}, lines.options());
    ASSERT_TRUE(started.has_value());
    const auto result = test::await((*started)->wait());
    EXPECT_FALSE(lines.onCallerThread);
    lines.add("end");
    EXPECT_EQ(lines.of("out"), (QStringList{"one\r", "two", "last"}));
    EXPECT_EQ(lines.of("err"), (QStringList{"oops", "partial"}));
    EXPECT_EQ(lines.snapshot().back(), "end");
    // Handed over, not kept.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (ProcessRunner::Output{"", "", 3, false}));
}

TEST(LineCallbackTest, aCallbackThatTakesItsTimeHoldsUpNoOtherChild)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> holding = false;
    auto started = ProcessRunner::startLongRunning("/bin/sh", {"-c", "echo slow"},
                                                   {.onOutputLine = [&, released](const std::string&) {
                                                       holding = true;
                                                       released.wait();
                                                   }});
    ASSERT_TRUE(started.has_value());
    WAIT_UNTIL(holding.load());
    // The shared loop, which reads every other child, still turns.
    std::atomic<bool> served = false;
    ProcessIOLoop::shared().post([&served] { served = true; });
    EXPECT_EVENTUALLY(served.load());
    release.set_value();
    const auto result = test::await((*started)->wait());
    ASSERT_TRUE(result.has_value());
}

TEST(LineCallbackTest, aOneShotRunKeepsOnlyTheStreamWithoutACallback)
{
    std::mutex lock;
    QStringList output;
    const auto result = test::runShell("echo a; echo b; echo kept >&2",
                                       {.onOutputLine = [&](const std::string& line) {
                                           std::lock_guard guard(lock);
                                           output << QString::fromStdString(line);
                                       }});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(output, (QStringList{"a", "b"}));
    EXPECT_EQ(*result, (ProcessRunner::Output{"", "kept\n", 0, false}));
}

TEST(LineCallbackTest, aChildEndedByASignalSaysSo)
{
    HandedLines lines;
    auto started = ProcessRunner::startLongRunning("/bin/sh", {"-c", "kill -TERM $$"}, lines.options());
    ASSERT_TRUE(started.has_value());
    const auto result = test::await((*started)->wait());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->terminationStatus, SIGTERM);
    EXPECT_TRUE(result->terminatedBySignal);
}

TEST(LineCallbackTest, refusesWhatIsNoExecutableFile)
{
    test::TempDir dir;
    test::writeFile(dir.filePath("script"), "#!/bin/sh\n");
    for (const QString& path : {dir.filePath("missing"), dir.filePath("script"), dir.path()}) {
        HandedLines lines;
        const auto started = ProcessRunner::startLongRunning(path, {}, lines.options());
        ASSERT_FALSE(started) << path.toStdString();
        EXPECT_EQ(started.error(), Error(Error::ExecutableNotFound{path}));
    }
}

TEST(LineCallbackTest, aStopSendsTheRequestedSignalAndReportsCancelled)
{
    HandedLines lines;
    test::TempDir dir;
    const QString marker = dir.filePath("interrupted");
    // The trap shows that SIGINT, not SIGTERM, reached the child. The kill would come only after a
    // grace period longer than any wait of a test: a result before it was not waiting for the kill.
    auto started = ProcessRunner::startLongRunning(
        "/bin/sh",
        {"-c", "trap 'touch \"$1\"; exit 0' INT; echo ready; while :; do sleep 0.05; done", "sh", marker},
        lines.options({.killGracePeriod = double(test::outlastingEveryWait()), .stopSignal = SIGINT}));
    ASSERT_TRUE(started.has_value());
    const auto process = *started;
    const pid_t pid = process->pid();
    ASSERT_GT(pid, 0);
    WAIT_UNTIL(lines.of("out") == QStringList{"ready"});
    process->cancel();
    process->cancel(); // once is enough
    // The kill would come only after a grace period that outlasts this wait.
    const auto ended = test::awaitUnlessHung(process->wait());
    ASSERT_TRUE(ended.has_value()) << "the result waited for the kill";
    const auto& result = *ended;
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), Error(Error::Cancelled{}));
    EXPECT_EVENTUALLY(test::processEnded(pid));
    EXPECT_TRUE(QFile::exists(marker));
}

TEST(LineCallbackTest, aChildIgnoringTheStopSignalIsKilledAfterTheGracePeriod)
{
    HandedLines lines;
    auto started = ProcessRunner::startLongRunning(
        "/bin/sh", {"-c", "trap '' INT; echo ready; while :; do sleep 0.05; done"},
        lines.options({.killGracePeriod = 0.5, .stopSignal = SIGINT}));
    ASSERT_TRUE(started.has_value());
    const pid_t pid = (*started)->pid();
    WAIT_UNTIL(!lines.of("out").isEmpty());
    QElapsedTimer clock;
    clock.start();
    (*started)->cancel();
    WAIT_UNTIL(test::processEnded(pid));
    EXPECT_GE(clock.elapsed(), 400); // the grace period's own length, less the clocks' slack
}

TEST(LineCallbackTest, descendantsHoldingThePipesDelayTheEndOnlyByTheGracePeriod)
{
    HandedLines lines;
    test::TempDir dir;
    const QString pidFile = dir.filePath("descendant");
    // The shell exits at once; its background sleep keeps standard output open, and outlives every
    // wait of a test unless the grace period ends the wait for it.
    const QString lifetime = QString::number(test::outlastingEveryWait());
    QElapsedTimer clock;
    clock.start();
    auto started = ProcessRunner::startLongRunning(
        "/bin/sh", {"-c", R"(echo before; sleep "$2" & echo $! > "$1"; exit 0)", "sh", pidFile, lifetime},
        lines.options());
    ASSERT_TRUE(started.has_value());
    const auto ended = test::awaitUnlessHung((*started)->wait());
    ASSERT_TRUE(ended.has_value()) << "the result waited for the descendant";
    const auto& result = *ended;
    lines.add("end");
    const pid_t descendant = test::readPid(pidFile);
    ASSERT_GT(descendant, 0);
    // The descendant would have held the pipes past every wait: the grace period let the end come,
    // and the rest of the group went with it.
    EXPECT_EVENTUALLY(test::processEnded(descendant));
    EXPECT_GE(clock.elapsed(), 1500); // the grace period's own length, less the clocks' slack
    EXPECT_EQ(lines.snapshot(), (QStringList{"out:before", "end"}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->terminationStatus, 0);
}

} // namespace
} // namespace quorvel
