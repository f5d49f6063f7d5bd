// The GPX reader takes files that users drop or choose.
//
// Built and run as the fuzz section of README.md shows.
#include "platform/GraphemeText.h"
#include "tools/location/GPXRouteParser.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto result = quorvel::GPXRouteParser::parse(bytes, QStringLiteral("fuzz.gpx"));
    if (!result) {
        if (result.error().message().isEmpty())
            __builtin_trap();
        return 0;
    }
    // A route that reads has points, every one of them a coordinate the simulator takes.
    if (result->route.pointCount() < 1)
        __builtin_trap();
    for (const quorvel::LocationRouteSegment& segment : result->route.segments) {
        if (segment.points.isEmpty())
            __builtin_trap();
        for (const quorvel::LocationRoutePoint& point : segment.points) {
            if (!std::isfinite(point.latitude) || !std::isfinite(point.longitude) || std::abs(point.latitude) > 90
                || std::abs(point.longitude) > 180)
                __builtin_trap();
            if (point.elevation && !std::isfinite(*point.elevation))
                __builtin_trap();
        }
    }
    if (quorvel::GraphemeText::count(result->route.name) > quorvel::GPXRouteParser::maximumNameLength)
        __builtin_trap();
    return 0;
}
