/*
 * Decides whether a file may be edited from its format, its path and, for a database, its table
 * names. The path counts only for property lists and the tables only for databases. The table test
 * changes the sentence the user reads, not the answer, since a database is read only either way.
 */
#include "tools/data-inspector/DataInspectorEditability.h"

#include <algorithm>

namespace quorvel {

DataInspectorEditability DataInspectorEditability::forFile(DataInspectorFormat format, const QString& relativePath,
                                                           const std::optional<SQLiteInspector::Database>& database)
{
    switch (format) {
    case DataInspectorFormat::plistXML:
    case DataInspectorFormat::plistBinary:
        // The prefix ends in a slash, so "Library/Preferences/a.plist" is read only while
        // "Library/PreferencesOld/a.plist" stays writable. A JSON file in the same folder does not
        // reach this test.
        if (relativePath.startsWith(QStringLiteral("Library/Preferences/")))
            return {.isWritable = false,
                    .reason = QStringLiteral("UserDefaults values are cached in memory by the running app and by the "
                                             "system while it runs, so a direct file edit isn't reliably observed. "
                                             "Read only.")};
        return {.isWritable = true, .reason = std::nullopt};
    case DataInspectorFormat::json:
        return {.isWritable = true, .reason = std::nullopt};
    case DataInspectorFormat::sqlite:
        // Without a description the tables can't be looked at, so the general SQLite sentence
        // below is used.
        if (database && isCoreDataStore(database->tables))
            return {.isWritable = false,
                    .reason = QStringLiteral("SwiftData backing store. Read only \u2014 Quorvel never edits "
                                             "SwiftData/Core Data internal tables.")};
        return {.isWritable = false,
                .reason = QStringLiteral("SQLite databases are read only in Quorvel \u2014 editing risks app "
                                         "invariants, triggers, and WAL consistency that Quorvel can't verify.")};
    case DataInspectorFormat::unknown:
        break;
    }
    return {.isWritable = false, .reason = QStringLiteral("This file isn't a format Quorvel can edit.")};
}

bool DataInspectorEditability::isCoreDataStore(const QList<SQLiteInspector::TableInfo>& tables)
{
    // Names are compared whole and by case, and an empty list finds nothing, so it is not taken
    // for a Core Data store.
    const auto has = [&](const QString& name) {
        return std::any_of(tables.begin(), tables.end(),
                           [&](const SQLiteInspector::TableInfo& table) { return table.name == name; });
    };
    return has(QStringLiteral("Z_METADATA")) && has(QStringLiteral("Z_PRIMARYKEY"));
}

} // namespace quorvel
