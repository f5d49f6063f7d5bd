#pragma once

#include "attachment/AttachmentState.h"
#include "platform/X11WindowList.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// Finds the Device Hub that Xcode shows inside one of its own windows: such a window belongs to
// Xcode's process and only its title tells what it shows. On the Mac this goes through the
// Accessibility interface; here the window manager's list gives every window of a process with its
// title and frame.
class DeviceHubDetector {
public:
    // One window of an application.
    struct AXWindowInfo {
        std::uint32_t element = 0; // the window, to watch it
        std::optional<QString> title; // absent when it cannot be read
        std::optional<Rect> frame; // window-server space; absent when it cannot be read

        bool operator==(const AXWindowInfo&) const = default;
    };

    // The processes whose windows carry the bundle identifier, in the order the system lists them.
    using RunningApplications = std::function<std::vector<std::int32_t>(const QString& bundleID)>;
    // The windows of one process in the application's own order; nothing when they cannot be read.
    using ApplicationWindows = std::function<std::optional<std::vector<AXWindowInfo>>(std::int32_t pid)>;
    using FrameConversion = std::function<Rect(const Rect&)>;

    DeviceHubDetector(RunningApplications runningApplications, ApplicationWindows applicationWindows,
                      FrameConversion cocoaFrame);

    // From the X server's window list: an application is the set of windows with one _NET_WM_PID.
    static DeviceHubDetector x11(std::shared_ptr<X11WindowList> windowList, FrameConversion cocoaFrame);

    // The first window of any running Xcode whose title mentions the Device Hub and whose frame is
    // known: kind deviceHub, window number 0, owner "Xcode", frame in the Mac's space.
    std::optional<AttachmentTarget> embeddedHubTarget() const;

    std::optional<std::vector<AXWindowInfo>> windows(std::int32_t pid) const;

    // The window of the application whose origin lies nearest to the rectangle's origin (the earlier
    // one on a tie); sizes are not compared.
    std::optional<AXWindowInfo> window(std::int32_t pid, const Rect& nearestQuartzFrame) const;

private:
    RunningApplications m_runningApplications;
    ApplicationWindows m_applicationWindows;
    FrameConversion m_cocoaFrame;
};

} // namespace quorvel
