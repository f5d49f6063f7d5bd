/*
 * Supplies the live scheduler, which runs each action through a single-shot QTimer on the
 * application object's thread; a negative delay counts as zero.
 */
#include "toolbar/ToolbarScheduler.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>

namespace quorvel {

ToolbarScheduler ToolbarScheduler::live()
{
    return {[](double delaySeconds, std::function<void()> action) {
        // Never early: 1/60 s becomes 17 ms, not 16.
        const int ms = delaySeconds > 0 ? int(std::ceil(delaySeconds * 1000.0)) : 0;
        QTimer::singleShot(ms, QCoreApplication::instance(), std::move(action));
    }};
}

} // namespace quorvel
