/*
 * Converts presets to and from JSON and edits the stored list. Each change loads the whole list,
 * alters it in memory and writes it back whole, so a save that fails a check leaves the stored
 * list as it was.
 */
#include "tools/location/LocationPresetStore.h"
#include "platform/SettingsListStore.h"

#include <nlohmann/json.hpp>

namespace quorvel {

nlohmann::json LocationPreset::toJSON() const
{
    return nlohmann::json{
        {"id", uuidText(id).toStdString()}, {"label", LocationJSON::utf8(label)}, {"coordinate", location.toJSON()}};
}

// Reads all three members before judging them, and one missing or malformed member rejects the
// entire preset; no default is filled in.
std::optional<LocationPreset> LocationPreset::fromJSON(const nlohmann::json& object)
{
    const std::optional<QUuid> id = JSONMember::uuid(object, "id");
    const std::optional<QString> label = JSONMember::string(object, "label");
    const nlohmann::json* coordinate = JSONMember::member(object, "coordinate");
    if (!id || !label || !coordinate)
        return std::nullopt;
    // Trimming comes before the blank check, so a label of spaces only is refused and the stored
    // rule of a trimmed, non-empty label holds.
    const QString trimmed = label->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto location = SimulatedLocation::fromJSON(*coordinate);
    if (!location)
        return std::nullopt;
    return LocationPreset{*id, trimmed, *location};
}

QList<LocationPreset> LocationPresetStore::presets() const
{
    return m_storage.loadList<LocationPreset>();
}

std::expected<void, LocationSimulationError>
LocationPresetStore::save(const std::optional<QUuid>& id, const QString& label, const SimulatedLocation& location) const
{
    using enum LocationSimulationError::Code;
    // When editing, this equals the given id, so the replaced entry keeps its identity. A fresh id
    // is used only for a new preset.
    const QUuid presetID = id.value_or(QUuid::createUuid());
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(emptyLabel);
    // The duplicate check runs before the lookup by id. An unknown id with a coordinate that
    // another preset already has therefore fails with duplicatePreset, not presetNotFound.
    QList<LocationPreset> list = presets();
    for (const LocationPreset& preset : list) {
        // The preset being edited never counts as a duplicate of itself; labels may repeat.
        if ((!id || preset.id != *id) && preset.location == location)
            return std::unexpected(duplicatePreset);
    }
    if (!id) {
        list.append(LocationPreset{presetID, trimmed, location});
    } else {
        // Replacing the element where it stands keeps its position in the list.
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const LocationPreset& preset) { return preset.id == *id; });
        if (found == list.end())
            return std::unexpected(presetNotFound);
        *found = LocationPreset{presetID, trimmed, location};
    }
    return m_storage.saveList(list);
}

std::expected<void, LocationSimulationError> LocationPresetStore::remove(const QUuid& id) const
{
    QList<LocationPreset> list = presets();
    // An unknown id removes nothing, and the unchanged list is still written, so even then a
    // storage error can be returned.
    list.removeIf([&](const LocationPreset& preset) { return preset.id == id; });
    return m_storage.saveList(list);
}

} // namespace quorvel
