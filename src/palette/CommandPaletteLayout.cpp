#include "palette/CommandPaletteLayout.h"

#include "attachment/ScreenArea.h"

#include <algorithm>
#include <cmath>

namespace quorvel::CommandPaletteLayout {

Rect frame(const Rect& v)
{
    const double w = std::min(v.width(), width);
    // On a low screen no more than two thirds of its height, so that the palette does not cover
    // the whole screen, mostly with an empty list.
    const double h = std::min({v.height(), height, std::max(minimumHeight, std::round(v.height() * 2 / 3))});
    const double x0 = v.midX() - w / 2;
    const double x = std::min(v.maxX() - w, std::max(v.minX(), x0));
    const double y0 = v.midY() + 0.1 * v.height() - h / 2;
    const double y = std::min(v.maxY() - h, std::max(v.minY(), y0));
    // Halves away from zero.
    return Rect(std::round(x), std::round(y), w, h);
}

std::optional<Rect> visibleFrame(const Rect& reference, const std::vector<Screen>& screens)
{
    std::vector<Rect> frames;
    frames.reserve(screens.size());
    for (const Screen& screen : screens)
        frames.push_back(screen.frame);
    const auto best = ScreenArea::bestMatch(reference, frames);
    if (!best)
        return std::nullopt;
    return screens[*best].visibleFrame;
}

} // namespace quorvel::CommandPaletteLayout
