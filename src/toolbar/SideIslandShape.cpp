#include "toolbar/SideIslandShape.h"

#include <QTransform>

#include <algorithm>

namespace quorvel {

QPainterPath SideIslandShape::path(const QRectF& rect) const
{
    // Drawn for a leading hub edge; a trailing one mirrors it about the rectangle's centre.
    const double s = shoulder;
    const double x = rect.left();
    const double w = rect.width();
    const double top = rect.top() + s;
    const double bottom = rect.bottom() - s;
    const double r = std::max(0.0, std::min(w, bottom - top) / 2);

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(x, rect.top());
    path.quadTo(QPointF(x, top), QPointF(x + s, top));
    path.lineTo(x + w - r, top);
    // Qt's angles run anticlockwise as seen on screen, from three o'clock.
    path.arcTo(QRectF(x + w - 2 * r, top, 2 * r, 2 * r), 90, -90);
    path.arcTo(QRectF(x + w - 2 * r, bottom - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(x + s, bottom);
    path.quadTo(QPointF(x, bottom), QPointF(x, rect.bottom()));
    path.closeSubpath();

    if (hubEdge == HorizontalEdge::leading)
        return path;
    const double centre = rect.center().x();
    return QTransform(-1, 0, 0, 1, 2 * centre, 0).map(path);
}

} // namespace quorvel
