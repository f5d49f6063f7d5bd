/*
 * Recognises the windows that can be docked to. Layer, opacity and size are checked first, whoever
 * the owner is; then the owner decides the kind, and classifyWindows keeps the snapshots that got
 * one. The name sets are built on first use and handed out by reference, so they are shared and
 * last until the program ends.
 */
#include "WindowSnapshot.h"

namespace quorvel {

const QSet<QString>& deviceHubOwnerNames()
{
    static const QSet<QString> names{QStringLiteral("Device Hub"), QStringLiteral("DeviceHub")};
    return names;
}

const QSet<QString>& simulatorOwnerNames()
{
    static const QSet<QString> names{QStringLiteral("Simulator")};
    return names;
}

const QSet<QString>& relevantOwnerNames()
{
    static const QSet<QString> names = deviceHubOwnerNames() + simulatorOwnerNames() + QSet{QStringLiteral("Xcode")};
    return names;
}

std::optional<AttachmentTargetKind> classifyWindow(const WindowSnapshot& snapshot)
{
    if (snapshot.layer != 0)
        return std::nullopt;
    // Written so that an alpha that is not a number fails too.
    if (!(snapshot.alpha >= 0.05))
        return std::nullopt;
    if (!(snapshot.quartzFrame.width() >= 150 && snapshot.quartzFrame.height() >= 100))
        return std::nullopt;
    // A bundle identifier settles the matter alone: an owner named Simulator with some other
    // identifier is refused. Names count just for owners without one, and there Xcode, though a
    // relevant name, yields no kind.
    if (snapshot.ownerBundleID) {
        if (*snapshot.ownerBundleID == deviceHubBundleID)
            return AttachmentTargetKind::deviceHub;
        if (*snapshot.ownerBundleID == simulatorBundleID)
            return AttachmentTargetKind::simulatorDisplay;
        return std::nullopt;
    }
    if (deviceHubOwnerNames().contains(snapshot.ownerName))
        return AttachmentTargetKind::deviceHub;
    if (simulatorOwnerNames().contains(snapshot.ownerName))
        return AttachmentTargetKind::simulatorDisplay;
    return std::nullopt;
}

std::vector<ClassifiedWindow> classifyWindows(const std::vector<WindowSnapshot>& snapshots)
{
    std::vector<ClassifiedWindow> windows;
    for (const WindowSnapshot& snapshot : snapshots) {
        if (const auto kind = classifyWindow(snapshot))
            windows.push_back({snapshot, *kind});
    }
    return windows;
}

} // namespace quorvel
