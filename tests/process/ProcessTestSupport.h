#pragma once

#include "RunEventsUntil.h"
#include "TestSupport.h"
#include "process/ProcessRunner.h"

#include <QFile>
#include <QTimer>

#include <stop_token>
#include <vector>

#include <sys/types.h>

namespace quorvel::test {

// Seconds that outlast every wait of a test: a child that sleeps this long, or a grace period this
// long, ends before a test's deadline only when something else ends it.
inline int outlastingEveryWait()
{
    return 2 * hangDeadlineMs() / 1000;
}

// Runs a /bin/sh script to completion; `extra` become $1, $2, …
inline ProcessRunner::Result runShell(const QString& script, ProcessRunner::Options options = {},
                                      const QStringList& extra = {})
{
    auto result = awaitUnlessHung(ProcessRunner::run(
        QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + extra,
        std::move(options)));
    if (result)
        return std::move(*result);
    ADD_FAILURE() << "no result came from: " << script.toStdString();
    return std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{}));
}

// Awaits tasks that are already running side by side.
inline QCoro::Task<std::vector<ProcessRunner::Result>> awaitAll(std::vector<QCoro::Task<ProcessRunner::Result>> tasks)
{
    std::vector<ProcessRunner::Result> results;
    for (auto& task : tasks)
        results.push_back(co_await std::move(task));
    co_return results;
}

// The process id a child wrote to a file; 0 while the file is absent or empty.
inline pid_t readPid(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}

// Requests the stop once `path` holds a process id, that is once the child has set up what the stop
// is to end. Looks while a test awaits its result.
class StopWhenWritten {
public:
    StopWhenWritten(std::stop_source stop, const QString& path)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [stop, path]() mutable {
            if (readPid(path) > 0)
                stop.request_stop();
        });
        m_poll.start(5);
    }

private:
    QTimer m_poll;
};

} // namespace quorvel::test
