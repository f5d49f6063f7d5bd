#pragma once

#include "tools/location/LocationSimulationError.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace quorvel {

struct LocationRoutePoint {
    double latitude = 0; // degrees
    double longitude = 0;
    std::optional<double> elevation; // metres
    std::optional<QDateTime> timestamp;
    bool operator==(const LocationRoutePoint&) const = default;
};

// One GPX track segment or route, in travel order.
struct LocationRouteSegment {
    QList<LocationRoutePoint> points;
    bool operator==(const LocationRouteSegment&) const = default;
};

// Where a route came from: the GPX file's name, extension included.
struct LocationRouteSource {
    QString gpxFilename;
    bool operator==(const LocationRouteSource&) const = default;
};

struct LocationRoute {
    QUuid id;
    QString name;
    LocationRouteSource source;
    QList<LocationRouteSegment> segments;

    // Every point, segment after segment.
    QList<LocationRoutePoint> allPoints() const;
    qsizetype pointCount() const;

    bool operator==(const LocationRoute&) const = default;
};

struct LocationRouteBounds {
    double minLatitude = 0;
    double maxLatitude = 0;
    double minLongitude = 0;
    double maxLongitude = 0;
    bool operator==(const LocationRouteBounds&) const = default;
};

// The figures of a route.
struct LocationRouteMetrics {
    std::int64_t pointCount = 0;
    std::int64_t segmentCount = 0; // empty segments included
    std::optional<LocationRoutePoint> first;
    std::optional<LocationRoutePoint> last;
    std::optional<LocationRouteBounds> bounds; // none without points
    double distanceMeters = 0; // inside segments only; the jumps between them are not travelled
    std::int64_t segmentGapCount = 0; // joins between consecutive non-empty segments
    bool hasCompleteTimestamps = false; // every point has one (false without points)
    std::optional<double> duration; // seconds; only for complete timestamps that never go back

    explicit LocationRouteMetrics(const LocationRoute& route);
    bool operator==(const LocationRouteMetrics&) const = default;
};

// The great-circle distance in metres (haversine, mean Earth radius 6,371,008.8 m).
double greatCircleDistance(double latitude1, double longitude1, double latitude2, double longitude2);

inline constexpr double minimumSpeed = 0.1; // metres per second
inline constexpr double maximumSpeed = 1000;
inline constexpr std::int64_t maximumRoutePoints = 4000;

// The speed text: trimmed, then an optional "+" and dot-decimal digits; within 0.1 to 1000 m/s.
std::expected<double, LocationSimulationError> parseSpeed(const QString& text);
// Three decimals, then trailing zeros and a bare point dropped: 20, 0.1, 12.346. C locale.
QString formatSpeed(double metersPerSecond);

// At least two points, at most 4,000, and no step between consecutive points (segment joins
// included) of more than 180° of longitude.
std::expected<void, LocationSimulationError> validateRouteForStart(const LocationRoute& route);

} // namespace quorvel
