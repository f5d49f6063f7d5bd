#pragma once

#include "process/LineFramer.h"
#include "process/ProcessIOLoop.h"
#include "process/ProcessReactor.h"
#include "process/ProcessRunner.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

// One child process from launch to its one result. The child leads a process group of its own and
// dies with the program; it is watched through a pidfd and its pipes are drained by its reactor
// (the shared I/O loop, or the event loop of the main thread); every mutable field is guarded by
// m_lock, except the pipe descriptors and watch ids, which start() sets before watching and then
// only the reactor's thread touches.
class ProcessExecution : public std::enable_shared_from_this<ProcessExecution> {
public:
    struct TimedOut {
        double seconds = 0;
        bool operator==(const TimedOut&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    // A stream went past the output limit.
    struct OutputTooLarge {
        std::int64_t limit = 0;
        bool operator==(const OutputTooLarge&) const = default;
    };
    using StopReason = std::variant<TimedOut, Cancelled, OutputTooLarge>;
    using Completion = std::function<void(ProcessRunner::Result)>;

    // The options' stop token is the caller's to watch. The reactor is the I/O thread when none is
    // given; a child with line callbacks gets a loop of its own (the shared one when none can be
    // made). Once the child has exited, what still holds its pipes gets the grace period; then the
    // pipes are closed, what was read is the result, and the rest of the group is killed.
    ProcessExecution(QString executable, QStringList arguments, ProcessRunner::Options options,
                     ProcessReactor* reactor = nullptr);
    ~ProcessExecution();
    ProcessExecution(const ProcessExecution&) = delete;
    ProcessExecution& operator=(const ProcessExecution&) = delete;

    // Launches the child and returns; `completion` is called exactly once, on any thread.
    void start(Completion completion);
    // Produces the result once the exit has been seen and both output streams have ended.
    void finish();
    void complete(ProcessRunner::Result result);

    // Any thread, any number of times.
    void cancel();
    void stop();
    void sendSignal(int signal);
    void timeoutFired(double seconds);

    std::int32_t pid() const;
    QByteArray currentStandardError() const;

    // SIGKILL to the group of every child not reaped yet: what quitting does last.
    static void killEveryGroup();

private:
    enum Stream { standardOutput = 0, standardError = 1 };
    struct Channel {
        int fd = -1;
        ProcessReactor::Id watch = 0;
    };

    // Under m_lock.
    void armKill();
    void signalGroupLocked(int signal);
    void reapIfDoneLocked();
    void reapLocked();
    // start() only.
    bool watchChild(int stdoutFd, int stderrFd, int stdinFd, int pidfd);
    // The reactor's thread.
    void abandonChild(int error);
    void handleRead(Stream stream);
    void readLines(Stream stream);
    void endStream(Stream stream, int error);
    void handleTermination();
    void closeChannelsStopped();
    void feedStandardInput();
    void closeStandardInput();
    void killFired();

    const QString m_executable;
    const QStringList m_arguments;
    const std::optional<QByteArray> m_standardInput;
    const QMap<QString, QString> m_environmentOverrides;
    const std::optional<double> m_timeout;
    const double m_killGracePeriod;
    const std::function<void(std::int32_t)> m_onLaunch;
    const std::int64_t m_outputLimit; // per stream
    const std::array<ProcessRunner::LineCallback, 2> m_onLine;
    const int m_stopSignal;
    std::shared_ptr<ProcessIOLoop> m_ownLoop; // the loop of a child with line callbacks
    // Watches the pipes and the pidfd; the timers are always the I/O thread's.
    ProcessReactor& m_reactor;
    bool m_registered = false; // in the list that quitting kills

    mutable std::mutex m_lock;
    Completion m_completion;
    bool m_process = false; // a launched child, until the result
    std::int32_t m_pid = 0;
    // Open from the launch to the destruction, so a signal can never reach a recycled pid.
    int m_pidfd = -1;
    std::optional<StopReason> m_stopReason;
    std::optional<std::int32_t> m_exitStatus;
    // Left a zombie after its exit until no signal will follow, so its ids stay ours.
    bool m_reaped = false;
    bool m_exitedBySignal = false;
    QByteArray m_stdoutBuffer;
    QByteArray m_stderrBuffer;
    bool m_stdoutFinished = false;
    bool m_stderrFinished = false;
    std::optional<QString> m_ioError;
    std::optional<ProcessReactor::Id> m_timeoutItem;
    std::optional<ProcessReactor::Id> m_killItem;
    bool m_finished = false;

    // Set by start(), then the reactor's thread only.
    std::array<Channel, 2> m_channels;
    ProcessReactor::Id m_pidfdWatch = 0;
    int m_stdinFd = -1;
    ProcessReactor::Id m_stdinWatch = 0;
    qsizetype m_stdinWritten = 0;
    std::array<LineFramer, 2> m_framers;
    std::vector<char> m_lineChunk;
};

} // namespace quorvel
