#pragma once

#include "platform/Geometry.h"

#include <QPointF>
#include <QRectF>
#include <QString>

class QWidget;

namespace quorvel {

// A widget that names its own coordinate space, so that gestures deep inside it report their
// locations there (the islands' "IslandPanel": origin at the top left, y down).
struct NamedCoordinateSpace {
    static void assign(QWidget* widget, const QString& name);
    // The nearest widget, from `from` upwards, that carries the name; none when no ancestor does.
    static QWidget* find(QWidget* from, const QString& name);
    // A location in `from`'s own coordinates, in the named space (unchanged when there is none).
    static Point location(QWidget* from, QPointF local, const QString& name);
};

// The views' space is Qt's (y down); these carry the models' rectangles and points across.
inline QRectF toQRectF(const Rect& rect)
{
    return QRectF(rect.minX(), rect.minY(), rect.width(), rect.height());
}
inline Rect toRect(const QRectF& rect)
{
    return Rect(rect.x(), rect.y(), rect.width(), rect.height());
}
inline QPointF toQPointF(Point point)
{
    return QPointF(point.x, point.y);
}
inline Point toPoint(QPointF point)
{
    return Point{point.x(), point.y()};
}

} // namespace quorvel
