// The "session.json" reader takes whatever a session folder holds at start-up.
//
// Built and run as the fuzz section of README.md shows.
#include "tools/screenshot-sessions/ScreenshotSessionDocument.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto session = quorvel::ScreenshotSessionDocument::decode(bytes);
    if (!session) {
        if (session.error().isEmpty())
            __builtin_trap();
        return 0;
    }
    // Nothing read may build a path outside the captures folder, and no time may be other than finite.
    if (!std::isfinite(session->createdAt.secondsSinceReferenceDate)
        || (session->endedAt && !std::isfinite(session->endedAt->secondsSinceReferenceDate)))
        __builtin_trap();
    for (const quorvel::ScreenshotSessionCapture& capture : session->captures)
        if (!quorvel::isPlainFileName(capture.fileName) || !std::isfinite(capture.capturedAt.secondsSinceReferenceDate))
            __builtin_trap();
    // What was read is written and read back unchanged.
    const auto again = quorvel::ScreenshotSessionDocument::decode(quorvel::ScreenshotSessionDocument::encode(*session));
    if (!again || *again != *session)
        __builtin_trap();
    return 0;
}
