/*
 * Remembers started routes in two places that the entry's UUID ties together: a settings list with
 * the summary of each route, and a JSON file per entry with its points. Recording writes the file
 * before the list, and every deletion waits until the list no longer names the file, so an
 * interruption leaves an extra file and not an entry without one. Such extras are cleared when the
 * library is constructed. Reading a route back joins the decoded points with the name and source
 * filename of the entry, since the file holds neither.
 */
#include "tools/location/LocationRouteLibrary.h"
#include "platform/SettingsListStore.h"

#include "platform/ReferenceDate.h"

#include "tools/location/LocationLog.h"

#include "platform/FileHelpers.h"
#include "platform/StandardFolders.h"
#include "platform/StoreLeftovers.h"
#include "platform/UUIDText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>

namespace quorvel {

namespace {

using Code = LocationSimulationError::Code;

// Makes every missing folder of the path with mode 0700, then checks the last one is ours.
bool makePrivateFolder(const QString& path)
{
    return FileHelpers::makeFolders(path) && StandardFolders::ensurePrivateFolder(path).has_value();
}

// Absence is written as null and not left out, because `decodeSegments` finds elevation and time
// by position and refuses a point that does not have four elements.
nlohmann::json optionalNumber(const std::optional<double>& value)
{
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace

nlohmann::json LocationRouteRecent::toJSON() const
{
    return nlohmann::json{{"id", uuidText(id).toStdString()},
                          {"name", LocationJSON::utf8(name)},
                          {"sourceFilename", LocationJSON::utf8(sourceFilename)},
                          {"pointCount", pointCount},
                          {"segmentCount", segmentCount},
                          {"distanceMeters", distanceMeters},
                          {"speedMetersPerSecond", speedMetersPerSecond},
                          {"startedAt", ReferenceDate::secondsSince(startedAt)},
                          {"signature", LocationJSON::utf8(signature)}};
}

// Reads back what `toJSON` writes. All nine members are required: if one lookup yields nothing,
// the whole entry is refused and no default is filled in. Members with other names are ignored.
std::optional<LocationRouteRecent> LocationRouteRecent::fromJSON(const nlohmann::json& object)
{
    const auto id = JSONMember::uuid(object, "id");
    const auto name = JSONMember::string(object, "name");
    const auto sourceFilename = JSONMember::string(object, "sourceFilename");
    const auto pointCount = JSONMember::integer(object, "pointCount");
    const auto segmentCount = JSONMember::integer(object, "segmentCount");
    const auto distance = JSONMember::number(object, "distanceMeters");
    const auto speed = JSONMember::number(object, "speedMetersPerSecond");
    const auto startedAt = JSONMember::number(object, "startedAt");
    const auto signature = JSONMember::string(object, "signature");
    if (!id || !name || !sourceFilename || !pointCount || !segmentCount || !distance || !speed || !startedAt
        || !signature)
        return std::nullopt;
    // The number may be present and still give no date; the entry is then refused as well.
    const auto date = ReferenceDate::dateFromSeconds(*startedAt);
    if (!date)
        return std::nullopt;
    // The values are matched to the fields by position, so their order must follow the
    // declaration. Swapping `name` with `sourceFilename`, or the two counts, would still compile.
    return LocationRouteRecent{*id,       *name,  *sourceFilename, *pointCount, *segmentCount,
                               *distance, *speed, *date,           *signature};
}

QString signatureNumberText(double value)
{
    std::array<char, 64> buffer{};
    // The magnitude decides, so -0.00001 takes the exponent form just as 0.00001 does. Zero is
    // excluded from the small range and is written "0.0".
    const double magnitude = std::abs(value);
    // Exponent form below 0.0001 and from 2^53 on, as the shortest description of a double is written.
    const bool exponent = magnitude != 0 && (magnitude < 1e-4 || magnitude >= 9007199254740992.0);
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            exponent ? std::chars_format::scientific : std::chars_format::fixed);
    if (error != std::errc())
        return {};
    QString text = QString::fromLatin1(buffer.data(), qsizetype(end - buffer.data()));
    if (!exponent && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// A route "Loop" of 3 points in 1 segment, 1234.5 metres long, gives
// "Loop|3|1|1235|11.0,22.5|11.0,23.0" when it runs between those two points. Speed, times and
// elevations are not part of the text, so starting the same route at another speed replaces its
// entry and adds no second one.
QString routeSignatureText(const LocationRoute& route, const LocationRouteMetrics& metrics)
{
    // A route without points has no first or last one; "-" holds the place, so the text keeps its
    // number of fields.
    const auto pointText = [](const std::optional<LocationRoutePoint>& point) {
        return point ? signatureNumberText(point->latitude) + QLatin1Char(',') + signatureNumberText(point->longitude)
                     : QStringLiteral("-");
    };
    return QStringList{route.name,
                       QString::number(metrics.pointCount),
                       QString::number(metrics.segmentCount),
                       QString::number(std::llround(metrics.distanceMeters)),
                       pointText(metrics.first),
                       pointText(metrics.last)}
        .join(QLatin1Char('|'));
}

QString routeSignature(const LocationRoute& route, const LocationRouteMetrics& metrics)
{
    const QByteArray digest =
        QCryptographicHash::hash(routeSignatureText(route, metrics).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

// An empty `now` falls back to the system clock in UTC; passing a function fixes the time that
// `record` stamps on entries.
LocationRouteLibrary::LocationRouteLibrary(LocationPersistence storage, QString directory,
                                           std::function<QDateTime()> now)
    : m_storage(std::move(storage)), m_directory(std::move(directory)),
      m_now(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
{
    // Needs the storage and the folder path, so it runs in the body, after both members are set.
    removeLeftovers();
}

void LocationRouteLibrary::removeLeftovers() const
{
    // A kill between writing a route file and saving the list, or between saving the list and
    // deleting what it dropped, leaves files that no entry names; a kill mid-write, temporaries.
    // While the list holds what cannot be read, every route file stays: it may be one of those
    // entries', which are kept aside.
    const auto stored = m_storage.peekList<LocationRouteRecent>();
    // Names are built the same way as in `routeFilePath`; the two must stay alike, or files still
    // in use would count as leftovers.
    QSet<QString> named;
    for (const LocationRouteRecent& recent : stored.records)
        named.insert(uuidText(recent.id) + QStringLiteral(".json"));
    // True marks a file as a leftover. A name that has no UUID before its first ".json" gets
    // false, so other files in the folder are left alone.
    removeStoreLeftovers(m_directory, [&named, whole = stored.whole](const QString& name) {
        const qsizetype stem = name.indexOf(QStringLiteral(".json"));
        if (stem < 0 || !parseUUIDText(QStringView(name).first(stem)))
            return false;
        // The 5 is the length of ".json". A name that ends there is a route file and is judged by
        // the list; one with more text after it is judged only as a temporary of that route file,
        // even while the list cannot be read in full.
        const QString routeFile = name.first(stem + 5);
        return name == routeFile ? whole && !named.contains(name) : StoreLeftover::isSaveTemporary(name, routeFile);
    });
}

QString LocationRouteLibrary::routeFilePath(const QUuid& id) const
{
    // The name comes from a UUID only, so it never leaves the folder.
    return m_directory + QLatin1Char('/') + uuidText(id) + QStringLiteral(".json");
}

QList<LocationRouteRecent> LocationRouteLibrary::recents() const
{
    // A longer stored list is cut only in the returned copy; reading does not write the list back.
    QList<LocationRouteRecent> list = m_storage.loadList<LocationRouteRecent>();
    if (list.size() > maximumCount)
        list.erase(list.begin() + maximumCount, list.end());
    return list;
}

// Empty segments are written as empty arrays, and `decodeSegments` keeps them, so the number of
// segments survives the round trip.
nlohmann::json LocationRouteLibrary::encodeRoute(const LocationRoute& route)
{
    nlohmann::json segments = nlohmann::json::array();
    for (const LocationRouteSegment& segment : route.segments) {
        nlohmann::json points = nlohmann::json::array();
        for (const LocationRoutePoint& point : segment.points) {
            // Dividing by 1000.0 keeps the milliseconds: 1500 ms is written as 1.5.
            const std::optional<double> time = point.timestamp
                ? std::optional<double>(double(point.timestamp->toMSecsSinceEpoch()) / 1000.0)
                : std::nullopt;
            points.push_back(nlohmann::json::array(
                {point.latitude, point.longitude, optionalNumber(point.elevation), optionalNumber(time)}));
        }
        segments.push_back(std::move(points));
    }
    return nlohmann::json{{"version", 1}, {"segments", std::move(segments)}};
}

// All or nothing: one malformed point refuses the whole file, so a caller does not get a route
// with a gap in it.
std::optional<QList<LocationRouteSegment>> LocationRouteLibrary::decodeSegments(const QByteArray& bytes)
{
    // With exceptions off, a failed parse returns a discarded value, which is not an object and so
    // ends at the next check.
    const nlohmann::json document = nlohmann::json::parse(
        std::string_view(bytes.constData(), std::size_t(bytes.size())), nullptr, /*allow_exceptions=*/false);
    if (!document.is_object())
        return std::nullopt;
    const nlohmann::json* version = JSONMember::member(document, "version");
    const nlohmann::json* segments = JSONMember::member(document, "segments");
    // The type is tested before `get<double>`, which would throw on a string. Compared as a
    // double, a version written as 1.0 passes too.
    if (!version || !version->is_number() || version->get<double>() != 1 || !segments || !segments->is_array())
        return std::nullopt;
    QList<LocationRouteSegment> decoded;
    bool anyPoint = false;
    for (const nlohmann::json& segment : *segments) {
        if (!segment.is_array())
            return std::nullopt;
        LocationRouteSegment points;
        for (const nlohmann::json& point : segment) {
            // The size is tested before any element is read, because indexing a const array past
            // its end is undefined.
            if (!point.is_array() || point.size() != 4 || !point[0].is_number() || !point[1].is_number())
                return std::nullopt;
            const double latitude = point[0].get<double>();
            const double longitude = point[1].get<double>();
            // The finite test is needed beside the ranges: NaN compares false with everything and
            // would pass both of them. The limits themselves, 90 and 180, are accepted.
            if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90
                || std::abs(longitude) > 180)
                return std::nullopt;
            LocationRoutePoint decodedPoint{latitude, longitude, std::nullopt, std::nullopt};
            if (point[2].is_number())
                decodedPoint.elevation = point[2].get<double>();
            else if (!point[2].is_null())
                return std::nullopt;
            if (point[3].is_number()) {
                // A number that cannot be turned into a date refuses the file; only null means
                // that the point has no time.
                decodedPoint.timestamp = LocationJSON::dateFromUnixSeconds(point[3].get<double>());
                if (!decodedPoint.timestamp)
                    return std::nullopt;
            } else if (!point[3].is_null()) {
                return std::nullopt;
            }
            points.points.append(decodedPoint);
        }
        anyPoint = anyPoint || !points.points.isEmpty();
        decoded.append(std::move(points));
    }
    // Single empty segments are fine, but a document without one point has nothing to play and
    // counts as unreadable.
    if (!anyPoint)
        return std::nullopt;
    return decoded;
}

std::expected<LocationRouteRecent, LocationSimulationError>
LocationRouteLibrary::record(const LocationRoute& route, double speedMetersPerSecond) const
{
    const LocationRouteMetrics metrics(route);
    // The id is new even for a route that is already listed, so the new file never overwrites the
    // old entry's file, which must stay usable until the list is saved.
    const LocationRouteRecent entry{QUuid::createUuid(),           route.name,
                                    route.source.gpxFilename,      metrics.pointCount,
                                    metrics.segmentCount,          metrics.distanceMeters,
                                    speedMetersPerSecond,          m_now(),
                                    routeSignature(route, metrics)};
    if (!makePrivateFolder(m_directory)) {
        qCWarning(locationLog) << "The route folder" << m_directory << "could not be made.";
        return std::unexpected(Code::persistenceFailed);
    }
    std::string text;
    // The strict handler throws on text that is not valid UTF-8; the exception is turned into the
    // ordinary failure here and does not reach the caller.
    try {
        text = encodeRoute(route).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::unexpected(Code::persistenceFailed);
    }
    const QString file = routeFilePath(entry.id);
    if (auto written = FileHelpers::writeAtomically(file, QByteArray(text.data(), qsizetype(text.size())), 0600);
        !written) {
        qCWarning(locationLog) << "A route file could not be written:" << written.error().message();
        return std::unexpected(Code::persistenceFailed);
    }

    QList<LocationRouteRecent> survivors;
    QList<QUuid> removed;
    // Entries with the same signature give way to the new one; the rest keep their order behind
    // it.
    for (const LocationRouteRecent& recent : recents()) {
        if (recent.signature == entry.signature)
            removed.append(recent.id);
        else
            survivors.append(recent);
    }
    survivors.prepend(entry);
    // Ten entries without a match become eleven, so the oldest is dropped. With one match, nine
    // remain and the new one makes ten, so nothing more goes.
    while (survivors.size() > maximumCount)
        removed.append(survivors.takeLast().id);
    // On failure only the file just written is deleted. The files of the replaced entries have not
    // been touched yet, so the old list still has its points.
    if (auto saved = m_storage.saveList(survivors); !saved) {
        deleteRouteFile(entry.id);
        return std::unexpected(saved.error());
    }
    for (const QUuid& id : removed)
        deleteRouteFile(id);
    return entry;
}

std::expected<LocationRoute, LocationSimulationError>
LocationRouteLibrary::loadRoute(const LocationRouteRecent& recent) const
{
    return readRoute(routeFilePath(recent.id), recent);
}

std::expected<LocationRoute, LocationSimulationError> LocationRouteLibrary::readRoute(const QString& routeFile,
                                                                                      const LocationRouteRecent& recent)
{
    // The folder is the user's: a pipe, a device or a runaway file in a route's place is refused
    // without blocking.
    const auto bytes = FileHelpers::readStoreFile(routeFile, maximumRouteFileSize);
    // Two levels: the outer one is a failed read, which is logged; the inner one is a read that
    // gave no content, which is reported to the caller without a log line.
    if (!bytes || !*bytes) {
        if (!bytes)
            qCWarning(locationLog).noquote() << bytes.error().message();
        return std::unexpected(Code::routeDataUnavailable);
    }
    const std::optional<QList<LocationRouteSegment>> segments = decodeSegments(**bytes);
    if (!segments)
        return std::unexpected(Code::routeDataUnavailable);
    return LocationRoute{QUuid::createUuid(), recent.name, LocationRouteSource{recent.sourceFilename}, *segments};
}

// Looks only at what is at the path and does not open it. True therefore does not promise that
// `readRoute` succeeds; a failed look counts as no file.
bool LocationRouteLibrary::hasRouteFile(const LocationRouteRecent& recent) const
{
    const auto kind = FileHelpers::fileKind(routeFilePath(recent.id));
    return kind && *kind != FileKind::Missing;
}

// The result of the removal is ignored: a missing file is no problem, and one that stays behind is
// a leftover for a later construction to clear.
void LocationRouteLibrary::deleteRouteFile(const QUuid& id) const
{
    QFile::remove(routeFilePath(id));
}

std::expected<void, LocationSimulationError> LocationRouteLibrary::remove(const QUuid& id) const
{
    QList<LocationRouteRecent> list = recents();
    QList<QUuid> removed;
    // Only ids found in the list are collected, so an unknown id deletes no file; the list is
    // still saved and the call succeeds.
    list.removeIf([&](const LocationRouteRecent& recent) {
        if (recent.id != id)
            return false;
        removed.append(recent.id);
        return true;
    });
    if (auto saved = m_storage.saveList(list); !saved)
        return saved;
    for (const QUuid& gone : removed)
        deleteRouteFile(gone);
    return {};
}

void LocationRouteLibrary::removeAll() const
{
    // Read before the list is removed, since the ids in it are the only way to the file names.
    const QList<LocationRouteRecent> list = recents();
    m_storage.removeList<LocationRouteRecent>();
    for (const LocationRouteRecent& recent : list)
        deleteRouteFile(recent.id);
}

} // namespace quorvel
