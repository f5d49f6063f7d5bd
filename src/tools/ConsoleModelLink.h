#pragma once

// What the environment calls of the Console tool: whether its log stream runs, and stopping it.
// The Console tool supplies it; until then the environment has none.

namespace quorvel {

class ConsoleModelLink {
public:
    virtual ~ConsoleModelLink() = default;
    // The log-stream service has a running child.
    virtual bool hasRunningStream() const = 0;
    // Stops the log-stream service (a requested stop, not a failure), then sets the console's
    // state to stopped.
    virtual void stopStream() = 0;
};

} // namespace quorvel
