/*
 * Launches a child process with its output and error, and on request its input, on pipes, and
 * hands our ends of them to the caller. The spawn encodes the arguments, opens the pipes, has
 * ProcessSpawner start the child, then closes the child's ends here and makes the kept ends
 * non-blocking. From the first pipe on, a failure closes whatever pipe ends are open before its
 * errno is returned.
 */
#include "process/SpawnedChild.h"

#include "process/ProcessSpawner.h"

#include "platform/DescriptorReserve.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace quorvel {

namespace {

void setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// There is no destructor: an end stays open until it is closed by hand or its number is handed on,
// so each way out of the spawn has to settle both. -1 marks an end that is not open.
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
        // Takes the lowest free number from 3 up: with standard input closed, pipe2 can hand out
        // 0, which becomes 3 if that is free. A plain duplicate would lose the close-on-exec flag.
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
    // argv points into these byte arrays, so they are completed first and must outlive the spawn
    // call.
    std::vector<QByteArray> argumentBytes;
    argumentBytes.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    // Two extra slots, for the path as argv[0] and the closing null: two arguments make four
    // entries.
    argv.reserve(argumentBytes.size() + 2);
    argv.push_back(const_cast<char*>(path.constData()));
    for (const QByteArray& argument : argumentBytes)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);

    // Three pipes and a pidfd; when that leaves too few for the toolkit, the child is refused.
    if (!DescriptorReserve::hasRoom(7))
        return std::unexpected(EMFILE);

    Pipe output;
    Pipe error;
    Pipe input;
    // The error number is copied in before the closes run, so they cannot change what is returned.
    const auto fail = [&](int errorNumber) -> std::unexpected<int> {
        output.close();
        error.close();
        input.close();
        return std::unexpected(errorNumber);
    };
    if (!output.open() || !error.open() || (options.pipeStandardInput && !input.open()))
        return fail(errno);

    const ProcessSpawner::Request request{
        .path = path.constData(),
        .argv = argv.data(),
        .envp = options.environment ? options.environment : environ,
        .standardInput = options.pipeStandardInput ? input.read : -1,
        .standardOutput = output.write,
        .standardError = error.write,
        .ownProcessGroup = options.ownProcessGroup,
        .defaultSignals = options.defaultSignals.data(),
        .defaultSignalCount = static_cast<int>(options.defaultSignals.size()),
    };
    const auto spawned = ProcessSpawner::spawn(request);
    if (!spawned)
        return fail(spawned.error());
    const pid_t pid = spawned->pid;
    const int pidfd = spawned->pidfd;

    // Our copies of the child's ends go, so each stream ends when every holder has closed it.
    closeQuietly(output.write);
    closeQuietly(error.write);
    closeQuietly(input.read);
    // The mode belongs to one end's open file description, so the child's ends stay blocking.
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
