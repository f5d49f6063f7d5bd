// Route figures, the start checks and the preview's projection.
#include "tools/location/LocationRoute.h"
#include "tools/location/LocationRoutePreview.h"

#include <gtest/gtest.h>

using namespace quorvel;
using Code = LocationSimulationError::Code;

namespace {

// These tests pin the figures a route yields, the checks it must pass before a start, and the
// thinned unit-square projection drawn as its preview. Routes are built in memory from nested
// point lists, one inner list per segment, so no GPX file is read. The figures and the projection
// treat segments separately, while the duration and the start checks look across segment joins as
// well.
LocationRoutePoint at(double latitude, double longitude, std::optional<QDateTime> time = std::nullopt)
{
    return LocationRoutePoint{latitude, longitude, std::nullopt, time};
}

LocationRoute routeOf(QList<QList<LocationRoutePoint>> segments)
{
    LocationRoute route{QUuid::createUuid(), QStringLiteral("R"), {QStringLiteral("r.gpx")}, {}};
    for (auto& points : segments)
        route.segments.append(LocationRouteSegment{std::move(points)});
    return route;
}

// The zone is fixed to UTC, so durations do not depend on the time zone of the machine.
QDateTime clock(int hour, int minute)
{
    return QDateTime(QDate(2024, 5, 1), QTime(hour, minute), Qt::UTC);
}

} // namespace

TEST(LocationRouteMetricsTest, OnePointAndNoPoints)
{
    const LocationRouteMetrics one(routeOf({{at(1, 2, clock(10, 0))}}));
    EXPECT_EQ(one.pointCount, 1);
    EXPECT_EQ(one.segmentCount, 1);
    EXPECT_EQ(one.first, one.last);
    EXPECT_EQ(one.bounds, (LocationRouteBounds{1, 1, 2, 2}));
    EXPECT_EQ(one.distanceMeters, 0);
    EXPECT_EQ(one.segmentGapCount, 0);
    EXPECT_TRUE(one.hasCompleteTimestamps);
    // A single timestamp counts as a complete set and spans zero seconds, which differs from the
    // absent duration of a route without points.
    EXPECT_EQ(one.duration, 0.0);

    const LocationRouteMetrics none(routeOf({{}}));
    EXPECT_EQ(none.pointCount, 0);
    EXPECT_FALSE(none.first);
    EXPECT_FALSE(none.bounds);
    EXPECT_FALSE(none.hasCompleteTimestamps);
    EXPECT_FALSE(none.duration);
}

TEST(LocationRouteMetricsTest, MeasuresInsideSegmentsOnly)
{
    // One degree on a sphere of radius 6371 km is 6371000 * pi / 180, about 111195 m.
    const LocationRouteMetrics equator(routeOf({{at(0, 0), at(0, 1)}}));
    EXPECT_NEAR(equator.distanceMeters, 111195, 1);

    // A long jump between the segments adds nothing; the empty third segment counts as a segment.
    const LocationRouteMetrics jumps(routeOf({{at(0, 0), at(0, 1)}, {at(40, 40), at(40, 41)}, {}}));
    EXPECT_EQ(jumps.segmentCount, 3);
    // Three segments would suggest two gaps, but the empty one adds none.
    EXPECT_EQ(jumps.segmentGapCount, 1);
    // At latitude 40 a degree of longitude shrinks by cos(40°): 111195 * 0.766 is about 85180 m.
    EXPECT_NEAR(jumps.distanceMeters, 111195 + 85180, 100);
    // The bounds list minimum and maximum latitude first, then minimum and maximum longitude.
    EXPECT_EQ(jumps.bounds, (LocationRouteBounds{0, 40, 0, 41}));
}

TEST(LocationRouteMetricsTest, DurationNeedsCompleteTimestampsThatNeverGoBack)
{
    // Across the segment join too.
    EXPECT_EQ(
        LocationRouteMetrics(routeOf({{at(0, 0, clock(10, 0)), at(0, 1, clock(10, 0))}, {at(0, 2, clock(10, 5))}}))
            .duration,
        300.0);
    // The last point is still three minutes after the first, so comparing only the two ends would
    // miss the step back from 10:05 to 10:03.
    const LocationRouteMetrics backwards(
        routeOf({{at(0, 0, clock(10, 0)), at(0, 1, clock(10, 5))}, {at(0, 2, clock(10, 3))}}));
    EXPECT_TRUE(backwards.hasCompleteTimestamps);
    EXPECT_FALSE(backwards.duration);
    const LocationRouteMetrics missing(routeOf({{at(0, 0, clock(10, 0)), at(0, 1)}}));
    EXPECT_FALSE(missing.hasCompleteTimestamps);
    EXPECT_FALSE(missing.duration);
}

TEST(LocationRouteStartChecks, CountsBeforeTheMeridianScan)
{
    // Longitudes alternate between -179.9 and 179.9, so every step crosses the antimeridian. With
    // 4001 points both checks would fail, and the reported error shows which one runs first.
    QList<LocationRoutePoint> many;
    for (int i = 0; i < 4001; ++i)
        many.append(at(0, i % 2 ? 179.9 : -179.9));
    const struct {
        const char* name;
        LocationRoute route;
        std::optional<LocationSimulationError> error;
    } cases[] = {
        {"one point", routeOf({{at(0, 0)}}), Code::routeNeedsTwoPoints},
        {"4001 points crossing", routeOf({many}), LocationSimulationError::RouteTooManyPoints{4001, 4000}},
        {"4000 points", routeOf({many.mid(0, 4000)}), Code::routeCrossesAntimeridian},
        {"crossing at a segment join", routeOf({{at(0, 0), at(0, 179.9)}, {at(0, -179.9), at(0, -179)}}),
         Code::routeCrossesAntimeridian},
        {"exactly 180 apart", routeOf({{at(0, 90), at(0, -90)}}), std::nullopt},
        {"two segments of one point", routeOf({{at(0, 0)}, {at(1, 1)}}), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto checked = validateRouteForStart(c.route);
        // A pass is turned into an empty optional, so passing and failing cases compare against
        // the same column.
        EXPECT_EQ(checked ? std::nullopt : std::optional(checked.error()), c.error) << c.name;
    }
    QList<LocationRoutePoint> straight;
    for (int i = 0; i < 4000; ++i)
        straight.append(at(0, i * 0.001));
    EXPECT_TRUE(validateRouteForStart(routeOf({straight})));
}

TEST(LocationRoutePreviewTest, ThinsAndFitsTheRoute)
{
    QList<LocationRoutePoint> thousand;
    for (int i = 0; i < 1000; ++i)
        thousand.append(at(i * 0.001, 0));
    const auto thinned = LocationRoutePreview::project(routeOf({thousand}), 400);
    ASSERT_EQ(thinned.size(), 1);
    // 1000 points over a budget of 400 round up to a step of 3; a step of 2 would keep 500.
    EXPECT_EQ(thinned[0].size(), 334) << "every third index, 999 both a multiple and the last";

    QList<LocationRoutePoint> five;
    for (int i = 0; i < 5; ++i)
        five.append(at(i, i));
    // With a step of 3 the indices 0 and 3 are kept and the last, 4, is added, so the result can
    // exceed the budget by one.
    EXPECT_EQ(LocationRoutePreview::project(routeOf({five}), 1)[0].size(), 3) << "a budget below 2 counts as 2";

    // Due north: a vertical line in the middle, south end at the bottom.
    const auto north = LocationRoutePreview::project(routeOf({{at(0, 5), at(0.01, 5)}}), 400);
    EXPECT_EQ(north[0], (QList<QPointF>{QPointF(0.5, 1), QPointF(0.5, 0)}));

    const auto same = LocationRoutePreview::project(routeOf({{at(1, 1), at(1, 1)}, {}, {at(1, 1)}}), 400);
    // Repeated points collapse into one, a route without extent sits in the centre, and an empty
    // segment keeps its place among the others.
    EXPECT_EQ(same, (QList<QList<QPointF>>{{QPointF(0.5, 0.5)}, {}, {QPointF(0.5, 0.5)}}));
    EXPECT_TRUE(LocationRoutePreview::project(routeOf({{}}), 400).isEmpty());

    // The side is 96 - 2 * 8 = 80, and centring it gives x = (300 - 80) / 2 = 110. A height of 16
    // leaves nothing between the margins.
    EXPECT_EQ(LocationRoutePreview::drawingSquare(QSizeF(300, 96)), QRectF(110, 8, 80, 80));
    EXPECT_TRUE(LocationRoutePreview::drawingSquare(QSizeF(300, 16)).isEmpty());
}
