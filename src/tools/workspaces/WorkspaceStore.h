#pragma once

#include "platform/JSONFileStore.h"
#include "tools/workspaces/Workspace.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <variant>

namespace quorvel {

enum class WorkspaceStoreError { notFound, encodingFailed, writeFailed, emptyName };
// The user message, exactly.
QString message(WorkspaceStoreError error);

// One kept item of the file: a readable workspace, or an item this version cannot read, kept as
// its JSON and written back unchanged.
struct WorkspaceStoreEntry {
    struct UnsupportedFormat {
        QUuid id;
        std::int64_t schemaVersion = 0;
        bool operator==(const UnsupportedFormat&) const = default;
    };
    std::variant<Workspace, UnsupportedFormat> value;

    QUuid id() const;
    const Workspace* workspace() const { return std::get_if<Workspace>(&value); }
    const UnsupportedFormat* unsupportedFormat() const { return std::get_if<UnsupportedFormat>(&value); }
    bool operator==(const WorkspaceStoreEntry&) const = default;
};

// The saved workspaces and the one opened last, in one JSON file
// {"activeWorkspaceID": …, "schemaVersion": 1, "workspaces": [...]}: read once when loaded,
// rewritten whole (pretty-printed, keys sorted, atomically, folders 0700) after every change.
// Unlike the scenario file, items with a repeated id are dropped, and unreadable items are kept
// but not listed. Every change commits to memory only after the write succeeded. A plain value,
// used on the main thread.
class WorkspaceStore {
public:
    // Why saving is refused: the file is there but could not be read, or it did not decode and
    // its bytes are kept in no backup. Replacing it then would lose them unseen.
    using LoadProblem = JSONFileStore::LoadProblem;

    using Backup = JSONFileStore::Backup;
    using Clock = std::function<QDateTime()>;
    struct Options {
        Backup backup; // the platform's backup when empty
        Clock now; // the system clock, in UTC, when empty
    };

    // support folder / "Workspaces" / "workspaces.json"
    static QString filePath(const QString& supportDirectory);
    // Reads the file; never fails.
    static WorkspaceStore load(QString filePath, Options options = {});

    const QString& fileURL() const { return m_file.filePath(); }
    const QList<WorkspaceStoreEntry>& entries() const { return m_entries; }
    const std::optional<QUuid>& activeWorkspaceID() const { return m_activeWorkspaceID; }
    const QHash<QUuid, QByteArray>& preservedRawItems() const { return m_preservedRawItems; }
    LoadProblem loadProblem() const { return m_file.loadProblem(); }

    // The readable workspaces, in file order.
    QList<Workspace> workspaces() const;
    // The first entry with the id, when it is readable.
    std::optional<Workspace> workspace(const QUuid& id) const;

    // emptyName when the name is blank after trimming; the name itself is not changed.
    static std::expected<void, WorkspaceStoreError> validateName(const Workspace& workspace);
    // Appends; every field but the schema version kept as given.
    std::expected<void, WorkspaceStoreError> create(Workspace workspace);
    // Replaces the stored workspace with that id, with a new updatedAt.
    std::expected<void, WorkspaceStoreError> update(Workspace workspace);
    // Appends a copy named "<name> Copy" with a new id and typed values only.
    std::expected<Workspace, WorkspaceStoreError> duplicate(const QUuid& id);
    // Removes every entry with the id; an unknown id rewrites the file unchanged.
    std::expected<void, WorkspaceStoreError> remove(const QUuid& id);
    // lastOpenedAt now, and the workspace becomes the active one; updatedAt stays.
    std::expected<void, WorkspaceStoreError> markOpened(const QUuid& id);
    // Writes the file with these entries and active id, then takes them.
    std::expected<void, WorkspaceStoreError> save(QList<WorkspaceStoreEntry> entries, std::optional<QUuid> activeID);

    // A file's content as the store reads it; for the decoder's fuzz target too. Nothing when
    // the bytes are no readable store as a whole (then they are backed up).
    struct Decoded {
        QList<WorkspaceStoreEntry> entries;
        std::optional<QUuid> activeWorkspaceID;
        QHash<QUuid, QByteArray> preservedRawItems;
    };
    static std::optional<Decoded> decode(const QByteArray& bytes);

private:
    WorkspaceStore(QString filePath, Clock now, Backup backup);
    void read();
    qsizetype firstIndex(const QUuid& id) const;

    JSONFileStore m_file;
    Clock m_now;
    QList<WorkspaceStoreEntry> m_entries;
    std::optional<QUuid> m_activeWorkspaceID;
    QHash<QUuid, QByteArray> m_preservedRawItems;
};

} // namespace quorvel
