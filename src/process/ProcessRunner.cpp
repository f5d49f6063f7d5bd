/*
 * Runs children on ProcessExecution and turns each outcome into a value the caller can await,
 * compare or show as text. Both ways of running check the path and argument count first, then join
 * an execution to a ProcessResultBox: the completion fills the box on whatever thread it runs, and
 * waiters take the result from there. The one-shot run links the options' stop token to the
 * execution and may be served by the main event loop; a long-running child is stopped through its
 * handle. Atomic counters follow both kinds across threads.
 */
#include "process/ProcessRunner.h"

#include "process/EventLoopReactor.h"
#include "process/ProcessExecution.h"
#include "process/ProcessResultBox.h"

#include "platform/StrictUtf8.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

bool ProcessRunnerError::isDescriptorShortage() const
{
    const auto* failed = as<LaunchFailed>();
    // EMFILE is the process's own descriptor limit, ENFILE the whole system's. A refusal made
    // before launching leaves errorNumber at 0 and so answers false.
    return failed && (failed->errorNumber == EMFILE || failed->errorNumber == ENFILE);
}

QString ProcessRunnerError::message() const
{
    struct Texts {
        QString operator()(const ExecutableNotFound& e) const
        {
            return QStringLiteral("Executable not found at ") + e.path + QLatin1Char('.');
        }
        QString operator()(const LaunchFailed& e) const
        {
            return QStringLiteral("Failed to launch process: ") + e.reason;
        }
        QString operator()(const NonZeroExit& e) const
        {
            const QString how = e.bySignal ? QStringLiteral("Process was terminated by signal ")
                                           : QStringLiteral("Process exited with status ");
            // A child that said nothing leaves no colon dangling.
            if (e.stderrText.trimmed().isEmpty())
                return how + QString::number(e.status);
            // Trimming only decides whether there is anything to show; the text itself is appended
            // as stored. Status 3 with "no device" gives "Process exited with status 3: no
            // device".
            return how + QString::number(e.status) + QStringLiteral(": ") + e.stderrText;
        }
        QString operator()(const DecodingFailed& e) const
        {
            return QStringLiteral("Failed to decode process output: ") + e.reason;
        }
        QString operator()(const TimedOut& e) const
        {
            // asprintf formats in the C locale whatever the user's locale is.
            return QStringLiteral("The command timed out after ") + QString::asprintf("%g", e.after)
                + QStringLiteral(" s.");
        }
        QString operator()(const IoFailure& e) const
        {
            return QStringLiteral("Failed to read process output: ") + e.reason;
        }
        QString operator()(const Cancelled&) const { return QStringLiteral("The command was cancelled."); }
        QString operator()(const OutputTooLarge& e) const
        {
            // A limit of 67108864 reads "64 MiB", while 1500000 is no multiple of 1048576 and
            // reads "1500000 bytes". Zero would pass the remainder test, so it is excluded first.
            const bool wholeMebibytes = e.limit > 0 && e.limit % (1 << 20) == 0;
            const QString size = wholeMebibytes ? QString::number(e.limit >> 20) + QStringLiteral(" MiB")
                                                : QString::number(e.limit) + QStringLiteral(" bytes");
            return QStringLiteral("Output too large: the command wrote more than ") + size
                + QStringLiteral(" to one stream and was stopped.");
        }
    };
    // The visitor needs an overload for each case, so a case added to the variant without a text
    // here does not compile.
    return std::visit(Texts{}, value);
}

bool ProcessRequest::operator==(const ProcessRequest& other) const
{
    // Written out because two std::function objects cannot be compared with each other. A field
    // added to the request must be added here by hand.
    return executable == other.executable && arguments == other.arguments && standardInput == other.standardInput
        && environmentOverrides == other.environmentOverrides && timeout == other.timeout
        && outputLimit == other.outputLimit && bool(onOutputLine) == bool(other.onOutputLine)
        && bool(onErrorLine) == bool(other.onErrorLine) && stopSignal == other.stopSignal;
}

namespace ProcessRunner {

QString Output::terminationText() const
{
    return (terminatedBySignal ? QStringLiteral("signal ") : QStringLiteral("exit "))
        + QString::number(terminationStatus);
}

QString diagnosticText(const QByteArray& standardError)
{
    QString text = strictUtf8(standardError).value_or(QString());
    // Only line breaks at the end go: "bad\r\n\n" shrinks from 6 characters to 3, while trailing
    // spaces stay. Text made of nothing but line breaks ends up empty.
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == u'\n' || text.at(end - 1) == u'\r'))
        --end;
    text.truncate(end);
    return text;
}

Result requireSuccess(Result result)
{
    // The failure test must come first, since result-> may only be used when an Output is present.
    if (!result || result->succeeded())
        return result;
    return std::unexpected(ProcessRunnerError(ProcessRunnerError::NonZeroExit{
        result->terminationStatus, diagnosticText(result->stderrData), result->terminatedBySignal}));
}

namespace {

// A regular file (links followed) that we may execute.
bool isExecutableFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Kept in a variable so that the pointer from constData() stays valid for both system calls.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info { };
    // Directories commonly carry execute permission too, so the access check alone would let them
    // through.
    if (::stat(encoded.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // AT_EACCESS asks with the effective user and group ids, where the default would use the real
    // ones.
    return ::faccessat(AT_FDCWD, encoded.constData(), X_OK, AT_EACCESS) == 0;
}

// The checks made before any work: the first failure, or none.
std::optional<ProcessRunnerError> checkLaunchable(const QString& executable, const QStringList& arguments)
{
    if (!isExecutableFile(executable))
        return ProcessRunnerError(ProcessRunnerError::ExecutableNotFound{executable});
    // Exactly 4096 arguments pass and 4097 are refused.
    if (arguments.size() > maximumArgumentCount) {
        return ProcessRunnerError(
            ProcessRunnerError::LaunchFailed{QStringLiteral("too many arguments (%1); the limit is %2")
                                                 .arg(arguments.size())
                                                 .arg(maximumArgumentCount)});
    }
    return std::nullopt;
}

std::atomic<int> pendingRuns{0};
std::atomic<long long> answeredRuns{0};
std::atomic<int> longRunning{0};

// The caller's handle on a long-running child. It shares the execution and the box, and holds its
// own copy of the pid, so pid() takes no lock.
class LongRunningExecution final : public LongRunningProcess {
public:
    LongRunningExecution(std::shared_ptr<ProcessExecution> execution, std::shared_ptr<ProcessResultBox> resultBox,
                         std::int32_t pid)
        : m_execution(std::move(execution)), m_resultBox(std::move(resultBox)), m_pid(pid)
    { }

    std::int32_t pid() const override { return m_pid; }
    void interrupt() override { m_execution->sendSignal(SIGINT); }
    void cancel() override { m_execution->cancel(); }
    QByteArray currentStandardError() const override { return m_execution->currentStandardError(); }

    QCoro::Task<Result> wait() override
    {
        // Held by the frame: the handle may be released while this waits.
        auto box = m_resultBox;
        // Each call makes its own awaiter, and the box hands out copies, so several waiters can
        // receive the same result.
        co_return co_await box->value();
    }

private:
    std::shared_ptr<ProcessExecution> m_execution;
    std::shared_ptr<ProcessResultBox> m_resultBox;
    std::int32_t m_pid;
};

} // namespace

QCoro::Task<Result> run(QString executable, QStringList arguments, Options options)
{
    if (auto error = checkLaunchable(executable, arguments))
        co_return std::unexpected(std::move(*error));

    // On the main thread the child is read and completed by its event loop: no hop through the I/O
    // thread and back.
    ProcessReactor* reactor = nullptr;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        reactor = EventLoopReactor::mainThread();
    // Copied before the options are moved into the execution below.
    const std::stop_token stop = options.stop;
    auto execution =
        std::make_shared<ProcessExecution>(std::move(executable), std::move(arguments), std::move(options), reactor);
    auto box = std::make_shared<ProcessResultBox>();
    // Runs at once when the stop was requested already: start() then launches nothing.
    std::stop_callback onStop(stop, [execution] { execution->cancel(); });
    // The result may arrive before the co_await below is reached. The box stores it, and the
    // coroutine then goes on without suspending.
    execution->start([box](Result result) { box->complete(std::move(result)); });
    // Counted until the caller resumes, so that a count of 0 means every answer has been taken in.
    ++pendingRuns;
    // A guard covers every way out of the wait. The two counters change one after the other, so a
    // reader in between may find the run in neither.
    const auto answered = qScopeGuard([] {
        --pendingRuns;
        ++answeredRuns;
    });
    co_return co_await box->value();
}

std::expected<std::shared_ptr<LongRunningProcess>, ProcessRunnerError>
startLongRunning(QString executable, QStringList arguments, Options options)
{
    if (auto error = checkLaunchable(executable, arguments))
        return std::unexpected(std::move(*error));

    // Shared rather than a local captured by reference, because the callback is stored in the
    // options and can outlive this call.
    auto pidBox = std::make_shared<std::int32_t>(0);
    auto resultBox = std::make_shared<ProcessResultBox>();
    // The caller's callback is moved into the capture before the assignment replaces it, so the
    // wrapper can still pass the pid on.
    options.onLaunch = [pidBox, onLaunch = std::move(options.onLaunch)](std::int32_t pid) {
        *pidBox = pid;
        // Calling an empty std::function would throw.
        if (onLaunch)
            onLaunch(pid);
    };
    // No reactor is passed, so the main event loop is not used even when called from its thread.
    auto execution = std::make_shared<ProcessExecution>(std::move(executable), std::move(arguments), std::move(options));
    // Raised before start(), because the completion may run on another thread before start()
    // returns and would otherwise take the count below zero.
    ++longRunning;
    execution->start([resultBox](Result result) {
        // Lowered before the box is filled, so a waiter that resumes no longer finds this child in
        // the count.
        --longRunning;
        resultBox->complete(std::move(result));
    });
    // onLaunch has run inside start(); 0 when the launch failed.
    return std::make_shared<LongRunningExecution>(std::move(execution), std::move(resultBox), *pidBox);
}

void killAllChildren()
{
    ProcessExecution::killEveryGroup();
}

int pendingRunCount()
{
    return pendingRuns.load();
}

long long answeredRunCount()
{
    return answeredRuns.load();
}

int longRunningCount()
{
    // A child counts from just before its launch until its result is delivered, not merely until
    // it exits.
    return longRunning.load();
}

} // namespace ProcessRunner

} // namespace quorvel
