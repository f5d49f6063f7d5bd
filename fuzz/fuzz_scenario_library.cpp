// The scenario library reads a file the user may have edited or another version wrote.
//
// Built and run as the fuzz section of README.md shows.
#include "tools/scenarios/ScenarioCoding.h"
#include "tools/scenarios/ScenarioLibrary.h"

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = quorvel::ScenarioLibrary::Decoded(quorvel::ScenarioLibrary::decode(bytes).value_or(
        quorvel::ScenarioLibrary::Decoded{}));
    for (const quorvel::ScenarioLibrary::Entry& entry : decoded.entries) {
        if (const auto* definition = entry.scenario()) {
            // A definition that reads writes back, and reads again to the same value.
            const auto encoded = quorvel::ScenarioCoding::encode(*definition);
            if (!encoded)
                __builtin_trap();
            const auto again = quorvel::ScenarioCoding::decodeDefinition(*encoded);
            if (!again || !(*again == *definition))
                __builtin_trap();
            for (const quorvel::ScenarioStep& step : definition->steps)
                (void)step.kind.title();
        } else if (!decoded.preservedRawItems.contains(entry.id())) {
            // Every preserved entry keeps its bytes.
            __builtin_trap();
        }
    }
    return 0;
}
