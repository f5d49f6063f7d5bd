// The old-style text reader takes `simctl listapps` output and files from app containers.
//
// Built and run as the fuzz section of README.md shows.
#include "platform/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    auto value = quorvel::parseTextPropertyList(bytes);
    if (value) {
        // Whatever reads must also write, or fail cleanly.
        (void)quorvel::writeXmlPropertyList(*value);
    } else if (value.error().message.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
