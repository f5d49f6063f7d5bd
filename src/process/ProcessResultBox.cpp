#include "process/ProcessResultBox.h"

#include <QMetaObject>

namespace quorvel {

namespace {

// One object per awaiting thread receives the queued resumptions. Never deleted: a resumption may
// be running inside its event handler, and a thread's object must outlive every pending resumption.
QObject* resumptionContext()
{
    thread_local QObject* context = new QObject;
    return context;
}

} // namespace

bool ProcessResultBox::Awaiter::await_ready() const
{
    std::lock_guard lock(m_box->m_lock);
    return m_box->m_result.has_value();
}

bool ProcessResultBox::Awaiter::await_suspend(std::coroutine_handle<> handle)
{
    QObject* context = resumptionContext();
    std::lock_guard lock(m_box->m_lock);
    if (m_box->m_result)
        return false; // arrived in between: go on without suspending
    m_box->m_waiters.push_back({handle, context});
    return true;
}

ProcessRunner::Result ProcessResultBox::Awaiter::await_resume() const
{
    std::lock_guard lock(m_box->m_lock);
    return *m_box->m_result;
}

void ProcessResultBox::complete(ProcessRunner::Result result)
{
    std::vector<Waiter> waiters;
    {
        std::lock_guard lock(m_lock);
        if (m_result)
            return;
        m_result = std::move(result);
        waiters.swap(m_waiters);
    }
    for (const auto& waiter : waiters)
        QMetaObject::invokeMethod(
            waiter.context, [handle = waiter.handle] { handle.resume(); }, Qt::QueuedConnection);
}

} // namespace quorvel
