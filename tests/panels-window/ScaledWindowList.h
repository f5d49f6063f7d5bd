#pragma once

// The window server's view of the windows on a scaled screen, for the scenarios that check where
// our windows show: frames as the window manager reports them, in Qt's pixels.

#include "XvfbSession.h"

#include "attachment/WindowSnapshot.h"
#include "platform/Geometry.h"
#include "platform/X11WindowList.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel::test {

// Where the window server shows a window, its frame included, in Qt's pixels (y down); nothing
// while unmapped. The list scales by no screen of Qt's: `ratio` is the screen's.
inline std::optional<Rect> shownBoundsAtRatio(X11WindowList& list, std::uint32_t window, double ratio)
{
    const auto entry = list.describeWindow(window);
    if (!entry || !entry->isOnScreen.value_or(false) || !entry->bounds)
        return std::nullopt;
    const Rect& b = *entry->bounds;
    return Rect(b.minX() / ratio, b.minY() / ratio, b.width() / ratio, b.height() / ratio);
}

// The simulator stand-in's device window once it shows (at least 150 × 100 of Qt's pixels); 0 when
// none showed before the deadline.
inline std::uint32_t shownDeviceWindow(X11WindowList& list, double ratio)
{
    std::uint32_t device = 0;
    spinUntil([&] {
        for (const WindowListEntry& entry : list.allWindows().value_or(std::vector<WindowListEntry>{})) {
            if (entry.ownerBundleID == simulatorBundleID && entry.isOnScreen.value_or(false) && entry.bounds
                && entry.bounds->width() >= 150 * ratio && entry.bounds->height() >= 100 * ratio)
                device = entry.windowNumber.value_or(0);
        }
        return device != 0;
    });
    return device;
}

} // namespace quorvel::test
