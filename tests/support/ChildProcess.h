#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

#include <sys/types.h>

#include <optional>

namespace quorvel::test {

// A child process for the window tests: started with posix_spawn, ended with SIGTERM (SIGKILL
// after a grace period) when the object goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();

    // The environment is ours with the given variables replaced; inheritedFd, when set, becomes
    // fd 3 of the child. Nothing when the program cannot be started.
    static std::optional<ChildProcess> start(const QList<QByteArray>& arguments,
                                             const QMap<QByteArray, QByteArray>& environment, int inheritedFd = -1);

    pid_t pid() const { return m_pid; }
    bool isRunning();
    // Waits for the exit status; nothing when the child is still running at the deadline.
    std::optional<int> wait(int milliseconds);
    void terminate();

private:
    pid_t m_pid = -1;
};

} // namespace quorvel::test
