#include "process/ProcessExecution.h"

#include "process/SpawnedChild.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorvel {

namespace {

// A pipe holds 64 KiB by default, so one read never returns more.
constexpr qsizetype readChunk = 64 * 1024;
// Output buffers start at this size once they grow at all, and then double.
constexpr qsizetype firstGrowth = 256 * 1024;
constexpr std::uintptr_t hugePage = 2 << 20;
// Reads per wake-up before the loop serves other children; level-triggered epoll brings it back.
constexpr int readBurst = 16;
// On the main thread one read a turn: megabytes of output read in one turn of its event loop would
// hold the program's windows up, and a read can wait on the pipe while the child writes.
constexpr int mainThreadReadBurst = 1;
// A stream handed over as lines: standard output's pipe is enlarged to 1 MiB where the system
// allows, so that a busy child writes on while its lines are handled; a read takes up to a quarter,
// one read per wake-up, so that neither pipe starves the other or the exit.
constexpr std::size_t lineReadChunk = 256 * 1024;
constexpr int lineOutputPipeSize = 1 << 20;

// Whether a process other than `leader` still belongs to the group `leader` made. Linux has no call
// for this; /proc lists every process with its group (the fifth field of stat, after the name).
bool groupHasOtherMembers(pid_t leader)
{
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return true; // unknown: keep the group's id reserved until the kill
    bool found = false;
    while (!found) {
        const dirent* entry = ::readdir(processes);
        if (!entry)
            break;
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == leader)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue; // gone meanwhile
        char stat[512];
        const ssize_t length = ::read(fd, stat, sizeof stat - 1);
        ::close(fd);
        if (length <= 0)
            continue;
        stat[length] = '\0';
        const char* afterName = std::strrchr(stat, ')');
        char state = 0;
        int parent = 0;
        int group = 0;
        if (afterName && std::sscanf(afterName + 1, " %c %d %d", &state, &parent, &group) == 3 && group == leader)
            found = true;
    }
    ::closedir(processes);
    return found;
}

// Blocks SIGPIPE for this thread while it lives and discards the one a write raised meanwhile.
class SigpipeGuard {
public:
    explicit SigpipeGuard(bool active) : m_active(active)
    {
        if (!m_active)
            return;
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe, &m_previous);
    }
    ~SigpipeGuard()
    {
        if (!m_active)
            return;
        if (!m_wasPending) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec none{0, 0};
            while (::sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) { }
        }
        ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    bool m_active;
    bool m_wasPending = false;
    sigset_t m_previous;
};

ProcessRunner::Result launchFailed(int error)
{
    return std::unexpected(ProcessRunnerError(ProcessRunnerError::LaunchFailed{qt_error_string(error), error}));
}

// Room for `room` more bytes. The buffer grows in large steps, so that the bytes read so far are
// rarely moved. Past 2 MiB the new memory is asked to come in huge pages before anything touches
// it: a large output then costs a few faults of 2 MiB instead of one per 4 KiB page, which is most
// of the cost of draining it. The kernel may decline; nothing depends on it.
void makeRoom(QByteArray& buffer, qsizetype room)
{
    const qsizetype needed = buffer.size() + room;
    const bool fits = buffer.capacity() >= needed;
    if (fits && buffer.isDetached())
        return;
    // A buffer shared with a snapshot of standard error is copied at the size it has.
    QByteArray grown(fits ? buffer.capacity() : std::max({needed, buffer.capacity() * 2, firstGrowth}),
                     Qt::Uninitialized);
    const auto begin = reinterpret_cast<std::uintptr_t>(grown.data());
    const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(grown.size())) & ~(hugePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    std::memcpy(grown.data(), buffer.constData(), std::size_t(buffer.size()));
    grown.resize(buffer.size());
    buffer = std::move(grown);
}

// Every execution with a child, so that quitting can end them all.
std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_set<ProcessExecution*>& registry()
{
    static auto* executions = new std::unordered_set<ProcessExecution*>;
    return *executions;
}

} // namespace

ProcessExecution::ProcessExecution(QString executable, QStringList arguments, ProcessRunner::Options options,
                                   ProcessReactor* reactor)
    : m_executable(std::move(executable)), m_arguments(std::move(arguments)),
      m_standardInput(std::move(options.standardInput)),
      m_environmentOverrides(std::move(options.environmentOverrides)), m_timeout(options.timeout),
      m_killGracePeriod(options.killGracePeriod), m_onLaunch(std::move(options.onLaunch)),
      m_outputLimit(options.outputLimit), m_onLine{std::move(options.onOutputLine), std::move(options.onErrorLine)},
      m_stopSignal(options.stopSignal),
      m_ownLoop(m_onLine[standardOutput] || m_onLine[standardError] ? ProcessIOLoop::dedicated() : nullptr),
      // Lines are never handled on the caller's thread: the shared loop when no own loop could be made.
      m_reactor(m_ownLoop ? *m_ownLoop
                    : reactor && !m_onLine[standardOutput] && !m_onLine[standardError]
                    ? *reactor
                    : static_cast<ProcessReactor&>(ProcessIOLoop::shared()))
{ }

ProcessExecution::~ProcessExecution()
{
    if (m_ownLoop)
        m_ownLoop->release();
    if (m_registered) {
        std::lock_guard lock(registryLock());
        registry().erase(this);
    }
    {
        // Nothing will signal the child any more: a zombie left behind goes now.
        std::lock_guard lock(m_lock);
        if (m_exitStatus && !m_reaped)
            reapLocked();
    }
    closeQuietly(m_pidfd);
    for (auto& channel : m_channels)
        closeQuietly(channel.fd);
    closeQuietly(m_stdinFd);
}

std::int32_t ProcessExecution::pid() const
{
    std::lock_guard lock(m_lock);
    return m_pid;
}

QByteArray ProcessExecution::currentStandardError() const
{
    std::lock_guard lock(m_lock);
    return m_stderrBuffer;
}

void ProcessExecution::start(Completion completion)
{
    bool stoppedBeforeLaunch;
    {
        std::lock_guard lock(m_lock);
        m_completion = std::move(completion);
        stoppedBeforeLaunch = m_stopReason.has_value();
    }
    if (stoppedBeforeLaunch) {
        complete(std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})));
        return;
    }

    const QByteArray path = QFile::encodeName(m_executable);

    // Empty overrides: the child inherits our environment untouched.
    char** environment = environ;
    std::vector<QByteArray> environmentBytes;
    std::vector<char*> envp;
    if (!m_environmentOverrides.isEmpty()) {
        QSet<QByteArray> overridden;
        for (auto it = m_environmentOverrides.cbegin(); it != m_environmentOverrides.cend(); ++it)
            overridden.insert(it.key().toLocal8Bit());
        for (char** entry = environ; entry && *entry; ++entry) {
            const QByteArray variable(*entry);
            const qsizetype equals = variable.indexOf('=');
            if (!overridden.contains(equals < 0 ? variable : variable.left(equals)))
                environmentBytes.push_back(variable);
        }
        for (auto it = m_environmentOverrides.cbegin(); it != m_environmentOverrides.cend(); ++it)
            environmentBytes.push_back(it.key().toLocal8Bit() + '=' + it.value().toLocal8Bit());
        for (const QByteArray& variable : environmentBytes)
            envp.push_back(const_cast<char*>(variable.constData()));
        envp.push_back(nullptr);
        environment = envp.data();
    }

    // SIGPIPE and the signals it is stopped with at their defaults, whatever the program has set for
    // itself; a group of its own, so that a stop reaches everything it started.
    std::vector<int> defaults{SIGPIPE, SIGINT, SIGTERM};
    if (std::ranges::find(defaults, m_stopSignal) == defaults.end())
        defaults.push_back(m_stopSignal);
    auto launched = SpawnedChild::spawn(path, m_arguments,
                                        {.pipeStandardInput = m_standardInput.has_value(),
                                         .environment = environment,
                                         .ownProcessGroup = true,
                                         .defaultSignals = std::move(defaults)});
    if (!launched) {
        complete(launchFailed(launched.error()));
        return;
    }
    if (m_onLine[standardOutput])
        ::fcntl(launched->standardOutput, F_SETPIPE_SZ, lineOutputPipeSize); // best effort
    const pid_t pid = launched->pid;
    const int pidfd = launched->pidfd;
    {
        std::lock_guard lock(registryLock());
        registry().insert(this);
        m_registered = true;
    }
    if (m_standardInput && m_standardInput->isEmpty())
        closeQuietly(launched->standardInput); // immediate end of input

    {
        std::lock_guard lock(m_lock);
        m_process = true;
        m_pid = pid;
        m_pidfd = pidfd;
    }
    // From here on the loop thread may read, see the exit and even finish.
    const bool watched = watchChild(launched->standardOutput, launched->standardError, launched->standardInput, pidfd);
    const int watchError = errno != 0 ? errno : ENOMEM;

    bool stoppedDuringLaunch;
    {
        std::lock_guard lock(m_lock);
        // Armed even when the exit was already seen: a grandchild may still hold the pipes, and
        // the time-out must bound that wait too.
        if (watched && m_timeout && !m_stopReason && !m_finished) {
            m_timeoutItem =
                ProcessIOLoop::shared().schedule(*m_timeout, [weak = weak_from_this(), seconds = *m_timeout] {
                    if (auto self = weak.lock())
                        self->timeoutFired(seconds);
                });
        }
        stoppedDuringLaunch = m_stopReason.has_value();
    }
    if (!watched)
        m_reactor.post([self = shared_from_this(), watchError] { self->abandonChild(watchError); });

    if (m_onLaunch)
        m_onLaunch(pid);
    if (stoppedDuringLaunch)
        stop();
}

bool ProcessExecution::watchChild(int stdoutFd, int stderrFd, int stdinFd, int pidfd)
{
    auto& loop = m_reactor;
    auto self = shared_from_this();
    // Every descriptor and id is stored before the first watch starts: the handlers read them.
    m_channels[standardOutput] = {stdoutFd, loop.newWatchId()};
    m_channels[standardError] = {stderrFd, loop.newWatchId()};
    m_pidfdWatch = loop.newWatchId();
    m_stdinFd = stdinFd;
    m_stdinWatch = stdinFd >= 0 ? loop.newWatchId() : 0;
    errno = 0;
    return loop.watch(m_channels[standardOutput].watch, stdoutFd, EPOLLIN,
                      [self](std::uint32_t) { self->handleRead(standardOutput); })
        && loop.watch(m_channels[standardError].watch, stderrFd, EPOLLIN,
                      [self](std::uint32_t) { self->handleRead(standardError); })
        && loop.watch(m_pidfdWatch, pidfd, EPOLLIN, [self](std::uint32_t) { self->handleTermination(); })
        && (stdinFd < 0
            || loop.watch(m_stdinWatch, stdinFd, EPOLLOUT, [self](std::uint32_t) { self->feedStandardInput(); }));
}

void ProcessExecution::abandonChild(int error)
{
    // The kernel refused a watch (out of memory or of epoll watches): a child that cannot be watched is
    // ended at once and reported as an I/O failure instead of leaving its caller waiting forever.
    closeStandardInput();
    endStream(standardOutput, error);
    endStream(standardError, error);
    m_reactor.unwatch(m_pidfdWatch);
    {
        std::lock_guard lock(m_lock);
        if (!m_exitStatus) {
            signalGroupLocked(SIGKILL);
            siginfo_t info{};
            while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd), &info, WEXITED | WNOWAIT) != 0
                   && errno == EINTR) { }
            m_exitStatus = SIGKILL;
            m_exitedBySignal = true;
        }
    }
    finish();
}

void ProcessExecution::handleRead(Stream stream)
{
    if (m_onLine[stream]) {
        readLines(stream);
        return;
    }
    const int fd = m_channels[stream].fd;
    const bool onMainThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    const int reads = onMainThread ? mainThreadReadBurst : readBurst;
    for (int burst = 0; burst < reads; ++burst) {
        ssize_t count;
        int readError = 0;
        bool tooLarge = false;
        {
            // Read straight into the buffer: no second copy of a large output.
            std::lock_guard lock(m_lock);
            QByteArray& buffer = stream == standardOutput ? m_stdoutBuffer : m_stderrBuffer;
            const qsizetype before = buffer.size();
            makeRoom(buffer, readChunk);
            buffer.resize(before + readChunk);
            do {
                count = ::read(fd, buffer.data() + before, readChunk);
            } while (count < 0 && errno == EINTR);
            if (count < 0)
                readError = errno;
            buffer.resize(before + std::max<ssize_t>(count, 0));
            if (buffer.size() > m_outputLimit) {
                // Past the limit the bytes are worth nothing: the result is an error either way.
                tooLarge = true;
                buffer = QByteArray();
                if (!m_stopReason && !m_finished)
                    m_stopReason = OutputTooLarge{m_outputLimit};
            }
        }
        if (tooLarge) {
            endStream(stream, ECANCELED);
            stop();
            return;
        }
        if (count > 0)
            continue;
        if (count < 0 && readError == EAGAIN)
            return;
        endStream(stream, count == 0 ? 0 : readError);
        finish();
        return;
    }
}

void ProcessExecution::readLines(Stream stream)
{
    if (m_lineChunk.empty())
        m_lineChunk.resize(lineReadChunk);
    ssize_t count;
    do {
        count = ::read(m_channels[stream].fd, m_lineChunk.data(), m_lineChunk.size());
    } while (count < 0 && errno == EINTR);
    if (count > 0) {
        // Outside the lock: a callback may take its time, and may ask the child to stop.
        for (const std::string& line :
             m_framers[stream].append(std::string_view(m_lineChunk.data(), std::size_t(count))))
            m_onLine[stream](line);
        return;
    }
    if (count < 0 && errno == EAGAIN)
        return;
    endStream(stream, count == 0 ? 0 : errno);
    finish();
}

void ProcessExecution::endStream(Stream stream, int error)
{
    Channel& channel = m_channels[stream];
    if (channel.fd < 0)
        return;
    m_reactor.unwatch(channel.watch);
    closeQuietly(channel.fd);
    // The last line has no line feed; it still comes before the result.
    if (m_onLine[stream])
        if (auto rest = m_framers[stream].flush())
            m_onLine[stream](*rest);
    std::lock_guard lock(m_lock);
    // ECANCELED is a channel closed by a stop, not a failure.
    if (error != 0 && error != ECANCELED && !m_ioError)
        m_ioError = QStringLiteral("read failed (errno %1)").arg(error);
    (stream == standardOutput ? m_stdoutFinished : m_stderrFinished) = true;
}

void ProcessExecution::closeChannelsStopped()
{
    endStream(standardOutput, ECANCELED);
    endStream(standardError, ECANCELED);
    finish();
}

void ProcessExecution::handleTermination()
{
    bool stopped;
    {
        // The exit is read but the child is left unreaped (WNOWAIT): as long as it is a zombie, its
        // pid and the id of the group it leads cannot be reused, so a later signal to the group is
        // safe. It is reaped once nothing more will be sent (reapIfDoneLocked).
        std::lock_guard lock(m_lock);
        siginfo_t info{};
        if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd), &info, WEXITED | WNOHANG | WNOWAIT)
            != 0) {
            if (errno == EINTR)
                return; // still readable: the loop calls again
            // Someone else reaped our child: the status is lost, and so is the safety of its ids.
            if (!m_ioError)
                m_ioError = QStringLiteral("wait failed (errno %1)").arg(errno);
            m_exitStatus = -1;
            m_reaped = true;
        } else if (info.si_pid == 0) {
            return; // not exited after all
        } else {
            m_exitedBySignal = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
            m_exitStatus = info.si_status;
        }
        // A pending kill stays: the group may outlive its leader.
        stopped = m_stopReason.has_value();
    }
    m_reactor.unwatch(m_pidfdWatch);
    if (stopped) {
        closeChannelsStopped(); // other holders of the pipes must not keep a stopped result waiting
        return;
    }
    {
        // Descendants that still hold the pipes do not hold back the end for longer than this; what
        // was read is kept, and what is left of the group goes.
        ProcessIOLoop::shared().schedule(m_killGracePeriod, [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->m_reactor.post([self] {
                    {
                        std::lock_guard lock(self->m_lock);
                        if (!self->m_finished)
                            self->signalGroupLocked(SIGKILL);
                    }
                    self->closeChannelsStopped();
                });
        });
    }
    finish();
}

void ProcessExecution::feedStandardInput()
{
    // A child that stopped reading makes the write fail with EPIPE and raise SIGPIPE. The I/O thread
    // blocks every signal; any other thread blocks SIGPIPE while it writes and takes back a SIGPIPE
    // its write raised, so the program never sees one, whatever it does with SIGPIPE itself.
    const SigpipeGuard guard(!ProcessIOLoop::shared().isLoopThread());
    const QByteArray& bytes = *m_standardInput;
    while (m_stdinWritten < bytes.size()) {
        const ssize_t count =
            ::write(m_stdinFd, bytes.constData() + m_stdinWritten, static_cast<size_t>(bytes.size() - m_stdinWritten));
        if (count > 0) {
            m_stdinWritten += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN)
            return;
        break; // EPIPE and the like: the child reads no more, the rest is dropped
    }
    closeStandardInput();
}

void ProcessExecution::closeStandardInput()
{
    if (m_stdinFd < 0)
        return;
    m_reactor.unwatch(m_stdinWatch);
    closeQuietly(m_stdinFd);
}

void ProcessExecution::finish()
{
    ProcessRunner::Result result;
    {
        std::lock_guard lock(m_lock);
        if (m_finished || !m_exitStatus || !m_stdoutFinished || !m_stderrFinished)
            return;
        m_finished = true;
        // A pending kill stays armed: it ends what is left of the group after a stop.
        if (m_timeoutItem)
            ProcessIOLoop::shared().cancelTimer(*std::exchange(m_timeoutItem, std::nullopt));

        if (const auto* timedOut = m_stopReason ? std::get_if<TimedOut>(&*m_stopReason) : nullptr)
            result = std::unexpected(ProcessRunnerError(ProcessRunnerError::TimedOut{timedOut->seconds}));
        else if (const auto* tooLarge = m_stopReason ? std::get_if<OutputTooLarge>(&*m_stopReason) : nullptr)
            result = std::unexpected(ProcessRunnerError(ProcessRunnerError::OutputTooLarge{tooLarge->limit}));
        else if (m_stopReason)
            result = std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{}));
        else if (m_ioError)
            result = std::unexpected(ProcessRunnerError(ProcessRunnerError::IoFailure{*m_ioError}));
        else {
            m_stdoutBuffer.squeeze();
            m_stderrBuffer.squeeze();
            result = ProcessRunner::Output{m_stdoutBuffer, m_stderrBuffer, *m_exitStatus, m_exitedBySignal};
        }
        m_process = false;
        m_stdoutBuffer = QByteArray();
        m_stderrBuffer = QByteArray();
        reapIfDoneLocked();
    }
    // A grandchild may still hold the read end of standard input.
    m_reactor.runOrPost([self = shared_from_this()] { self->closeStandardInput(); });
    complete(std::move(result));
}

void ProcessExecution::complete(ProcessRunner::Result result)
{
    Completion completion;
    {
        std::lock_guard lock(m_lock);
        m_finished = true;
        completion = std::exchange(m_completion, nullptr);
    }
    if (completion)
        completion(std::move(result));
}

void ProcessExecution::cancel()
{
    bool hasChild;
    {
        std::lock_guard lock(m_lock);
        if (m_finished || m_stopReason)
            return;
        m_stopReason = Cancelled{};
        hasChild = m_process;
    }
    // Without a child yet, start() completes with `cancelled` or stops the child once launched.
    if (hasChild)
        stop();
}

void ProcessExecution::timeoutFired(double seconds)
{
    bool hasChild;
    {
        std::lock_guard lock(m_lock);
        m_timeoutItem.reset();
        if (m_finished || m_stopReason)
            return;
        m_stopReason = TimedOut{seconds};
        hasChild = m_process;
    }
    if (hasChild)
        stop();
}

void ProcessExecution::stop()
{
    bool closeChannels = false;
    {
        std::lock_guard lock(m_lock);
        if (m_finished)
            return;
        if (m_timeoutItem)
            ProcessIOLoop::shared().cancelTimer(*std::exchange(m_timeoutItem, std::nullopt));
        // The polite request goes to the whole group, even when the child itself is gone: what it
        // started may still run, holding the pipes. The kill follows after the grace period.
        if (m_process && !m_killItem && !m_reaped) {
            signalGroupLocked(m_stopSignal);
            armKill();
        }
        closeChannels = m_exitStatus.has_value(); // gone, but another process may still hold its pipes
    }
    if (closeChannels)
        m_reactor.runOrPost([self = shared_from_this()] { self->closeChannelsStopped(); });
    finish();
}

void ProcessExecution::armKill()
{
    // Holds the execution: the kill must reach the group even after the result was delivered.
    m_killItem =
        ProcessIOLoop::shared().schedule(m_killGracePeriod, [self = shared_from_this()] { self->killFired(); });
}

void ProcessExecution::killFired()
{
    std::lock_guard lock(m_lock);
    m_killItem.reset();
    if (m_reaped)
        return;
    signalGroupLocked(SIGKILL);
    reapIfDoneLocked();
}

void ProcessExecution::sendSignal(int signal)
{
    // Sent under the lock (the exit is reaped under it too), so the pid and its group are still ours.
    std::lock_guard lock(m_lock);
    if (m_finished || m_exitStatus || !m_process)
        return;
    signalGroupLocked(signal);
}

void ProcessExecution::signalGroupLocked(int signal)
{
    // The child made a group of its own at launch, whose id is its pid. killpg has no pidfd form; it is
    // safe because the child is not reaped yet, so neither its pid nor its group id can be reused.
    if (m_reaped || m_pid <= 0)
        return;
    ::killpg(m_pid, signal);
    // A child that has left its group since is signalled on its own too.
    if (!m_exitStatus && ::getpgid(m_pid) != m_pid)
        pidfdSendSignal(m_pidfd, signal);
}

void ProcessExecution::reapIfDoneLocked()
{
    if (!m_finished || !m_exitStatus || m_reaped)
        return;
    // After a stop the leader is kept unreaped until the kill, so that its group's id stays ours;
    // once nothing else is left in the group there is nothing to kill and it is reaped now.
    if (m_killItem && !groupHasOtherMembers(m_pid))
        ProcessIOLoop::shared().cancelTimer(*std::exchange(m_killItem, std::nullopt));
    if (!m_killItem)
        reapLocked();
}

void ProcessExecution::reapLocked()
{
    siginfo_t info{};
    while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd), &info, WEXITED | WNOHANG) != 0
           && errno == EINTR) { }
    m_reaped = true;
}

void ProcessExecution::killEveryGroup()
{
    std::lock_guard registered(registryLock());
    for (ProcessExecution* execution : registry()) {
        std::lock_guard lock(execution->m_lock);
        execution->signalGroupLocked(SIGKILL);
    }
}

} // namespace quorvel
