// The old-style text reader takes `simctl listapps` output and files from app containers.
//
// Needs clang 16 (bash scripts/setup --fuzz installs it):
//   CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DQUORVEL_BUILD_FUZZ=ON -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF
//   cmake --build build-fuzz --target fuzz_text_plist
//   build-fuzz/fuzz/fuzz_text_plist -dict=fuzz/text_plist.dict -max_len=8192 corpus fuzz/corpus/text_plist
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
