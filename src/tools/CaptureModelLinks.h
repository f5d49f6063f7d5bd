#pragma once

// What the environment calls at quit of the screenshot and screen-recording models. The capture
// tool supplies them; until then the environment has none.

#include <QCoroTask>

namespace quorvel {

class ScreenshotStudioLink {
public:
    virtual ~ScreenshotStudioLink() = default;
    // Removes the capture service's temporary folder when it owns it.
    virtual void cleanUpForTermination() = 0;
};

class ScreenRecordingLink {
public:
    virtual ~ScreenRecordingLink() = default;
    // Interrupts a recording in progress so that its movie is finished.
    virtual void stopForTermination() = 0;
    // With no recording under way, removes the service's temporary folder when it owns it.
    virtual void cleanUpForTermination() = 0;
    // Ends once a recording that quitting interrupted or cancelled is over, within the stop's grace
    // time: its movie finished and checked, or removed. The recorder dies with the program.
    virtual QCoro::Task<void> finishForTermination() = 0;
};

} // namespace quorvel
