#include "tools/console/LogStreamProcess.h"

#include "tools/console/ConsoleLog.h"
#include "tools/console/LineFramer.h"

#include "platform/BackgroundWork.h"
#include "process/SpawnedChild.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


namespace quorvel {

namespace {

using Clock = std::chrono::steady_clock;

// Standard output's pipe is enlarged to 1 MiB where the system allows; a read takes up to a quarter.
constexpr std::size_t readChunk = 256 * 1024;
constexpr int standardOutputPipeSize = 1 << 20;

// A regular file (links followed) that we may execute.
bool isExecutableFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    if (::stat(encoded.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return ::faccessat(AT_FDCWD, encoded.constData(), X_OK, AT_EACCESS) == 0;
}

ProcessRunnerError launchFailed(int error)
{
    return ProcessRunnerError(ProcessRunnerError::LaunchFailed{qt_error_string(error)});
}

} // namespace

// What the reader thread and the owner share; it lives until the reader has reported the end.
struct LogStreamProcess::Child {
    std::mutex lock; // guards the fields below
    int pidfd = -1; // open until the reader ends, so no signal can reach a recycled pid
    pid_t pid = 0;
    bool stopping = false;
    bool reaped = false;
    std::optional<Clock::time_point> killAt;

    // The reader's own.
    int standardOutput = -1;
    int standardError = -1;
    int wake = -1; // an eventfd: stop() wakes the reader to arm the kill

    Child();
    ~Child();
    void wakeReader() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
    }
};

namespace {

// Every log child not yet reaped: killed when the program exits, whatever state it is in.
struct ChildRegistry {
    std::mutex lock;
    std::set<LogStreamProcess::Child*> children;
};

ChildRegistry& registry()
{
    // Never destroyed: the exit handler and late reader threads use it during the program's exit.
    static auto* children = new ChildRegistry;
    return *children;
}

void killChildrenAtExit()
{
    ChildRegistry& all = registry();
    std::lock_guard registryLock(all.lock);
    for (LogStreamProcess::Child* child : all.children) {
        std::lock_guard lock(child->lock);
        if (!child->reaped && child->pidfd >= 0)
            pidfdSendSignal(child->pidfd, SIGKILL);
    }
}

} // namespace

LogStreamProcess::Child::Child()
{
    static std::once_flag installed;
    std::call_once(installed, [] { std::atexit(killChildrenAtExit); });
    ChildRegistry& all = registry();
    std::lock_guard registryLock(all.lock);
    all.children.insert(this);
}

LogStreamProcess::Child::~Child()
{
    {
        ChildRegistry& all = registry();
        std::lock_guard registryLock(all.lock);
        all.children.erase(this);
    }
    closeQuietly(pidfd);
    closeQuietly(standardOutput);
    closeQuietly(standardError);
    closeQuietly(wake);
}

std::shared_ptr<LogStreamProcess> LogStreamProcess::make()
{
    return std::make_shared<LogStreamProcess>(Passkey{});
}

LogStreamProcess::LogStreamProcess(Passkey) { }

LogStreamProcess::~LogStreamProcess()
{
    // Nobody reads a dropped stream any more.
    stop();
}

std::int32_t LogStreamProcess::pid() const
{
    if (!m_child)
        return 0;
    std::lock_guard lock(m_child->lock);
    return m_child->pid;
}

std::expected<void, ProcessRunnerError> LogStreamProcess::start(const QString& executable,
                                                                const QStringList& arguments)
{
    if (!isExecutableFile(executable))
        return std::unexpected(ProcessRunnerError(ProcessRunnerError::ExecutableNotFound{executable}));
    if (arguments.size() > ProcessRunner::maximumArgumentCount) {
        return std::unexpected(
            ProcessRunnerError(ProcessRunnerError::LaunchFailed{QStringLiteral("too many arguments (%1); the limit is %2")
                                                                    .arg(arguments.size())
                                                                    .arg(ProcessRunner::maximumArgumentCount)}));
    }
    if (m_child)
        return std::unexpected(ProcessRunnerError(ProcessRunnerError::LaunchFailed{QStringLiteral("already started")}));

    const QByteArray path = QFile::encodeName(executable);
    auto child = std::make_shared<Child>();
    child->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (child->wake < 0)
        return std::unexpected(launchFailed(errno));
    // The signals we stop it with at their defaults even when this program ignores them; a group
    // of its own, so that a terminal's interrupt reaches only us.
    auto launched = SpawnedChild::spawn(path, arguments,
                                        {.pipeStandardInput = false,
                                         .environment = nullptr,
                                         .ownProcessGroup = true,
                                         .defaultSignals = {SIGPIPE, SIGINT, SIGTERM}});
    if (!launched)
        return std::unexpected(launchFailed(launched.error()));
    const pid_t pid = launched->pid;
    // A busy log fills the default 64 KiB at once; a larger pipe lets the child write on while we
    // parse (best effort: the system's limit may refuse it).
    ::fcntl(launched->standardOutput, F_SETPIPE_SZ, standardOutputPipeSize);
    {
        std::lock_guard lock(child->lock);
        child->pid = pid;
        child->pidfd = launched->pidfd;
    }
    child->standardOutput = launched->standardOutput;
    child->standardError = launched->standardError;
    m_child = child;
    qCDebug(consoleLog) << "log child" << pid << "started";
    runDetachedInBackground(
        [child = std::move(child), owner = weak_from_this()]() mutable { readUntilEnd(std::move(child), std::move(owner)); });
    return {};
}

void LogStreamProcess::stop()
{
    if (!m_child)
        return;
    std::lock_guard lock(m_child->lock);
    if (m_child->stopping)
        return;
    m_child->stopping = true;
    if (!m_child->reaped) {
        pidfdSendSignal(m_child->pidfd, SIGINT);
        m_child->killAt = Clock::now() + killGracePeriod;
        m_child->wakeReader();
    }
}

void LogStreamProcess::readUntilEnd(std::shared_ptr<Child> child, std::weak_ptr<LogStreamProcess> owner)
{
    enum { out, err };
    std::array<int, 2> fds{child->standardOutput, child->standardError};
    std::array<LineFramer, 2> framers;
    std::vector<char> buffer(readChunk);
    std::optional<Clock::time_point> pipesDeadline; // set once the exit is seen
    bool reaped = false;
    std::int32_t status = 0;
    bool bySignal = false;

    const auto deliver = [&owner](int stream, const std::vector<std::string>& lines) {
        if (lines.empty())
            return;
        // Held only for this call: the owner may drop the process meanwhile.
        const auto self = owner.lock();
        if (!self)
            return;
        const LineHandler& handler = stream == out ? self->m_onOutputLine : self->m_onErrorLine;
        if (handler)
            for (const std::string& line : lines)
                handler(line);
    };
    const auto closeStream = [&](int stream) {
        closeQuietly(fds[stream]);
        (stream == out ? child->standardOutput : child->standardError) = -1;
    };

    while (fds[out] >= 0 || fds[err] >= 0 || !reaped) {
        std::optional<Clock::time_point> deadline = pipesDeadline;
        {
            std::lock_guard lock(child->lock);
            if (!reaped && child->killAt)
                deadline = deadline ? std::min(*deadline, *child->killAt) : *child->killAt;
        }
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        }
        std::array<pollfd, 4> watched{
            pollfd{fds[out], POLLIN, 0}, pollfd{fds[err], POLLIN, 0},
            pollfd{reaped ? -1 : child->pidfd, POLLIN, 0}, pollfd{child->wake, POLLIN, 0}};
        const int ready = ::poll(watched.data(), watched.size(), timeout);
        if (ready < 0 && errno != EINTR) {
            // Cannot happen with these descriptors; if it does, the child is not left unwatched.
            qCWarning(consoleLog) << "log child reader: poll failed, errno" << errno;
            std::lock_guard lock(child->lock);
            if (!reaped) {
                pidfdSendSignal(child->pidfd, SIGKILL);
                siginfo_t info{};
                while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(child->pidfd), &info, WEXITED) != 0
                       && errno == EINTR) { }
                reaped = child->reaped = true;
                bySignal = true;
                status = SIGKILL;
            }
            break;
        }

        if (watched[3].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] const auto drained = ::read(child->wake, &count, sizeof count);
        }
        for (const int stream : {out, err}) {
            if (fds[stream] < 0 || !(watched[stream].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // One read per turn, so that neither pipe starves the other or the exit.
            ssize_t count;
            do {
                count = ::read(fds[stream], buffer.data(), buffer.size());
            } while (count < 0 && errno == EINTR);
            if (count > 0)
                deliver(stream, framers[stream].append(std::string_view(buffer.data(), static_cast<std::size_t>(count))));
            else if (count == 0 || errno != EAGAIN)
                closeStream(stream);
        }
        if (!reaped && (watched[2].revents & POLLIN)) {
            std::lock_guard lock(child->lock);
            siginfo_t info{};
            const int waited =
                ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(child->pidfd), &info, WEXITED | WNOHANG);
            if (waited == 0 && info.si_pid != 0) {
                reaped = child->reaped = true;
                bySignal = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
                status = info.si_status;
            } else if (waited != 0 && errno != EINTR) {
                // Someone else reaped it: the status is lost.
                reaped = child->reaped = true;
                status = -1;
            }
            if (reaped)
                pipesDeadline = Clock::now() + killGracePeriod;
        }
        const auto now = Clock::now();
        if (!reaped) {
            std::lock_guard lock(child->lock);
            if (child->killAt && now >= *child->killAt) {
                child->killAt.reset();
                qCInfo(consoleLog) << "log child" << child->pid << "still running after SIGINT: killed";
                pidfdSendSignal(child->pidfd, SIGKILL);
            }
        }
        if (pipesDeadline && now >= *pipesDeadline) {
            // Descendants that still hold the pipes do not hold back the end.
            closeStream(out);
            closeStream(err);
        }
    }

    for (const int stream : {out, err}) {
        closeStream(stream);
        if (auto rest = framers[stream].flush())
            deliver(stream, {std::move(*rest)});
    }
    bool stopping;
    {
        std::lock_guard lock(child->lock);
        stopping = child->stopping;
    }
    const LogStreamTerminationReason reason{stopping ? decltype(LogStreamTerminationReason::value)(
                                                           LogStreamTerminationReason::Cancelled{})
                                                     : LogStreamTerminationReason::Exited{status, bySignal}};
    qCDebug(consoleLog) << "log child" << child->pid << "ended," << (bySignal ? "signal" : "status") << status;
    if (const auto self = owner.lock(); self && self->m_onTermination)
        self->m_onTermination(reason);
}

} // namespace quorvel
