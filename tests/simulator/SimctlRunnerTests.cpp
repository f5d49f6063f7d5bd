#include "TestSupport.h"

#include "simulator/SimctlRunner.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace quorvel {
namespace {

using Error = ProcessRunnerError;

// Well below the children's own lifetimes (30 s), well above any loaded machine's delays.
constexpr qint64 promptly = 15000;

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

    QElapsedTimer clock;
    clock.start();
    const auto timedOut = test::await(run(shell(QStringLiteral("exec sleep 30")), {}));
    ASSERT_FALSE(timedOut.has_value());
    EXPECT_EQ(timedOut.error(), Error(Error::TimedOut{0.3}));
    EXPECT_LT(clock.elapsed(), promptly);

    ProcessRequest ownTimeOut = shell(QStringLiteral("exec sleep 30"));
    ownTimeOut.timeout = 0.2;
    clock.restart();
    const auto ownTimedOut = test::await(feed(ownTimeOut, {}));
    ASSERT_FALSE(ownTimedOut.has_value());
    EXPECT_EQ(ownTimedOut.error(), Error(Error::TimedOut{0.2}));
    EXPECT_LT(clock.elapsed(), promptly);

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
    EXPECT_FALSE(request.timeout);
    EXPECT_FALSE(request.standardInput);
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

} // namespace
} // namespace quorvel
