/*
 * Keeps the recently set locations as one stored list that is read, changed and written back
 * whole. record() and remove() both start from entries(), so they work on an already shortened
 * list, and both report what the save returned. The entries' toJSON() and fromJSON() are the
 * conversions that the persistence templates call for each record.
 */
#include "tools/location/LocationHistoryStore.h"
#include "platform/SettingsListStore.h"

#include "platform/ReferenceDate.h"

#include <nlohmann/json.hpp>

namespace quorvel {

nlohmann::json LocationHistoryEntry::toJSON() const
{
    return nlohmann::json{{"id", uuidText(id).toStdString()},
                          {"coordinate", location.toJSON()},
                          {"setAt", ReferenceDate::secondsSince(setAt)}};
}

std::optional<LocationHistoryEntry> LocationHistoryEntry::fromJSON(const nlohmann::json& object)
{
    const std::optional<QUuid> id = JSONMember::uuid(object, "id");
    const nlohmann::json* coordinate = JSONMember::member(object, "coordinate");
    const std::optional<double> setAt = JSONMember::number(object, "setAt");
    // Tests presence, not value: a setAt of 0 still decodes.
    if (!id || !coordinate || !setAt)
        return std::nullopt;
    const auto location = SimulatedLocation::fromJSON(*coordinate);
    const std::optional<QDateTime> date = ReferenceDate::dateFromSeconds(*setAt);
    if (!location || !date)
        return std::nullopt;
    return LocationHistoryEntry{*id, *location, *date};
}

// An empty `now` falls back to the current UTC time; a given one replaces the clock for record().
LocationHistoryStore::LocationHistoryStore(LocationPersistence storage, std::function<QDateTime()> now)
    : m_storage(std::move(storage)), m_now(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
{ }

QList<LocationHistoryEntry> LocationHistoryStore::entries() const
{
    QList<LocationHistoryEntry> list = m_storage.loadList<LocationHistoryEntry>();
    // New entries go in front, so cutting the tail drops the oldest.
    if (list.size() > maximumCount)
        list.erase(list.begin() + maximumCount, list.end());
    return list;
}

std::expected<void, LocationSimulationError> LocationHistoryStore::record(const SimulatedLocation& location) const
{
    QList<LocationHistoryEntry> list = entries();
    // Removing before prepending keeps a repeated location from pushing another out: with 25
    // entries a repeat gives 24 + 1, while a new location gives 26 and loses the last.
    list.removeIf([&](const LocationHistoryEntry& entry) { return entry.location == location; });
    list.prepend(LocationHistoryEntry{QUuid::createUuid(), location, m_now()});
    if (list.size() > maximumCount)
        list.erase(list.begin() + maximumCount, list.end());
    return m_storage.saveList(list);
}

std::expected<void, LocationSimulationError> LocationHistoryStore::remove(const QUuid& id) const
{
    QList<LocationHistoryEntry> list = entries();
    // An unknown id removes nothing, and the list is saved all the same.
    list.removeIf([&](const LocationHistoryEntry& entry) { return entry.id == id; });
    return m_storage.saveList(list);
}

} // namespace quorvel
