/*
 * Measures how much of a window shows past the ones in front of it, and turns that into a yes or
 * no. The visibility test gets the stacked list, visibleFraction picks the covering windows from
 * it, and uncoveredArea works out what they leave free. The list must run from front to back,
 * since the entries before a window are taken as lying over it.
 */
#include "WindowOcclusion.h"

#include <algorithm>
#include <memory>

namespace quorvel {

namespace {

std::vector<double> cutLines(std::vector<double> lines)
{
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

} // namespace

double uncoveredArea(const Rect& target, const std::vector<Rect>& covering)
{
    std::vector<Rect> kept;
    for (const Rect& cover : covering) {
        const Rect part = target.intersection(cover);
        if (!part.isNull() && part.width() > 0 && part.height() > 0)
            kept.push_back(part);
    }
    if (kept.empty())
        return target.width() * target.height();

    std::vector<double> xs{target.minX(), target.maxX()};
    std::vector<double> ys{target.minY(), target.maxY()};
    for (const Rect& r : kept) {
        xs.push_back(r.minX());
        xs.push_back(r.maxX());
        ys.push_back(r.minY());
        ys.push_back(r.maxY());
    }
    xs = cutLines(std::move(xs));
    ys = cutLines(std::move(ys));
    if (xs.size() < 2)
        return 0;

    double area = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            // No edge runs through the inside of a cell, so its centre answers for all of it. With
            // a 10 by 10 target covered at full height from x 0 to 6 and from 4 to 8, the cell
            // from 8 to 10 is left, an area of 20; subtracting both covers would count the shared
            // part twice and give 0.
            const Point centre{(xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2};
            const bool covered =
                std::any_of(kept.begin(), kept.end(), [&](const Rect& r) { return r.contains(centre); });
            if (!covered)
                area += (xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
        }
    }
    return area;
}

std::optional<double> visibleFraction(std::uint32_t windowID, const std::vector<StackedWindow>& stacked,
                                      const QSet<std::int32_t>& ignoredOwners)
{
    const auto found = std::find_if(stacked.begin(), stacked.end(),
                                    [&](const StackedWindow& window) { return window.windowID == windowID; });
    if (found == stacked.end())
        return std::nullopt;
    const Rect frame = found->quartzFrame;
    const double area = frame.width() * frame.height();
    if (!(area > 0))
        return 0.0;
    std::vector<Rect> covering;
    for (auto it = stacked.begin(); it != found; ++it) {
        if (it->layer == 0 && it->alpha >= 0.05 && !ignoredOwners.contains(it->ownerPID))
            covering.push_back(it->quartzFrame);
    }
    return uncoveredArea(frame, covering) / area;
}

VisibilityTest makeMeaningfulVisibilityTest(std::function<std::optional<std::vector<StackedWindow>>()> stackedWindows,
                                            std::int32_t ownPID)
{
    struct Slot {
        bool filled = false;
        std::optional<std::vector<StackedWindow>> windows;
    };
    // Copies of the returned function share this slot and so one reading. The separate filled flag
    // makes a failed read count as done too, so it is not tried again; a new refresh needs a new
    // test.
    auto slot = std::make_shared<Slot>();
    return [slot, stackedWindows = std::move(stackedWindows), ownPID](const ClassifiedWindow& window) {
        if (!slot->filled) {
            slot->windows = stackedWindows ? stackedWindows() : std::nullopt;
            slot->filled = true;
        }
        if (!slot->windows)
            return true;
        const QSet<std::int32_t> ignored{ownPID, window.snapshot.ownerPID};
        const auto fraction = visibleFraction(window.snapshot.windowID, *slot->windows, ignored);
        // A window missing from a list that was read counts as not visible, unlike the case of an
        // unreadable list.
        return fraction && *fraction >= 0.1;
    };
}

} // namespace quorvel
