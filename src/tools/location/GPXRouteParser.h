#pragma once

#include "tools/location/LocationRoute.h"
#include "tools/location/LocationSimulationError.h"

#include "platform/XMLTextBounds.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>

namespace quorvel {

// What the reader left out or could not read.
struct GPXParseNotes {
    std::int64_t ignoredWaypointCount = 0; // wpt directly under the root
    std::int64_t ignoredRouteCount = 0; // routes with points left out because the file has tracks
    std::int64_t unreadableTimestampCount = 0;
    std::int64_t unreadableElevationCount = 0;
    bool operator==(const GPXParseNotes&) const = default;
};

struct GPXParseResult {
    LocationRoute route;
    GPXParseNotes notes;
    bool operator==(const GPXParseResult&) const = default;
};

// Reads GPX documents into routes. A document is refused as a whole when it is too large,
// declares entities, holds more elements or attributes than `bounds`, is not well-formed, is not
// GPX, nests more than 64 elements deep, has no points, or has a point without a readable
// coordinate in range. A stopped parse ends between two pieces of the document as unreadable.
namespace GPXRouteParser {

inline constexpr std::int64_t maximumBytes = 26214400; // 25 MiB
// Those of every XML document from outside: more than a 25 MiB file of bare track points holds
// (about 1.1 million elements), far more attributes than a point's 2 and the root's dozen.
inline constexpr XMLTextBounds bounds{};
inline constexpr int maximumDepth = 64;
inline constexpr qsizetype maximumTextLength = 4096; // user-perceived characters
inline constexpr qsizetype maximumNameLength = 120;

// The document's bytes and the file's name as the user sees it (for the route's name and source).
std::expected<GPXParseResult, LocationSimulationError> parse(const QByteArray& data, const QString& fileName,
                                                             std::stop_token stop = {});

// A file the user chose or dropped: a local file named *.gpx (any letter case), a regular file and
// not a link, at most 25 MiB; read through one descriptor, then parsed.
std::expected<GPXParseResult, LocationSimulationError> parse(const QUrl& fileURL, std::stop_token stop = {});

// Control and format characters become spaces, runs of white space one space, at most 120
// user-perceived characters.
QString cleanedRouteName(const QString& name);

// "<!ENTITY" as bytes in UTF-8, UTF-16LE or UTF-16BE, anywhere in the buffer.
bool containsEntityDeclaration(const QByteArray& data);

// The part after the last colon of a prefixed name; a name of colons only stays as it is.
QString localName(const QString& name);

// Space, tab, CR and LF trimmed; an optional sign, digits with an optional point and fraction (at
// least one digit), and with `allowsExponent` an optional exponent; finite.
std::optional<double> parseDecimal(QStringView text, bool allowsExponent);

} // namespace GPXRouteParser

} // namespace quorvel
