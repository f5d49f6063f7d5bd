#pragma once

#include <QObject>
#include <QTimer>

namespace quorvel {

// Stops a timer, cuts its connections and deletes it later, then clears the pointer. A timer may be
// stopped from its own tick, so it is not deleted at once.
inline void disposeTimer(QTimer*& timer)
{
    if (!timer)
        return;
    timer->stop();
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
    timer->deleteLater();
    timer = nullptr;
}

} // namespace quorvel
