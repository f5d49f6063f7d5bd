#pragma once

#include "FakeRunClosure.h"
#include "RunEventsUntil.h"

#include <QObject>

#include <deque>

namespace quorvel::test {

// The runner answering every call from a queue, at once, or through a PendingChild the test
// completes later.
class FakeSimctl : public FakeRunClosure {
public:
    std::deque<ProcessRunner::Result> answers; // immediate answers, in order
    bool deferAnswers = false; // when set, every call waits on a new PendingChild

    void answer(ProcessRunner::Result result) { answers.push_back(std::move(result)); }

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList&) override
    {
        if (deferAnswers)
            return std::nullopt;
        if (answers.empty())
            return ProcessRunner::Output{};
        ProcessRunner::Result result = answers.front();
        answers.pop_front();
        return result;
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

} // namespace quorvel::test
