// Crashes on purpose after installing the crash capture: crash_capture_helper <folder> <way>,
// the way one of segv, abort, bus, ill. "none" exits normally after uninstalling.

#include "telemetry/CrashSignalCapture.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The null store is the point: the sanitizer build must let it fault.
[[gnu::noinline, gnu::no_sanitize("null")]] void crash(const char* way)
{
    if (std::strcmp(way, "segv") == 0) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (std::strcmp(way, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(way, "bus") == 0) {
        std::raise(SIGBUS);
    } else if (std::strcmp(way, "ill") == 0) {
        __builtin_trap();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const bool installed = quorvel::CrashSignalCapture::install(
        QString::fromLocal8Bit(argv[1]), {.identifier = QStringLiteral("me.brandelmoxtrine.Quorvel"),
                                          .version = QStringLiteral("1.4.2"),
                                          .build = QStringLiteral("118"),
                                          .osVersion = QStringLiteral("12.0.0 (Debian GNU/Linux 12 (bookworm))"),
                                          .architecture = QStringLiteral("aarch64")});
    if (!installed)
        return 3;
    crash(argv[2]);
    quorvel::CrashSignalCapture::uninstall();
    return 0;
}
