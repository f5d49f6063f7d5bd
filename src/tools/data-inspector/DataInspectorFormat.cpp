#include "tools/data-inspector/DataInspectorFormat.h"

#include "tools/data-inspector/JSONText.h"

#include "platform/PropertyList.h"

namespace quorvel {

DataInspectorFormat detectDataInspectorFormat(const InspectedFile& file)
{
    const auto bytes = file.read(maximumInspectedFileSize);
    if (!bytes)
        return DataInspectorFormat::unknown;
    return classifyDataInspectorFormat(*bytes);
}

DataInspectorFormat classifyDataInspectorFormat(const QByteArray& bytes)
{
    if (hasSQLiteHeader(bytes))
        return DataInspectorFormat::sqlite;
    PlistFormat found = PlistFormat::Text;
    const auto plist = parsePropertyList(bytes, &found);
    if (plist && found == PlistFormat::Binary)
        return DataInspectorFormat::plistBinary;
    if (plist && found == PlistFormat::Xml)
        return DataInspectorFormat::plistXML;
    if (JSONText::accepts(bytes))
        return DataInspectorFormat::json;
    if (plist)
        return DataInspectorFormat::plistXML;
    return DataInspectorFormat::unknown;
}

bool hasSQLiteHeader(const QByteArray& bytes)
{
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
    return QStringLiteral("Unknown");
}

} // namespace quorvel
