// The old-style text reader takes `simctl listapps` output and files from app containers.
//
// Built and run as the fuzz section of README.md shows.
#include "platform/PropertyList.h"

#include <cstddef>
#include <cstdint>

namespace {

// The XML form puts a tab a level before every value: it grows with depth times values where the
// text grows with values (a 250 KB text 511 levels deep writes 65 MB). These are the levels it
// indents by, all values together.
std::size_t levels(const quorvel::PlistValue& value, std::size_t level = 0)
{
    std::size_t sum = 0;
    if (const auto* elements = value.array())
        for (const quorvel::PlistValue& element : *elements)
            sum += level + 1 + levels(element, level + 1);
    else if (const auto* dictionary = value.dictionary())
        for (const auto& entry : dictionary->entries())
            sum += level + 1 + levels(entry.second, level + 1);
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    auto value = quorvel::parseTextPropertyList(bytes);
    if (value) {
        // Whatever reads must also write, or fail cleanly: as XML while its indentation stays within
        // 8 times the input and a megabyte, else in the binary form, which has none.
        if (levels(*value) <= 8 * size + (std::size_t(1) << 20))
            (void)quorvel::writeXmlPropertyList(*value);
        else
            (void)quorvel::writeBinaryPropertyList(*value);
    } else if (value.error().message.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
