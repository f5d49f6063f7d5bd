#pragma once

#include <QCoreApplication>
#include <QThreadPool>

#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// Runs blocking file work on a worker thread and resumes the awaiting coroutine on the main
// thread. The work runs to its end; to stop it early, hand it a stop token it checks.
template <typename T>
QCoro::Task<T> runInBackground(std::function<T()> work)
{
    struct State {
        std::function<T()> work;
        std::optional<T> result;
    };
    struct OnWorker {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> caller)
        {
            QThreadPool::globalInstance()->start([state = state, caller] {
                state->result.emplace(state->work());
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [caller] { caller.resume(); }, Qt::QueuedConnection);
            });
        }
        T await_resume() { return std::move(*state->result); }
    };
    // A named awaiter: it must outlive the suspension, and g++ 12 may end temporaries early there.
    OnWorker onWorker{std::make_shared<State>(State{std::move(work), std::nullopt})};
    co_return co_await onWorker;
}

} // namespace quorvel
