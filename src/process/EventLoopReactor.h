#pragma once

#include "process/ProcessReactor.h"

#include <QObject>

#include <atomic>
#include <unordered_map>

class QSocketNotifier;

namespace quorvel {

// Watches children's descriptors with QSocketNotifiers on the main thread, so that a child started
// there is read and completed there too, without a hop through the I/O thread. Only for the main
// thread: its event loop lives as long as the program, so a watch can never outlive it.
class EventLoopReactor final : public ProcessReactor {
public:
    // The main thread's reactor; nothing before a QCoreApplication exists.
    static EventLoopReactor* mainThread();

    EventLoopReactor(const EventLoopReactor&) = delete;
    EventLoopReactor& operator=(const EventLoopReactor&) = delete;

    void post(std::function<void()> task) override;
    bool isReactorThread() const override;
    Id newWatchId() override { return m_nextWatchId.fetch_add(1); }
    // watch and unwatch on the reactor's thread only.
    bool watch(Id id, int fd, std::uint32_t events, Handler handler) override;
    void unwatch(Id id) override;

private:
    EventLoopReactor();

    QObject m_context; // lives on the main thread; posted tasks run in its name
    std::atomic<Id> m_nextWatchId = 1;
    std::unordered_map<Id, QSocketNotifier*> m_notifiers;
};

} // namespace quorvel
