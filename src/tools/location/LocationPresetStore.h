#pragma once

#include "tools/location/LocationPersistence.h"
#include "tools/location/LocationSimulationError.h"
#include "tools/location/SimulatedLocation.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <optional>

namespace quorvel {

// A named coordinate the user saved.
struct LocationPreset {
    QUuid id;
    QString label; // trimmed, never empty
    SimulatedLocation location;

    bool operator==(const LocationPreset&) const = default;

    // {"id": "<UUID>", "label": …, "coordinate": {…}}
    nlohmann::json toJSON() const;
    // The label is trimmed on reading; a blank label, a bad coordinate or id fails.
    static std::optional<LocationPreset> fromJSON(const nlohmann::json& object);
};

// The presets, under "Quorvel.Location.presets". Every call reads the stored list afresh.
class LocationPresetStore {
public:
    static inline const QString key = QStringLiteral("Quorvel.Location.presets");

    explicit LocationPresetStore(LocationPersistence storage) : m_storage(std::move(storage)) { }

    const LocationPersistence& storage() const { return m_storage; }

    QList<LocationPreset> presets() const;
    // No id: a new preset at the end. An id: that preset changed in place. Fails with emptyLabel
    // (before anything is read), duplicatePreset, presetNotFound or persistenceFailed.
    std::expected<void, LocationSimulationError> save(const std::optional<QUuid>& id, const QString& label,
                                                      const SimulatedLocation& location) const;
    // Saves the list without that preset, also when it had none.
    std::expected<void, LocationSimulationError> remove(const QUuid& id) const;

private:
    LocationPersistence m_storage;
};

} // namespace quorvel
