#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

class QScreen;

namespace quorvel {

// One display, in the Mac's screen space (origin bottom left of the primary screen, y up).
struct ScreenArea {
    // A stable number for the display, derived from its output name; 0 when it has none.
    std::uint32_t displayID = 0;
    Rect frame;
    // The part not taken by panels and docks.
    Rect visibleFrame;

    bool operator==(const ScreenArea&) const = default;

    // One entry per screen, in Qt's order (the primary first); empty without screens.
    static std::vector<ScreenArea> current();

    // The candidate with the largest positive overlap (the first of equal ones); without any
    // positive overlap the one whose centre is nearest; nothing for an empty list.
    static std::optional<std::size_t> bestMatch(const Rect& rect, const std::vector<Rect>& candidates);
};

// The screen whose frame best matches the rectangle (Mac space); nothing without screens.
QScreen* screenContainingMostOf(const Rect& rect);

// The rectangle moved into the bounds; one wider (or taller) than the bounds is pinned to their
// left (or bottom) edge. The size never changes.
Rect clampedFrame(const Rect& rect, const Rect& bounds);

// Whether a remembered window frame may be used again: most of it on a screen's visible part and
// its title strip reachable.
bool isUsableWindowFrame(const Rect& frame, const std::vector<ScreenArea>& screens);

// Where a secondary window stands beside the attached windows.
struct FrameBesideAttachedWindows {
    enum class Side { right, left, withinScreen };
    Rect frame;
    Side side = Side::right;

    bool operator==(const FrameBesideAttachedWindows&) const = default;
};

// A frame for a secondary window that keeps clear of the attached windows on their screen,
// top-aligned with them; nothing without attached frames or a usable screen.
std::optional<FrameBesideAttachedWindows> frameBesideAttachedWindows(double width, double height, double minimumWidth,
                                                                     double gap,
                                                                     const std::vector<Rect>& attachedFrames,
                                                                     const std::vector<ScreenArea>& screens);

} // namespace quorvel
