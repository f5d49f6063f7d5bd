#include "process/EventLoopReactor.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <sys/epoll.h>

namespace quorvel {

EventLoopReactor* EventLoopReactor::mainThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return nullptr;
    // Made on the main thread by whoever asks first; kept to the end, as the main thread is.
    static EventLoopReactor* reactor = [application] {
        auto* made = new EventLoopReactor;
        made->m_context.moveToThread(application->thread());
        return made;
    }();
    return reactor;
}

EventLoopReactor::EventLoopReactor() = default;

void EventLoopReactor::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(&m_context, std::move(task), Qt::QueuedConnection);
}

bool EventLoopReactor::isReactorThread() const
{
    return QThread::currentThread() == m_context.thread();
}

bool EventLoopReactor::watch(Id id, int fd, std::uint32_t events, Handler handler)
{
    const auto type = (events & EPOLLOUT) ? QSocketNotifier::Write : QSocketNotifier::Read;
    auto* notifier = new QSocketNotifier(qintptr(fd), type);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [handler = std::move(handler), events] { handler(events); });
    m_notifiers.emplace(id, notifier);
    return true;
}

void EventLoopReactor::unwatch(Id id)
{
    const auto found = m_notifiers.find(id);
    if (found == m_notifiers.end())
        return;
    // Its handler may be running right now: stop it from firing again, and delete it later.
    found->second->setEnabled(false);
    found->second->deleteLater();
    m_notifiers.erase(found);
}

} // namespace quorvel
