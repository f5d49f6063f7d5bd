#pragma once

#include "TestSupport.h"
#include "process/ProcessRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <functional>
#include <vector>

#include <sys/types.h>

namespace quorvel::test {

// Runs a /bin/sh script to completion; `extra` become $1, $2, …
inline ProcessRunner::Result runShell(const QString& script, ProcessRunner::Options options = {},
                                      const QStringList& extra = {})
{
    return await(ProcessRunner::run(QStringLiteral("/bin/sh"),
                                    QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + extra,
                                    std::move(options)));
}

// Awaits tasks that are already running side by side.
inline QCoro::Task<std::vector<ProcessRunner::Result>> awaitAll(std::vector<QCoro::Task<ProcessRunner::Result>> tasks)
{
    std::vector<ProcessRunner::Result> results;
    for (auto& task : tasks)
        results.push_back(co_await std::move(task));
    co_return results;
}

// Polls without an event loop; the runner's I/O thread keeps working meanwhile.
inline bool eventually(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The process id a child wrote to a file; 0 while the file is absent or empty.
inline pid_t readPid(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}

// Gone or a zombie: either way it runs no more.
inline bool processEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype paren = line.lastIndexOf(')');
    return paren < 0 || line.mid(paren + 2, 1) == "Z";
}

} // namespace quorvel::test
