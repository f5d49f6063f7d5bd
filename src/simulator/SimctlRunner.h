#pragma once

#include "process/ProcessRunner.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <QCoroTask>

#include <concepts>
#include <expected>
#include <functional>
#include <memory>
#include <stop_token>
#include <type_traits>

namespace quorvel {

// Every simctl command line, its end and its duration; never a child's input or environment.
Q_DECLARE_LOGGING_CATEGORY(simctlLog)

// The injected way to run a child: every service takes one in its constructor. The environment
// makes the production runner; tests pass fakes. A non-zero exit is a normal output.
//
// Called, it runs a one-shot command to its end. start() launches a child that runs until it is
// stopped (a screen recording, a log stream) and returns its handle at once, or the launch failure.
class SimctlRunner {
public:
    using Run = std::function<QCoro::Task<ProcessRunner::Result>(ProcessRequest request, std::stop_token stop)>;
    using Started = std::expected<std::shared_ptr<ProcessRunner::LongRunningProcess>, ProcessRunnerError>;
    using Start = std::function<Started(ProcessRequest request)>;

    SimctlRunner() = default;
    // One-shot commands only (a test's fake): start() then fails with launchFailed.
    template <typename F>
        requires(!std::same_as<std::remove_cvref_t<F>, SimctlRunner> && std::is_constructible_v<Run, F>)
    SimctlRunner(F run) : m_run(std::move(run))
    { }
    SimctlRunner(Run run, Start start) : m_run(std::move(run)), m_start(std::move(start)) { }

    QCoro::Task<ProcessRunner::Result> operator()(ProcessRequest request, std::stop_token stop) const
    {
        return m_run(std::move(request), std::move(stop));
    }
    Started start(ProcessRequest request) const;
    explicit operator bool() const { return bool(m_run); }

private:
    Run m_run;
    Start m_start;
};

// One-shot commands end after this long unless the request names its own time-out: a hung child
// must not block a tool until restart.
inline constexpr double defaultRunTimeout = 120.0;

// What simctl answers at once (the device list, an app list, an app's details or container): a read
// still running this long after it started is not answering, and is ended, rather than left to
// hold a panel's list or target until the default time-out.
inline constexpr double readTimeout = 15.0;

// Whether the command line (after "simctl") only reads, changing no simulator.
bool isSimctlRead(const QStringList& arguments);

// What the user is told of a read that ran past its time-out of `seconds`.
QString notAnsweringText(double seconds);
// Why a read failed, in the user's words: too many files open, simctl not answering, or the
// error's own message.
QString readFailureText(const ProcessRunnerError& error);

// `xcrun simctl <arguments>`: the program of every simctl command line, /usr/bin/xcrun or the file
// named by QUORVEL_XCRUN. A read gets readTimeout.
ProcessRequest simctlRequest(QStringList arguments);

// The production runner: ProcessRunner::run with the request's time-out, or `defaultTimeout` when
// it names none, cancelled through the caller's stop token; its start() is
// ProcessRunner::startLongRunning, with no time-out unless the request names one. Logs each command
// line when it starts, and how and after how long it ended (a long-running child's end once the
// first wait() ends).
SimctlRunner makeSimctlRunner(double defaultTimeout = defaultRunTimeout);

// The runner with its one-shot commands counted from the call until the caller has the answer: the
// program's own work under way, whatever runs the command (a test's fake holding an answer too).
SimctlRunner countingCommands(SimctlRunner runner);
// How many commands of counting runners are under way, on any thread.
int simctlCommandsUnderWay();

} // namespace quorvel
