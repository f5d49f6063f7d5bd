#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QString>

namespace quorvel::standin {

// The screen of a device type: its size in points, its scale and the radius of its rounded corners.
struct ScreenGeometry {
    QSize points;
    int scale = 1;
    double cornerRadius = 0; // points; 0: a rectangular screen

    bool operator==(const ScreenGeometry&) const = default;

    QSize pixelSize() const { return points * scale; }
    // The screen's outline drawn into rect, the corners scaled with rect's width.
    QPainterPath shape(const QRectF& rect) const;

    // By device type identifier; an unknown type gets a current phone's screen.
    static ScreenGeometry forDeviceType(const QString& identifier);
};

} // namespace quorvel::standin
