#pragma once

#include "process/ProcessReactor.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvel {

// The one I/O thread shared by children whose starter has no event loop of its own (and by every
// long-running child): an epoll loop over output pipes, standard-input pipes and pidfds, plus the
// time-out and kill timers of every child. Created on first use, never torn down, so a child still
// running at exit never finds its reader gone.
//
// A child whose lines are handed over as they come gets a loop of its own instead (dedicated()):
// its callbacks may parse every line, and a busy child must not slow the shared loop's others.
class ProcessIOLoop final : public ProcessReactor {
public:
    static ProcessIOLoop& shared();
    // A loop on a thread of its own, or null when the system has no descriptors to spare. The thread
    // ends, and the loop with it, once release() was called and no watch is left; until then the
    // thread keeps it.
    static std::shared_ptr<ProcessIOLoop> dedicated();
    ~ProcessIOLoop() override;
    // Any thread, once: its owner needs it no more.
    void release();

    ProcessIOLoop(const ProcessIOLoop&) = delete;
    ProcessIOLoop& operator=(const ProcessIOLoop&) = delete;

    // Any thread. Posted tasks run in order, before the timers that fall due in the same turn.
    void post(std::function<void()> task) override;
    bool isReactorThread() const override { return isLoopThread(); }
    bool isLoopThread() const { return std::this_thread::get_id() == m_threadId; }

    // Any thread. A negative delay counts as 0. Cancelling a timer that already ran does nothing.
    Id schedule(double seconds, std::function<void()> task);
    void cancelTimer(Id id);

    // Any thread; see ProcessReactor.
    Id newWatchId() override { return m_nextWatchId.fetch_add(1); }
    bool watch(Id id, int fd, std::uint32_t events, Handler handler) override;
    void unwatch(Id id) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Watch {
        int fd;
        Handler handler;
    };

    explicit ProcessIOLoop(bool dedicated);
    void startThread(std::function<void()> body);
    void run();
    bool shouldEnd();
    void wake();
    int waitMilliseconds();
    void runPosted();
    void runDueTimers();

    const bool m_dedicated;
    int m_epoll = -1;
    int m_wakeFd = -1;
    std::thread::id m_threadId;

    std::atomic<Id> m_nextWatchId = 1;

    std::mutex m_mutex; // guards everything below
    std::unordered_map<Id, std::shared_ptr<Watch>> m_watches;
    Id m_nextTimerId = 1;
    std::vector<std::function<void()>> m_posted;
    std::map<std::pair<Clock::time_point, Id>, std::function<void()>> m_timers;
    std::unordered_map<Id, Clock::time_point> m_timerDeadlines;
    bool m_released = false;
};

} // namespace quorvel
