#pragma once

#include "tools/location/LocationPersistence.h"
#include "tools/location/LocationRoute.h"
#include "tools/location/LocationSimulationError.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <functional>
#include <optional>

namespace quorvel {

// A route that was started, remembered so that it can be started again without its GPX file.
struct LocationRouteRecent {
    QUuid id; // also the name of its route file
    QString name;
    QString sourceFilename;
    std::int64_t pointCount = 0;
    std::int64_t segmentCount = 0;
    double distanceMeters = 0;
    double speedMetersPerSecond = 0;
    QDateTime startedAt;
    QString signature; // 64 lower-case hexadecimal characters

    bool operator==(const LocationRouteRecent&) const = default;

    nlohmann::json toJSON() const;
    static std::optional<LocationRouteRecent> fromJSON(const nlohmann::json& object);
};

// The text a route's signature digests: name, point and segment counts, whole metres and the
// first and last points, joined by "|".
QString routeSignatureText(const LocationRoute& route, const LocationRouteMetrics& metrics);
// SHA-256 of that text, as lower-case hexadecimal.
QString routeSignature(const LocationRoute& route, const LocationRouteMetrics& metrics);
// A coordinate as the signature writes it: the shortest round-trip digits, always with a point
// ("11.0"), in exponent form below 0.0001 ("1e-05").
QString signatureNumberText(double value);

// The recently started routes: the list, newest first and at most 10, under
// "Quorvel.Location.recentRoutes", and one file of points per entry, "<UUID>.json" in `directory`
// (made with mode 0700).
class LocationRouteLibrary {
public:
    static inline const QString key = QStringLiteral("Quorvel.Location.recentRoutes");
    static constexpr qsizetype maximumCount = 10;

    LocationRouteLibrary(LocationPersistence storage, QString directory, std::function<QDateTime()> now = {});

    const LocationPersistence& storage() const { return m_storage; }
    const QString& directory() const { return m_directory; }

    QList<LocationRouteRecent> recents() const;
    // Writes the route's file, puts its entry first and drops entries of the same signature and
    // beyond the tenth, with their files. Fails with persistenceFailed, leaving the list as it was.
    std::expected<LocationRouteRecent, LocationSimulationError> record(const LocationRoute& route,
                                                                       double speedMetersPerSecond) const;
    // A route file is far smaller than the largest GPX file it can come from.
    static constexpr qint64 maximumRouteFileSize = qint64(64) << 20;

    // The entry's saved route with a new id; routeDataUnavailable for any problem of the file.
    // Reads and decodes the whole file: off the main thread, through `readRoute`.
    std::expected<LocationRoute, LocationSimulationError> loadRoute(const LocationRouteRecent& recent) const;
    // The same from the route file's path, on any thread.
    static std::expected<LocationRoute, LocationSimulationError> readRoute(const QString& routeFile,
                                                                           const LocationRouteRecent& recent);
    bool hasRouteFile(const LocationRouteRecent& recent) const;
    std::expected<void, LocationSimulationError> remove(const QUuid& id) const;
    // Forgets the list and deletes the listed files; other files and the folder stay.
    void removeAll() const;

    QString routeFilePath(const QUuid& id) const;

    // The route file: {"version": 1, "segments": [[[lat, lon, ele|null, seconds since 1970|null], …], …]}.
    static nlohmann::json encodeRoute(const LocationRoute& route);
    static std::optional<QList<LocationRouteSegment>> decodeSegments(const QByteArray& bytes);

private:
    // Route files no entry names and temporaries of cut-short writes; only "<UUID>.json" names.
    void removeLeftovers() const;
    void deleteRouteFile(const QUuid& id) const;

    LocationPersistence m_storage;
    QString m_directory;
    std::function<QDateTime()> m_now;
};

} // namespace quorvel
