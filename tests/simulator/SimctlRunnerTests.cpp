#include "RunEventsUntil.h"
#include "TestSupport.h"

#include "simulator/SimctlRunner.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <QFile>

#include <mutex>
#include <optional>
#include <vector>

namespace quorvel {
namespace {

using Error = ProcessRunnerError;

// The sleepers outlast every wait: only a stop ends them in time.
const qint64 sleeperLifetime = 2 * test::hangDeadlineMs();

ProcessRequest shell(const QString& script)
{
    return ProcessRequest{.executable = QStringLiteral("/bin/sh"), .arguments = {QStringLiteral("-c"), script}};
}

// The production runner: the bytes reach the child, none given is the null device, the
// environment is laid over ours, and a time-out (the request's, else the runner's) and the
// caller's stop both end the child.
TEST(SimctlRunnerTest, FeedsTheChildAndStopsIt)
{
    const SimctlRunner run = makeSimctlRunner(0.3);
    // The feeding runs get time enough for a shell pipeline on a loaded machine.
    const SimctlRunner feed = makeSimctlRunner(30);
    ProcessRequest echoInput = shell(QStringLiteral("readlink /proc/$$/fd/0 | cut -c1-5; cat"));
    echoInput.standardInput = QByteArray("<plist/>");
    auto fed = test::await(feed(echoInput, {}));
    ASSERT_TRUE(fed.has_value()) << fed.error().message().toStdString();
    EXPECT_EQ(fed->stdoutData, "pipe:\n<plist/>");
    echoInput.standardInput.reset();
    auto none = test::await(feed(echoInput, {}));
    ASSERT_TRUE(none.has_value()) << none.error().message().toStdString();
    EXPECT_EQ(none->stdoutData, "/dev/\n");

    ProcessRequest language = shell(QStringLiteral("printf %s \"$LANG\""));
    language.environmentOverrides = {{QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8")}};
    auto overridden = test::await(feed(language, {}));
    ASSERT_TRUE(overridden.has_value()) << overridden.error().message().toStdString();
    EXPECT_EQ(overridden->stdoutData, "en_US.UTF-8");

    // The sleeping children write their process id first, so that their end can be looked at; one
    // stopped before it wrote it is gone too.
    test::TempDir dir;
    const QString pidFile = dir.filePath("pid");
    const QString sleeper = QStringLiteral("echo $$ > '%1'; exec sleep %2").arg(pidFile).arg(sleeperLifetime / 1000);
    const auto sleeperEnded = [&] {
        QFile file(pidFile);
        const pid_t pid = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
        file.remove();
        return pid == 0 || test::processEnded(pid);
    };
    const auto timedOut = test::awaitUnlessHung(run(shell(sleeper), {}));
    ASSERT_TRUE(timedOut.has_value()) << "the time-out did not stop the sleeper";
    ASSERT_FALSE(timedOut->has_value());
    EXPECT_EQ(timedOut->error(), Error(Error::TimedOut{0.3}));
    EXPECT_TRUE(sleeperEnded());

    ProcessRequest ownTimeOut = shell(sleeper);
    ownTimeOut.timeout = 0.2;
    const auto ownTimedOut = test::awaitUnlessHung(feed(ownTimeOut, {}));
    ASSERT_TRUE(ownTimedOut.has_value()) << "its own time-out did not stop the sleeper";
    ASSERT_FALSE(ownTimedOut->has_value());
    EXPECT_EQ(ownTimedOut->error(), Error(Error::TimedOut{0.2}));
    EXPECT_TRUE(sleeperEnded());

    std::stop_source stop;
    stop.request_stop();
    const auto cancelled = test::await(run(shell(QStringLiteral("exec sleep 30")), stop.get_token()));
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error(), Error(Error::Cancelled{}));
}

TEST(SimctlRunnerTest, RequestNamesTheSimctlProgram)
{
    qputenv("QUORVEL_XCRUN", "/opt/test/xcrun");
    const ProcessRequest request = simctlRequest({QStringLiteral("list"), QStringLiteral("devices")});
    qunsetenv("QUORVEL_XCRUN");
    EXPECT_EQ(request.executable, "/opt/test/xcrun");
    EXPECT_EQ(request.arguments, QStringList({"simctl", "list", "devices"}));
    EXPECT_FALSE(request.standardInput);
}

// A read, which simctl answers at once, is given up on after its own time-out; a change, which may
// take long (an install, a boot), has none but the runner's.
TEST(SimctlRunnerTest, OnlyReadsNameTheirOwnTimeOut)
{
    const struct {
        QStringList arguments;
        std::optional<double> timeout;
    } cases[] = {
        {{"list", "devices", "--json"}, 15.0},
        {{"listapps", "UDID"}, 15.0},
        {{"appinfo", "UDID", "com.example.Notes"}, 15.0},
        {{"get_app_container", "UDID", "com.example.Notes", "data"}, 15.0},
        {{"ui", "UDID", "appearance"}, 15.0},
        {{"status_bar", "UDID", "list"}, 15.0},
        {{"ui", "UDID", "appearance", "dark"}, std::nullopt},
        {{"status_bar", "UDID", "clear"}, std::nullopt},
        {{"install", "UDID", "/builds/Notes.app"}, std::nullopt},
        {{"boot", "UDID"}, std::nullopt},
        {{"spawn", "UDID", "defaults", "read"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(simctlRequest(c.arguments).timeout, c.timeout) << c.arguments.join(' ').toStdString();
}

// What the runner logs, caught while a test runs.
struct CapturedLog {
    static inline std::mutex lock;
    static inline std::vector<QString> messages;
    static inline QtMessageHandler previous = nullptr;

    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (QLatin1String(context.category) != QLatin1String("quorvel.simctl"))
            return;
        std::lock_guard guard(lock);
        messages.push_back(message);
    }

    CapturedLog()
    {
        messages.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.simctl.debug=true"));
        previous = qInstallMessageHandler(&CapturedLog::handle);
    }
    ~CapturedLog()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }
    QString all() const
    {
        std::lock_guard guard(lock);
        QStringList lines;
        for (const QString& message : messages)
            lines.append(message);
        return lines.join(QLatin1Char('\n'));
    }
};

// Each command line is logged with how and after how long it ended; what a child reads (Quick
// Input's secret texts) and its environment are not.
TEST(SimctlRunnerTest, LogsCommandLinesAndEndsButNoInput)
{
    const SimctlRunner run = makeSimctlRunner(30);
    const CapturedLog log;

    ProcessRequest secretive = shell(QStringLiteral("cat >/dev/null; exit 3"));
    secretive.standardInput = QByteArray("hunter2-in-the-pipe");
    secretive.environmentOverrides = {{QStringLiteral("TOKEN"), QStringLiteral("value-of-the-token")}};
    const auto ended = test::await(run(secretive, {}));
    ASSERT_TRUE(ended.has_value()) << ended.error().message().toStdString();

    ProcessRequest hung = shell(QStringLiteral("exec sleep 30"));
    hung.timeout = 0.2;
    ASSERT_FALSE(test::await(run(hung, {})).has_value());

    const QString text = log.all();
    EXPECT_TRUE(text.contains(QStringLiteral("/bin/sh -c 'cat >/dev/null; exit 3'"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("exit 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("The command timed out after 0.2 s."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\| \\d+ ms")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("hunter2"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("value-of-the-token"))) << text.toStdString();
}

// Each simctl child as the log shows it, one-shot or long-running: its command line as soon as it
// starts, then how it ended and after how long; never what it reads or its environment.
TEST(SimctlRunnerTest, LogsEachChildsStartAndEnd)
{
    test::TempDir dir;
    const QString xcrun = dir.filePath("fake xcrun");
    test::writeFile(xcrun, "#!/bin/sh\ncat >/dev/null\ncase \"$2\" in fail) exit 4;; wait) exec sleep 30;; esac\n");
    QFile::setPermissions(xcrun, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const test::ScopedVariable variable("QUORVEL_XCRUN", QFile::encodeName(xcrun));
    const SimctlRunner runner = makeSimctlRunner(30);
    const CapturedLog log;

    const struct {
        const char* name;
        QStringList arguments;
        QString commandLine; // after "'<dir>/fake xcrun' simctl "
        bool longRunning;
        bool stopped; // stopped while it runs
        QString end;
    } cases[] = {
        {"one-shot, exit 0", {"pbcopy", "iPhone 15 Pro"}, "pbcopy 'iPhone 15 Pro'", false, false, "exit 0"},
        {"one-shot, exit 4", {"fail", "it's"}, "fail 'it'\\''s'", false, false, "exit 4"},
        {"one-shot, stopped", {"wait"}, "wait", false, true, "stopped"},
        {"long-running, exit 0", {"pbcopy"}, "pbcopy", true, false, "exit 0"},
        {"long-running, stopped", {"wait", "a b"}, "wait 'a b'", true, true, "stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard guard(CapturedLog::lock);
            CapturedLog::messages.clear();
        }
        ProcessRequest request = simctlRequest(c.arguments);
        request.standardInput = QByteArray("hunter2-in-the-pipe");
        request.environmentOverrides = {{QStringLiteral("TOKEN"), QStringLiteral("value-of-the-token")}};
        const QString commandLine = QLatin1Char('\'') + xcrun + QStringLiteral("' simctl ") + c.commandLine;
        const QString started = QStringLiteral("run: ") + commandLine;

        std::stop_source stop;
        std::optional<QCoro::Task<ProcessRunner::Result>> running;
        std::shared_ptr<ProcessRunner::LongRunningProcess> child;
        if (c.longRunning) {
            auto launched = runner.start(request);
            ASSERT_TRUE(launched.has_value()) << launched.error().message().toStdString();
            child = *launched;
        } else {
            running.emplace(runner(request, stop.get_token()));
        }
        if (c.stopped) {
            // Logged when it starts, not when it ends.
            EXPECT_EQ(log.all(), started);
            if (child)
                child->cancel();
            else
                stop.request_stop();
        }
        if (child)
            (void)test::await(child->wait());
        else
            (void)test::await(std::move(*running));

        const QStringList lines = log.all().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << log.all().toStdString();
        EXPECT_EQ(lines[0], started);
        const QRegularExpression ended(QStringLiteral("^ran: ") + QRegularExpression::escape(commandLine)
                                       + QStringLiteral(" \\| ") + c.end + QStringLiteral(" \\| \\d+ ms$"));
        EXPECT_TRUE(ended.match(lines[1]).hasMatch()) << lines[1].toStdString();
        EXPECT_FALSE(log.all().contains(QStringLiteral("hunter2")));
        EXPECT_FALSE(log.all().contains(QStringLiteral("value-of-the-token")));
    }
}

} // namespace
} // namespace quorvel
