#pragma once

#include "RunEventsUntil.h"

#include "tools/screenshot-sessions/ScreenshotSessionClock.h"
#include "tools/screenshot-sessions/ScreenshotSessionController.h"
#include "tools/screenshot-sessions/SimulatorDisplaySource.h"

#include "SelectionTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QThreadPool>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <limits>

namespace quorvel::test {

// The simulator the scripted selection boots.
inline const QString scriptedPhone = QStringLiteral("D3A0C1E5-15F0-4C2B-9E61-0000000000B1");

// Counts a coroutine of the fakes below from its start to its end.
class RunningMark {
public:
    explicit RunningMark(int& count) : m_count(count) { ++m_count; }
    ~RunningMark() { --m_count; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    int& m_count;
};

// Virtual time: every sleep moves the uptime on at once and then yields to the event loop, so
// a test runs minutes of a session in milliseconds.
// A sleep that would pass `limit` waits until the test raises it.
class FakeSessionClock : public ScreenshotSessionClock {
public:
    double time = 1000;
    double limit = std::numeric_limits<double>::infinity();
    bool blocked = false; // a sleep waits for the limit
    std::vector<double> sleeps;
    int running = 0; // sleeps, observations and captures of the fakes not yet returned

    double uptime() const override { return time; }
    SessionDate now() const override { return {700000000 + time}; }
    QCoro::Task<void> sleep(double seconds, std::stop_token stop) override
    {
        const RunningMark mark(running);
        sleeps.push_back(seconds);
        auto passing = pass(seconds, stop);
        co_await passing;
    }
    // Moves time on once the limit allows, then yields to the event loop.
    QCoro::Task<void> pass(double seconds, std::stop_token stop)
    {
        while (time + seconds > limit + 1e-9 && !stop.stop_requested()) {
            blocked = true;
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        }
        if (!stop.stop_requested())
            time += seconds;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
};

// The simulator screen as a test scripts it. Every operation yields to the event loop first.
class FakeDisplaySource : public SimulatorDisplaySource {
public:
    using Observation = std::expected<VisualFrame, DisplaySourceError>;

    explicit FakeDisplaySource(FakeSessionClock& clock) : m_clock(clock) { }

    // What observation n (from 0) sees; by default the current `screen`.
    std::function<Observation(int n)> observe;
    VisualFrame screen;
    double observationCost = 0; // uptime an observation takes
    std::vector<double> observationStarts;

    // Full captures: a picture of this size written to the staging file, unless `captureFails`.
    QSize captureSize{390, 844};
    bool captureFails = false;
    bool holdCaptures = false; // a capture waits until this is false again
    int captureCalls = 0;
    int capturesReturned = 0;
    // The comparison frame of a capture; by default the screen as last observed when it was taken.
    std::function<std::optional<VisualFrame>()> compare;
    int removeObservationCalls = 0;

    QCoro::Task<Observation> observeFrame(QString, std::stop_token stop) override
    {
        const RunningMark mark(m_clock.running);
        const int n = int(observationStarts.size());
        observationStarts.push_back(m_clock.time);
        auto observing = m_clock.pass(observationCost, stop);
        co_await observing;
        if (stop.stop_requested())
            co_return std::unexpected(DisplaySourceError::Cancelled{});
        Observation observed = observe ? observe(n) : Observation(screen);
        if (observed)
            m_lastObserved = *observed;
        co_return observed;
    }

    QCoro::Task<std::expected<void, DisplaySourceError>> captureScreenshot(QString, QString file,
                                                                           std::stop_token) override
    {
        const RunningMark mark(m_clock.running);
        ++captureCalls;
        m_captured = m_lastObserved.value_or(screen);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        while (holdCaptures)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // Nothing below waits: once the test sees the count, the caller has dealt with the outcome.
        ++capturesReturned;
        if (captureFails)
            co_return std::unexpected(DisplaySourceError::CaptureFailed{});
        QImage picture(captureSize, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.save(file, "PNG");
        co_return std::expected<void, DisplaySourceError>{};
    }

    QCoro::Task<std::optional<VisualFrame>> comparisonFrame(QString, QString, std::stop_token) override
    {
        const RunningMark mark(m_clock.running);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return compare ? compare() : std::optional(m_captured);
    }

    void removeObservationDirectory() override { ++removeObservationCalls; }

private:
    FakeSessionClock& m_clock;
    VisualFrame m_captured;
    std::optional<VisualFrame> m_lastObserved;
};

// Runs the event loop until every sleep, observation and capture of the fakes has returned, and
// the background work too. Call it once the controller has gone or its session has ended: its
// loop then ends at its next step. A held capture is let go first.
inline bool finishSessionWork(FakeSessionClock& clock, FakeDisplaySource* source = nullptr)
{
    if (source)
        source->holdCaptures = false;
    const bool returned = runEventsUntil([&] { return clock.running == 0; }, hangDeadlineMs(), 0);
    return finishBackgroundWork() && returned;
}

inline VisualFrame uniformFrame(std::uint8_t level, int width = 80, int height = 160)
{
    return VisualFrame{.width = width, .height = height,
                       .luma = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, level)};
}

// A frame with a tenth of its comparison area in another grey: a different screen.
inline VisualFrame screenWithBlock(std::uint8_t level, std::uint8_t block)
{
    VisualFrame frame = uniformFrame(level);
    for (int y = 40; y < 60; ++y)
        for (int x = 10; x < 70; ++x)
            frame.luma[static_cast<std::size_t>(y) * frame.width + x] = block;
    return frame;
}

} // namespace quorvel::test
