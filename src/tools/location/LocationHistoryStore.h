#pragma once

#include "tools/location/LocationPersistence.h"
#include "tools/location/LocationSimulationError.h"
#include "tools/location/SimulatedLocation.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <functional>
#include <optional>

namespace quorvel {

// One recently set location.
struct LocationHistoryEntry {
    QUuid id; // new for every recording
    SimulatedLocation location;
    QDateTime setAt;

    bool operator==(const LocationHistoryEntry&) const = default;

    // {"id": "<UUID>", "coordinate": {…}, "setAt": <seconds since 2001>}
    nlohmann::json toJSON() const;
    static std::optional<LocationHistoryEntry> fromJSON(const nlohmann::json& object);
};

// The recently set locations, newest first and at most 25, under "Quorvel.Location.recents".
class LocationHistoryStore {
public:
    static inline const QString key = QStringLiteral("Quorvel.Location.recents");
    static constexpr qsizetype maximumCount = 25;

    explicit LocationHistoryStore(LocationPersistence storage, std::function<QDateTime()> now = {});

    const LocationPersistence& storage() const { return m_storage; }

    QList<LocationHistoryEntry> entries() const;
    // Puts the coordinate first as a new entry; older entries of the same coordinate go.
    std::expected<void, LocationSimulationError> record(const SimulatedLocation& location) const;
    std::expected<void, LocationSimulationError> remove(const QUuid& id) const;

private:
    LocationPersistence m_storage;
    std::function<QDateTime()> m_now;
};

} // namespace quorvel
