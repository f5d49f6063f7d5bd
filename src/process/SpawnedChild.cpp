#include "process/SpawnedChild.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorvel {

namespace {

int pidfdOpen(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

void setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

struct Pipe {
    int read = -1;
    int write = -1;

    // Both ends above the standard descriptors, so that the child's dup2 onto 0, 1 and 2 cannot
    // overwrite another pipe end when the program runs with a standard descriptor closed.
    bool open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read = fds[0];
        write = fds[1];
        return raise(read) && raise(write);
    }

    void close()
    {
        closeQuietly(read);
        closeQuietly(write);
    }

private:
    static bool raise(int& fd)
    {
        if (fd > STDERR_FILENO)
            return true;
        const int raised = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(fd);
        fd = raised;
        return raised >= 0;
    }
};

} // namespace

void pidfdSendSignal(int pidfd, int signal)
{
    ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
}

void closeQuietly(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::expected<SpawnedChild, int> SpawnedChild::spawn(const QByteArray& path, const QStringList& arguments,
                                                     const Options& options)
{
    std::vector<QByteArray> argumentBytes;
    argumentBytes.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    argv.reserve(argumentBytes.size() + 2);
    argv.push_back(const_cast<char*>(path.constData()));
    for (const QByteArray& argument : argumentBytes)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);

    Pipe output;
    Pipe error;
    Pipe input;
    const auto fail = [&](int errorNumber) -> std::unexpected<int> {
        output.close();
        error.close();
        input.close();
        return std::unexpected(errorNumber);
    };
    if (!output.open() || !error.open() || (options.pipeStandardInput && !input.open()))
        return fail(errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.pipeStandardInput)
        posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error.write, STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : options.defaultSignals)
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.ownProcessGroup) {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(),
                                      options.environment ? options.environment : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return fail(spawned);

    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0) {
        // Without a pidfd the child cannot be watched or signalled safely: end it at once.
        const int openError = errno;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        return fail(openError);
    }

    // Our copies of the child's ends go, so each stream ends when every holder has closed it.
    closeQuietly(output.write);
    closeQuietly(error.write);
    closeQuietly(input.read);
    setNonBlocking(output.read);
    setNonBlocking(error.read);
    if (input.write >= 0)
        setNonBlocking(input.write);
    return SpawnedChild{.pid = pid,
                        .pidfd = pidfd,
                        .standardOutput = std::exchange(output.read, -1),
                        .standardError = std::exchange(error.read, -1),
                        .standardInput = std::exchange(input.write, -1)};
}

} // namespace quorvel
