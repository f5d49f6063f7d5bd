/*
 * Paints a route as a small outline in three steps. The coordinates are projected into a unit
 * square, a square is chosen inside the widget, and painting maps one onto the other, with the
 * lines first and the end markers above them. The projection is computed anew at each paint from
 * the route held by the widget, so a resize needs no cached state to be refreshed.
 */
#include "tools/location/LocationRoutePreview.h"

#include "ui-kit/PanelPieces.h"

#include "tools/location/LocationViewPieces.h"

#include "ui-kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace quorvel {

LocationRoutePreview::LocationRoutePreview(LocationRoute route, QWidget* parent)
    : QWidget(parent), m_route(std::move(route))
{
    setFixedHeight(stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Route outline: green start, red end"));
}

QList<QList<QPointF>> LocationRoutePreview::project(const LocationRoute& route, qint64 maximumPoints)
{
    const LocationRouteMetrics metrics(route);
    QList<QList<QPointF>> projected;
    // An empty result makes `paintEvent` draw the background alone.
    if (!metrics.bounds || metrics.pointCount < 1)
        return projected;
    const LocationRouteBounds& box = *metrics.bounds;
    // A degree of longitude shrinks with the cosine of the latitude. Around 60° the factor is 0.5,
    // so a box 2° wide and 1° high is square on the ground: `w` and `h` are both 1.
    const double c = std::cos((box.maxLatitude + box.minLatitude) * 0.5 * std::numbers::pi / 180);
    const double w = (box.maxLongitude - box.minLongitude) * c;
    const double h = box.maxLatitude - box.minLatitude;
    const double s = w <= h ? h : w;
    // All points lie on one spot, so dividing by `s` is impossible and each segment becomes a
    // single centred point. Empty segments stay empty, which keeps the indexes in step with the
    // route. The negated test also catches NaN.
    if (!(s > 0)) {
        for (const LocationRouteSegment& segment : route.segments)
            projected.append(segment.points.isEmpty() ? QList<QPointF>() : QList<QPointF>{QPointF(0.5, 0.5)});
        return projected;
    }
    // For 1000 points and a budget of 400, 2.5 rounds up to 3 and every third point is kept. The
    // lower limit of 2 prevents a division by zero.
    const auto stride =
        std::max<qint64>(1, qint64(std::ceil(double(metrics.pointCount) / double(std::max<qint64>(maximumPoints, 2)))));
    for (const LocationRouteSegment& segment : route.segments) {
        QList<QPointF> points;
        const qsizetype last = segment.points.size() - 1;
        for (qsizetype i = 0; i < segment.points.size(); ++i) {
            // The index starts again in each segment, so each keeps its first and last point; many
            // short segments can therefore exceed the budget.
            if (i % stride != 0 && i != last)
                continue;
            const LocationRoutePoint& point = segment.points[i];
            // Both axes divide by the larger span, and the shorter one is centred: with `w` 1 and
            // `h` 0.5, y runs from 0.25 in the north to 0.75 in the south.
            points.append(QPointF(((s - w) / 2 + c * (point.longitude - box.minLongitude)) / s,
                                  ((s - h) / 2 + (box.maxLatitude - point.latitude)) / s));
        }
        projected.append(points);
    }
    return projected;
}

// A canvas of 300 by 96 gives a side of 80 at (110, 8). The margin of 8 leaves room for markers of
// radius 4 on the edge.
QRectF LocationRoutePreview::drawingSquare(const QSizeF& canvas)
{
    const double side = std::min(canvas.width(), canvas.height()) - 16;
    if (side <= 0)
        return {};
    return QRectF((canvas.width() - side) / 2, (canvas.height() - side) / 2, side, side);
}

void LocationRoutePreview::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(background, Theme::withOpacity(Theme::color(HierarchicalStyle::quaternary, palette()), 0.4));

    const QRectF square = drawingSquare(QSizeF(size()));
    if (square.isEmpty())
        return;
    const auto place = [&](const QPointF& unit) {
        return QPointF(square.x() + square.width() * unit.x(), square.y() + square.height() * unit.y());
    };
    const QList<QList<QPointF>> segments = project(m_route, pointBudget);
    QPen line(PanelPieces::accent(this), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    line.setMiterLimit(10);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    for (const QList<QPointF>& points : segments) {
        // A single point makes no line, but it can still carry a marker below.
        if (points.size() < 2)
            continue;
        QPainterPath path(place(points.first()));
        for (qsizetype i = 1; i < points.size(); ++i)
            path.lineTo(place(points[i]));
        painter.drawPath(path);
    }
    const auto marker = [&](const QPointF& unit, const QColor& color) {
        const QPointF center = place(unit);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(center.x() - 4, center.y() - 4, 8, 8));
    };
    // Empty segments at either end of the route are skipped, so the markers sit on real points.
    const auto first =
        std::find_if(segments.begin(), segments.end(), [](const auto& points) { return !points.isEmpty(); });
    const auto last =
        std::find_if(segments.rbegin(), segments.rend(), [](const auto& points) { return !points.isEmpty(); });
    if (first != segments.end())
        marker(first->first(), Theme::color(NamedColor::green, palette()));
    // Drawn last, so on a route that ends where it starts the red marker covers the green one.
    if (last != segments.rend())
        marker(last->last(), Theme::color(NamedColor::red, palette()));
}

} // namespace quorvel

#include "moc_LocationRoutePreview.cpp"
