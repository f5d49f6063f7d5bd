/*
 * Turns repeated readings of one window's bounds into a move, no change or a loss. The reader
 * supplies bounds only while the window passes its ownership and visibility checks, and the
 * follower compares each reading with the last frame it applied.
 */
#include "AttachmentGeometryFollower.h"

namespace quorvel {

CGWindowGeometryReader::CGWindowGeometryReader(WindowDescription describe) : m_describe(std::move(describe))
{ }

std::shared_ptr<CGWindowGeometryReader> CGWindowGeometryReader::x11(std::shared_ptr<X11WindowList> windowList)
{
    return std::make_shared<CGWindowGeometryReader>(
        [windowList](std::uint32_t windowID) { return windowList->describeWindow(windowID); });
}

std::optional<Rect> CGWindowGeometryReader::geometry(std::uint32_t windowID, std::int32_t expectedOwner) const
{
    const auto entry = m_describe ? m_describe(windowID) : std::nullopt;
    // A closed, minimised or hidden window, or a number now used by another process, is lost.
    if (!entry || entry->ownerPID != expectedOwner || !entry->bounds || !entry->isOnScreen.value_or(false))
        return std::nullopt;
    return entry->bounds;
}

AttachmentGeometryFollower::Outcome AttachmentGeometryFollower::observe(const std::optional<Rect>& reading, double time)
{
    if (!reading) {
        // lastFrame is kept, so a window that comes back at the same bounds reads as unchanged.
        mode = Mode::idle;
        return Lost{};
    }
    if (lastFrame && *reading == *lastFrame) {
        // With the last change at 10.0, an unchanged reading at 10.2 keeps tracking and one at
        // 10.4 ends it.
        if (mode == Mode::tracking && time - lastChange >= settleDelay)
            mode = Mode::idle;
        return Unchanged{};
    }
    mode = Mode::tracking;
    lastChange = time;
    lastFrame = reading;
    return Apply{*reading};
}

} // namespace quorvel
