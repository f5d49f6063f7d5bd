#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <string_view>

namespace quorvel::test {

// How many times slower everything runs under the sanitizers.
constexpr int sanitizerSlowdown()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 4;
#else
    return 1;
#endif
}

// Why a test that leaves its process without a free descriptor cannot run under the sanitizers, or
// nothing: their own checks take a descriptor each (a pipe to probe memory before they read it, the
// symbolizer for a report), and with none left they report faults that are not there. The normal
// build runs such a test.
constexpr const char* descriptorShortageUnderSanitizers()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return "the sanitizers need descriptors of their own to check memory";
#else
    return nullptr;
#endif
}

// How long any wait of a test may last before it counts as a hang. It only catches hangs, so it is
// generous: a busy machine can take seconds over what a quiet one does in milliseconds. Four times
// as long under the sanitizers; QUORVEL_TEST_HANG_SECONDS sets it.
inline int hangDeadlineMs()
{
    static const int deadline = [] {
        bool ok = false;
        const int seconds = qEnvironmentVariableIntValue("QUORVEL_TEST_HANG_SECONDS", &ok);
        if (ok && seconds > 0)
            return seconds * 1000;
        return 30'000 * sanitizerSlowdown();
    }();
    return deadline;
}

// Runs the event loop until the condition holds or the deadline passes, pausing between looks.
// Answers whether the condition held.
template <typename Condition>
bool runEventsUntil(Condition condition, int timeoutMs = hangDeadlineMs(), int pauseMs = 1)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(pauseMs);
    }
    return true;
}

// The same for an assertion: when the deadline passes, the failure says what was awaited.
//     ASSERT_TRUE(eventually([&] { return model.isLoaded(); }, "the model to load"));
template <typename Condition>
::testing::AssertionResult eventually(Condition condition, std::string_view what, int timeoutMs = hangDeadlineMs())
{
    QElapsedTimer clock;
    clock.start();
    if (runEventsUntil(condition, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still waiting after " << clock.elapsed() / 1000.0 << " s for " << what;
}

// Runs the event loop for a span of time, for a wait that is about time itself: a timer's own
// period, or a span in which something must not happen. Never a wait for something to be ready.
inline void runEventsFor(int milliseconds)
{
    runEventsUntil([] { return false; }, milliseconds);
}

// Work handed to runInBackground comes back through a queued call on the application object:
// waits for the worker threads and runs those calls, again while the resumed coroutines start
// more, so that no coroutine still waits on one when the test's objects go.
inline bool finishBackgroundWork(int timeoutMs = hangDeadlineMs())
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const QDeadlineTimer deadline(timeoutMs);
    do {
        if (!pool->waitForDone(int(deadline.remainingTime())))
            return false;
        QCoreApplication::processEvents();
    } while (pool->activeThreadCount() > 0);
    return true;
}

} // namespace quorvel::test

// Waits for a condition, written as an expression; a failure names the expression.
//     WAIT_UNTIL(view.rows() == 3);
#define WAIT_UNTIL(...) ASSERT_TRUE(::quorvel::test::eventually([&] { return bool(__VA_ARGS__); }, #__VA_ARGS__))
#define EXPECT_EVENTUALLY(...) EXPECT_TRUE(::quorvel::test::eventually([&] { return bool(__VA_ARGS__); }, #__VA_ARGS__))
