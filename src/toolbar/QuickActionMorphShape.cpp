/*
 * Builds the outline of the morph between a cell and its panel as a union of simple pieces.
 * parts() turns the progress into numbers: a pill up to 1, and beyond that a body with a waist.
 * neck() and path() both read those numbers, while cellPart() depends on the geometry alone and
 * joins the union at every progress. Nothing is cached, so each call computes its pieces afresh.
 */
#include "toolbar/QuickActionMorphShape.h"

#include "toolbar/SideIslandShape.h"

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

QuickActionMorphShape::Parts QuickActionMorphShape::parts() const
{
    // NaN is caught first because its comparisons are all false, so clamp would let it through.
    const double p = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 3.0);
    const QRectF& s = geometry.source;
    const QRectF& panel = geometry.panel;
    const double r = geometry.panelCornerRadius;

    Parts parts;
    parts.panelToRight = s.center().x() <= panel.center().x();
    parts.edgeX = parts.panelToRight ? panel.left() : panel.right();
    // The second bound wins for a panel under 48 pt tall.
    parts.anchorY = std::min(std::max(s.center().y(), panel.top() + 24), panel.bottom() - 24);
    const double neckHeight = 0.7 * s.height();

    if (p <= 1) {
        const QRectF inner = s.adjusted(0, 5, 0, -5);
        const double targetX = parts.panelToRight ? parts.edgeX + 20 : parts.edgeX - 20;
        // The head eases while height and centre move linearly: at p = 0.25 the head has covered
        // about 16% of its way, the height 25%.
        const double headX = inner.center().x() + smoothstep(p) * (targetX - inner.center().x());
        const double height = inner.height() + p * (neckHeight - inner.height());
        const double centreY = inner.center().y() + p * (parts.anchorY - inner.center().y());
        // The outer end stays fixed at the cell's far side and only the head moves. At p = 0 the
        // pill covers just the outer half of the cell.
        const double left = parts.panelToRight ? s.left() : headX;
        const double right = parts.panelToRight ? headX : s.right();
        parts.pill = QRectF(left, centreY - height / 2, right - left, height);
        return parts;
    }
    if (p <= 2) {
        const double t = smoothstep(p - 1);
        // The body starts as a stub 40 wide at the panel's near edge and grows to the full frame.
        // At p = 1.5, t is 0.5, so a panel 400 wide gives 40 + 0.5 * 360 = 220.
        const QRectF stem(parts.panelToRight ? panel.left() : panel.right() - 40, parts.anchorY - 0.35 * s.height(), 40,
                          neckHeight);
        parts.body = QRectF(stem.x() + t * (panel.x() - stem.x()), stem.y() + t * (panel.y() - stem.y()),
                            stem.width() + t * (panel.width() - stem.width()),
                            stem.height() + t * (panel.height() - stem.height()));
        parts.bodyCornerRadius = 0.35 * s.height() + t * (r - 0.35 * s.height());
        parts.waist = 0.56 * s.height() + t * (6 - 0.56 * s.height());
        return parts;
    }
    parts.body = panel;
    parts.bodyCornerRadius = r;
    // Goes on from the 6 reached at p = 2 down to 0. The neck is dropped once the waist is no more
    // than 0.5, at p of about 2.92.
    parts.waist = 6 * (3 - p);
    return parts;
}

QPainterPath QuickActionMorphShape::cellPart() const
{
    const bool panelToRight = geometry.source.center().x() <= geometry.panel.center().x();
    const SideIslandShape island{panelToRight ? HorizontalEdge::leading : HorizontalEdge::trailing, 5};
    QPainterPath outline = island.path(geometry.island);
    outline.setFillRule(Qt::WindingFill);
    QPainterPath cell;
    cell.addRect(geometry.source);
    return outline.intersected(cell);
}

std::optional<QPainterPath> QuickActionMorphShape::neck() const
{
    const Parts shape = parts();
    if (!shape.drawsNeck())
        return std::nullopt;
    const QRectF& s = geometry.source;
    const double cx = s.center().x();
    const double cy = s.center().y();
    const double hs = (s.height() - 10) / 2;
    const double hn = 0.7 * s.height() / 2;
    const double edgeX = shape.edgeX;
    const double anchorY = shape.anchorY;
    const double mx = (edgeX + cx) / 2;
    const double my = (anchorY + cy) / 2;
    const double w = *shape.waist;
    // Each curve passes through its middle point (mx, my -/+ w / 2).
    QPainterPath path;
    path.moveTo(cx, cy - hs);
    // A quadratic curve's midpoint is half the control point plus a quarter of each end, so the
    // control is twice the wanted point minus the mean of the ends. With ends 0 and 10 and a
    // wanted 8, it is 16 - 5 = 11. In x the wanted point is that mean already, so mx serves
    // unchanged.
    path.quadTo(QPointF(mx, 2 * (my - w / 2) - ((anchorY - hn) + (cy - hs)) / 2), QPointF(edgeX, anchorY - hn));
    path.lineTo(edgeX, anchorY + hn);
    path.quadTo(QPointF(mx, 2 * (my + w / 2) - ((anchorY + hn) + (cy + hs)) / 2), QPointF(cx, cy + hs));
    path.closeSubpath();
    return path;
}

QPainterPath QuickActionMorphShape::path() const
{
    const Parts shape = parts();
    QPainterPath result = cellPart();
    if (shape.pill)
        result = result.united(roundedRect(*shape.pill, std::min(shape.pill->width(), shape.pill->height()) / 2));
    if (shape.body)
        result = result.united(roundedRect(*shape.body, shape.bodyCornerRadius));
    if (const auto neckPath = neck())
        result = result.united(*neckPath);
    return result;
}

} // namespace quorvel
