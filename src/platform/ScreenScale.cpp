/*
 * Turns window frames in X server pixels into Qt's device-independent pixels. Qt's screens are
 * first copied into plain values; the conversion then picks one of them for a frame and scales the
 * frame about that screen's top-left.
 */
#include "ScreenScale.h"

#include <QGuiApplication>
#include <QScreen>

namespace quorvel {

Rect ScreenScale::nativeGeometry() const
{
    // Only the size is scaled: 1920 × 1080 at ratio 2 becomes 3840 × 2160 from the same corner.
    return Rect(geometry.origin, Size{geometry.width() * devicePixelRatio, geometry.height() * devicePixelRatio});
}

std::vector<ScreenScale> qtScreenScales()
{
    std::vector<ScreenScale> screens;
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        screens.push_back(
            {Rect(geometry.x(), geometry.y(), geometry.width(), geometry.height()), screen->devicePixelRatio()});
    }
    return screens;
}

Rect deviceIndependentFrame(const Rect& nativeFrame, const std::vector<ScreenScale>& screens)
{
    if (screens.empty() || nativeFrame.isNull())
        return nativeFrame;
    const Rect frame = nativeFrame.standardized();
    const ScreenScale* chosen = nullptr;
    for (const ScreenScale& screen : screens) {
        if (screen.nativeGeometry().contains(frame.origin)) {
            chosen = &screen;
            break;
        }
    }
    if (!chosen) {
        // A window pushed past a screen's edge: its top-left lies off every screen.
        double largest = 0;
        // The first screen stays chosen when no overlap has an area; on equal areas the earlier
        // screen wins.
        chosen = &screens.front();
        for (const ScreenScale& screen : screens) {
            const Rect overlap = screen.nativeGeometry().intersection(frame);
            if (!overlap.isNull() && overlap.width() * overlap.height() > largest) {
                largest = overlap.width() * overlap.height();
                chosen = &screen;
            }
        }
    }
    // A ratio of zero or less would break the division, so it counts as 1.
    const double ratio = chosen->devicePixelRatio > 0 ? chosen->devicePixelRatio : 1;
    const Point origin = chosen->geometry.origin;
    // With a screen at x 1920 and ratio 2, a frame at x 2120, 800 wide, comes out at 1920 + 200 /
    // 2 = 2020, 400 wide.
    return Rect(origin.x + (frame.minX() - origin.x) / ratio, origin.y + (frame.minY() - origin.y) / ratio,
                frame.width() / ratio, frame.height() / ratio);
}

} // namespace quorvel
