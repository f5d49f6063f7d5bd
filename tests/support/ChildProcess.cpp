/*
 * Starts a program with posix_spawnp and follows it by its pid until its end has been collected. A
 * pid above zero marks a child not yet collected; isRunning, wait and terminate set it to -1
 * afterwards, so that no later signal goes to a process that got the same number. Moving hands the
 * pid over, which leaves one object in charge of the child.
 */
#include "ChildProcess.h"

#include <QDeadlineTimer>

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace quorvel::test {

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : m_pid(other.m_pid)
{
    other.m_pid = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // The child held so far is ended first, as its pid is about to be overwritten.
        terminate();
        m_pid = other.m_pid;
        other.m_pid = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    terminate();
}

std::optional<ChildProcess> ChildProcess::start(const QList<QByteArray>& arguments,
                                                const QMap<QByteArray, QByteArray>& environment, int inheritedFd)
{
    QList<QByteArray> variables;
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        // Inherited variables that the caller replaces are left out, or the child would get two
        // entries of one name.
        if (!environment.contains(variable.left(variable.indexOf('='))))
            variables << variable;
    }
    for (auto it = environment.begin(); it != environment.end(); ++it)
        variables << it.key() + '=' + it.value();

    std::vector<char*> argv;
    // The pointers borrow from the byte arrays, which stay unchanged until the spawn is over.
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const QByteArray& variable : variables)
        envp.push_back(const_cast<char*>(variable.constData()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 has no close-on-exec flag, so it stays open in the started program.
    if (inheritedFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inheritedFd, 3);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return std::nullopt;
    ChildProcess child;
    child.m_pid = pid;
    return child;
}

bool ChildProcess::isRunning()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    // This collects an ended child together with its status, so a later wait returns nothing.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::wait(int milliseconds)
{
    if (m_pid <= 0)
        return std::nullopt;
    // The child's pidfd turns readable when it ends: the wait blocks on it until then or the deadline.
    const QDeadlineTimer deadline(milliseconds);
    const int pidfd = int(::syscall(SYS_pidfd_open, m_pid, 0));
    std::optional<int> exitStatus;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done != 0) {
            // A child that calls exit(3) gives 3; one ended by a signal gives -1.
            exitStatus = done == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m_pid = -1;
            break;
        }
        if (deadline.hasExpired() || pidfd < 0)
            break;
        pollfd ended{pidfd, POLLIN, 0};
        ::poll(&ended, 1, int(deadline.remainingTime()));
    }
    if (pidfd >= 0)
        ::close(pidfd);
    return exitStatus;
}

void ChildProcess::terminate()
{
    if (m_pid <= 0)
        return;
    const pid_t pid = m_pid;
    ::kill(pid, SIGTERM);
    // Any status, even -1, means the child is gone; without one the pid is still the child's and
    // can be killed.
    if (!wait(5000)) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    m_pid = -1;
}

} // namespace quorvel::test
