#pragma once

#include "simulator/ProcessRunner.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace quorvel::test {

inline ProcessRunner::Output exitWith(std::int32_t status, QByteArray standardOutput = {}, QByteArray standardError = {})
{
    return ProcessRunner::Output{std::move(standardOutput), std::move(standardError), status, false};
}

// A child whose answer the test gives when it chooses; a stop request answers `cancelled`.
class PendingChild {
public:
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

// A scripted stand-in for the run closure: records every command line and answers from a queue,
// at once, or through a PendingChild the test completes later.
class FakeSimctl {
public:
    struct Call {
        QString executable;
        QStringList arguments;
    };

    std::vector<Call> calls;
    std::deque<ProcessRunner::Result> answers;  // immediate answers, in order
    bool deferAnswers = false;                  // when set, every call waits on a new PendingChild
    std::vector<std::shared_ptr<PendingChild>> pending;
    int stopsSeen = 0;

    void answer(ProcessRunner::Result result) { answers.push_back(std::move(result)); }

    ProcessRunClosure closure()
    {
        return [this](const QString& executable, const QStringList& arguments, std::stop_token stop) {
            return respond(this, executable, arguments, std::move(stop));
        };
    }

    QStringList lastArguments() const { return calls.empty() ? QStringList() : calls.back().arguments; }

private:
    static QCoro::Task<ProcessRunner::Result> respond(FakeSimctl* self, QString executable, QStringList arguments,
                                                      std::stop_token stop)
    {
        self->calls.push_back({executable, arguments});
        if (!self->deferAnswers) {
            if (self->answers.empty())
                co_return ProcessRunner::Output{};
            ProcessRunner::Result result = self->answers.front();
            self->answers.pop_front();
            co_return result;
        }
        auto child = std::make_shared<PendingChild>();
        self->pending.push_back(child);
        std::stop_callback onStop(stop, [self, child] {
            ++self->stopsSeen;
            child->complete(std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})));
        });
        co_return co_await *child;
    }
};

// Counts a signal's emissions.
class SignalCounter {
public:
    template <typename Object, typename Signal>
    SignalCounter(Object* object, Signal signal)
    {
        m_connection = QObject::connect(object, signal, [this] { ++m_count; });
    }
    ~SignalCounter() { QObject::disconnect(m_connection); }
    int count() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

// Runs the event loop until the condition holds or the time is up.
template <typename Condition>
bool runEventsUntil(Condition condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace quorvel::test
