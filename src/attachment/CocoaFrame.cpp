/*
 * Converts rectangles between the y-down and y-up screen spaces, with every overload ending in the
 * one flip by an explicit height.
 */
#include "CocoaFrame.h"

#include <QGuiApplication>
#include <QScreen>

namespace quorvel {

Rect cocoaFrame(const Rect& rect, std::optional<double> primaryScreenHeight)
{
    if (!primaryScreenHeight)
        return rect;
    const double width = rect.width();
    const double height = rect.height();
    // The height is subtracted because the origin moves to the opposite edge: on a screen 1000
    // high, minY 100 with height 300 becomes 600, and flipping 600 gives 100 again.
    return Rect(rect.minX(), *primaryScreenHeight - rect.minY() - height, width, height);
}

std::optional<double> primaryScreenHeight()
{
    if (!qGuiApp)
        return std::nullopt;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return std::nullopt;
    return screens.first()->geometry().height();
}

Rect cocoaFrame(const Rect& quartzFrame)
{
    return cocoaFrame(quartzFrame, primaryScreenHeight());
}

Rect cocoaFrame(const QRectF& qtGlobalRect)
{
    return cocoaFrame(Rect(qtGlobalRect.x(), qtGlobalRect.y(), qtGlobalRect.width(), qtGlobalRect.height()));
}

QRectF qtGlobalRect(const Rect& cocoa)
{
    const Rect flipped = cocoaFrame(cocoa);
    return QRectF(flipped.minX(), flipped.minY(), flipped.width(), flipped.height());
}

} // namespace quorvel
