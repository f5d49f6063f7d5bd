#pragma once

#include "platform/CaseValue.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <csignal>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

namespace quorvel {

struct ProcessRunnerErrorCases {
    struct ExecutableNotFound {
        QString path;
        bool operator==(const ExecutableNotFound&) const = default;
    };
    struct LaunchFailed {
        QString reason;
        int errorNumber = 0; // the system's errno, when the system refused
        bool operator==(const LaunchFailed&) const = default;
    };
    // The child ended other than with exit status 0: `status` is its exit status, or the signal
    // that ended it when `bySignal`.
    struct NonZeroExit {
        std::int32_t status = 0;
        QString stderrText;
        bool bySignal = false;
        bool operator==(const NonZeroExit&) const = default;
    };
    struct DecodingFailed {
        QString reason;
        bool operator==(const DecodingFailed&) const = default;
    };
    struct TimedOut {
        double after = 0;
        bool operator==(const TimedOut&) const = default;
    };
    struct IoFailure {
        QString reason;
        bool operator==(const IoFailure&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    // A stream of the child went past the caller's limit; the child was stopped.
    struct OutputTooLarge {
        std::int64_t limit = 0; // bytes per stream
        bool operator==(const OutputTooLarge&) const = default;
    };

    using Case = std::variant<ExecutableNotFound, LaunchFailed, NonZeroExit, DecodingFailed, TimedOut, IoFailure,
                              Cancelled, OutputTooLarge>;
};

class ProcessRunnerError : public CaseValue<ProcessRunnerErrorCases> {
public:
    using CaseValue::CaseValue;

    // The user message of each case, exactly.
    QString message() const;
    // The child could not start because the process, or the system, has no descriptor left.
    bool isDescriptorShortage() const;
    // What the user is told of a descriptor shortage.
    static QString tooManyFilesOpenText()
    {
        return QStringLiteral("Too many files are open; close some panels and try again.");
    }
};

namespace ProcessRunner {

inline constexpr int maximumArgumentCount = 4096;
inline constexpr double defaultKillGracePeriod = 2.0;
// What one stream of a child may write before the child is stopped: far above anything simctl
// prints, far below what would hurt.
inline constexpr std::int64_t defaultOutputLimit = std::int64_t(64) << 20;

struct Output {
    QByteArray stdoutData;
    QByteArray stderrData;
    std::int32_t terminationStatus = 0;
    bool terminatedBySignal = false;
    bool operator==(const Output&) const = default;

    bool succeeded() const { return terminationStatus == 0 && !terminatedBySignal; }
    // "exit 3" or "signal 11", for messages that name how a child ended.
    QString terminationText() const;
};

using Result = std::expected<Output, ProcessRunnerError>;

// The one reading of a finished child as success or failure: its output when it exited with 0;
// otherwise nonZeroExit, saying whether it exited or a signal ended it, with its standard error
// (invalid UTF-8 dropped, trailing line breaks trimmed). A run failure passes through.
Result requireSuccess(Result result);
// A child's standard error as one diagnostic text: strict UTF-8 (else empty), trailing line breaks
// trimmed.
QString diagnosticText(const QByteArray& standardError);

// One line of a child's output as the line framer cuts it: without its line feed, valid UTF-8.
using LineCallback = std::function<void(const std::string& line)>;

struct Options {
    std::optional<QByteArray> standardInput{}; // absent: the child reads /dev/null
    QMap<QString, QString> environmentOverrides{};
    std::optional<double> timeout{}; // seconds; absent: none
    double killGracePeriod = defaultKillGracePeriod;
    std::function<void(std::int32_t pid)> onLaunch{};
    std::stop_token stop{}; // a stop request cancels the child
    std::int64_t outputLimit = defaultOutputLimit; // bytes per stream; past it: OutputTooLarge
    // A stream with a callback is handed over line by line as it comes and not kept: its bytes in
    // the Output stay empty and the output limit does not apply to it (the framer cuts lines that
    // grow too long). Each line once, in order, the last one without its line feed too, all before
    // the result; called on a reader thread of the child's own, never the caller's.
    LineCallback onOutputLine{};
    LineCallback onErrorLine{};
    // What a stop (a cancel, a time-out) sends the child's group first; SIGKILL follows after the
    // grace period. SIGINT where the child's own orderly end is wanted (a log stream).
    int stopSignal = SIGTERM;
};

// Runs a child to completion; resumes on the caller's thread once the child has
// exited and both of its output streams have ended. A non-zero exit is a normal Output.
// Each child leads a process group of its own: a stop sends the stop signal to the group and, after
// the grace period, SIGKILL, so nothing it started outlives it. It dies with the program too.
// Descendants that still hold its pipes once it has exited get the grace period; then the result
// is what was read, and what is left of the group is killed.
QCoro::Task<Result> run(QString executable, QStringList arguments, Options options = {});

// A child that keeps running while its starter works (a screen recording, a log stream).
class LongRunningProcess {
public:
    virtual ~LongRunningProcess() = default;
    virtual std::int32_t pid() const = 0;
    virtual void interrupt() = 0; // SIGINT: the child's own orderly shutdown
    virtual void cancel() = 0; // the stop signal, then kill after the grace period
    virtual QCoro::Task<Result> wait() = 0; // any number of callers, the same result
    // Empty when standard error is handed over as lines.
    virtual QByteArray currentStandardError() const = 0;
};

// Launches the child and returns its handle, or the launch failure. Like run, but the options' stop
// token is not used: the handle stops it. Once the child has exited, descendants that still hold
// its pipes get the grace period, then the pipes are closed (and what is left of the group is
// killed), so its end is always reported.
std::expected<std::shared_ptr<LongRunningProcess>, ProcessRunnerError>
startLongRunning(QString executable, QStringList arguments, Options options = {});

// SIGKILL to every child still running and to its group. The last step of quitting.
void killAllChildren();

// How many calls of run() have not yet handed their result back, on any thread.
int pendingRunCount();
// How many calls of run() have handed their result back so far, on any thread.
long long answeredRunCount();
// How many children of startLongRunning() have not yet had their end reported.
int longRunningCount();

} // namespace ProcessRunner

// One child to run, as a service asks for it: what the injected runners take. A runner lays its own
// defaults over what is left out (the environment's: a 120 s time-out for one-shot commands).
struct ProcessRequest {
    QString executable;
    QStringList arguments;
    std::optional<QByteArray> standardInput{}; // absent: the child reads /dev/null
    QMap<QString, QString> environmentOverrides{}; // laid over the program's environment
    std::optional<double> timeout{}; // seconds; absent: the runner's default
    std::int64_t outputLimit = ProcessRunner::defaultOutputLimit; // bytes per stream
    // As in ProcessRunner::Options: lines handed over as they come, on a reader thread.
    ProcessRunner::LineCallback onOutputLine{};
    ProcessRunner::LineCallback onErrorLine{};
    int stopSignal = SIGTERM; // what a stop sends first
    // The callbacks compare by whether they are set.
    bool operator==(const ProcessRequest& other) const;
};

} // namespace quorvel
