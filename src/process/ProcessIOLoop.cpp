#include "process/ProcessIOLoop.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <utility>

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr ProcessIOLoop::Id wakeId = 0; // watch ids start at 1

[[noreturn]] void fatal(const char* what)
{
    std::perror(what);
    std::abort();
}

} // namespace

ProcessIOLoop& ProcessIOLoop::shared()
{
    // Leaked on purpose: the thread outlives static destruction.
    static ProcessIOLoop* loop = [] {
        auto* shared = new ProcessIOLoop(false);
        shared->startThread([shared] { shared->run(); });
        return shared;
    }();
    return *loop;
}

std::shared_ptr<ProcessIOLoop> ProcessIOLoop::dedicated()
{
    std::shared_ptr<ProcessIOLoop> loop(new ProcessIOLoop(true));
    if (loop->m_epoll < 0 || loop->m_wakeFd < 0)
        return nullptr;
    // The thread holds the loop until it ends, so it may end after every other holder has gone.
    loop->startThread([loop] { loop->run(); });
    return loop;
}

ProcessIOLoop::~ProcessIOLoop()
{
    if (m_epoll >= 0)
        ::close(m_epoll);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void ProcessIOLoop::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    wake();
}

bool ProcessIOLoop::shouldEnd()
{
    std::lock_guard lock(m_mutex);
    return m_dedicated && m_released && m_watches.empty() && m_posted.empty();
}

ProcessIOLoop::ProcessIOLoop(bool dedicated) : m_dedicated(dedicated)
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = wakeId;
    if (m_epoll >= 0 && m_wakeFd >= 0 && epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &event) == 0)
        return;
    // Without descriptors to spare a child's own loop is not made; the shared one is the program's.
    if (!dedicated)
        fatal("process I/O loop");
    if (m_epoll >= 0)
        ::close(std::exchange(m_epoll, -1));
}

void ProcessIOLoop::startThread(std::function<void()> body)
{
    // The loop thread takes no signals: process-directed ones go to the application's threads, and a
    // write to a pipe whose reader is gone can only fail with EPIPE here.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    // The id is known before the body runs: its handlers ask for it.
    std::promise<void> idKnown;
    std::thread thread([known = idKnown.get_future(), body = std::move(body)]() mutable {
        known.wait();
        auto run = std::move(body);
        run();
    });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    m_threadId = thread.get_id();
    pthread_setname_np(thread.native_handle(), m_dedicated ? "process-lines" : "process-io");
    thread.detach();
    idKnown.set_value();
}

void ProcessIOLoop::wake()
{
    const std::uint64_t one = 1;
    // EAGAIN means the counter is already non-zero: the loop will wake anyway.
    [[maybe_unused]] auto written = ::write(m_wakeFd, &one, sizeof one);
}

void ProcessIOLoop::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(task));
    }
    wake();
}

ProcessIOLoop::Id ProcessIOLoop::schedule(double seconds, std::function<void()> task)
{
    // Clamp so that a huge delay cannot overflow the clock.
    const double clamped = std::clamp(seconds, 0.0, 1e9);
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(clamped));
    Id id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextTimerId++;
        m_timers.emplace(std::pair{deadline, id}, std::move(task));
        m_timerDeadlines.emplace(id, deadline);
    }
    wake();
    return id;
}

void ProcessIOLoop::cancelTimer(Id id)
{
    std::function<void()> dropped; // destroyed outside the lock: it may own the last reference to anything
    std::lock_guard lock(m_mutex);
    const auto found = m_timerDeadlines.find(id);
    if (found == m_timerDeadlines.end())
        return;
    auto node = m_timers.extract(std::pair{found->second, id});
    m_timerDeadlines.erase(found);
    if (node)
        dropped = std::move(node.mapped());
}

bool ProcessIOLoop::watch(Id id, int fd, std::uint32_t events, Handler handler)
{
    epoll_event event{};
    event.events = events;
    event.data.u64 = id;
    std::lock_guard lock(m_mutex);
    // Registered before the fd is added, so the first event finds its handler.
    m_watches.emplace(id, std::make_shared<Watch>(Watch{fd, std::move(handler)}));
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) == 0)
        return true;
    const int error = errno;
    m_watches.erase(id);
    errno = error;
    return false;
}

void ProcessIOLoop::unwatch(Id id)
{
    std::shared_ptr<Watch> dropped; // released outside the lock: its handler may own the last reference
    std::lock_guard lock(m_mutex);
    const auto found = m_watches.find(id);
    if (found == m_watches.end())
        return;
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, found->second->fd, nullptr);
    dropped = std::move(found->second);
    m_watches.erase(found);
}

int ProcessIOLoop::waitMilliseconds()
{
    std::lock_guard lock(m_mutex);
    if (!m_posted.empty())
        return 0;
    if (m_timers.empty())
        return -1;
    const auto remaining = m_timers.begin()->first.first - Clock::now();
    if (remaining <= Clock::duration::zero())
        return 0;
    // Round up so that a timer never fires early.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    return static_cast<int>(std::min<long long>(ms, 24 * 3600 * 1000));
}

void ProcessIOLoop::runPosted()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_mutex);
        tasks.swap(m_posted);
    }
    for (auto& task : tasks)
        task();
}

void ProcessIOLoop::runDueTimers()
{
    const auto now = Clock::now();
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_timers.empty() || m_timers.begin()->first.first > now)
                return;
            auto node = m_timers.extract(m_timers.begin());
            m_timerDeadlines.erase(node.key().second);
            task = std::move(node.mapped());
        }
        task();
    }
}

void ProcessIOLoop::run()
{
    constexpr int maxEvents = 64;
    epoll_event events[maxEvents];
    for (;;) {
        const int count = epoll_wait(m_epoll, events, maxEvents, waitMilliseconds());
        if (count < 0 && errno != EINTR)
            fatal("process I/O loop: epoll_wait");
        for (int i = 0; i < count; ++i) {
            const Id id = events[i].data.u64;
            if (id == wakeId) {
                std::uint64_t value;
                [[maybe_unused]] auto got = ::read(m_wakeFd, &value, sizeof value);
                continue;
            }
            std::shared_ptr<Watch> watch;
            {
                // An earlier handler of this batch may have removed the watch.
                std::lock_guard lock(m_mutex);
                const auto found = m_watches.find(id);
                if (found == m_watches.end())
                    continue;
                watch = found->second;
            }
            watch->handler(events[i].events);
        }
        runPosted();
        runDueTimers();
        if (shouldEnd())
            return;
    }
}

} // namespace quorvel
