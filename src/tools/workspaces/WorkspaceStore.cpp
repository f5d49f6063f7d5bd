#include "tools/workspaces/WorkspaceStore.h"

#include "platform/UUIDText.h"

#include "platform/FileHelpers.h"
#include "tools/workspaces/WorkspaceCoding.h"
#include "tools/workspaces/WorkspacesLog.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <nlohmann/json.hpp>

#include <limits>

namespace quorvel {

namespace {

using nlohmann::json;

std::optional<json> parse(const QByteArray& bytes)
{
    try {
        return json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

} // namespace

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

WorkspaceStore WorkspaceStore::load(QString filePath, Options options)
{
    Clock now = options.now ? std::move(options.now) : Clock([] { return QDateTime::currentDateTimeUtc(); });
    WorkspaceStore store(std::move(filePath), std::move(now));
    store.read(options.backup ? options.backup : Backup(&JSONStoreBackup::backUpUnreadableFileReporting));
    return store;
}

std::optional<WorkspaceStore::Decoded> WorkspaceStore::decode(const QByteArray& bytes)
{
    const std::optional<json> document = parse(bytes);
    if (!document || !document->is_object())
        return std::nullopt;
    const auto items = document->find("workspaces");
    if (items == document->end() || !items->is_array())
        return std::nullopt;
    for (const json& item : *items)
        if (!item.is_object())
            return std::nullopt;

    Decoded decoded;
    if (const auto active = document->find("activeWorkspaceID"); active != document->end() && active->is_string())
        decoded.activeWorkspaceID = parseUUIDText(active->get_ref<const std::string&>());

    QSet<QUuid> seen;
    for (const json& item : *items) {
        std::string compact;
        try {
            compact = item.dump();
        } catch (const json::exception&) {
            continue;
        }
        // The envelope decides how the item is kept; without one it is dropped.
        const auto id = item.find("id");
        const auto version = item.find("schemaVersion");
        if (id == item.end() || version == item.end() || !id->is_string() || !version->is_number_integer())
            continue;
        const auto uuid = parseUUIDText(id->get_ref<const std::string&>());
        if (!uuid)
            continue;
        if (version->is_number_unsigned()
            && version->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            continue;
        if (seen.contains(*uuid))
            continue;
        seen.insert(*uuid);
        const auto schemaVersion = version->get<std::int64_t>();
        if (schemaVersion == 1) {
            if (std::optional<Workspace> workspace = WorkspaceCoding::decode(item)) {
                decoded.entries.append(WorkspaceStoreEntry{std::move(*workspace)});
                continue;
            }
        }
        decoded.entries.append(WorkspaceStoreEntry{WorkspaceStoreEntry::UnsupportedFormat{*uuid, schemaVersion}});
        decoded.preservedRawItems.insert(*uuid, QByteArray::fromStdString(compact));
    }
    if (decoded.activeWorkspaceID && !seen.contains(*decoded.activeWorkspaceID))
        decoded.activeWorkspaceID.reset();
    return decoded;
}

void WorkspaceStore::read(const Backup& backup)
{
    const auto read = FileHelpers::readStoreFile(m_filePath);
    if (!read) {
        m_loadProblem = LoadProblem::fileUnreadable;
        qCWarning(workspacesLog) << "Workspace store unreadable:" << read.error().message();
        return;
    }
    if (!*read)
        return;
    const QByteArray& bytes = **read;
    if (bytes.isEmpty())
        return;
    std::optional<Decoded> decoded = decode(bytes);
    if (!decoded) {
        const auto outcome = backup(m_filePath, bytes, m_now());
        if (outcome.disposition == JSONStoreBackup::BackupOutcome::Disposition::failed)
            m_loadProblem = LoadProblem::backupFailed;
        qCWarning(workspacesLog) << "Workspace store did not decode; backup:" << outcome.path.value_or(QString());
        return;
    }
    m_entries = std::move(decoded->entries);
    m_activeWorkspaceID = decoded->activeWorkspaceID;
    m_preservedRawItems = std::move(decoded->preservedRawItems);
}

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
    for (qsizetype index = 0; index < m_entries.size(); ++index)
        if (m_entries[index].id() == id)
            return index;
    return -1;
}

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
    const QDateTime now = m_now();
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
    entries.append(WorkspaceStoreEntry{copy});
    if (auto saved = save(std::move(entries), m_activeWorkspaceID); !saved)
        return std::unexpected(saved.error());
    return copy;
}

std::expected<void, WorkspaceStoreError> WorkspaceStore::remove(const QUuid& id)
{
    const std::optional<QUuid> active = m_activeWorkspaceID == id ? std::nullopt : m_activeWorkspaceID;
    QList<WorkspaceStoreEntry> entries = m_entries;
    entries.removeIf([&](const WorkspaceStoreEntry& entry) { return entry.id() == id; });
    return save(std::move(entries), active);
}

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
    if (m_loadProblem != LoadProblem::none)
        return std::unexpected(WorkspaceStoreError::writeFailed);
    json items = json::array();
    for (const WorkspaceStoreEntry& entry : entries) {
        if (const Workspace* workspace = entry.workspace()) {
            items.push_back(WorkspaceCoding::encode(*workspace));
            continue;
        }
        const auto raw = m_preservedRawItems.constFind(entry.unsupportedFormat()->id);
        if (raw == m_preservedRawItems.cend())
            return std::unexpected(WorkspaceStoreError::encodingFailed);
        std::optional<json> value = parse(*raw);
        if (!value)
            return std::unexpected(WorkspaceStoreError::encodingFailed);
        items.push_back(std::move(*value));
    }
    // nlohmann's objects keep their members sorted, at every depth.
    json document = json::object();
    document["schemaVersion"] = 1;
    document["workspaces"] = std::move(items);
    if (activeID)
        document["activeWorkspaceID"] = uuidText(*activeID).toStdString();
    QByteArray bytes;
    try {
        bytes = QByteArray::fromStdString(document.dump(2));
    } catch (const json::exception&) {
        return std::unexpected(WorkspaceStoreError::encodingFailed);
    }
    bytes.append('\n');
    if (!FileHelpers::makeFolders(QFileInfo(m_filePath).path())) {
        qCWarning(workspacesLog) << "Couldn't make the Workspace store's folder for" << m_filePath;
        return std::unexpected(WorkspaceStoreError::writeFailed);
    }
    if (auto written = FileHelpers::writeAtomically(m_filePath, bytes); !written) {
        qCWarning(workspacesLog) << "Couldn't write the Workspace store:" << written.error().message();
        return std::unexpected(WorkspaceStoreError::writeFailed);
    }
    m_entries = std::move(entries);
    m_activeWorkspaceID = activeID;
    return {};
}

} // namespace quorvel
