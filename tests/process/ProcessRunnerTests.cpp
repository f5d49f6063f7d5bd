/*
 * Runs real child processes through ProcessRunner and checks what each one gives back, from the
 * error texts to output, input, environment and launch failures. A test fills Options, starts the
 * child with runShell or ProcessRunner::run, and waits for a result that holds either an Output or
 * an Error. A child that exits with a non-zero status or dies by a signal still counts as an
 * Output; a refused or failed launch and too much output are Errors. Some tests touch state of the
 * whole test program, namely its environment variables, its SIGPIPE handling and the shared I/O
 * thread.
 */
#include "ProcessTestSupport.h"
#include "process/ProcessIOLoop.h"
#include "process/ProcessRunner.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>

// Declared at global scope because the same line inside the namespace would name another variable,
// one that is defined nowhere.
extern char** environ;

namespace quorvel {
namespace {

using test::runShell;
using Error = ProcessRunnerError;

// The fixed seed gives the same bytes in each run. The size must be a multiple of 4, since whole
// 32-bit words are written: 6 << 20 bytes take 1572864 words, while a size of 10 would leave its
// last 2 bytes uninitialized.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Entries are kept whole, as NAME=value, and in a set, so a comparison with the child's
// environment does not depend on order. The array ends with a null pointer.
QSet<QByteArray> ownEnvironment()
{
    QSet<QByteArray> variables;
    for (char** entry = environ; *entry; ++entry)
        variables.insert(*entry);
    return variables;
}

// Starts env directly, because a shell in between could add variables of its own. With -0 each
// entry ends in a NUL byte, so a value with a line break stays in one piece; the empty piece after
// the last NUL is skipped. A failed run is reported here and gives an empty set, as a function
// with a return value cannot use ASSERT.
QSet<QByteArray> childEnvironment(const QMap<QString, QString>& overrides)
{
    ProcessRunner::Options options;
    options.environmentOverrides = overrides;
    const auto result =
        test::await(ProcessRunner::run(QStringLiteral("/usr/bin/env"), {QStringLiteral("-0")}, options));
    EXPECT_TRUE(result.has_value());
    QSet<QByteArray> variables;
    if (result)
        for (const QByteArray& entry : result->stdoutData.split('\0'))
            if (!entry.isEmpty())
                variables.insert(entry);
    return variables;
}

TEST(ProcessRunnerErrorTest, MessagesOfEveryCase)
{
    // The third field of NonZeroExit switches the wording from status to signal. Error output that
    // is empty or only white space drops the colon and what follows it. A limit of 64 << 20 is
    // shown as 64 MiB, but 1000, not a whole number of MiB, in bytes.
    const struct {
        Error error;
        QString message;
    } cases[] = {
        {Error(Error::ExecutableNotFound{"/usr/bin/xcrun"}), "Executable not found at /usr/bin/xcrun."},
        {Error(Error::LaunchFailed{"Permission denied"}), "Failed to launch process: Permission denied"},
        {Error(Error::NonZeroExit{-2, "no such device\n"}), "Process exited with status -2: no such device\n"},
        {Error(Error::NonZeroExit{11, "", true}), "Process was terminated by signal 11"},
        {Error(Error::NonZeroExit{9, " \n", true}), "Process was terminated by signal 9"},
        {Error(Error::NonZeroExit{3, ""}), "Process exited with status 3"},
        {Error(Error::NonZeroExit{6, "Abort trap\n", true}), "Process was terminated by signal 6: Abort trap\n"},
        {Error(Error::DecodingFailed{"not JSON"}), "Failed to decode process output: not JSON"},
        {Error(Error::TimedOut{15}), "The command timed out after 15 s."},
        {Error(Error::TimedOut{0.5}), "The command timed out after 0.5 s."},
        {Error(Error::TimedOut{2.25}), "The command timed out after 2.25 s."},
        {Error(Error::IoFailure{"read failed (errno 5)"}), "Failed to read process output: read failed (errno 5)"},
        {Error(Error::Cancelled{}), "The command was cancelled."},
        {Error(Error::OutputTooLarge{64 << 20}),
         "Output too large: the command wrote more than 64 MiB to one stream and was stopped."},
        {Error(Error::OutputTooLarge{1000}),
         "Output too large: the command wrote more than 1000 bytes to one stream and was stopped."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.message(), c.message);
}

// For a child killed by a signal the status is the signal's number, so 9 with the flag set means
// SIGKILL, where 9 without it would be a plain exit 9. In the pipeline case the status is that of
// head, and the exact match of standard error would catch a complaint from yes about a broken
// pipe.
TEST(ProcessRunnerTest, ExitStatusAndSignalAreNormalOutputs)
{
    const struct {
        const char* script;
        int status;
        bool bySignal;
    } cases[] = {
        {"echo out; echo err >&2; exit 0", 0, false},
        {"echo out; echo err >&2; exit 3", 3, false},
        {"echo out; echo err >&2; exit 255", 255, false},
        {"echo out; echo err >&2; kill -KILL $$", 9, true},
        {"echo out; echo err >&2; kill -TERM $$", 15, true},
        // SIGPIPE at its default in the child although this program ignores it: `yes` ends quietly.
        {"echo out; echo err >&2; yes | head -n 1 >/dev/null", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const auto result = runShell(c.script);
        ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
        EXPECT_EQ(*result, (ProcessRunner::Output{"out\n", "err\n", c.status, c.bySignal}));
    }
}

TEST(ProcessRunnerTest, MegabytesOnBothStreamsArriveWholeAndInOrder)
{
    test::TempDir dir;
    // Different seeds and sizes for the two streams, so swapped or mixed data cannot pass as
    // right.
    const QByteArray out = randomBytes(6 << 20, 1);
    const QByteArray err = randomBytes(5 << 20, 2);
    test::writeFile(dir.filePath("out"), out);
    test::writeFile(dir.filePath("err"), err);

    // Both streams written at once, so neither pipe may be left to fill up.
    const auto result = runShell(R"(cat "$1" & cat "$2" >&2; wait)", {}, {dir.filePath("out"), dir.filePath("err")});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->terminationStatus, 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(result->stdoutData == out);
    EXPECT_TRUE(result->stderrData == err);
}

TEST(ProcessRunnerTest, OutputLimit)
{
    // The limit holds per stream: up to it the output is whole, one byte past it stops the child.
    const struct {
        const char* name;
        const char* script;
        std::int64_t limit;
        bool tooLarge;
    } cases[] = {
        {"standard output at the limit", "head -c 1000 /dev/zero", 1000, false},
        {"standard output one byte past it", "head -c 1001 /dev/zero", 1000, true},
        {"standard error one byte past it", "head -c 1001 /dev/zero >&2", 1000, true},
        {"both streams at the limit", "head -c 1000 /dev/zero; head -c 1000 /dev/zero >&2", 1000, false},
        {"a child that never stops writing", "exec cat /dev/zero", 1 << 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessRunner::Options options;
        options.outputLimit = c.limit;
        const auto result = runShell(c.script, options);
        if (c.tooLarge) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), Error(Error::OutputTooLarge{c.limit}));
        } else {
            ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
            // Of the cases that stay within the limit, only the one that fills both streams
            // contains >&2, hence 1000 + 1000 = 2000. That it passes with a limit of 1000 shows
            // the streams are not added up.
            EXPECT_EQ(result->stdoutData.size() + result->stderrData.size(),
                      std::string_view(c.script).find(">&2") == std::string_view::npos ? 1000 : 2000);
        }
    }
}

TEST(ProcessRunnerTest, EndlessOutputStopsAtTheDefaultLimit)
{
    // A child that writes without end fills no more than 64 MiB and is stopped, even one that
    // ignores SIGTERM and keeps writing to a pipe nobody reads: the kill after the grace period
    // ends it, and the result comes once it is gone.
    pid_t child = 0;
    // Signals ignored by the shell stay ignored in the cat it starts. Once nobody reads the pipe,
    // cat ends with a write error instead of SIGPIPE and the loop starts the next one, so neither
    // signal ends the child.
    const auto result = runShell("trap '' TERM PIPE; while :; do cat /dev/zero; done",
                                 {.onLaunch = [&](std::int32_t pid) { child = pid; }});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), Error(Error::OutputTooLarge{64 << 20}));
    EXPECT_TRUE(test::processEnded(child));
}

TEST(ProcessRunnerTest, AChildStartedOnTheMainThreadIsReadAndCompletedThere)
{
    // The shared I/O thread is kept busy meanwhile: a child started on this thread does not need it.
    // The thread gives up waiting only after the hang deadline, and says so.
    enum Hold { posted, holding, released, gaveUp };
    // The posted task holds the future and the state by value, so it stays valid even if this test
    // returns early. Destroying the promise unset also makes the future ready, which lets the
    // thread go.
    std::promise<void> release;
    std::shared_future<void> releasing = release.get_future().share();
    const auto hold = std::make_shared<std::atomic<Hold>>(posted);
    ProcessIOLoop::shared().post([releasing, hold] {
        *hold = holding;
        const bool let = releasing.wait_for(std::chrono::milliseconds(test::hangDeadlineMs())) == std::future_status::ready;
        *hold = let ? released : gaveUp;
    });
    // The run may start only once the thread is really held; otherwise the child could finish
    // before the task begins and the test would prove nothing.
    WAIT_UNTIL(*hold == holding);
    const auto result = runShell("head -c 3000000 /dev/zero; echo done >&2", {.standardInput = QByteArray("in")});
    // Released only after the result is there. Had the run needed the I/O thread, the hold would
    // have lasted until its deadline and left gaveUp instead of released.
    release.set_value();
    WAIT_UNTIL(*hold != holding);
    EXPECT_EQ(hold->load(), released) << "the child's result waited for the I/O thread";
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    EXPECT_EQ(result->stdoutData.size(), 3000000);
    EXPECT_EQ(result->stderrData, "done\n");
}

TEST(ProcessRunnerTest, StandardInput)
{
    // 8 MiB is far more than a pipe holds, so input has to be written in pieces. In the first case
    // cat echoes while it is fed: writing all the input before reading any output would block both
    // sides for good.
    const QByteArray large = randomBytes(8 << 20, 3);
    const struct {
        const char* name;
        std::optional<QByteArray> input;
        const char* script;
        QByteArray expected;
    } cases[] = {
        {"fed to the end", large, "cat", large},
        {"closed early by the child", large, "head -c 10", large.left(10)},
        {"never read", large, "exec 0<&-; echo done", "done\n"},
        {"empty: end of input at once", QByteArray(""), "cat; echo end", "end\n"},
        {"absent: the null device", std::nullopt, "readlink /proc/$$/fd/0; cat; echo end", "/dev/null\nend\n"},
    };
    // Feeding a child that stops reading must not raise SIGPIPE in this program even at its default.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessRunner::Options options;
        options.standardInput = c.input;
        const auto result = runShell(c.script, options);
        ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
        // A child that leaves its input unread is still a normal result: the broken pipe on the
        // feeding side does not turn into an error.
        EXPECT_EQ(result->terminationStatus, 0);
        EXPECT_FALSE(result->terminatedBySignal);
        EXPECT_TRUE(result->stdoutData == c.expected) << result->stdoutData.left(200).toStdString();
    }
    std::signal(SIGPIPE, previous);
}

TEST(ProcessRunnerTest, EmptyInputIsAPipeNotTheNullDevice)
{
    ProcessRunner::Options options;
    // Sets the optional to a default-constructed QByteArray. Being set is what counts, not the
    // content: a null array still gives the child a pipe, and only an unset optional gives it the
    // null device.
    options.standardInput.emplace();
    const auto result = runShell("readlink /proc/$$/fd/0", options);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->stdoutData.startsWith("pipe:")) << result->stdoutData.toStdString();
}

TEST(ProcessRunnerTest, EnvironmentOverrides)
{
    qputenv("QUORVEL_RUNNER_KEPT", "kept");
    qputenv("QUORVEL_RUNNER_REPLACED", "old");
    // Taken after both variables are set, so it holds them, and the child's set must match it
    // exactly.
    const QSet<QByteArray> own = ownEnvironment();

    EXPECT_EQ(childEnvironment({}), own);

    QSet<QByteArray> expected = own;
    expected.remove("QUORVEL_RUNNER_REPLACED=old");
    expected.insert("QUORVEL_RUNNER_REPLACED=new");
    // The value itself contains an equals sign; the name ends at the first one.
    expected.insert("QUORVEL_RUNNER_ADDED=a=b");
    EXPECT_EQ(childEnvironment({{"QUORVEL_RUNNER_REPLACED", "new"}, {"QUORVEL_RUNNER_ADDED", "a=b"}}), expected);

    qunsetenv("QUORVEL_RUNNER_KEPT");
    qunsetenv("QUORVEL_RUNNER_REPLACED");
}

TEST(ProcessRunnerTest, ArgumentLimit)
{
    // These three count towards the limit too. The loop adds "3" to "4095" for 4096 in all, and
    // the shell leaves out -c, the script and its own name, so $# is 4096 - 3 = 4093.
    QStringList arguments{"-c", "echo $#", "sh"};
    while (arguments.size() < ProcessRunner::maximumArgumentCount)
        arguments << QString::number(arguments.size());

    auto result = test::await(ProcessRunner::run("/bin/sh", arguments));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stdoutData, "4093\n");

    arguments << "one too many";
    int launches = 0;
    ProcessRunner::Options options;
    options.onLaunch = [&](std::int32_t) {
        ++launches;
    };
    result = test::await(ProcessRunner::run("/bin/sh", arguments, options));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "Failed to launch process: too many arguments (4097); the limit is 4096");
    EXPECT_EQ(launches, 0);

    // Too many arguments are refused at once with the same error as from run, so no handle is
    // returned.
    const auto longRunning = ProcessRunner::startLongRunning("/bin/sh", arguments);
    ASSERT_FALSE(longRunning.has_value());
    EXPECT_EQ(longRunning.error(), result.error());
}

TEST(ProcessRunnerTest, NotAnExecutableFile)
{
    test::TempDir dir;
    test::writeFile(dir.filePath("plain"), "#!/bin/sh\necho hi\n");
    QFile::setPermissions(dir.filePath("plain"), QFile::ReadOwner | QFile::WriteOwner);

    // In order: no such file, a file without execute permission, a directory, and an empty path.
    // The directory matters because its execute bit is normally set, so testing permission alone
    // would let it through.
    const QString paths[] = {dir.filePath("missing"), dir.filePath("plain"), dir.path(), QString()};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Checked before anything else, even before a stop already requested.
        std::stop_source stop;
        stop.request_stop();
        ProcessRunner::Options options;
        options.stop = stop.get_token();
        const auto result = test::await(ProcessRunner::run(path, {}, options));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), Error(Error::ExecutableNotFound{path}));
        EXPECT_EQ(result.error().message(), "Executable not found at " + path + ".");
        EXPECT_FALSE(ProcessRunner::startLongRunning(path, {}).has_value());
    }
}

TEST(ProcessRunnerTest, FailedLaunchReportsTheSystemReason)
{
    test::TempDir dir;
    const QString path = dir.filePath("garbage");
    test::writeFile(path, "\x7f\x01\x02 not a program");
    // With the execute bit set the file passes the check for an executable, and only the system's
    // attempt to run it fails, with ENOEXEC. The error carries both that number and its text, and
    // onLaunch is not called.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    int launches = 0;
    ProcessRunner::Options options;
    options.onLaunch = [&](std::int32_t) {
        ++launches;
    };
    const auto result = test::await(ProcessRunner::run(path, {}, options));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), Error(Error::LaunchFailed{qt_error_string(ENOEXEC), ENOEXEC}));
    EXPECT_EQ(launches, 0);
}

TEST(ProcessRunnerTest, ManyChildrenAtOnceKeepTheirOwnOutput)
{
    std::vector<QCoro::Task<ProcessRunner::Result>> tasks;
    constexpr int count = 40;
    // Each child puts its number into both streams and its exit status, so child 7 must give
    // "7\n", "e7\n" and 7. Results are expected in the order of the tasks, whichever child ends
    // first. The count must stay at 256 or below, as an exit status holds only 0 to 255.
    for (int i = 0; i < count; ++i)
        tasks.push_back(
            ProcessRunner::run("/bin/sh", {"-c", R"(echo "$1"; echo "e$1" >&2; exit "$1")", "sh", QString::number(i)}));
    const auto results = test::await(test::awaitAll(std::move(tasks)));
    ASSERT_EQ(results.size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(results[i].has_value());
        EXPECT_EQ(*results[i],
                  (ProcessRunner::Output{QByteArray::number(i) + "\n", "e" + QByteArray::number(i) + "\n", i, false}));
    }
}

} // namespace
} // namespace quorvel
