#pragma once

#include "tools/screenshot-sessions/ScreenshotSession.h"

#include <QCoroTask>

#include <stop_token>

namespace quorvel {

// The periods between observation frames, in seconds.
struct ObservationPacing {
    double activePeriod = 0.3; // something moves or is being judged
    double quietPeriod = 1.0; // quiet for less than 10 s
    double idlePeriod = 2.0; // quiet for less than 60 s
    double longIdlePeriod = 3.0; // quiet for longer

    bool operator==(const ObservationPacing&) const = default;
};

// The session loop's time: uptime readings for the detector and the pacing, the date of
// captures and outcomes, and sleeps that a stop request ends early.
class ScreenshotSessionClock {
public:
    virtual ~ScreenshotSessionClock() = default;
    // Seconds of a steady clock.
    virtual double uptime() const = 0;
    virtual SessionDate now() const = 0;
    // Resumes on the main thread once `seconds` have passed or `stop` was requested.
    virtual QCoro::Task<void> sleep(double seconds, std::stop_token stop) = 0;
};

// The production clock: uptime from steady_clock; sleeps on CLOCK_BOOTTIME, so that time the
// computer spent suspended counts as time passed.
class ContinuousScreenshotSessionClock : public ScreenshotSessionClock {
public:
    double uptime() const override;
    SessionDate now() const override;
    QCoro::Task<void> sleep(double seconds, std::stop_token stop) override;
};

} // namespace quorvel
