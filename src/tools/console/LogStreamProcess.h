#pragma once

#include "tools/console/LogStreamProcessProtocol.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace quorvel {

// The log child: launched with posix_spawn in a process group of its own and watched through a
// pidfd. One thread of its own reads both pipes, frames them and calls the line handlers, so a
// busy log never slows the shared I/O loop. The end is reported once the child has exited and both
// pipes have ended (descendants holding them get the grace period): the framers are flushed first,
// then the termination handler runs. stop() sends SIGINT through the pidfd; a child still there
// after the grace period is killed, and every log child still running when the program exits is
// killed too, so no child outlives a stop.
//
// Only its owner holds it strongly; the reader thread holds it weakly, so once it is dropped no
// handler runs again (a call already under way finishes). Dropping a running one stops its child.
class LogStreamProcess final : public LogStreamProcessProtocol, public std::enable_shared_from_this<LogStreamProcess> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr std::chrono::milliseconds killGracePeriod{2000};

    static std::shared_ptr<LogStreamProcess> make();
    explicit LogStreamProcess(Passkey);
    ~LogStreamProcess() override;
    LogStreamProcess(const LogStreamProcess&) = delete;
    LogStreamProcess& operator=(const LogStreamProcess&) = delete;

    void setOnOutputLine(LineHandler handler) override { m_onOutputLine = std::move(handler); }
    void setOnErrorLine(LineHandler handler) override { m_onErrorLine = std::move(handler); }
    void setOnTermination(TerminationHandler handler) override { m_onTermination = std::move(handler); }

    // Once only. The child reads /dev/null and inherits our environment.
    std::expected<void, ProcessRunnerError> start(const QString& executable, const QStringList& arguments) override;
    void stop() override;

    // The child's process id once launched, else 0.
    std::int32_t pid() const;

    // Shared by the owner and the reader thread; internal.
    struct Child;

private:
    static void readUntilEnd(std::shared_ptr<Child> child, std::weak_ptr<LogStreamProcess> owner);

    LineHandler m_onOutputLine;
    LineHandler m_onErrorLine;
    TerminationHandler m_onTermination;
    std::shared_ptr<Child> m_child;
};

} // namespace quorvel
