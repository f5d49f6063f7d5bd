/*
 * Keeps the recently run commands, newest first, as a JSON array in the user defaults. record
 * reads the whole list, changes it and writes it all back. Without defaults, load gives an empty
 * list and save does nothing.
 */
#include "palette/CommandRecentsStore.h"

#include "palette/PaletteLog.h"
#include "platform/ReferenceDate.h"
#include "platform/SettingsListStore.h"

#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

std::optional<CommandRecentEntry> decodeRecent(const nlohmann::json& element)
{
    const std::optional<QString> id = JSONMember::string(element, "actionID");
    const std::optional<double> seconds = JSONMember::number(element, "recordedAt");
    const std::optional<QDateTime> date = seconds ? ReferenceDate::dateFromSeconds(*seconds) : std::nullopt;
    // A date that cannot be converted counts the same as a missing one.
    if (!id || !date)
        return std::nullopt;
    return CommandRecentEntry{*id, *date};
}

// Recents are not the user's work: one element that cannot be read makes the whole list unreadable,
// and it is neither copied aside nor repaired; the next record overwrites it.
std::optional<DecodedSetting<QList<CommandRecentEntry>>> decodeRecents(const nlohmann::json& document)
{
    auto decoded = decodeJSONArray<CommandRecentEntry>(document, &decodeRecent);
    // Nine readable elements and one unreadable give no list at all, not nine.
    if (!decoded || decoded->unreadableEntries > 0)
        return std::nullopt;
    return decoded;
}

SettingsListStore<QList<CommandRecentEntry>> recentsList(UserDefaults* defaults)
{
    return {defaults, CommandRecentsStore::key(), &decodeRecents, UnreadableSetting::replacedByNextWrite, &paletteLog};
}

} // namespace

QList<CommandRecentEntry> CommandRecentsStore::load() const
{
    if (!m_defaults)
        return {};
    // An absent or unreadable list reads as empty, so the next record starts a new one.
    return recentsList(m_defaults).load().value_or(QList<CommandRecentEntry>());
}

void CommandRecentsStore::record(const QString& actionID) const
{
    QList<CommandRecentEntry> entries = load();
    // Removed before it is prepended, so each id appears once: recording C into A, B, C gives C,
    // A, B and pushes nothing out.
    entries.removeIf([&](const CommandRecentEntry& entry) { return entry.actionID == actionID; });
    entries.prepend({actionID, m_now()});
    // Cuts from the end, where the oldest entries are.
    if (entries.size() > limit)
        entries.resize(limit);
    save(entries);
}

void CommandRecentsStore::save(const QList<CommandRecentEntry>& entries) const
{
    if (!m_defaults)
        return;
    nlohmann::json json = nlohmann::json::array();
    for (const CommandRecentEntry& entry : entries)
        json.push_back(
            {{"actionID", entry.actionID.toStdString()}, {"recordedAt", ReferenceDate::secondsSince(entry.recordedAt)}});
    recentsList(m_defaults).save(json);
}

} // namespace quorvel
