#pragma once

#include "platform/JSONFileStore.h"
#include "tools/scenarios/ScenarioDefinition.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>
#include <variant>

namespace quorvel {

enum class ScenarioLibraryError { notFound, encodingFailed, writeFailed };
QString message(ScenarioLibraryError error);

// The stored scenarios: one JSON file {"formatVersion": 1, "items": [...]}, read whole at
// construction and rewritten whole (pretty-printed, keys sorted, atomically) on every change.
// Items this version cannot read, but that name an id and a schema version, are kept read only
// and written back unchanged at their place. A plain value, used on the main thread.
class ScenarioLibrary {
public:
    struct UnsupportedFormat {
        QUuid id;
        std::int64_t schemaVersion = 0;
        bool operator==(const UnsupportedFormat&) const = default;
    };
    struct Entry {
        std::variant<ScenarioDefinition, UnsupportedFormat> value;
        QUuid id() const;
        const ScenarioDefinition* scenario() const { return std::get_if<ScenarioDefinition>(&value); }
        const UnsupportedFormat* unsupported() const { return std::get_if<UnsupportedFormat>(&value); }
        bool operator==(const Entry&) const = default;
    };
    // Why saving is refused: the file is there but could not be read, or it did not decode and
    // its bytes are kept in no backup. Replacing it then would lose them unseen.
    using LoadProblem = JSONFileStore::LoadProblem;

    // How an undecodable file's bytes are kept aside; the platform's backup unless a test says.
    using Backup = JSONFileStore::Backup;

    explicit ScenarioLibrary(QString filePath, Backup backup = {});

    const QString& filePath() const { return m_file.filePath(); }
    const QList<Entry>& entries() const { return m_entries; }
    QList<ScenarioDefinition> scenarios() const;
    const QHash<QUuid, QByteArray>& preservedRawItems() const { return m_preservedRawItems; }
    LoadProblem loadProblem() const { return m_file.loadProblem(); }
    // The one line the list shows while saving is refused; nothing otherwise.
    std::optional<QString> loadProblemMessage() const;

    std::optional<ScenarioDefinition> scenario(const QUuid& id) const;
    std::expected<void, ScenarioLibraryError> add(ScenarioDefinition definition);
    std::expected<void, ScenarioLibraryError> update(ScenarioDefinition definition);
    std::expected<void, ScenarioLibraryError> remove(const QUuid& id);
    std::expected<ScenarioDefinition, ScenarioLibraryError> duplicate(const QUuid& id);

    // The items of a file as the library reads them; for the decoder's fuzz target too. Nothing
    // when the bytes are not a readable library as a whole.
    struct Decoded {
        QList<Entry> entries;
        QHash<QUuid, QByteArray> preservedRawItems;
    };
    static std::optional<Decoded> decode(const QByteArray& bytes);

private:
    void load();
    std::expected<void, ScenarioLibraryError> save(QList<Entry> entries);
    qsizetype firstIndex(const QUuid& id) const;

    JSONFileStore m_file;
    QList<Entry> m_entries;
    QHash<QUuid, QByteArray> m_preservedRawItems;
};

} // namespace quorvel
