/*
 * Computes a route's figures, converts speeds between text and numbers, and checks whether a route
 * can be started. Metrics and the start check both work on the flattened point list from
 * allPoints(), while distance is summed segment by segment. The functions keep no state between
 * calls apart from one compiled pattern, and failures come back as error values.
 */
#include "tools/location/LocationRoute.h"

#include "tools/location/DecimalText.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace quorvel {

// Returns a new list, so the segment boundaries are lost and changes to it do not reach the route.
QList<LocationRoutePoint> LocationRoute::allPoints() const
{
    QList<LocationRoutePoint> points;
    points.reserve(pointCount());
    for (const LocationRouteSegment& segment : segments)
        points += segment.points;
    return points;
}

qsizetype LocationRoute::pointCount() const
{
    qsizetype count = 0;
    for (const LocationRouteSegment& segment : segments)
        count += segment.points.size();
    return count;
}

double greatCircleDistance(double latitude1, double longitude1, double latitude2, double longitude2)
{
    // Turns degrees into radians, which the trigonometric functions expect. One degree of
    // longitude along the equator gives about 111,195 m.
    constexpr double factor = 0.017453292519943295;
    constexpr double diameter = 12742017.6;
    const double halfLatitude = std::sin((latitude2 - latitude1) * factor / 2);
    const double halfLongitude = std::sin((longitude2 - longitude1) * factor / 2);
    const double a = halfLatitude * halfLatitude
        + std::cos(latitude1 * factor) * std::cos(latitude2 * factor) * halfLongitude * halfLongitude;
    // Rounding can push the root just above 1 for points on opposite sides of the globe, and asin
    // would then return NaN.
    return diameter * std::asin(std::min(std::sqrt(a), 1.0));
}

LocationRouteMetrics::LocationRouteMetrics(const LocationRoute& route)
{
    const QList<LocationRoutePoint> points = route.allPoints();
    pointCount = points.size();
    segmentCount = route.segments.size();
    if (!points.isEmpty()) {
        first = points.first();
        last = points.last();
    }
    const auto nonEmpty = std::count_if(route.segments.begin(), route.segments.end(),
                                        [](const LocationRouteSegment& segment) { return !segment.points.isEmpty(); });
    // Segments with 3, 0 and 2 points give a segmentCount of 3 but only one gap, because the empty
    // one joins nothing.
    segmentGapCount = nonEmpty > 0 ? nonEmpty - 1 : 0;
    if (!points.isEmpty()) {
        // Starting from the first point matters: a box of zeros would stretch to 0 for a route
        // between latitudes 10 and 12.
        LocationRouteBounds box{points.first().latitude, points.first().latitude, points.first().longitude,
                                points.first().longitude};
        for (const LocationRoutePoint& point : points) {
            box.minLatitude = std::min(box.minLatitude, point.latitude);
            box.maxLatitude = std::max(box.maxLatitude, point.latitude);
            box.minLongitude = std::min(box.minLongitude, point.longitude);
            box.maxLongitude = std::max(box.maxLongitude, point.longitude);
        }
        bounds = box;
    }
    for (const LocationRouteSegment& segment : route.segments)
        for (qsizetype i = 1; i < segment.points.size(); ++i)
            distanceMeters += greatCircleDistance(segment.points[i - 1].latitude, segment.points[i - 1].longitude,
                                                  segment.points[i].latitude, segment.points[i].longitude);
    // all_of is true for an empty list, so the emptiness check is what makes a route without
    // points report false.
    hasCompleteTimestamps = !points.isEmpty()
        && std::all_of(points.begin(), points.end(),
                       [](const LocationRoutePoint& point) { return point.timestamp.has_value(); });
    if (hasCompleteTimestamps) {
        // Order is checked across segment joins as well. Equal neighbouring times pass, so a
        // single timed point has a duration of 0 rather than none.
        bool ordered = true;
        for (qsizetype i = 1; i < points.size() && ordered; ++i)
            ordered = *points[i - 1].timestamp <= *points[i].timestamp;
        if (ordered)
            duration = double(points.first().timestamp->msecsTo(*points.last().timestamp)) / 1000.0;
    }
}

std::expected<double, LocationSimulationError> parseSpeed(const QString& text)
{
    using enum LocationSimulationError::Code;
    const QString trimmed = text.trimmed();
    // Accepts "5", "+0.5" and ".5"; refuses an empty text, "5.", "-1", "1,5" and "1e3". Only ASCII
    // can match, so the Latin-1 conversion below loses nothing.
    static const QRegularExpression pattern(QStringLiteral("\\A[+]?(?:[0-9]+(?:\\.[0-9]+)?|\\.[0-9]+)\\z"));
    if (!pattern.match(trimmed).hasMatch())
        return std::unexpected(invalidSpeed);
    const QByteArray ascii = trimmed.toLatin1();
    const std::optional<double> value = nearestDouble(std::string_view(ascii.constData(), std::size_t(ascii.size())));
    if (!value)
        return std::unexpected(invalidSpeed);
    // Both limits are themselves allowed. "0" is well-formed and so fails here with
    // speedOutOfRange, not invalidSpeed.
    if (*value < minimumSpeed || *value > maximumSpeed)
        return std::unexpected(speedOutOfRange);
    return *value;
}

QString formatSpeed(double metersPerSecond)
{
    // "%.3f" without the user's locale (a Qt program runs with LC_NUMERIC set from it).
    char buffer[400];
    // The largest double needs 309 digits before the point, so 400 characters hold any value with
    // three decimals.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, metersPerSecond, std::chars_format::fixed, 3);
    if (error != std::errc())
        return {};
    QString text = QString::fromLatin1(buffer, qsizetype(end - buffer));
    // 20 becomes "20.000", then "20.", where the loop stops at the point; the next step gives
    // "20". Without the stop at the point, the zero of 20 itself would go too.
    while (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// The first failing check decides the error, so a route that is too long is not searched for
// longitude jumps.
std::expected<void, LocationSimulationError> validateRouteForStart(const LocationRoute& route)
{
    const QList<LocationRoutePoint> points = route.allPoints();
    if (points.size() < 2)
        return std::unexpected(LocationSimulationError::Code::routeNeedsTwoPoints);
    // 4000 points pass and 4001 fail; the error carries both the actual count and the limit.
    if (points.size() > maximumRoutePoints)
        return std::unexpected(LocationSimulationError::RouteTooManyPoints{points.size(), maximumRoutePoints});
    // A step from 179 to -179 differs by 358 and is refused, though the points lie close together.
    // A difference of exactly 180 passes.
    for (qsizetype i = 1; i < points.size(); ++i)
        if (std::abs(points[i].longitude - points[i - 1].longitude) > 180)
            return std::unexpected(LocationSimulationError::Code::routeCrossesAntimeridian);
    return {};
}

} // namespace quorvel
