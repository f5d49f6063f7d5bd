#include "ScreenGeometry.h"

namespace quorvel::standin {

QPainterPath ScreenGeometry::shape(const QRectF& rect) const
{
    QPainterPath path;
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
        {"iPhone-SE-3rd-generation", {QSize(375, 667), 2, 0}}, // a home-button phone: square corners
        {"iPhone-15", {QSize(393, 852), 3, 55}},
        {"iPhone-15-Pro", {QSize(393, 852), 3, 55}},
        {"iPhone-15-Pro-Max", {QSize(430, 932), 3, 55}},
        {"iPhone-16", {QSize(393, 852), 3, 55}},
        {"iPad-10th-generation", {QSize(820, 1180), 2, 18}},
        {"iPad-Air-11-inch-M2", {QSize(820, 1180), 2, 18}},
    };
    const QString suffix = identifier.section(QLatin1Char('.'), -1);
    for (const auto& type : types) {
        if (suffix == QLatin1String(type.suffix))
            return type.geometry;
    }
    return {QSize(393, 852), 3, 55};
}

} // namespace quorvel::standin
