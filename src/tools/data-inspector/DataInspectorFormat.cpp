/*
 * Works out a file's format from its bytes, trying the cheap header test before any parse of the
 * whole content. The file-based entry point reads the bytes and passes them to the classifier,
 * which keeps only the format of the full detection. The order of the tests is itself the rule,
 * since some texts pass more than one.
 */
#include "tools/data-inspector/DataInspectorFormat.h"

#include "tools/data-inspector/JSONText.h"

#include "platform/PropertyList.h"

namespace quorvel {

DataInspectorFormat detectDataInspectorFormat(const InspectedFile& file)
{
    // A database is known by its header; the rest of it is SQLite's to read.
    const auto head = file.readHead(sqliteHeaderSize, maximumInspectedFileSize);
    if (!head)
        return DataInspectorFormat::unknown;
    if (hasSQLiteHeader(*head))
        return DataInspectorFormat::sqlite;
    const auto bytes = file.read(maximumInspectedFileSize);
    if (!bytes)
        return DataInspectorFormat::unknown;
    return classifyDataInspectorFormat(*bytes);
}

DataInspectorFormat classifyDataInspectorFormat(const QByteArray& bytes)
{
    return detectDataInspectorContent(bytes).format;
}

DataInspectorDetection detectDataInspectorContent(const QByteArray& bytes)
{
    // Tested here as well, because callers may hand over bytes that did not come through the
    // file's head check.
    if (hasSQLiteHeader(bytes))
        return {.format = DataInspectorFormat::sqlite, .propertyList = std::nullopt};
    // Only a starting value: it is looked at only after the parse has succeeded.
    PlistFormat found = PlistFormat::Text;
    auto plist = parsePropertyList(bytes, &found);
    // The tree is moved out only in a branch that returns, so the text case further down still
    // finds it whole.
    if (plist && found == PlistFormat::Binary)
        return {.format = DataInspectorFormat::plistBinary, .propertyList = std::move(*plist)};
    if (plist && found == PlistFormat::Xml)
        return {.format = DataInspectorFormat::plistXML, .propertyList = std::move(*plist)};
    if (JSONText::accepts(bytes))
        return {.format = DataInspectorFormat::json, .propertyList = std::nullopt};
    // Only the text format is left here: { a = 1; } is not JSON and ends up as plistXML, while {}
    // has already returned as JSON.
    if (plist)
        return {.format = DataInspectorFormat::plistXML, .propertyList = std::move(*plist)};
    return {.format = DataInspectorFormat::unknown, .propertyList = std::nullopt};
}

bool hasSQLiteHeader(const QByteArray& bytes)
{
    // Fewer than 15 bytes can't match, so an empty file goes on to the parsers.
    return bytes.startsWith(QByteArrayLiteral("SQLite format 3"));
}

QString dataInspectorFormatTitle(DataInspectorFormat format)
{
    switch (format) {
    case DataInspectorFormat::plistXML:
        return QStringLiteral("Property List (XML)");
    case DataInspectorFormat::plistBinary:
        return QStringLiteral("Property List (Binary)");
    case DataInspectorFormat::json:
        return QStringLiteral("JSON");
    case DataInspectorFormat::sqlite:
        return QStringLiteral("SQLite Database");
    case DataInspectorFormat::unknown:
        return QStringLiteral("Unknown");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("Unknown");
}

} // namespace quorvel
