#pragma once

#include "process/ProcessRunner.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <stop_token>

namespace quorvel {

// Every simctl command line, its end and its duration; never a child's input or environment.
Q_DECLARE_LOGGING_CATEGORY(simctlLog)

// The injected way to run a child: every service takes one in its constructor. The environment
// makes the production runner; tests pass fakes. A non-zero exit is a normal output.
using SimctlRunner = std::function<QCoro::Task<ProcessRunner::Result>(ProcessRequest request, std::stop_token stop)>;

// One-shot commands end after this long unless the request names its own time-out: a hung child
// must not block a tool until restart.
inline constexpr double defaultRunTimeout = 120.0;

// `xcrun simctl <arguments>`: the program of every simctl command line, /usr/bin/xcrun or the file
// named by QUORVEL_XCRUN.
ProcessRequest simctlRequest(QStringList arguments);

// The production runner: ProcessRunner::run with the request's time-out, or `defaultTimeout` when
// it names none, cancelled through the caller's stop token. Logs each command line when it starts,
// and how and after how long it ended.
SimctlRunner makeSimctlRunner(double defaultTimeout = defaultRunTimeout);

// The command line as the log shows it: arguments with spaces or quotes in single quotes.
QString commandLineText(const ProcessRequest& request);

// A simctl child that keeps running while its starter works (a screen recording): started as
// ProcessRunner::startLongRunning starts it (the request's executable and arguments only), and
// logged as the runner logs, its end once the first wait() ends.
std::expected<std::shared_ptr<ProcessRunner::LongRunningProcess>, ProcessRunnerError>
startSimctlChild(const ProcessRequest& request);

// The log of one simctl child: its command line when it starts, and how and after how long it
// ended. The runner keeps one for each child; children that outlive a call (a recording, a log
// stream) keep their own.
class SimctlCommandLog {
public:
    explicit SimctlCommandLog(const ProcessRequest& request);
    // "exit 0", "signal 2", "stopped", or the runner's failure message. Logged at debug level: a
    // child that failed to run to its end is logged at info level.
    void ended(const QString& how) const;
    void ended(const ProcessRunner::Result& result) const;

private:
    QString m_commandLine;
    QElapsedTimer m_clock;
};

} // namespace quorvel
