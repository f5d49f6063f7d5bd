#pragma once

#include "process/ProcessRunner.h"

#include <QObject>

#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quorvel {

// Where a child's one result meets any number of awaiting coroutines. The result may arrive on any
// thread; each waiter resumes on the thread it awaited from, through that thread's event loop.
class ProcessResultBox : public std::enable_shared_from_this<ProcessResultBox> {
public:
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<ProcessResultBox> box) : m_box(std::move(box)) { }
        bool await_ready() const;
        bool await_suspend(std::coroutine_handle<> handle);
        ProcessRunner::Result await_resume() const;

    private:
        std::shared_ptr<ProcessResultBox> m_box;
    };

    // The first result wins; later ones are dropped.
    void complete(ProcessRunner::Result result);
    // Awaitable: the stored result at once, or once complete() has run.
    Awaiter value() { return Awaiter(shared_from_this()); }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        QObject* context;
    };

    mutable std::mutex m_lock;
    std::optional<ProcessRunner::Result> m_result;
    std::vector<Waiter> m_waiters;
};

} // namespace quorvel
