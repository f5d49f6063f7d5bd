#pragma once

#include "tools/location/LocationRoute.h"

#include <QList>
#include <QPointF>
#include <QWidget>

namespace quorvel {

// The outline of a route in a 96-point strip: a line per segment, a green start and a red end,
// fitted into a centred square that keeps the ground's proportions.
class LocationRoutePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 96;
    static constexpr qint64 pointBudget = 400;

    explicit LocationRoutePreview(LocationRoute route, QWidget* parent = nullptr);

    const LocationRoute& route() const { return m_route; }

    // Per segment, its points in the unit square (x eastward, y southward), thinned to about
    // `maximumPoints` over the route with each segment's last point kept.
    static QList<QList<QPointF>> project(const LocationRoute& route, qint64 maximumPoints);
    // The drawing square of a canvas: its side is the shorter side less 16, centred; empty when that
    // is not positive.
    static QRectF drawingSquare(const QSizeF& canvas);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LocationRoute m_route;
};

} // namespace quorvel
