/*
 * Provides the session loop's time and a sleep on a Linux timer that goes on counting while the
 * computer is suspended. sleep() builds one awaitable, which arms the timer, suspends the
 * coroutine and resumes it on expiry or on a stop request. Both paths post the resumption to the
 * application object's event loop, so that loop has to be running. The callbacks hold the shared
 * state weakly, so a late one does nothing.
 */
#include "tools/screenshot-sessions/ScreenshotSessionClock.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <coroutine>
#include <memory>
#include <optional>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quorvel {

namespace {

// One wait: a CLOCK_BOOTTIME timer file watched on the main thread, or a stop request, whichever
// comes first. The waiting coroutine is always resumed from the event loop, once.
class BootClockSleep {
public:
    BootClockSleep(double seconds, std::stop_token stop) : m_state(std::make_shared<State>()), m_stop(std::move(stop))
    {
        m_state->fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_state->fd < 0)
            m_state->fallbackMilliseconds = static_cast<int>(std::ceil(seconds * 1000));
        // Rounded up because an all-zero it_value disarms a timerfd, and the wait would then not
        // end by itself. 0.25 s becomes tv_sec 0 and tv_nsec 250,000,000.
        const auto nanoseconds = static_cast<long long>(std::ceil(seconds * 1e9));
        itimerspec deadline{};
        deadline.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
        deadline.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
        if (m_state->fd >= 0 && ::timerfd_settime(m_state->fd, 0, &deadline, nullptr) != 0) {
            ::close(m_state->fd);
            m_state->fd = -1;
            m_state->fallbackMilliseconds = static_cast<int>(std::ceil(seconds * 1000));
        }
    }

    // A stop requested before the wait skips the suspension, so no notifier or timer is made.
    bool await_ready() const noexcept { return m_stop.stop_requested(); }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        m_state->waiter = waiter;
        const std::weak_ptr<State> state = m_state;
        if (m_state->fd >= 0) {
            m_state->notifier = std::make_unique<QSocketNotifier>(m_state->fd, QSocketNotifier::Read);
            QObject::connect(m_state->notifier.get(), &QSocketNotifier::activated, [state] {
                if (const auto alive = state.lock())
                    alive->resumeLater();
            });
        } else {
            m_state->timer = std::make_unique<QTimer>();
            m_state->timer->setSingleShot(true);
            QObject::connect(m_state->timer.get(), &QTimer::timeout, [state] {
                if (const auto alive = state.lock())
                    alive->resumeLater();
            });
            m_state->timer->start(m_state->fallbackMilliseconds);
        }
        // A stop may be requested on any thread; the resumption goes through the event loop.
        m_state->onStop.emplace(m_stop, [state] {
            // If the stop has already been requested, this runs at once inside emplace; queueing
            // keeps the coroutine from being resumed before await_suspend has returned.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [state] {
                    // The lock also keeps the state alive during the resumption, in which the
                    // coroutine may finish and drop its own reference.
                    if (const auto alive = state.lock())
                        alive->resume();
                },
                Qt::QueuedConnection);
        });
    }

    void await_resume() noexcept { }

private:
    struct State : std::enable_shared_from_this<State> {
        int fd = -1;
        int fallbackMilliseconds = 0;
        std::unique_ptr<QSocketNotifier> notifier;
        std::unique_ptr<QTimer> timer;
        std::coroutine_handle<> waiter;
        bool resumed = false;
        std::optional<std::stop_callback<std::function<void()>>> onStop;

        ~State()
        {
            // The notifier may be inside its own signal: let the event loop delete it.
            if (notifier)
                notifier.release()->deleteLater();
            if (timer)
                timer.release()->deleteLater();
            if (fd >= 0)
                ::close(fd);
        }
        void resumeLater()
        {
            // The timer file is not read, so it stays readable and an enabled notifier would go on
            // firing until the queued call runs.
            if (notifier)
                notifier->setEnabled(false);
            const std::weak_ptr<State> self = weak_from_this();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (const auto alive = self.lock())
                        alive->resume();
                },
                Qt::QueuedConnection);
        }
        void resume()
        {
            // Expiry and stop may both have queued a call; the first resumes the coroutine and the
            // second returns here.
            if (resumed || !waiter)
                return;
            resumed = true;
            if (notifier)
                notifier->setEnabled(false);
            waiter.resume();
        }
    };

    std::shared_ptr<State> m_state; // shared by the copies co_await makes
    std::stop_token m_stop;
};

} // namespace

double ContinuousScreenshotSessionClock::uptime() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

SessionDate ContinuousScreenshotSessionClock::now() const
{
    return SessionDate::now();
}

QCoro::Task<void> ContinuousScreenshotSessionClock::sleep(double seconds, std::stop_token stop)
{
    // Written this way round so that NaN returns at once too, like zero and negative values.
    if (!(seconds > 0))
        co_return;
    BootClockSleep sleeping(seconds, std::move(stop));
    co_await sleeping;
}

} // namespace quorvel
