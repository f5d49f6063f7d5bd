#pragma once

#include "process/ProcessRunner.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <variant>

namespace quorvel {

// How a log child ended.
struct LogStreamTerminationReason {
    // By itself: its exit status, or the signal that ended it.
    struct Exited {
        std::int32_t status = 0;
        bool bySignal = false;
        bool operator==(const Exited&) const = default;
    };
    // After it was asked to stop.
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    std::variant<Exited, Cancelled> value;
    bool operator==(const LogStreamTerminationReason&) const = default;
};

// What the log-stream service needs of a log child. The handlers are set before start() and are
// called on the child's reader thread: each line once, in order, then the termination once.
class LogStreamProcessProtocol {
public:
    using LineHandler = std::function<void(const std::string& line)>;
    using TerminationHandler = std::function<void(LogStreamTerminationReason reason)>;

    virtual ~LogStreamProcessProtocol() = default;

    virtual void setOnOutputLine(LineHandler handler) = 0;
    virtual void setOnErrorLine(LineHandler handler) = 0;
    virtual void setOnTermination(TerminationHandler handler) = 0;

    // Launches the child; executableNotFound or launchFailed when it cannot.
    virtual std::expected<void, ProcessRunnerError> start(const QString& executable, const QStringList& arguments) = 0;
    // Asks the child to end (SIGINT) and returns at once.
    virtual void stop() = 0;
};

} // namespace quorvel
