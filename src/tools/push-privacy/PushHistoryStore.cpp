/*
 * Keeps the recent sends as one JSON array under a single key of the user defaults. insert() and
 * remove() each run a full cycle: load() decodes the list and cuts it, the change is made in
 * memory, and save() encodes and writes the whole list back. encode() and decodeEntry() must agree
 * on the member names and on how the id and the date are written, or stored entries stop being
 * readable.
 */
#include "tools/push-privacy/PushHistoryStore.h"

#include "tools/push-privacy/PushPrivacyLog.h"

#include "platform/ReferenceDate.h"
#include "platform/SettingsListStore.h"
#include "platform/UUIDText.h"
#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

namespace quorvel {

namespace {

std::optional<PushHistoryEntry> decodeEntry(const nlohmann::json& element)
{
    const auto idText = JSONMember::string(element, "id");
    const auto payload = JSONMember::string(element, "payload");
    const auto bundleIdentifier = JSONMember::string(element, "bundleIdentifier");
    const auto simulatorName = JSONMember::string(element, "simulatorName");
    const auto sentAt = JSONMember::number(element, "sentAt");
    // One value that cannot be read gives up the entry, so no half-filled entry reaches the list.
    if (!idText || !payload || !bundleIdentifier || !simulatorName || !sentAt)
        return std::nullopt;
    const auto id = parseUUIDText(*idText);
    const auto date = ReferenceDate::dateFromSeconds(*sentAt);
    if (!id || !date)
        return std::nullopt;
    return PushHistoryEntry{*id, *payload, *bundleIdentifier, *simulatorName, *date};
}

// Left as it is when unreadable: the next change of the list replaces it.
SettingsListStore<QList<PushHistoryEntry>> historyList(UserDefaults* defaults)
{
    return {defaults, PushHistoryStore::key,
            [](const nlohmann::json& document) { return decodeJSONArray<PushHistoryEntry>(document, &decodeEntry); },
            UnreadableSetting::replacedByNextWrite, &pushPrivacyLog};
}

// Texts are equal here as Unicode text: canonically equivalent spellings are the same payload.
bool canonicallyEqual(const QString& a, const QString& b)
{
    // Plain equality comes first because normalizing costs more. An "é" stored as one code point
    // and an "e" followed by a combining accent differ in the first test but match in form D.
    return a == b || a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

} // namespace

QByteArray PushHistoryStore::encode(const QList<PushHistoryEntry>& entries)
{
    // The ordered type writes the members in the order they are assigned below.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PushHistoryEntry& entry : entries) {
        nlohmann::ordered_json object;
        object["id"] = uuidText(entry.id).toStdString();
        object["payload"] = entry.payload.toStdString();
        object["bundleIdentifier"] = entry.bundleIdentifier.toStdString();
        object["simulatorName"] = entry.simulatorName.toStdString();
        object["sentAt"] = ReferenceDate::secondsSince(entry.sentAt);
        list.push_back(std::move(object));
    }
    return SettingsJSONSlot::encode(list);
}

std::optional<QList<PushHistoryEntry>> PushHistoryStore::decode(const QByteArray& data)
{
    // Only the decoder of the list store is used here, so it is built without defaults.
    return historyList(nullptr).decode(data);
}

QList<PushHistoryEntry> PushHistoryStore::load() const
{
    const auto list = historyList(m_defaults);
    std::optional<QList<PushHistoryEntry>> entries = list.load();
    // Having no stored value is the ordinary empty case and is not logged; a value that is there
    // but does not decode is.
    if (!entries) {
        if (list.hasStoredValue())
            qCWarning(pushPrivacyLog) << "The recent push payloads are unreadable; they read as none.";
        return {};
    }
    // save() writes what it is given without cutting it, so a longer list can be stored.
    if (entries->size() > limit)
        entries->resize(limit);
    return *entries;
}

void PushHistoryStore::insert(const QString& payload, const QString& bundleIdentifier,
                              const QString& simulatorName) const
{
    QList<PushHistoryEntry> entries = load();
    // The simulator's name is not compared: the same payload sent to the same app on another
    // simulator replaces the old entry, with a new id, name and time.
    entries.removeIf([&](const PushHistoryEntry& entry) {
        return canonicallyEqual(entry.payload, payload) && canonicallyEqual(entry.bundleIdentifier, bundleIdentifier);
    });
    entries.prepend({QUuid::createUuid(), payload, bundleIdentifier, simulatorName, QDateTime::currentDateTimeUtc()});
    // With 25 entries stored and no match, the new one makes 26 and the oldest drops off the end.
    if (entries.size() > limit)
        entries.resize(limit);
    save(entries);
}

void PushHistoryStore::remove(const QUuid& id) const
{
    QList<PushHistoryEntry> entries = load();
    entries.removeIf([&](const PushHistoryEntry& entry) { return entry.id == id; });
    save(entries);
}

void PushHistoryStore::save(const QList<PushHistoryEntry>& entries) const
{
    // A failed write is logged; the list in memory stays as the caller has it.
    historyList(m_defaults).saveBytes(encode(entries));
}

void PushHistoryStore::clear() const
{
    historyList(m_defaults).remove();
}

} // namespace quorvel
