/*
 * Computes the split island's geometry as a function of progress from 0 to 3: a bubble leaves the
 * hub, detaches and grows into the tool panel. bubble() gives the frame and waist for a progress,
 * neck() builds the bridge to the hub from them, and the two shapes at the end combine these
 * pieces for drawing or return one for hit testing. Distances are measured from the hub edge, so
 * both edges share the same numbers.
 */
#include "toolbar/SplitIslandShape.h"

#include "toolbar/SideIslandShape.h"

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

// The x of a point at distance d from the hub edge.
double fromHub(const QRectF& rect, HorizontalEdge hubEdge, double d)
{
    return hubEdge == HorizontalEdge::leading ? rect.left() + d : rect.right() - d;
}

double expandedHeight(const QRectF& rect, std::optional<double> bubbleHeight)
{
    // Leaves 4 free above and below. In a rectangle 400 high, a wanted height of 300 is kept,
    // while 500 is cut to 392.
    const double available = rect.height() - 8;
    return bubbleHeight ? std::min(available, *bubbleHeight) : available;
}

} // namespace

QRectF SplitIslandGeometry::hubFrame(const QRectF& rect, HorizontalEdge hubEdge)
{
    const double x = hubEdge == HorizontalEdge::leading ? rect.left() : rect.right() - 40;
    return QRectF(x, rect.center().y() - 24, 40, 48);
}

QRectF SplitIslandGeometry::expandedBubbleFrame(const QRectF& rect, HorizontalEdge hubEdge,
                                                std::optional<double> bubbleHeight)
{
    const double height = expandedHeight(rect, bubbleHeight);
    const double x = hubEdge == HorizontalEdge::leading ? rect.left() + 50 : rect.right() - 98;
    return QRectF(x, rect.center().y() - height / 2, 48, height);
}

SplitIslandGeometry::Bubble SplitIslandGeometry::bubble(double progress, const QRectF& rect, HorizontalEdge hubEdge,
                                                        std::optional<double> bubbleHeight)
{
    // NaN would pass through clamp and fail both comparisons below, ending in the last phase with
    // a NaN frame; it counts as collapsed instead.
    const double p = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 3.0);
    double d = 0, w = 0, h = 0, e = 0;
    // Each phase starts with the values the previous one ends on, so nothing jumps: at 1 both give
    // distance 70, size 34 and waist 14; at 2 both give distance 74, size 36 and waist 0. Keep
    // this when changing a number.
    if (p <= 1) {
        const double t = p;
        d = 20 + 50 * t;
        w = 40 - 6 * t;
        h = 38 - 4 * t;
        e = 38 - 24 * t;
    } else if (p <= 2) {
        const double u = p - 1;
        // The waist closes early, at progress 1.8, before the bubble has finished moving away.
        const double s = std::min(1.0, 1.25 * u);
        d = 70 + 4 * u;
        w = 34 + 2 * u;
        h = 34 + 2 * u;
        e = 14 - 14 * s;
    } else {
        const double v = p - 2;
        d = 74;
        // At progress 3 the width is 48 around distance 74, that is 50 to 98, the same as
        // expandedBubbleFrame().
        w = 36 + 12 * v;
        h = 36 + v * (expandedHeight(rect, bubbleHeight) - 36);
        e = 0;
    }
    const double cx = fromHub(rect, hubEdge, d);
    const double cy = rect.center().y();
    return {QRectF(cx - w / 2, cy - h / 2, w, h), e};
}

std::optional<QPainterPath> SplitIslandGeometry::neck(double progress, const QRectF& rect, HorizontalEdge hubEdge,
                                                      std::optional<double> bubbleHeight)
{
    const Bubble shape = bubble(progress, rect, hubEdge, bubbleHeight);
    const QRectF hub = hubFrame(rect, hubEdge);
    const double e = shape.waist;
    // No bridge once the waist is nearly closed, nor while the bubble still sits on the hub, as at
    // progress 0, where both centres lie 20 from the edge.
    if (e <= 0.5 || std::abs(shape.frame.center().x() - hub.center().x()) <= 1)
        return std::nullopt;
    const QRectF anchor = hub.adjusted(0, 5, 0, -5);
    const double a = anchor.center().x();
    const double b = shape.frame.center().x();
    const double ha = anchor.height() / 2;
    const double hb = shape.frame.height() / 2;
    const double m = (a + b) / 2;
    // Chosen so that the curves are exactly e apart halfway. At progress 1, ha is 19, hb 17 and e
    // 14, so k is -4; each curve's middle lies 19/4 - 4/2 + 17/4 = 7 from the centre line.
    const double k = e - (ha + hb) / 2;
    const double midY = rect.center().y();
    QPainterPath path;
    path.moveTo(a, midY - ha);
    path.quadTo(QPointF(m, midY - k), QPointF(b, midY - hb));
    path.lineTo(b, midY + hb);
    path.quadTo(QPointF(m, midY + k), QPointF(a, midY + ha));
    path.closeSubpath();
    return path;
}

QPainterPath SplitIslandGeometry::bubbleOutline(const QRectF& frame)
{
    const double radius = std::min(frame.width(), frame.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    return path;
}

std::optional<double> SplitIslandGeometry::bubbleHeight(double toolColumnHeight)
{
    if (toolColumnHeight <= 0)
        return std::nullopt;
    // At least 48, the grown bubble's width, so the shortest one is a circle: 30.2 gives 48, and
    // 300.2 gives 301.
    return std::max(48.0, std::ceil(toolColumnHeight));
}

QPainterPath SplitIslandShape::path(const QRectF& rect) const
{
    QPainterPath outline = SideIslandShape{hubEdge, 5}.path(SplitIslandGeometry::hubFrame(rect, hubEdge));
    // United into one path, so that the border stroke follows the outer contour and not the
    // overlapping edges inside.
    outline = outline.united(
        SplitIslandGeometry::bubbleOutline(SplitIslandGeometry::bubble(progress, rect, hubEdge, bubbleHeight).frame));
    if (const auto neck = SplitIslandGeometry::neck(progress, rect, hubEdge, bubbleHeight))
        outline = outline.united(*neck);
    return outline;
}

QPainterPath SplitIslandHitShape::path(const QRectF& rect) const
{
    if (piece == Piece::bubble)
        return SplitIslandGeometry::bubbleOutline(
            SplitIslandGeometry::bubble(progress, rect, hubEdge, bubbleHeight).frame);
    return SplitIslandGeometry::neck(progress, rect, hubEdge, bubbleHeight).value_or(QPainterPath());
}

} // namespace quorvel
