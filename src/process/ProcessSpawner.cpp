#include "process/ProcessSpawner.h"

#include "process/ProcessIOLoop.h"

#include <cerrno>
#include <csignal>
#include <future>

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {

namespace {

struct ChildArguments {
    const ProcessSpawner::Request* request;
    pid_t parent;
    int error; // written by the child before it gives up; we share its memory until the exec
};

#define QUORVEL_IN_CHILD __attribute__((no_sanitize("address", "undefined")))

[[noreturn]] QUORVEL_IN_CHILD void giveUp(ChildArguments* arguments)
{
    arguments->error = errno != 0 ? errno : ECHILD;
    ::_exit(127);
}

// Runs in the child, on memory it shares with us: only async-signal-safe calls, and nothing that
// touches our heap or locks.
QUORVEL_IN_CHILD int childMain(void* raw)
{
    auto* arguments = static_cast<ChildArguments*>(raw);
    const ProcessSpawner::Request& request = *arguments->request;

    // Every signal arrives blocked (see spawnHere). Our handlers must not run in the child, so each
    // handled signal goes back to its default; ignored ones stay ignored across the exec, as they
    // would with posix_spawn, except SIGPIPE, which the program ignores for itself only.
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal == SIGKILL || signal == SIGSTOP)
            continue;
        struct sigaction current { };
        if (::sigaction(signal, nullptr, &current) != 0)
            continue; // reserved by the C library
        const bool handled =
            (current.sa_flags & SA_SIGINFO) != 0 || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
        bool asked = signal == SIGPIPE;
        for (int i = 0; i < request.defaultSignalCount; ++i)
            asked = asked || request.defaultSignals[i] == signal;
        if (!handled && !(asked && current.sa_handler == SIG_IGN))
            continue;
        struct sigaction standard { };
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(signal, &standard, nullptr);
    }

    // A group of its own, so a stop reaches everything it started.
    if (request.ownProcessGroup && ::setpgid(0, 0) != 0)
        giveUp(arguments);
    // Dies with the thread that started it; that thread lives as long as the program does.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        giveUp(arguments);
    if (::getppid() != arguments->parent)
        ::_exit(127); // the program is already gone

    int input = request.standardInput;
    if (input < 0) {
        input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (input < 0)
            giveUp(arguments);
    }
    const int sources[] = {input, request.standardOutput, request.standardError};
    for (int target = 0; target < 3; ++target) {
        if (sources[target] == target) {
            // Already in place (the program ran with that descriptor closed): keep it over the exec.
            if (::fcntl(target, F_SETFD, 0) != 0)
                giveUp(arguments);
        } else if (::dup2(sources[target], target) < 0) {
            giveUp(arguments);
        }
    }

    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(request.path, request.argv, request.envp);
    giveUp(arguments);
}

std::expected<ProcessSpawner::Child, int> spawnHere(const ProcessSpawner::Request& request)
{
    // The child runs on this array while this thread waits for its exec (CLONE_VFORK). On our own
    // stack: as a thread_local it made every thread of the process, the toolkit's too, clear 64 KiB
    // of thread storage as it started, page by page.
    alignas(64) char stack[64 * 1024];
    ChildArguments arguments{&request, ::getpid(), 0};

    // Blocked until the child has reset its handlers: no handler of ours may run in it.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    int pidfd = -1;
    const pid_t pid =
        ::clone(childMain, stack + sizeof stack, CLONE_VM | CLONE_VFORK | CLONE_PIDFD | SIGCHLD, &arguments, &pidfd);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    if (pid < 0)
        return std::unexpected(cloneError);
    if (arguments.error != 0) {
        siginfo_t info{};
        while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED) != 0 && errno == EINTR) { }
        ::close(pidfd);
        return std::unexpected(arguments.error);
    }
    return ProcessSpawner::Child{pid, pidfd};
}

} // namespace

std::expected<ProcessSpawner::Child, int> ProcessSpawner::spawn(const Request& request)
{
    // The initial thread ends only with the program, as does the I/O thread.
    auto& loop = ProcessIOLoop::shared();
    if (::gettid() == ::getpid() || loop.isLoopThread())
        return spawnHere(request);
    std::promise<std::expected<Child, int>> spawned;
    auto result = spawned.get_future();
    loop.post([&request, &spawned] { spawned.set_value(spawnHere(request)); });
    return result.get();
}

} // namespace quorvel
