/*
 * Collects tagged entries under one mutex and hands them over in bulk. Draining empties the list,
 * which arms the first-pending callback for the next append.
 */
#include "tools/console/PendingLogBuffer.h"

namespace quorvel {

void PendingLogBuffer::setOnFirstPending(std::function<void()> onFirstPending)
{
    std::lock_guard lock(m_lock);
    m_onFirstPending = std::move(onFirstPending);
}

void PendingLogBuffer::append(std::uint64_t generation, SimulatorLogEntry entry)
{
    std::lock_guard lock(m_lock);
    m_items.emplace_back(generation, std::move(entry));
    // The mutex is not recursive: a callback that called this buffer directly would deadlock, so
    // it should only post work elsewhere.
    if (m_items.size() == 1 && m_onFirstPending)
        m_onFirstPending();
}

QList<SimulatorLogEntry> PendingLogBuffer::drain(std::uint64_t generation)
{
    std::vector<std::pair<std::uint64_t, SimulatorLogEntry>> items;
    {
        std::lock_guard lock(m_lock);
        // Filtering and destroying dropped entries happen after the lock is released, so appends
        // are not held up.
        items.swap(m_items);
    }
    QList<SimulatorLogEntry> entries;
    entries.reserve(static_cast<qsizetype>(items.size()));
    for (auto& [itemGeneration, entry] : items)
        if (itemGeneration == generation)
            entries.push_back(std::move(entry));
    return entries;
}

} // namespace quorvel
