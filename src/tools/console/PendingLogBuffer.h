#pragma once

#include "tools/console/SimulatorLogEntry.h"

#include <QList>

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace quorvel {

// The hand-over between a log child's reader thread and the main thread: entries tagged with the
// generation of the stream that produced them. The lock is held only to append one entry or to
// swap the whole list out; no size limit, the flush interval keeps it short.
class PendingLogBuffer {
public:
    // Called, under the buffer's lock, by the first append after a drain, so that a quiet stream
    // wakes nobody; the reader's thread calls it.
    void setOnFirstPending(std::function<void()> onFirstPending);
    void append(std::uint64_t generation, SimulatorLogEntry entry);
    // Takes everything; returns the entries of this generation in arrival order, drops the rest.
    QList<SimulatorLogEntry> drain(std::uint64_t generation);

private:
    std::mutex m_lock;
    std::vector<std::pair<std::uint64_t, SimulatorLogEntry>> m_items;
    std::function<void()> m_onFirstPending;
};

} // namespace quorvel
