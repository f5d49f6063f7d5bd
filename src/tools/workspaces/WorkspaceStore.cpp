/*
 * Holds the saved workspaces in memory and mirrors them to one JSON file. load() reads the file
 * once through decode(); each change then copies the entry list, edits the copy and passes it to
 * save(), which replaces the members only after the write has succeeded. A failed change therefore
 * leaves the store as it was. Items that cannot be read as workspaces stay in the list as
 * placeholders, with their JSON in a table keyed by id. save() needs that table to write them
 * back, so a placeholder without its JSON makes the save fail.
 */
#include "tools/workspaces/WorkspaceStore.h"

#include "platform/UUIDText.h"

#include "tools/workspaces/WorkspaceCoding.h"
#include "tools/workspaces/WorkspacesLog.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <nlohmann/json.hpp>

#include <limits>

namespace quorvel {

using nlohmann::json;

QString message(WorkspaceStoreError error)
{
    switch (error) {
    case WorkspaceStoreError::notFound:
        return QStringLiteral("That Workspace no longer exists.");
    case WorkspaceStoreError::encodingFailed:
        return QStringLiteral("Couldn't save the Workspace.");
    case WorkspaceStoreError::writeFailed:
        return QStringLiteral("Couldn't write the Workspace store to disk.");
    case WorkspaceStoreError::emptyName:
        break;
    }
    return QStringLiteral("Give the Workspace a name.");
}

// The variant has two alternatives, so an entry that is no workspace is read as the unsupported
// one.
QUuid WorkspaceStoreEntry::id() const
{
    if (const Workspace* readable = workspace())
        return readable->id;
    return unsupportedFormat()->id;
}

QString WorkspaceStore::filePath(const QString& supportDirectory)
{
    return supportDirectory + QStringLiteral("/Workspaces/workspaces.json");
}

// Calling an empty std::function throws, so the default clock is put in here, before anything can
// use m_now. Reading follows construction because it goes through m_file.
WorkspaceStore WorkspaceStore::load(QString filePath, Options options)
{
    Clock now = options.now ? std::move(options.now) : Clock([] { return QDateTime::currentDateTimeUtc(); });
    WorkspaceStore store(std::move(filePath), std::move(now), std::move(options.backup));
    store.read();
    return store;
}

WorkspaceStore::WorkspaceStore(QString filePath, Clock now, Backup backup)
    : m_file(std::move(filePath), QStringLiteral("Workspace store"), &workspacesLog, std::move(backup)),
      m_now(std::move(now))
{ }

// Judges the file at two levels. A wrong overall shape rejects it as a whole, while a problem
// inside a single object affects that item alone.
std::optional<WorkspaceStore::Decoded> WorkspaceStore::decode(const QByteArray& bytes)
{
    const std::optional<json> document = JSONFileStore::parse(bytes);
    if (!document || !document->is_object())
        return std::nullopt;
    const auto items = document->find("workspaces");
    if (items == document->end() || !items->is_array())
        return std::nullopt;
    // Checked for the whole array before any entry is built: one object followed by the number 3
    // rejects the file instead of silently losing the 3.
    for (const json& item : *items)
        if (!item.is_object())
            return std::nullopt;

    Decoded decoded;
    // A missing active id, or one that is not a string, does not reject the file; the store then
    // has no active workspace.
    if (const auto active = document->find("activeWorkspaceID"); active != document->end() && active->is_string())
        decoded.activeWorkspaceID = parseUUIDText(active->get_ref<const std::string&>());

    QSet<QUuid> seen;
    for (const json& item : *items) {
        std::string compact;
        // dump() throws on a string that is not valid UTF-8. Only that item is then skipped.
        try {
            compact = item.dump();
        } catch (const json::exception&) {
            continue;
        }
        // The envelope decides how the item is kept; without one it is dropped.
        const std::optional<JSONFileStore::ItemEnvelope> envelope = JSONFileStore::envelope(item);
        if (!envelope || seen.contains(envelope->id))
            continue;
        const QUuid uuid = envelope->id;
        // Noted before the item is decoded, so the first item with an id wins even if it turns out
        // unreadable, and a later readable one is dropped.
        seen.insert(uuid);
        const std::int64_t schemaVersion = envelope->schemaVersion;
        // A version 1 item that fails to decode falls through and is kept like one of another
        // version. An item with version 2, for example, becomes a placeholder with its id and 2,
        // and its compact JSON goes into the table.
        if (schemaVersion == 1) {
            if (std::optional<Workspace> workspace = WorkspaceCoding::decode(item)) {
                decoded.entries.append(WorkspaceStoreEntry{std::move(*workspace)});
                continue;
            }
        }
        decoded.entries.append(WorkspaceStoreEntry{WorkspaceStoreEntry::UnsupportedFormat{uuid, schemaVersion}});
        decoded.preservedRawItems.insert(uuid, QByteArray::fromStdString(compact));
    }
    // Clears an active id that names no kept item. Placeholders count as kept, so the id of an
    // unsupported item can stay active.
    if (decoded.activeWorkspaceID && !seen.contains(*decoded.activeWorkspaceID))
        decoded.activeWorkspaceID.reset();
    return decoded;
}

// When nothing is decoded, the members stay empty and loadProblem() decides whether save() may
// write over the file.
void WorkspaceStore::read()
{
    std::optional<Decoded> decoded = m_file.read<Decoded>(&decode, m_now);
    if (!decoded)
        return;
    m_entries = std::move(decoded->entries);
    m_activeWorkspaceID = decoded->activeWorkspaceID;
    m_preservedRawItems = std::move(decoded->preservedRawItems);
}

// Placeholders are left out, so a position in this list need not match the one in entries().
QList<Workspace> WorkspaceStore::workspaces() const
{
    QList<Workspace> result;
    for (const WorkspaceStoreEntry& entry : m_entries)
        if (const Workspace* workspace = entry.workspace())
            result.append(*workspace);
    return result;
}

qsizetype WorkspaceStore::firstIndex(const QUuid& id) const
{
    return JSONFileStore::firstIndex(m_entries, id);
}

// An id that belongs to a placeholder gives nothing, just like an unknown id, so callers cannot
// tell the two apart here.
std::optional<Workspace> WorkspaceStore::workspace(const QUuid& id) const
{
    const qsizetype index = firstIndex(id);
    if (index < 0 || !m_entries[index].workspace())
        return std::nullopt;
    return *m_entries[index].workspace();
}

std::expected<void, WorkspaceStoreError> WorkspaceStore::validateName(const Workspace& workspace)
{
    if (workspace.name.trimmed().isEmpty())
        return std::unexpected(WorkspaceStoreError::emptyName);
    return {};
}

std::expected<void, WorkspaceStoreError> WorkspaceStore::create(Workspace workspace)
{
    if (auto valid = validateName(workspace); !valid)
        return valid;
    // decode() turns only version 1 items into workspaces, so the version is set here whatever the
    // caller passed.
    workspace.schemaVersion = 1;
    QList<WorkspaceStoreEntry> entries = m_entries;
    entries.append(WorkspaceStoreEntry{std::move(workspace)});
    return save(std::move(entries), m_activeWorkspaceID);
}

std::expected<void, WorkspaceStoreError> WorkspaceStore::update(Workspace workspace)
{
    if (auto valid = validateName(workspace); !valid)
        return valid;
    const qsizetype index = firstIndex(workspace.id);
    // A placeholder counts as not found, which keeps an edit from replacing an item whose content
    // could not be read.
    if (index < 0 || !m_entries[index].workspace())
        return std::unexpected(WorkspaceStoreError::notFound);
    workspace.schemaVersion = 1;
    workspace.updatedAt = m_now();
    QList<WorkspaceStoreEntry> entries = m_entries;
    entries[index] = WorkspaceStoreEntry{std::move(workspace)};
    return save(std::move(entries), m_activeWorkspaceID);
}

std::expected<Workspace, WorkspaceStoreError> WorkspaceStore::duplicate(const QUuid& id)
{
    const std::optional<Workspace> source = workspace(id);
    if (!source)
        return std::unexpected(WorkspaceStoreError::notFound);
    // Read once, so the copy's creation and update times are equal.
    const QDateTime now = m_now();
    // Built from named fields instead of copying the source, so the new workspace does not take
    // over its id or its last opened time. The active workspace stays the same.
    Workspace copy = Workspace::make({
        .name = source->name + QStringLiteral(" Copy"),
        .createdAt = now,
        .updatedAt = now,
        .simulatorPreference = source->simulatorPreference,
        .appReference = source->appReference,
        .initialTool = source->initialTool(),
        .appearancePreference = source->appearancePreference(),
        .locationPresetID = source->locationPresetID,
        .scenarioID = source->scenarioID,
        .quickActionIDs = source->quickActionIDs(),
        .notes = source->notes,
        .dashboardTools = source->dashboardTools(),
    });
    QList<WorkspaceStoreEntry> entries = m_entries;
    // Copied into the list, not moved, because the caller gets the same workspace back once the
    // save has succeeded.
    entries.append(WorkspaceStoreEntry{copy});
    if (auto saved = save(std::move(entries), m_activeWorkspaceID); !saved)
        return std::unexpected(saved.error());
    return copy;
}

std::expected<void, WorkspaceStoreError> WorkspaceStore::remove(const QUuid& id)
{
    // Removing the active workspace leaves none active; removing another keeps the current one.
    // The JSON of a removed placeholder may remain in the table, but save() looks there only for
    // entries still in the list, so it is not written again.
    const std::optional<QUuid> active = m_activeWorkspaceID == id ? std::nullopt : m_activeWorkspaceID;
    QList<WorkspaceStoreEntry> entries = m_entries;
    entries.removeIf([&](const WorkspaceStoreEntry& entry) { return entry.id() == id; });
    return save(std::move(entries), active);
}

// The opening time and the active id go out in one save, so either both change or neither does. A
// placeholder cannot be marked as opened.
std::expected<void, WorkspaceStoreError> WorkspaceStore::markOpened(const QUuid& id)
{
    const qsizetype index = firstIndex(id);
    if (index < 0 || !m_entries[index].workspace())
        return std::unexpected(WorkspaceStoreError::notFound);
    Workspace opened = *m_entries[index].workspace();
    opened.lastOpenedAt = m_now();
    QList<WorkspaceStoreEntry> entries = m_entries;
    entries[index] = WorkspaceStoreEntry{std::move(opened)};
    return save(std::move(entries), id);
}

std::expected<void, WorkspaceStoreError> WorkspaceStore::save(QList<WorkspaceStoreEntry> entries,
                                                              std::optional<QUuid> activeID)
{
    // A file whose content was never read or kept aside is not replaced.
    if (loadProblem() != LoadProblem::none)
        return std::unexpected(WorkspaceStoreError::writeFailed);
    json items = json::array();
    for (const WorkspaceStoreEntry& entry : entries) {
        if (const Workspace* workspace = entry.workspace()) {
            items.push_back(WorkspaceCoding::encode(*workspace));
            continue;
        }
        // Finds the JSON kept for a placeholder. If it is missing, the save ends here, before the
        // file is touched, rather than writing a list that lacks the item.
        std::optional<json> value = JSONFileStore::keptItem(m_preservedRawItems, entry.unsupportedFormat()->id);
        if (!value)
            return std::unexpected(WorkspaceStoreError::encodingFailed);
        items.push_back(std::move(*value));
    }
    json document = json::object();
    document["schemaVersion"] = 1;
    document["workspaces"] = std::move(items);
    // Left out when no workspace is active; decode() reads a missing key as none.
    if (activeID)
        document["activeWorkspaceID"] = uuidText(*activeID).toStdString();
    if (const auto written = m_file.write(document); !written)
        return std::unexpected(written.error() == JSONFileStore::WriteFailure::encodingFailed
                                   ? WorkspaceStoreError::encodingFailed
                                   : WorkspaceStoreError::writeFailed);
    // Reached only after a successful write, so memory and file change together. The table of kept
    // JSON is not changed by a save.
    m_entries = std::move(entries);
    m_activeWorkspaceID = activeID;
    return {};
}

} // namespace quorvel
