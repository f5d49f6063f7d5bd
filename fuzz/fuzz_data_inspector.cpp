// The data inspector's reading of a container file: format detection, the value tree of a
// property list or JSON document, and the save's serialization, whose output must parse again
// (its indented forms while they stay within a bound of the input's size).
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

// The indented forms, XML and JSON, put a tab or two spaces a level before every value: they grow
// with depth times values where the document grows with values (a 2 MB JSON document 510 levels
// deep writes 1 GB). These are the levels they indent by, all values together.
std::size_t levels(const StructuredValue& value, std::size_t level = 0)
{
    std::size_t sum = 0;
    if (const auto* elements = value.asArray())
        for (const StructuredValue& element : *elements)
            sum += level + 1 + levels(element, level + 1);
    else if (const auto* pairs = value.asDictionary())
        for (const auto& pair : *pairs)
            sum += level + 1 + levels(pair.value, level + 1);
    return sum;
}

// Whether an indented form stays within 8 times the input and a megabyte: documents of an ordinary
// depth are written so and read again, and deep ones of a few kilobytes (those libFuzzer tries).
// Past that, writing and reading would only cost time: the writer does the same at every depth.
bool indentedFormIsBounded(const StructuredValue& tree, qsizetype inputSize)
{
    return 2 * levels(tree) <= 8 * std::size_t(inputSize) + (std::size_t(1) << 20);
}

void propertyList(const QByteArray& bytes)
{
    const auto parsed = parsePropertyList(bytes);
    if (!parsed)
        return;
    const StructuredValue tree = StructuredValue::fromPropertyList(*parsed);
    for (const bool isXML : {true, false}) {
        if (isXML && !indentedFormIsBounded(tree, bytes.size()))
            continue;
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
    if (!indentedFormIsBounded(*tree, bytes.size()))
        return;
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
