/*
 * Searches the windows of running processes, reached through two injected functions, for an
 * embedded hub by title and for the window nearest to a given rectangle. The X11 factory answers
 * both functions from one shared window list, read anew at each call. Frames stay in window-server
 * space throughout, except in the hub target, which is converted on the way out.
 */
#include "DeviceHubDetector.h"

#include "attachment/WindowSnapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {

DeviceHubDetector::DeviceHubDetector(RunningApplications runningApplications, ApplicationWindows applicationWindows,
                                     FrameConversion cocoaFrame)
    : m_runningApplications(std::move(runningApplications)), m_applicationWindows(std::move(applicationWindows)),
      m_cocoaFrame(std::move(cocoaFrame))
{ }

DeviceHubDetector DeviceHubDetector::x11(std::shared_ptr<X11WindowList> windowList, FrameConversion cocoaFrame)
{
    auto running = [windowList](const QString& bundleID) {
        std::vector<std::int32_t> pids;
        // The list has one entry per window, so a process with three windows would appear three
        // times without the search; the first occurrence sets the order. An unreadable list gives
        // no processes.
        for (const WindowListEntry& entry : windowList->allWindows().value_or(std::vector<WindowListEntry>{})) {
            if (entry.ownerBundleID == bundleID && entry.ownerPID
                && std::find(pids.begin(), pids.end(), *entry.ownerPID) == pids.end())
                pids.push_back(*entry.ownerPID);
        }
        return pids;
    };
    auto windows = [windowList](std::int32_t pid) -> std::optional<std::vector<AXWindowInfo>> {
        const auto entries = windowList->allWindows();
        if (!entries)
            return std::nullopt;
        std::vector<AXWindowInfo> windows;
        for (const WindowListEntry& entry : *entries) {
            // An entry without an owner process compares unequal to every pid, so it is left out.
            if (entry.ownerPID == pid && entry.windowNumber)
                windows.push_back({*entry.windowNumber, entry.title, entry.bounds});
        }
        return windows;
    };
    return DeviceHubDetector(std::move(running), std::move(windows), std::move(cocoaFrame));
}

std::optional<std::vector<DeviceHubDetector::AXWindowInfo>> DeviceHubDetector::windows(std::int32_t pid) const
{
    return m_applicationWindows ? m_applicationWindows(pid) : std::nullopt;
}

std::optional<AttachmentTarget> DeviceHubDetector::embeddedHubTarget() const
{
    if (!m_runningApplications)
        return std::nullopt;
    for (const std::int32_t pid : m_runningApplications(xcodeBundleID)) {
        // A process whose windows cannot be read is skipped, so the search goes on with the next
        // one.
        const auto list = windows(pid);
        if (!list)
            continue;
        for (const AXWindowInfo& info : *list) {
            // The title matches in any letter case and at any place in the text.
            if (!info.title || !info.title->toLower().contains(QLatin1String("device hub")) || !info.frame)
                continue;
            const Rect frame = m_cocoaFrame ? m_cocoaFrame(*info.frame) : *info.frame;
            return AttachmentTarget{AttachmentTargetKind::deviceHub, pid, 0, QStringLiteral("Xcode"), frame};
        }
    }
    return std::nullopt;
}

std::optional<DeviceHubDetector::AXWindowInfo> DeviceHubDetector::window(std::int32_t pid,
                                                                         const Rect& nearestQuartzFrame) const
{
    const auto list = windows(pid);
    if (!list)
        return std::nullopt;
    std::optional<AXWindowInfo> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const AXWindowInfo& info : *list) {
        if (!info.frame)
            continue;
        // For a rectangle at (100, 100), a window at (103, 104) is 5 away and beats one at (100,
        // 110), which is 10 away.
        const double distance =
            std::hypot(info.frame->minX() - nearestQuartzFrame.minX(), info.frame->minY() - nearestQuartzFrame.minY());
        // The strict comparison keeps the earlier window on a tie.
        if (!best || distance < bestDistance) {
            best = info;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace quorvel
