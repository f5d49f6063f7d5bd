#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

// A one-shot result that racing watchers resolve and callers await: the first resolution wins,
// later ones are dropped. Main thread only; waiters are resumed from the event loop, never inside
// the resolving call, so a watcher never runs the waiter's code in its own frame.
template <typename T, typename E>
class SingleAssignmentSignal {
public:
    using Result = std::expected<T, E>;

    void resolve(Result result)
    {
        if (m_result)
            return;
        m_result = std::move(result);
        for (std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    bool isResolved() const { return m_result.has_value(); }

    // Awaits the result; at once when there is one. The signal must outlive the wait.
    auto value()
    {
        struct Awaiter {
            SingleAssignmentSignal& signal;
            bool await_ready() const noexcept { return signal.m_result.has_value(); }
            void await_suspend(std::coroutine_handle<> waiter) { signal.m_waiters.push_back(waiter); }
            Result await_resume() { return *signal.m_result; }
        };
        return Awaiter{*this};
    }

private:
    std::optional<Result> m_result;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace quorvel
