// A pending crash report is read back from disk, where anything may have changed it. Decoding never
// crashes, a decoded report encodes back to itself, and its key never names a path.
//
// Built and run as the fuzz section of README.md shows.
#include "telemetry/PendingCrashReport.h"

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto report = quorvel::PendingCrashReport::decode(bytes);
    if (!report)
        return 0;
    if (quorvel::isReportKey(report->key) && (report->key.contains(u'/') || report->key.contains(u'.')))
        __builtin_trap();
    (void)report->payload.validatedBody(4096);
    (void)report->payload.readableJSON();
    const auto again = quorvel::PendingCrashReport::fromJSON(report->toJSON());
    if (!again || again->key != report->key || again->payload != report->payload
        || again->disposition != report->disposition)
        __builtin_trap();
    return 0;
}
