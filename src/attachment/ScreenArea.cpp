/*
 * Finds and checks places for windows on the displays, in the y-up space that cocoaFrame turns
 * Qt's rectangles into. ScreenArea::current reads the screens afresh, and the frame functions work
 * on the areas or bounds handed to them, with nothing kept between calls. bestMatch is the shared
 * choice of display, both for looking up a QScreen and for placing a window beside the attached
 * ones. It is given whole screen frames, while the room for placing is measured in the visible
 * frame.
 */
#include "ScreenArea.h"

#include "attachment/CocoaFrame.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>

namespace quorvel {

namespace {

// FNV-1a of the output name: the same display keeps its number across launches.
std::uint32_t displayNumber(const QString& name)
{
    if (name.isEmpty())
        return 0;
    std::uint32_t hash = 2166136261u;
    for (const char byte : name.toUtf8()) {
        // The cast keeps a byte above 127 from being sign-extended where char is signed, which
        // would change the upper bits of the hash.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619u;
    }
    return hash;
}

// The smallest rectangle with whole-point edges that holds the rectangle.
Rect integral(const Rect& rect)
{
    if (rect.isNull())
        return rect;
    // The edges are rounded, not the size: 10.4 to 30.6 becomes 10 to 31, so the width grows from
    // 20.2 to 21 and nothing is cut off.
    const double x1 = std::floor(rect.minX());
    const double y1 = std::floor(rect.minY());
    const double x2 = std::ceil(rect.maxX());
    const double y2 = std::ceil(rect.maxY());
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

} // namespace

std::vector<ScreenArea> ScreenArea::current()
{
    std::vector<ScreenArea> areas;
    if (!qGuiApp)
        return areas;
    for (QScreen* screen : QGuiApplication::screens())
        areas.push_back({displayNumber(screen->name()), cocoaFrame(QRectF(screen->geometry())),
                         cocoaFrame(QRectF(screen->availableGeometry()))});
    return areas;
}

std::optional<std::size_t> ScreenArea::bestMatch(const Rect& rect, const std::vector<Rect>& candidates)
{
    if (candidates.empty())
        return std::nullopt;
    double bestArea = -1;
    std::size_t best = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Rect overlap = rect.intersection(candidates[i]);
        if (!overlap.isNull()) {
            const double area = overlap.width() * overlap.height();
            if (bestArea < area) {
                bestArea = area;
                best = i;
            }
        } else if (bestArea < 0) {
            bestArea = 0;
            best = i;
        }
    }
    // An overlap of zero area is no match; the choice then falls to the distance between centres.
    if (bestArea > 0)
        return best;

    best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const double distance = std::hypot(rect.midX() - candidates[i].midX(), rect.midY() - candidates[i].midY());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

QScreen* screenContainingMostOf(const Rect& rect)
{
    if (!qGuiApp)
        return nullptr;
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<Rect> frames;
    for (QScreen* screen : screens)
        frames.push_back(cocoaFrame(QRectF(screen->geometry())));
    // The frames were filled in the order of the screens, so an index into one holds for the
    // other.
    const auto index = ScreenArea::bestMatch(rect, frames);
    return index ? screens.at(qsizetype(*index)) : nullptr;
}

// With bounds from 0 to 1000, a rectangle 300 wide at 900 moves to 700, and one at -50 moves to 0.
// The upper limit is applied last, which is harmless to the lower one because the size fits.
Rect clampedFrame(const Rect& rect, const Rect& bounds)
{
    const double width = rect.width();
    const double height = rect.height();
    const double x =
        width <= bounds.width() ? std::min(std::max(rect.minX(), bounds.minX()), bounds.maxX() - width) : bounds.minX();
    const double y = height <= bounds.height() ? std::min(std::max(rect.minY(), bounds.minY()), bounds.maxY() - height)
                                               : bounds.minY();
    return Rect(x, y, width, height);
}

bool isUsableWindowFrame(const Rect& frame, const std::vector<ScreenArea>& screens)
{
    if (!(frame.width() > 0 && frame.height() > 0))
        return false;
    const double area = frame.width() * frame.height();
    // With y going up, the title strip hangs down from maxY. At least 20 of its 28 points in
    // height must show, and 120 in width or the whole width of a narrower frame.
    const Rect strip(frame.minX(), frame.maxY() - 28, frame.width(), 28);
    bool mostlyOnScreen = false;
    bool titleReachable = false;
    for (const ScreenArea& screen : screens) {
        const Rect overlap = screen.visibleFrame.intersection(frame);
        // One screen must hold the 60 percent by itself, so a frame split evenly between two
        // fails. The title may be reachable on another screen than that one.
        if (!overlap.isNull() && overlap.width() * overlap.height() >= 0.6 * area)
            mostlyOnScreen = true;
        const Rect stripOverlap = screen.visibleFrame.intersection(strip);
        if (!stripOverlap.isNull() && stripOverlap.height() >= 20
            && stripOverlap.width() >= std::min(frame.width(), 120.0))
            titleReachable = true;
    }
    return mostlyOnScreen && titleReachable;
}

std::optional<FrameBesideAttachedWindows> frameBesideAttachedWindows(double width, double height, double minimumWidth,
                                                                     double gap,
                                                                     const std::vector<Rect>& attachedFrames,
                                                                     const std::vector<ScreenArea>& screens)
{
    Rect united = Rect::null();
    for (const Rect& frame : attachedFrames) {
        if (!frame.isNull() && !frame.isEmpty())
            united = united.united(frame);
    }
    if (united.isNull())
        return std::nullopt;

    std::vector<Rect> screenFrames;
    for (const ScreenArea& screen : screens)
        screenFrames.push_back(screen.frame);
    const auto index = ScreenArea::bestMatch(united, screenFrames);
    if (!index)
        return std::nullopt;
    const Rect visible = screens[*index].visibleFrame;
    if (!(visible.width() > 0 && visible.height() > 0))
        return std::nullopt;

    const double h = std::min(visible.height(), height);
    // With visible y from 0 to 900 and a height of 600, attached windows reaching up to 800 give y
    // 200; reaching only to 500 they would give -100, which is raised to 0.
    const double y = std::min(visible.maxY() - h, std::max(united.maxY() - h, visible.minY()));
    // The full width is tried on the right, then on the left, then a reduced width on the roomier
    // side if the minimum fits there. With visible x from 0 to 1440, attached windows from 400 to
    // 1000 and a gap of 10, right is 430 and left 390: a width of 400 goes to x 1010, and 500 with
    // a minimum of 300 shrinks to 430.
    const double right = visible.maxX() - (united.maxX() + gap);
    const double left = (united.minX() - gap) - visible.minX();

    double x = 0;
    double w = width;
    auto side = FrameBesideAttachedWindows::Side::right;
    if (width <= right) {
        x = united.maxX() + gap;
    } else if (width <= left) {
        x = united.minX() - gap - width;
        side = FrameBesideAttachedWindows::Side::left;
    } else if (std::min(visible.width(), minimumWidth) <= std::max(right, left)) {
        if (left <= right) {
            x = united.maxX() + gap;
            w = right;
        } else {
            x = united.minX() - gap - left;
            w = left;
            side = FrameBesideAttachedWindows::Side::left;
        }
    } else {
        // No room beside them: the window overlaps the attached ones.
        w = std::min(visible.width(), width);
        // It stands against the screen edge on the roomier side: in the example above, a width of
        // 500 with a minimum of 450 lands at 1440 - 500 = 940.
        x = left <= right ? visible.maxX() - w : visible.minX();
        side = FrameBesideAttachedWindows::Side::withinScreen;
    }
    // Rounding outwards can pass a fractional visible edge, so the result is cut back to it.
    return FrameBesideAttachedWindows{integral(Rect(x, y, w, h)).intersection(visible), side};
}

} // namespace quorvel
