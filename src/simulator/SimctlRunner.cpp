#include "simulator/SimctlRunner.h"

#include "simulator/Simctl.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <utility>

namespace quorvel {

Q_LOGGING_CATEGORY(simctlLog, "quorvel.simctl")

namespace {

QString quotedArgument(const QString& argument)
{
    static const QString special = QStringLiteral(" \t\n'\"\\$`");
    const bool plain = !argument.isEmpty()
        && std::none_of(argument.begin(), argument.end(), [](QChar c) { return special.contains(c); });
    if (plain)
        return argument;
    QString quoted = argument;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The command line as the log shows it: arguments with spaces or quotes in single quotes.
QString commandLineText(const ProcessRequest& request)
{
    QStringList words{quotedArgument(request.executable)};
    for (const QString& argument : request.arguments)
        words.append(quotedArgument(argument));
    return words.join(QLatin1Char(' '));
}

// The log of one simctl child: its command line when it starts, and how and after how long it
// ended; never its input or environment.
class SimctlCommandLog {
public:
    explicit SimctlCommandLog(const ProcessRequest& request) : m_commandLine(commandLineText(request))
    {
        m_clock.start();
        qCDebug(simctlLog).noquote() << "run:" << m_commandLine;
    }

    // "exit 0", "signal 2" or "stopped" (cancelled) at debug level. A child that did not run to its
    // end (time-out, launch) stands out at info level; every other end is one of many, as polling
    // runs commands several times a second.
    void ended(const ProcessRunner::Result& result) const
    {
        if (!result && !result.error().is<ProcessRunnerError::Cancelled>()) {
            qCInfo(simctlLog).noquote() << "failed:" << m_commandLine << "|" << result.error().message() << "|"
                                        << m_clock.elapsed() << "ms";
            return;
        }
        const QString how = result ? result->terminationText() : QStringLiteral("stopped");
        qCDebug(simctlLog).noquote() << "ran:" << m_commandLine << "|" << how << "|" << m_clock.elapsed() << "ms";
    }

private:
    QString m_commandLine;
    QElapsedTimer m_clock;
};

ProcessRunner::Options runOptions(ProcessRequest& request)
{
    return {.standardInput = std::move(request.standardInput),
            .environmentOverrides = std::move(request.environmentOverrides),
            .timeout = request.timeout,
            .outputLimit = request.outputLimit,
            .onOutputLine = std::move(request.onOutputLine),
            .onErrorLine = std::move(request.onErrorLine),
            .stopSignal = request.stopSignal};
}

// Every call takes its own copies: the runner may be gone before the child ends.
QCoro::Task<ProcessRunner::Result> runLogged(ProcessRequest request, double timeout, std::stop_token stop)
{
    const SimctlCommandLog log(request);
    ProcessRunner::Options options = runOptions(request);
    options.timeout = timeout;
    options.stop = std::move(stop);
    auto running = ProcessRunner::run(std::move(request.executable), std::move(request.arguments), std::move(options));
    ProcessRunner::Result result = co_await running;
    log.ended(result);
    co_return result;
}

// The child's handle with its log: the end is logged once, whoever waits first.
class LoggedChild final : public ProcessRunner::LongRunningProcess {
public:
    LoggedChild(std::shared_ptr<ProcessRunner::LongRunningProcess> child, std::shared_ptr<SimctlCommandLog> log)
        : m_child(std::move(child)), m_log(std::move(log))
    { }

    std::int32_t pid() const override { return m_child->pid(); }
    void interrupt() override { m_child->interrupt(); }
    void cancel() override { m_child->cancel(); }
    QByteArray currentStandardError() const override { return m_child->currentStandardError(); }
    QCoro::Task<ProcessRunner::Result> wait() override { return waitLogged(m_child, m_log, m_logged); }

private:
    // Holds what it needs itself: the handle may be released while this waits.
    static QCoro::Task<ProcessRunner::Result> waitLogged(std::shared_ptr<ProcessRunner::LongRunningProcess> child,
                                                         std::shared_ptr<SimctlCommandLog> log,
                                                         std::shared_ptr<bool> logged)
    {
        auto waiting = child->wait();
        ProcessRunner::Result result = co_await waiting;
        if (!std::exchange(*logged, true))
            log->ended(result);
        co_return result;
    }

    std::shared_ptr<ProcessRunner::LongRunningProcess> m_child;
    std::shared_ptr<SimctlCommandLog> m_log;
    std::shared_ptr<bool> m_logged = std::make_shared<bool>(false);
};

std::atomic<int> commandsUnderWay{0};

QCoro::Task<ProcessRunner::Result> runCounted(SimctlRunner runner, ProcessRequest request, std::stop_token stop)
{
    ++commandsUnderWay;
    const auto answered = qScopeGuard([] { --commandsUnderWay; });
    co_return co_await runner(std::move(request), std::move(stop));
}

SimctlRunner::Started startLogged(ProcessRequest request)
{
    auto log = std::make_shared<SimctlCommandLog>(request);
    QString executable = std::move(request.executable);
    QStringList arguments = std::move(request.arguments);
    auto started = ProcessRunner::startLongRunning(std::move(executable), std::move(arguments), runOptions(request));
    if (!started) {
        log->ended(ProcessRunner::Result(std::unexpected(started.error())));
        return std::unexpected(started.error());
    }
    return std::make_shared<LoggedChild>(std::move(*started), std::move(log));
}

} // namespace

SimctlRunner::Started SimctlRunner::start(ProcessRequest request) const
{
    if (!m_start)
        return std::unexpected(ProcessRunnerError(
            ProcessRunnerError::LaunchFailed{QStringLiteral("this runner starts no long-running child")}));
    return m_start(std::move(request));
}

bool isSimctlRead(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return false;
    const QString& verb = arguments.first();
    // `ui <udid> <setting>` without a value, and `status_bar <udid> list`, print the current state.
    return verb == QLatin1String("listapps") || verb == QLatin1String("list") || verb == QLatin1String("appinfo")
        || verb == QLatin1String("get_app_container") || (verb == QLatin1String("ui") && arguments.size() == 3)
        || (verb == QLatin1String("status_bar") && arguments.size() == 3 && arguments.at(2) == QLatin1String("list"));
}

QString notAnsweringText(double seconds)
{
    // asprintf formats in the C locale whatever the user's locale is.
    return QStringLiteral("simctl is not answering: no answer within ") + QString::asprintf("%g", seconds)
        + QStringLiteral(" s.");
}

QString readFailureText(const ProcessRunnerError& error)
{
    if (error.isDescriptorShortage())
        return ProcessRunnerError::tooManyFilesOpenText();
    if (const auto* timedOut = error.as<ProcessRunnerError::TimedOut>())
        return notAnsweringText(timedOut->after);
    return error.message();
}

ProcessRequest simctlRequest(QStringList arguments)
{
    const std::optional<double> timeout = isSimctlRead(arguments) ? std::optional(readTimeout) : std::nullopt;
    arguments.prepend(QStringLiteral("simctl"));
    return ProcessRequest{.executable = simctlExecutable(), .arguments = std::move(arguments), .timeout = timeout};
}

SimctlRunner makeSimctlRunner(double defaultTimeout)
{
    return SimctlRunner(
        [defaultTimeout](ProcessRequest request, std::stop_token stop) {
            const double timeout = request.timeout.value_or(defaultTimeout);
            return runLogged(std::move(request), timeout, std::move(stop));
        },
        &startLogged);
}

SimctlRunner countingCommands(SimctlRunner runner)
{
    return SimctlRunner(
        [runner](ProcessRequest request, std::stop_token stop) {
            return runCounted(runner, std::move(request), std::move(stop));
        },
        [runner](ProcessRequest request) { return runner.start(std::move(request)); });
}

int simctlCommandsUnderWay()
{
    return commandsUnderWay.load();
}

} // namespace quorvel
