/*
 * Keeps the scenario list in memory and mirrors it to one JSON file. The constructor loads through
 * decode, which sorts items into editable scenarios and read-only entries whose raw JSON is kept
 * by id. Every change copies the entry list, edits the copy and hands it to save, which encodes
 * and writes the whole document and only then makes the copy current. A failed change therefore
 * leaves memory as it was, and a load problem blocks all saving.
 */
#include "tools/scenarios/ScenarioLibrary.h"

#include "tools/scenarios/ScenarioCoding.h"
#include "tools/scenarios/ScenariosLog.h"

#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace quorvel {

using nlohmann::json;

// The switch has no default, so a compiler can warn about an unhandled enumerator; writeFailed
// breaks out to the final return, which also ends the function for any other value.
QString message(ScenarioLibraryError error)
{
    switch (error) {
    case ScenarioLibraryError::notFound:
        return QStringLiteral("That scenario no longer exists.");
    case ScenarioLibraryError::encodingFailed:
        return QStringLiteral("Couldn't save the scenario.");
    case ScenarioLibraryError::writeFailed:
        break;
    }
    return QStringLiteral("Couldn't write the scenario library to disk.");
}

// The variant holds one of two types, so when scenario() gives null, unsupported() has a value to
// read.
QUuid ScenarioLibrary::Entry::id() const
{
    if (const auto* definition = scenario())
        return definition->id;
    return unsupported()->id;
}

ScenarioLibrary::ScenarioLibrary(QString filePath, Backup backup)
    : m_file(std::move(filePath), QStringLiteral("Scenario library"), &scenariosLog, std::move(backup))
{
    load();
}

// Read-only entries are skipped, so positions here differ from those in entries(): with A, an
// unsupported item and B, scenario B is at 1 here but at 2 there.
QList<ScenarioDefinition> ScenarioLibrary::scenarios() const
{
    QList<ScenarioDefinition> result;
    for (const Entry& entry : m_entries)
        if (const auto* definition = entry.scenario())
            result.append(*definition);
    return result;
}

std::optional<QString> ScenarioLibrary::loadProblemMessage() const
{
    switch (loadProblem()) {
    case LoadProblem::none:
        return std::nullopt;
    case LoadProblem::fileUnreadable:
        return QStringLiteral("Couldn't read %1, so scenarios can't be saved until it can be read.")
            .arg(QDir::toNativeSeparators(filePath()));
    case LoadProblem::backupFailed:
        break;
    }
    return QStringLiteral("%1 couldn't be read or backed up, so scenarios can't be saved until it is moved away.")
        .arg(QDir::toNativeSeparators(filePath()));
}

// A malformed outer shape rejects the whole file, while a single unreadable item costs only
// itself. The object check runs over all items before any is decoded, so no partial result is
// built from a rejected file.
std::optional<ScenarioLibrary::Decoded> ScenarioLibrary::decode(const QByteArray& bytes)
{
    const std::optional<json> document = JSONFileStore::parse(bytes);
    if (!document || !document->is_object())
        return std::nullopt;
    const auto items = document->find("items");
    if (items == document->end() || !items->is_array())
        return std::nullopt;
    for (const json& item : *items)
        if (!item.is_object())
            return std::nullopt;

    Decoded decoded;
    for (const json& item : *items) {
        const std::string compact = item.dump();
        // The envelope first: without a readable id and version the item is dropped.
        const std::optional<JSONFileStore::ItemEnvelope> envelope = JSONFileStore::envelope(item);
        // The item gets no entry, and as save writes entries only, it is absent from the file
        // after the next successful change.
        if (!envelope)
            continue;
        const QUuid uuid = envelope->id;
        const std::int64_t schemaVersion = envelope->schemaVersion;
        // A version 1 item that fails to decode falls through to the read-only branch below,
        // together with every item of another version.
        if (schemaVersion == 1) {
            auto definition = ScenarioCoding::decodeDefinition(item);
            if (definition) {
                decoded.entries.append(Entry{std::move(*definition)});
                continue;
            }
            qCInfo(scenariosLog) << "Keeping an unreadable scenario read only:" << definition.error().codingPath
                                 << definition.error().description;
        }
        // Appending in file order keeps the item's place among the scenarios, and the stored JSON
        // is what save writes back for it.
        decoded.entries.append(Entry{UnsupportedFormat{uuid, schemaVersion}});
        decoded.preservedRawItems.insert(uuid, QByteArray::fromStdString(compact));
    }
    return decoded;
}

// Clears first, so a failed read leaves an empty library; loadProblem() then tells whether saving
// is still allowed.
void ScenarioLibrary::load()
{
    m_entries.clear();
    m_preservedRawItems.clear();
    std::optional<Decoded> decoded = m_file.read<Decoded>(&decode, [] { return QDateTime::currentDateTimeUtc(); });
    if (!decoded)
        return;
    m_entries = std::move(decoded->entries);
    m_preservedRawItems = std::move(decoded->preservedRawItems);
}

// Takes the proposed list by value and assigns it to m_entries only after the write succeeded. One
// item that can't be encoded stops the save before the file is touched.
std::expected<void, ScenarioLibraryError> ScenarioLibrary::save(QList<Entry> entries)
{
    if (loadProblem() != LoadProblem::none)
        return std::unexpected(ScenarioLibraryError::writeFailed);
    json items = json::array();
    for (const Entry& entry : entries) {
        if (const auto* definition = entry.scenario()) {
            std::optional<json> encoded = ScenarioCoding::encode(*definition);
            if (!encoded)
                return std::unexpected(ScenarioLibraryError::encodingFailed);
            items.push_back(std::move(*encoded));
            continue;
        }
        // Looks the raw JSON up by id, so an unsupported entry needs its match in
        // m_preservedRawItems or the whole save fails.
        std::optional<json> value = JSONFileStore::keptItem(m_preservedRawItems, entry.unsupported()->id);
        if (!value)
            return std::unexpected(ScenarioLibraryError::encodingFailed);
        items.push_back(std::move(*value));
    }
    const json document{{"formatVersion", 1}, {"items", std::move(items)}};
    if (const auto written = m_file.write(document); !written)
        return std::unexpected(written.error() == JSONFileStore::WriteFailure::encodingFailed
                                   ? ScenarioLibraryError::encodingFailed
                                   : ScenarioLibraryError::writeFailed);
    m_entries = std::move(entries);
    return {};
}

// Callers test for a negative index, which means no entry has the id; read-only entries are found
// too, so they also check scenario().
qsizetype ScenarioLibrary::firstIndex(const QUuid& id) const
{
    return JSONFileStore::firstIndex(m_entries, id);
}

std::optional<ScenarioDefinition> ScenarioLibrary::scenario(const QUuid& id) const
{
    const qsizetype index = firstIndex(id);
    if (index < 0 || !m_entries[index].scenario())
        return std::nullopt;
    return *m_entries[index].scenario();
}

std::expected<void, ScenarioLibraryError> ScenarioLibrary::add(ScenarioDefinition definition)
{
    definition.schemaVersion = 1;
    QList<Entry> entries = m_entries;
    entries.append(Entry{std::move(definition)});
    return save(std::move(entries));
}

// A read-only entry counts as not found, which keeps it from being overwritten by a scenario with
// its id. The replacement stays at the same position.
std::expected<void, ScenarioLibraryError> ScenarioLibrary::update(ScenarioDefinition definition)
{
    const qsizetype index = firstIndex(definition.id);
    if (index < 0 || !m_entries[index].scenario())
        return std::unexpected(ScenarioLibraryError::notFound);
    definition.schemaVersion = 1;
    definition.updatedAt = QDateTime::currentDateTimeUtc();
    QList<Entry> entries = m_entries;
    entries[index] = Entry{std::move(definition)};
    return save(std::move(entries));
}

// Works for read-only entries too. An unknown id removes nothing but still rewrites the file and
// reports that save's result. The raw JSON of a removed item stays in m_preservedRawItems, where
// it has no effect, as save goes by the entries.
std::expected<void, ScenarioLibraryError> ScenarioLibrary::remove(const QUuid& id)
{
    QList<Entry> entries = m_entries;
    entries.removeIf([&](const Entry& entry) { return entry.id() == id; });
    return save(std::move(entries));
}

std::expected<ScenarioDefinition, ScenarioLibraryError> ScenarioLibrary::duplicate(const QUuid& id)
{
    const qsizetype index = firstIndex(id);
    if (index < 0 || !m_entries[index].scenario())
        return std::unexpected(ScenarioLibraryError::notFound);
    ScenarioDefinition copy = m_entries[index].scenario()->duplicated(QStringLiteral(" Copy"));
    QList<Entry> entries = m_entries;
    // Placed right after its source: duplicating the entry at 0 puts the copy at 1 and moves the
    // later ones down.
    entries.insert(index + 1, Entry{copy});
    if (auto saved = save(std::move(entries)); !saved)
        return std::unexpected(saved.error());
    return copy;
}

} // namespace quorvel
