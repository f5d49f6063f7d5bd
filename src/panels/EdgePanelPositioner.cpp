/*
 * Places a panel of known size to the left or right of a target rectangle, and rounds rectangles
 * and points to whole coordinates. Both candidate frames are built first, a side is picked by
 * horizontal fit, and the winner is then clamped, so the returned side tells which candidate the
 * frame came from.
 */
#include "EdgePanelPositioner.h"

#include "attachment/ScreenArea.h"

#include <cmath>

namespace quorvel {

EdgePanelPositioner::Position EdgePanelPositioner::position(const Rect& target, Size panelSize,
                                                            const Rect& visibleFrame, Placement preferred, double gap)
{
    const double w = panelSize.width;
    const double h = panelSize.height;
    const double y = target.midY() - h / 2;
    const Rect right(target.maxX() + gap, y, w, h);
    const Rect left(target.minX() - gap - w, y, w, h);
    // Only the horizontal extent decides; the clamp below takes care of the vertical one.
    const auto fits = [&](const Rect& candidate) {
        return visibleFrame.minX() <= candidate.minX() && candidate.maxX() <= visibleFrame.maxX();
    };
    const Placement other = preferred == Placement::left ? Placement::right : Placement::left;
    const auto candidate = [&](Placement side) {
        return side == Placement::left ? left : right;
    };
    Placement chosen = preferred;
    // With a visible frame from 0 to 1000, a target starting at 40, a width of 48 and a gap of 8,
    // left would start at -16, so right is taken if it ends by 1000.
    if (!fits(candidate(preferred)) && fits(candidate(other)))
        chosen = other;
    return {clampedFrame(candidate(chosen), visibleFrame), chosen};
}

Rect roundedFrame(const Rect& frame)
{
    // Origin and size round separately, so the far edge can shift: x 0.5 with width 10.5 ends at
    // 11 before and at 12 after.
    return Rect(std::round(frame.origin.x), std::round(frame.origin.y), std::round(frame.size.width),
                std::round(frame.size.height));
}

Point roundedPoint(Point point)
{
    return Point{std::round(point.x), std::round(point.y)};
}

Rect integralFrame(const Rect& frame)
{
    if (frame.isNull())
        return frame;
    const double x1 = std::floor(frame.minX());
    const double y1 = std::floor(frame.minY());
    const double x2 = std::ceil(frame.maxX());
    const double y2 = std::ceil(frame.maxY());
    // The size comes from the rounded edges: 10.4 to 20.2 becomes 10 to 21, width 11.
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

} // namespace quorvel
