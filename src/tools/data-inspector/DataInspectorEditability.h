#pragma once

#include "tools/data-inspector/DataInspectorFormat.h"
#include "tools/data-inspector/SQLiteInspector.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// Whether the inspector offers editing and saving for a file, and the note that says why not.
struct DataInspectorEditability {
    bool isWritable = false;
    std::optional<QString> reason; // absent when writable

    bool operator==(const DataInspectorEditability&) const = default;

    // By format: property lists are read only under "Library/Preferences/" (a case-sensitive
    // prefix of the container-relative path), JSON is always writable, databases and unknown
    // files never are. `database` is the description read for a database, if any.
    static DataInspectorEditability forFile(DataInspectorFormat format, const QString& relativePath,
                                            const std::optional<SQLiteInspector::Database>& database);

    // The tables and views include both "Z_METADATA" and "Z_PRIMARYKEY".
    static bool isCoreDataStore(const QList<SQLiteInspector::TableInfo>& tables);
};

} // namespace quorvel
