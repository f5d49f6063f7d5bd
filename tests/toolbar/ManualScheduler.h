#pragma once

#include "toolbar/ToolbarScheduler.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace quorvel::test {

// A scheduler on a virtual clock: steps run only when the test says, in the order they fall due,
// and each step's requested delay is recorded.
class ManualScheduler {
public:
    struct Step {
        double delay;
        double due;
        std::function<void()> action;
    };

    ToolbarScheduler scheduler()
    {
        auto state = m_state;
        return {[state](double delay, std::function<void()> action) {
            state->delays.push_back(delay);
            state->queue.push_back({delay, state->now + delay, std::move(action)});
        }};
    }

    // Runs the step that falls due first (the earliest scheduled among equals); false when none.
    bool runNext()
    {
        auto& queue = m_state->queue;
        if (queue.empty())
            return false;
        auto next = queue.begin();
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (it->due < next->due - 1e-9)
                next = it;
        }
        Step step = std::move(*next);
        queue.erase(next);
        m_state->now = std::max(m_state->now, step.due);
        step.action();
        return true;
    }

    // Runs every step due up to now + seconds, then moves the clock there.
    void advanceBy(double seconds)
    {
        const double until = m_state->now + seconds + 1e-9;
        while (true) {
            const auto& queue = m_state->queue;
            bool any = false;
            for (const auto& step : queue)
                any = any || step.due <= until;
            if (!any)
                break;
            runNext();
        }
        m_state->now = std::max(m_state->now, until - 1e-9);
    }

    void runAll()
    {
        while (runNext()) { }
    }

    double now() const { return m_state->now; }
    std::size_t pendingCount() const { return m_state->queue.size(); }
    const std::vector<double>& delays() const { return m_state->delays; }
    void clearDelays() { m_state->delays.clear(); }

private:
    struct State {
        double now = 0;
        std::vector<Step> queue;
        std::vector<double> delays;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace quorvel::test
