#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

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

} // namespace quorvel::test
