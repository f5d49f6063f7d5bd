/*
 * Keeps the recently opened URLs as a JSON array in the user defaults, newest first, each URL once
 * and no more than limit after a record. The methods work on the stored list and hold no copy of
 * it. The clock is passed in, so the time written to an entry can be controlled from outside.
 */
#include "tools/deep-links/DeepLinkHistoryStore.h"

#include "tools/deep-links/CanonicalText.h"
#include "tools/deep-links/DeepLinksLog.h"

#include "platform/ReferenceDate.h"
#include "platform/SettingsListStore.h"
#include "platform/UUIDText.h"

#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

using Json = nlohmann::json;

std::optional<DeepLinkHistoryEntry> decodeHistoryEntry(const Json& record)
{
    const auto idText = record.is_object() ? record.find("id") : record.end();
    if (idText == record.end() || !idText->is_string())
        return std::nullopt;
    // The id, the URL and the time are all required. A number that ReferenceDate cannot turn into
    // a date also refuses the record.
    const std::optional<QUuid> id = parseUUIDText(idText->get_ref<const std::string&>());
    const std::optional<QString> urlString = JSONMember::string(record, "urlString");
    const std::optional<double> seconds = JSONMember::number(record, "openedAt");
    const std::optional<QDateTime> openedAt = seconds ? ReferenceDate::dateFromSeconds(*seconds) : std::nullopt;
    if (!id || !urlString || !openedAt)
        return std::nullopt;
    return DeepLinkHistoryEntry{*id, *urlString, *openedAt};
}

SettingsListStore<QList<DeepLinkHistoryEntry>> historyList(UserDefaults* defaults)
{
    // Unlike the favourites, an unreadable history is not kept: the next write replaces it.
    return {defaults, DeepLinkHistoryStore::key(),
            [](const Json& document) { return decodeJSONArray<DeepLinkHistoryEntry>(document, &decodeHistoryEntry); },
            UnreadableSetting::replacedByNextWrite, &deepLinksLog};
}

} // namespace

// An empty clock falls back to the current UTC time, so record() can call m_now without a test.
DeepLinkHistoryStore::DeepLinkHistoryStore(UserDefaults* defaults, Clock now)
    : m_defaults(defaults), m_now(now ? std::move(now) : Clock(&QDateTime::currentDateTimeUtc))
{ }

QList<DeepLinkHistoryEntry> DeepLinkHistoryStore::load() const
{
    return historyList(m_defaults).load().value_or(QList<DeepLinkHistoryEntry>());
}

void DeepLinkHistoryStore::save(const QList<DeepLinkHistoryEntry>& entries) const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const DeepLinkHistoryEntry& entry : entries) {
        nlohmann::ordered_json record;
        record["id"] = uuidText(entry.id).toStdString();
        record["urlString"] = entry.urlString.toStdString();
        // Stored as seconds in ReferenceDate's count, the form decodeHistoryEntry turns back into
        // a date.
        record["openedAt"] = ReferenceDate::secondsSince(entry.openedAt);
        list.push_back(std::move(record));
    }
    historyList(m_defaults).save(list);
}

void DeepLinkHistoryStore::record(const QString& urlString) const
{
    QList<DeepLinkHistoryEntry> entries = load();
    // Removing the old entry first makes a repeated URL move to the front with a new id and time.
    // It also leaves room: with limit entries stored, a repeat ends at limit again, while a new
    // URL makes limit + 1 and the last entry is cut off.
    entries.removeIf([&](const DeepLinkHistoryEntry& entry) { return canonicallyEqual(entry.urlString, urlString); });
    entries.prepend(DeepLinkHistoryEntry{QUuid::createUuid(), urlString, m_now().toUTC()});
    if (entries.size() > limit)
        entries.resize(limit);
    save(entries);
}

void DeepLinkHistoryStore::remove(const QUuid& id) const
{
    QList<DeepLinkHistoryEntry> entries = load();
    // An unknown id removes nothing, yet the list is written all the same.
    entries.removeIf([&](const DeepLinkHistoryEntry& entry) { return entry.id == id; });
    save(entries);
}

} // namespace quorvel
