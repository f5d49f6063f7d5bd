#pragma once

#include <cstdint>
#include <functional>

namespace quorvel {

// Where a child's descriptors (output pipes, standard input, pidfd) are watched and its events
// handled: the shared I/O thread, or the event loop of the thread that started the child. All
// handlers of one child run on its reactor's thread, one after another.
class ProcessReactor {
public:
    using Id = std::uint64_t;
    using Handler = std::function<void(std::uint32_t events)>;

    virtual ~ProcessReactor() = default;

    // Any thread. Posted tasks run on the reactor's thread, in order.
    virtual void post(std::function<void()> task) = 0;
    virtual bool isReactorThread() const = 0;
    // Runs at once when called on the reactor's thread, else posts.
    void runOrPost(std::function<void()> task)
    {
        if (isReactorThread())
            task();
        else
            post(std::move(task));
    }

    // Level-triggered watches (EPOLLIN, EPOLLOUT); handlers may unwatch themselves. The id comes
    // first so that its holder can store it before the handler can run; false (errno set) when the
    // watch cannot be made. Unwatching an unknown id does nothing.
    virtual Id newWatchId() = 0;
    virtual bool watch(Id id, int fd, std::uint32_t events, Handler handler) = 0;
    virtual void unwatch(Id id) = 0;
};

} // namespace quorvel
