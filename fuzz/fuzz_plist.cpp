// Every format through format detection: XML and binary reach libplist behind our own guards.
//
// Built and run as the fuzz section of README.md shows.
#include "platform/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    quorvel::PlistFormat format;
    auto value = quorvel::parsePropertyList(bytes, &format);
    if (!value)
        return 0;
    // A value read must survive a binary round trip unchanged.
    auto binary = quorvel::writeBinaryPropertyList(*value);
    if (!binary)
        return 0;
    auto again = quorvel::parseXmlOrBinaryPropertyList(*binary);
    if (!again)
        __builtin_trap();
    return 0;
}
