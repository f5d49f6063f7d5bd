#pragma once

#include "platform/DescriptorReserve.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace quorvel {

namespace BackgroundWork {

// Requested once the program begins to quit: long reads whose outcome only the user would have
// seen stop at their next check.
std::stop_token quitting();
void beginQuitting();

// The pool of work whose outcome is only shown (reading and parsing a file to put it on screen):
// quitting does not wait for it.
QThreadPool& discardablePool();

// Hands the memory freed by a big document, listing or stream that is let go back to the system
// (freed memory otherwise stays with the process, several times the document's size).
void releaseFreedMemory();
// Trims the heap now, on the calling thread.
void trimHeap();
// Destroys `value` on a worker: freeing the many small blocks of a big document takes the main
// thread a while. With `handBack`, the memory then goes back to the system.
template <typename T>
void letGo(T value, bool handBack = false)
{
    auto held = std::make_shared<T>(std::move(value));
    discardablePool().start([held = std::move(held), handBack]() mutable {
        held.reset();
        if (handBack)
            trimHeap();
    });
}
// The last step of quitting, after the event loop. Discardable work that still runs after `grace`
// (one step of it may not end for minutes) is not waited for: the process ends at once with
// `status`, its output flushed, without tearing down anything that work still uses. Otherwise
// returns `status`.
int endQuitting(int status, std::chrono::milliseconds grace = std::chrono::milliseconds(1000));

} // namespace BackgroundWork

namespace BackgroundWorkDetail {

template <typename T>
QCoro::Task<T> runOn(QThreadPool& pool, std::function<T()> work, int priority = 0)
{
    struct State {
        std::function<T()> work;
        std::optional<T> result;
    };
    struct OnWorker {
        QThreadPool& pool;
        std::shared_ptr<State> state;
        int priority;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> caller)
        {
            // A new worker thread needs a descriptor for its wake-up: out of them, the reserve gives it one.
            DescriptorReserve::hasRoom();
            pool.start([state = state, caller] {
                state->result.emplace(state->work());
                // Gone once the program has quit: the outcome is then dropped.
                if (QCoreApplication* application = QCoreApplication::instance())
                    QMetaObject::invokeMethod(
                        application, [caller] { caller.resume(); }, Qt::QueuedConnection);
            }, priority);
        }
        T await_resume() { return std::move(*state->result); }
    };
    // A named awaiter: it must outlive the suspension, and g++ 12 may end temporaries early there.
    OnWorker onWorker{pool, std::make_shared<State>(State{std::move(work), std::nullopt}), priority};
    co_return co_await onWorker;
}

} // namespace BackgroundWorkDetail

// Runs blocking file work on a worker thread and resumes the awaiting coroutine on the main
// thread. The work runs to its end, and quitting waits for it; to stop it early, hand it a stop
// token it checks. Work of a higher priority starts before waiting work of a lower one.
template <typename T>
QCoro::Task<T> runInBackground(std::function<T()> work, int priority = 0)
{
    return BackgroundWorkDetail::runOn<T>(*QThreadPool::globalInstance(), std::move(work), priority);
}

// The same for work whose outcome is only shown: quitting does not wait for it.
template <typename T>
QCoro::Task<T> runDiscardableInBackground(std::function<T()> work)
{
    return BackgroundWorkDetail::runOn<T>(BackgroundWork::discardablePool(), std::move(work));
}

// Work that lasts as long as what it watches (the reader of a log child's pipes): a thread of its
// own, so that it holds no pool's worker. Quitting neither waits for it nor stops it; the work
// ends itself when what it watches ends.
void runDetachedInBackground(std::function<void()> work);

// Work that must run one item at a time, in the order asked (a cache's renders): a worker thread
// of its own. Destroying the queue waits for the work it holds.
class BackgroundQueue {
public:
    BackgroundQueue();
    ~BackgroundQueue();
    BackgroundQueue(const BackgroundQueue&) = delete;
    BackgroundQueue& operator=(const BackgroundQueue&) = delete;

    template <typename T>
    QCoro::Task<T> run(std::function<T()> work)
    {
        return BackgroundWorkDetail::runOn<T>(*m_pool, std::move(work));
    }

private:
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace quorvel
