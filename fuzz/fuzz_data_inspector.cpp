// The data inspector's reading of a container file: format detection, the value tree of a
// property list or JSON document, and the save's serialization, whose output must parse again.
//
// Built and run as the fuzz section of README.md shows.
#include "tools/data-inspector/DataInspectorFormat.h"
#include "tools/data-inspector/JSONText.h"
#include "tools/data-inspector/StructuredFile.h"
#include "values/StructuredValue.h"

#include "platform/PropertyList.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

using namespace quorvel;

namespace {

void propertyList(const QByteArray& bytes)
{
    const auto parsed = parsePropertyList(bytes);
    if (!parsed)
        return;
    const StructuredValue tree = StructuredValue::fromPropertyList(*parsed);
    for (const bool isXML : {true, false}) {
        // Some trees have no written form (a string holding U+0000); what is written must read.
        const auto written = StructuredFile::serializePropertyList(tree, isXML);
        if (written && !parsePropertyList(*written))
            __builtin_trap();
    }
}

void json(const QByteArray& bytes)
{
    const auto parsed = JSONText::parse(bytes);
    if (!parsed)
        return;
    const auto tree = StructuredValue::fromJSON(*parsed);
    if (!tree)
        return;
    // A JSON document holds no dates, bytes, NaN or infinities: it is always written, and it reads
    // back as the same tree.
    const auto written = StructuredFile::serializeJSON(*tree);
    if (!written)
        __builtin_trap();
    const auto again = JSONText::parse(*written);
    if (!again || StructuredValue::fromJSON(*again) != tree)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    switch (classifyDataInspectorFormat(bytes)) {
    case DataInspectorFormat::plistXML:
    case DataInspectorFormat::plistBinary:
        propertyList(bytes);
        break;
    case DataInspectorFormat::json:
        json(bytes);
        break;
    case DataInspectorFormat::sqlite:
    case DataInspectorFormat::unknown:
        break;
    }
    return 0;
}
