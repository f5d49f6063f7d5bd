#pragma once

#include <expected>

#include <sys/types.h>

namespace quorvel {

// Starts a child the way the runner and the log stream need it and posix_spawn cannot: set to die with the program
// (PR_SET_PDEATHSIG), in a process group of its own unless asked otherwise, with its standard
// descriptors in place, no blocked signals and SIGPIPE at its default. Like posix_spawn it shares our memory until the exec
// (clone with CLONE_VM | CLONE_VFORK), so its cost does not grow with the program's size.
class ProcessSpawner {
public:
    ProcessSpawner() = delete;

    struct Request {
        const char* path = nullptr;
        char* const* argv = nullptr;
        char* const* envp = nullptr;
        int standardInput = -1; // -1: /dev/null
        int standardOutput = -1;
        int standardError = -1;
        bool ownProcessGroup = true;
        // Set to their defaults even when this program ignores them (handled ones always are).
        const int* defaultSignals = nullptr;
        int defaultSignalCount = 0;
    };

    struct Child {
        pid_t pid = 0;
        int pidfd = -1; // owned by the caller
    };

    // The child, or the errno of what failed: the clone, a step in the child, or the exec itself.
    // The death signal belongs to the thread that starts the child, so a call from a thread that may
    // end before the program does is carried out on the process I/O thread, which never ends.
    static std::expected<Child, int> spawn(const Request& request);
};

} // namespace quorvel
