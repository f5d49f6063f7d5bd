#pragma once

#include <functional>

namespace quorvel {

// Runs an action on the main thread after a delay in seconds. The owners of delayed steps (the
// shape morph, the Quick Actions removal, the panel transition) receive one at construction and
// carry a generation number in every step, so a superseded step does nothing: nothing is withdrawn.
struct ToolbarScheduler {
    std::function<void(double delaySeconds, std::function<void()> action)> schedule;

    // QTimer::singleShot on the application object, rounded up to whole milliseconds.
    static ToolbarScheduler live();
};

} // namespace quorvel
