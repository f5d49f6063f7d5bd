#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace quorvel::bench {

// How long a view took to show its rows and the longest the event loop went unanswered meanwhile.
struct Shown {
    double ms = 0;
    double stallMs = 0;
};

// Posts `start` to the event loop, then runs the loop until `shown` holds and the posted paints
// are done. A precise 2 ms probe measures the gaps; the longest is the stall.
inline Shown measureShow(const std::function<void()>& start, const std::function<bool()>& shown,
                         int timeoutMs = 120'000)
{
    qint64 longest = 0;
    QElapsedTimer gap;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    QElapsedTimer clock;
    clock.start();
    gap.start();
    probe.start();
    QTimer::singleShot(0, start);
    // Sleeping between events, as the program's loop does (the probe wakes it): a loop that spins
    // is the scheduler's last choice on a busy machine, and its gaps would measure that.
    while (!shown() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    longest = std::max(longest, gap.elapsed());
    probe.stop();
    return {ms, double(longest)};
}

// Runs the event loop for a while, so that a case starts from a quiet loop.
inline void settleFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Ours against the bare view: medians, and the ratios of the times to show and of the stalls (the
// bare view's taken as at least 1 ms).
struct Pair {
    std::vector<double> oursMs, oursStall, bareMs, bareStall;
    void add(Shown ours, Shown bare)
    {
        oursMs.push_back(ours.ms);
        oursStall.push_back(ours.stallMs);
        bareMs.push_back(bare.ms);
        bareStall.push_back(bare.stallMs);
    }
    void report(benchmark::State& state, const char* prefix = "") const
    {
        const std::string p(prefix);
        state.counters[p + "ours_ms"] = median(oursMs);
        state.counters[p + "bare_ms"] = median(bareMs);
        state.counters[p + "ours_stall_ms"] = median(oursStall);
        state.counters[p + "bare_stall_ms"] = median(bareStall);
        state.counters[p + "ratio"] = median(oursMs) / std::max(0.1, median(bareMs));
        state.counters[p + "stall_ratio"] = median(oursStall) / std::max(1.0, median(bareStall));
    }
};

} // namespace quorvel::bench
