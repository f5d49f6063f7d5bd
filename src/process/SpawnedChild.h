#pragma once

#include <QByteArray>
#include <QStringList>

#include <expected>
#include <initializer_list>
#include <vector>

#include <sys/types.h>

namespace quorvel {

// A child launched through ProcessSpawner (it dies with the program) and held through a pidfd, with its standard output and error
// (and, when asked for, its standard input) on pipes of ours. Its standard input is /dev/null
// otherwise. It starts with no blocked signal and the listed signals at their defaults, whatever
// this program has set for itself. The caller owns the descriptors.
struct SpawnedChild {
    struct Options {
        bool pipeStandardInput = false;
        // The child's environment; ours when null.
        char** environment = nullptr;
        // A process group of its own, so that a terminal's interrupt reaches only us.
        bool ownProcessGroup = false;
        std::vector<int> defaultSignals{};
    };

    pid_t pid = 0;
    int pidfd = -1; // keep it open while the pid may be signalled: it never names a recycled pid
    int standardOutput = -1; // read end, non-blocking
    int standardError = -1; // read end, non-blocking
    int standardInput = -1; // write end, non-blocking; -1 unless piped

    // Launches the child; the errno of the step that failed otherwise, leaving nothing open or
    // running.
    static std::expected<SpawnedChild, int> spawn(const QByteArray& path, const QStringList& arguments,
                                                  const Options& options);
};

// Sends the signal through the pidfd; errors are ignored (the child may have gone).
void pidfdSendSignal(int pidfd, int signal);
// Closes the descriptor when it is open and marks it closed.
void closeQuietly(int& fd);

} // namespace quorvel
