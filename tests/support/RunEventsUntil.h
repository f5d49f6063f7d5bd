#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

namespace quorvel::test {

// Runs the event loop until the condition holds or the time is up, pausing between looks.
template <typename Condition>
bool runEventsUntil(Condition condition, int timeoutMs = 10000, int pauseMs = 1)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(pauseMs);
    }
    return true;
}

// Work handed to runInBackground comes back through a queued call on the application object:
// waits for the worker threads and runs those calls, again while the resumed coroutines start
// more, so that no coroutine still waits on one when the test's objects go.
inline bool finishBackgroundWork(int timeoutMs = 10000)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const QDeadlineTimer deadline(timeoutMs);
    do {
        if (!pool->waitForDone(int(deadline.remainingTime())))
            return false;
        QCoreApplication::processEvents();
    } while (pool->activeThreadCount() > 0);
    return true;
}

} // namespace quorvel::test
