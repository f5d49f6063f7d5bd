// The crash diagnostics reader takes whatever a crashed run left on disk: a capture record or a
// diagnostic document. Neither may crash it, and every input it gives builds into a valid report
// or none.
//
// Built and run as the fuzz section of README.md shows.
#include "telemetry/CrashDiagnosticDocument.h"
#include "telemetry/CrashReportBuilder.h"
#include "telemetry/CrashSignalCapture.h"

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace {

void buildEach(const QList<quorvel::CrashDiagnosticInput>& inputs)
{
    static const quorvel::CrashReportBuilder builder{
        .bundleIdentifier = QStringLiteral("me.brandelmoxtrine.Quorvel"),
        .catalog = {.appImages = {QStringLiteral("quorvel")}, .systemImages = {QStringLiteral("libc.so.6")}},
        .fallbackOS = {12, 0, 0},
    };
    for (const quorvel::CrashDiagnosticInput& input : inputs) {
        const auto payload = builder.build(input);
        if (payload && !payload->validatedBody(1 << 20))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto inputs = quorvel::CrashDiagnosticDocument::read(bytes))
        buildEach(*inputs);
    if (const auto document = quorvel::crashDiagnosticDocument(bytes)) {
        // A record always gives a document the reader takes.
        const auto inputs = quorvel::CrashDiagnosticDocument::read(QByteArray::fromStdString(
            document->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
        if (!inputs)
            __builtin_trap();
        buildEach(*inputs);
    }
    return 0;
}
