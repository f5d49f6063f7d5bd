#pragma once

#include "tools/data-inspector/InspectedFile.h"

#include "platform/PropertyList.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel {

// What kind of document a file is, decided from its bytes alone.
enum class DataInspectorFormat {
    plistXML, // a property list in the XML or the old text format
    plistBinary,
    json, // any JSON text, a lone string, number or literal included
    sqlite, // starts with the SQLite header
    unknown, // anything else, and every file that cannot be examined
};

// Larger files are never read.
inline constexpr std::int64_t maximumInspectedFileSize = 64 * 1024 * 1024;

// The file's format: unknown for a missing or unreadable file, a folder, a link, anything that is
// not a regular file and a file over the size limit (which is not read). Never fails.
DataInspectorFormat detectDataInspectorFormat(const InspectedFile& file);

// The content rule of detection: the SQLite header; else an XML or binary property list; else
// JSON; else an old-style text property list. JSON is tried before the text format because text
// that both accept (such as {} or "text") must be written back as JSON, never as a property list.
DataInspectorFormat classifyDataInspectorFormat(const QByteArray& bytes);

// The content rule above, keeping what the parse that recognised a property list built, so that
// loading the same bytes need not parse them again.
struct DataInspectorDetection {
    DataInspectorFormat format = DataInspectorFormat::unknown;
    std::optional<PlistValue> propertyList; // present for plistXML and plistBinary
};
DataInspectorDetection detectDataInspectorContent(const QByteArray& bytes);

// The first 15 bytes are "SQLite format 3".
bool hasSQLiteHeader(const QByteArray& bytes);
inline constexpr qsizetype sqliteHeaderSize = 15;

// "Property List (XML)", "Property List (Binary)", "JSON", "SQLite Database", "Unknown".
QString dataInspectorFormatTitle(DataInspectorFormat format);

} // namespace quorvel
