#pragma once

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <coroutine>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace quorvel::test {

inline ProcessRunner::Output exitWith(std::int32_t status, QByteArray standardOutput = {},
                                      QByteArray standardError = {}, bool terminatedBySignal = false)
{
    return ProcessRunner::Output{std::move(standardOutput), std::move(standardError), status, terminatedBySignal};
}

// A child the test answers when it chooses; a stop request answers `cancelled`.
class PendingChild {
public:
    explicit PendingChild(QStringList arguments = {}) : arguments(std::move(arguments)) { }

    const QStringList arguments; // the command line it stands for

    void complete(ProcessRunner::Result result)
    {
        if (m_result)
            return;
        m_result = std::move(result);
        if (auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }
    bool isCompleted() const { return m_result.has_value(); }

    auto operator co_await()
    {
        struct Awaiter {
            PendingChild& child;
            bool await_ready() const noexcept { return child.m_result.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) { child.m_waiter = handle; }
            ProcessRunner::Result await_resume() { return *child.m_result; }
        };
        return Awaiter{*this};
    }

private:
    std::optional<ProcessRunner::Result> m_result;
    std::coroutine_handle<> m_waiter;
};

// A scripted stand-in for the simctl runner: records every command line and answers it with what
// `scriptedAnswer` gives, at once, or, when that gives nothing, through a PendingChild (kept in
// `pending`) that the test completes later.
class FakeRunClosure {
public:
    struct Call {
        QString executable;
        QStringList arguments;
        ProcessRequest request; // the whole request
    };

    std::vector<Call> calls;
    std::vector<std::shared_ptr<PendingChild>> pending; // in the order the calls came
    int stopsSeen = 0;

    FakeRunClosure() = default;
    // The closure points at this object, which therefore stays where it is.
    FakeRunClosure(const FakeRunClosure&) = delete;
    FakeRunClosure& operator=(const FakeRunClosure&) = delete;
    virtual ~FakeRunClosure() = default;

    SimctlRunner closure()
    {
        return [this](ProcessRequest request, std::stop_token stop) {
            return respond(this, std::move(request), std::move(stop));
        };
    }

    QStringList lastArguments() const { return calls.empty() ? QStringList() : calls.back().arguments; }

    // Answers every child still waiting as cancelled, and whatever their callers start next, so that
    // no task is left suspended when the test ends. Call it while the callers are still alive.
    void finishWaiting()
    {
        for (int round = 0; round < 100; ++round) {
            QCoreApplication::sendPostedEvents();
            std::vector<std::shared_ptr<PendingChild>> waiting;
            for (const auto& child : pending)
                if (!child->isCompleted())
                    waiting.push_back(child);
            if (waiting.empty())
                return;
            for (const auto& child : waiting)
                child->complete(std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})));
        }
    }

protected:
    // The answer to a command line, or nothing to make it wait for the test.
    virtual std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) = 0;

private:
    static QCoro::Task<ProcessRunner::Result> respond(FakeRunClosure* self, ProcessRequest request,
                                                      std::stop_token stop)
    {
        const QStringList arguments = request.arguments;
        self->calls.push_back({request.executable, arguments, std::move(request)});
        if (auto answer = self->scriptedAnswer(arguments))
            co_return std::move(*answer);
        auto child = std::make_shared<PendingChild>(arguments);
        self->pending.push_back(child);
        std::stop_callback onStop(stop, [self, child] {
            ++self->stopsSeen;
            // Answered from the event loop, as the real runner answers: resuming the caller inside
            // the stop request could end the very task whose stop source is still running it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [child] { child->complete(std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{}))); },
                Qt::QueuedConnection);
        });
        co_return co_await *child;
    }
};

} // namespace quorvel::test
