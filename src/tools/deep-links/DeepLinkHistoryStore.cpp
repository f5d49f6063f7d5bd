#include "tools/deep-links/DeepLinkHistoryStore.h"

#include "tools/deep-links/CanonicalText.h"
#include "tools/deep-links/StoredURLList.h"

#include "platform/UserDefaults.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

using Json = nlohmann::json;

// Every record must decode, or the list does not.
std::optional<QList<DeepLinkHistoryEntry>> decodeHistory(const UserDefaults& defaults)
{
    const std::optional<Json> array = StoredURLList::readArray(defaults, DeepLinkHistoryStore::key());
    if (!array)
        return std::nullopt;
    QList<DeepLinkHistoryEntry> entries;
    for (const Json& record : *array) {
        if (!record.is_object())
            return std::nullopt;
        const auto idText = record.find("id");
        if (idText == record.end() || !idText->is_string())
            return std::nullopt;
        const std::optional<QUuid> id = StoredURLList::parseUUID(idText->get_ref<const std::string&>());
        const std::optional<QString> urlString = StoredURLList::stringMember(record, "urlString");
        const auto openedAt = record.find("openedAt");
        if (!id || !urlString || openedAt == record.end() || !openedAt->is_number())
            return std::nullopt;
        const double seconds = openedAt->get<double>();
        if (!std::isfinite(seconds))
            return std::nullopt;
        entries.append(DeepLinkHistoryEntry{*id, *urlString, StoredURLList::dateFromReferenceSeconds(seconds)});
    }
    return entries;
}

} // namespace

DeepLinkHistoryStore::DeepLinkHistoryStore(UserDefaults* defaults, Clock now)
    : m_defaults(defaults), m_now(now ? std::move(now) : Clock(&QDateTime::currentDateTimeUtc))
{ }

QList<DeepLinkHistoryEntry> DeepLinkHistoryStore::load() const
{
    return decodeHistory(*m_defaults).value_or(QList<DeepLinkHistoryEntry>());
}

void DeepLinkHistoryStore::save(const QList<DeepLinkHistoryEntry>& entries) const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const DeepLinkHistoryEntry& entry : entries) {
        nlohmann::ordered_json record;
        record["id"] = StoredURLList::uuidText(entry.id).toStdString();
        record["urlString"] = entry.urlString.toStdString();
        record["openedAt"] = StoredURLList::secondsSinceReferenceDate(entry.openedAt);
        list.push_back(std::move(record));
    }
    StoredURLList::write(*m_defaults, key(), StoredURLList::encode(list));
}

void DeepLinkHistoryStore::record(const QString& urlString) const
{
    QList<DeepLinkHistoryEntry> entries = load();
    entries.removeIf([&](const DeepLinkHistoryEntry& entry) { return canonicallyEqual(entry.urlString, urlString); });
    entries.prepend(DeepLinkHistoryEntry{QUuid::createUuid(), urlString, m_now().toUTC()});
    if (entries.size() > limit)
        entries.resize(limit);
    save(entries);
}

void DeepLinkHistoryStore::remove(const QUuid& id) const
{
    QList<DeepLinkHistoryEntry> entries = load();
    entries.removeIf([&](const DeepLinkHistoryEntry& entry) { return entry.id == id; });
    save(entries);
}

} // namespace quorvel
