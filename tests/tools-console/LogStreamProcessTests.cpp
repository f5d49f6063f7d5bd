// The log child as a real process: lines of both pipes, the last partial line before the end, how
// it ended, a stop, descendants that keep the pipes open, and a dropped process.
#include "ConsoleTestSupport.h"

#include "tools/console/LogStreamProcess.h"

#include <gtest/gtest.h>

#include <QFile>

#include <csignal>
#include <mutex>

namespace quorvel {
namespace {

using namespace test;

// What a process reported, in order, from its reader thread.
struct Reports {
    // Guards both fields below, because the callbacks run on the reader thread while the test
    // polls from its own.
    std::mutex lock;
    QStringList sequence; // "out:<line>", "err:<line>", "end"
    std::optional<LogStreamTerminationReason> reason;

    // The callbacks keep a bare pointer to this object, so it must outlive every call. The tests
    // attach before start(), so even a child that ends at once has its lines and end recorded.
    void attach(LogStreamProcess& process)
    {
        process.setOnOutputLine([this](const std::string& line) { add("out:" + QString::fromStdString(line)); });
        process.setOnErrorLine([this](const std::string& line) { add("err:" + QString::fromStdString(line)); });
        // Both writes happen under one lock, so a test that sees ended() return true also finds
        // "end" in the sequence.
        process.setOnTermination([this](LogStreamTerminationReason ended) {
            std::lock_guard guard(lock);
            sequence << "end";
            reason = ended;
        });
    }
    void add(const QString& text)
    {
        std::lock_guard guard(lock);
        sequence << text;
    }
    bool ended()
    {
        std::lock_guard guard(lock);
        return reason.has_value();
    }
    QStringList snapshot()
    {
        std::lock_guard guard(lock);
        return sequence;
    }
};

TEST(LogStreamProcessTest, deliversBothPipesAndFlushesTheLastPartialLinesBeforeTheEnd)
{
    const auto process = LogStreamProcess::make();
    Reports reports;
    reports.attach(*process);
    // The shell's printf expands the escapes. Only the newline splits lines, so "one" keeps its
    // carriage return, and "last" and "partial" have no newline to complete them.
    ASSERT_TRUE(process->start("/bin/sh", {"-c", "printf 'one\\r\\ntwo\\nlast'; printf 'oops\\npartial' >&2; exit 3"}));
    ASSERT_TRUE(runEventsUntil([&] { return reports.ended(); }));
    const QStringList sequence = reports.snapshot();
    QStringList output, errors;
    // The order between the two pipes is not fixed, so each is compared on its own once its
    // four-character prefix is cut off.
    for (const QString& item : sequence) {
        if (item.startsWith("out:"))
            output << item.mid(4);
        if (item.startsWith("err:"))
            errors << item.mid(4);
    }
    EXPECT_EQ(output, (QStringList{"one\r", "two", "last"}));
    EXPECT_EQ(errors, (QStringList{"oops", "partial"}));
    EXPECT_EQ(sequence.back(), "end");
    EXPECT_EQ(*reports.reason, (LogStreamTerminationReason{LogStreamTerminationReason::Exited{3, false}}));
}

TEST(LogStreamProcessTest, aChildEndedByASignalSaysSo)
{
    const auto process = LogStreamProcess::make();
    Reports reports;
    reports.attach(*process);
    // $$ is the shell's own pid, so the direct child dies by the signal, and the reason carries
    // the signal number with its flag true instead of an exit status.
    ASSERT_TRUE(process->start("/bin/sh", {"-c", "kill -TERM $$"}));
    ASSERT_TRUE(runEventsUntil([&] { return reports.ended(); }));
    EXPECT_EQ(*reports.reason, (LogStreamTerminationReason{LogStreamTerminationReason::Exited{SIGTERM, true}}));
}

TEST(LogStreamProcessTest, refusesWhatIsNoExecutableFile)
{
    TempDir dir;
    writeFile(dir.filePath("script"), "#!/bin/sh\n");
    // Nothing at the path, a plain file given no execute permission here, and a directory, whose
    // execute bit would only mean that it can be searched.
    for (const QString& path : {dir.filePath("missing"), dir.filePath("script"), dir.path()}) {
        const auto process = LogStreamProcess::make();
        const auto started = process->start(path, {});
        // Must stop the test on success, since error() may only be read when start() failed.
        ASSERT_FALSE(started) << path.toStdString();
        EXPECT_EQ(started.error(), ProcessRunnerError(ProcessRunnerError::ExecutableNotFound{path}));
        EXPECT_EQ(process->pid(), 0);
    }
}

TEST(LogStreamProcessTest, stopInterruptsTheChildAndReportsCancelled)
{
    const auto process = LogStreamProcess::make();
    Reports reports;
    reports.attach(*process);
    ASSERT_TRUE(process->start("/bin/sleep", {"30"}));
    const pid_t pid = process->pid();
    // kill() with pid 0 addresses the caller's own process group, so isGone() would tell nothing
    // about the child.
    ASSERT_GT(pid, 0);
    process->stop();
    process->stop(); // once is enough
    // The limit is far below the sleep's 30 seconds, so only the stop can have ended the child in
    // time.
    ASSERT_TRUE(runEventsUntil([&] { return reports.ended(); }, 1500));
    EXPECT_EQ(*reports.reason, (LogStreamTerminationReason{LogStreamTerminationReason::Cancelled{}}));
    EXPECT_TRUE(isGone(pid));
}

TEST(LogStreamProcessTest, descendantsHoldingThePipesDelayTheEndOnlyByTheGracePeriod)
{
    const auto process = LogStreamProcess::make();
    Reports reports;
    reports.attach(*process);
    QElapsedTimer clock;
    clock.start();
    // The shell exits at once; its background sleep keeps standard output open.
    ASSERT_TRUE(process->start("/bin/sh", {"-c", "echo before; sleep 30 & exit 0"}));
    ASSERT_TRUE(runEventsUntil([&] { return reports.ended(); }, 6000));
    // The lower bound shows that the open pipe was waited on after the shell's exit; the limit
    // above shows that the wait did not last as long as the sleep.
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_EQ(reports.snapshot(), (QStringList{"out:before", "end"}));
    EXPECT_EQ(*reports.reason, (LogStreamTerminationReason{LogStreamTerminationReason::Exited{0, false}}));
}

TEST(LogStreamProcessTest, aDroppedProcessStopsItsChildAndCallsNothingMore)
{
    auto process = LogStreamProcess::make();
    Reports reports;
    reports.attach(*process);
    // exec turns the shell itself into the sleep, so the pid read below is that of the process
    // holding the pipes.
    ASSERT_TRUE(process->start("/bin/sh", {"-c", "echo first; exec sleep 30"}));
    // Waiting for the first line proves that the callbacks work, so their later silence means
    // something.
    ASSERT_TRUE(runEventsUntil([&] { return !reports.snapshot().isEmpty(); }));
    const pid_t pid = process->pid();
    process.reset();
    ASSERT_TRUE(runEventsUntil([&] { return isGone(pid); }, 1500));
    // Leaves time for a late callback to show up; not even "end" may follow the drop.
    runEventsFor(100);
    EXPECT_EQ(reports.snapshot(), QStringList{"out:first"});
}

} // namespace
} // namespace quorvel
