/*
 * Looks up a device type's screen in a fixed table and builds its outline for drawing at whatever
 * size the caller's rectangle has.
 */
#include "ScreenGeometry.h"

namespace quorvel::standin {

QPainterPath ScreenGeometry::shape(const QRectF& rect) const
{
    QPainterPath path;
    // The radius follows the width: 55 points on a 393-point screen become 27.5 in a rectangle
    // 196.5 wide. A geometry without a width gets square corners instead of a division by zero.
    const double radius = points.width() > 0 ? cornerRadius * rect.width() / points.width() : 0;
    if (radius > 0)
        path.addRoundedRect(rect, radius, radius);
    else
        path.addRect(rect);
    return path;
}

ScreenGeometry ScreenGeometry::forDeviceType(const QString& identifier)
{
    static const struct {
        const char* suffix; // of com.apple.CoreSimulator.SimDeviceType.…
        ScreenGeometry geometry;
    } types[] = {
        {"iPhone-SE-3rd-generation", {.points = QSize(375, 667), .scale = 2, .cornerRadius = 0}}, // a home-button phone: square corners
        {"iPhone-15", {.points = QSize(393, 852), .scale = 3, .cornerRadius = 55}},
        {"iPhone-15-Pro", {.points = QSize(393, 852), .scale = 3, .cornerRadius = 55}},
        {"iPhone-15-Pro-Max", {.points = QSize(430, 932), .scale = 3, .cornerRadius = 55}},
        {"iPhone-16", {.points = QSize(393, 852), .scale = 3, .cornerRadius = 55}},
        {"iPad-10th-generation", {.points = QSize(820, 1180), .scale = 2, .cornerRadius = 18}},
        {"iPad-Air-11-inch-M2", {.points = QSize(820, 1180), .scale = 2, .cornerRadius = 18}},
    };
    // The whole last section is compared, so iPhone-15 does not catch iPhone-15-Pro and the order
    // of the table does not matter.
    const QString suffix = identifier.section(QLatin1Char('.'), -1);
    for (const auto& type : types) {
        if (suffix == QLatin1String(type.suffix))
            return type.geometry;
    }
    return {.points = QSize(393, 852), .scale = 3, .cornerRadius = 55};
}

} // namespace quorvel::standin
