/*
 * Turns raw window list entries into two views: snapshots of the relevant owners' windows, and the
 * whole on-screen stack. Each call reads the lists afresh through the two injected functions, and
 * no result is kept between calls. Snapshots are filtered by owner first; the on-screen list is
 * then read only when at least two candidates compete, and serves to sort them front to back.
 */
#include "CGWindowSnapshotProvider.h"

#include <QHash>

#include <algorithm>

namespace quorvel {

CGWindowSnapshotProvider::CGWindowSnapshotProvider(QSet<QString> relevantOwnerNames, WindowListReading allWindows,
                                                   WindowListReading onScreenWindows)
    : m_relevantOwnerNames(std::move(relevantOwnerNames)), m_allWindows(std::move(allWindows)),
      m_onScreenWindows(std::move(onScreenWindows))
{ }

std::shared_ptr<CGWindowSnapshotProvider> CGWindowSnapshotProvider::x11(std::shared_ptr<X11WindowList> windowList)
{
    // Both lambdas hold the shared pointer, so the window list lives at least as long as the
    // provider.
    return std::make_shared<CGWindowSnapshotProvider>(
        quorvel::relevantOwnerNames(), [windowList] { return windowList->allWindows(); },
        [windowList] { return windowList->onScreenWindows(); });
}

std::optional<WindowSnapshot> windowSnapshot(const WindowListEntry& entry, const QSet<QString>& relevantOwnerNames)
{
    if (!entry.ownerName || !relevantOwnerNames.contains(*entry.ownerName))
        return std::nullopt;
    if (!entry.windowNumber || !entry.ownerPID || !entry.layer || !entry.bounds)
        return std::nullopt;
    WindowSnapshot snapshot;
    snapshot.windowID = *entry.windowNumber;
    snapshot.ownerPID = *entry.ownerPID;
    snapshot.ownerName = *entry.ownerName;
    snapshot.ownerBundleID = entry.ownerBundleID;
    snapshot.quartzFrame = *entry.bounds;
    snapshot.layer = *entry.layer;
    // An absent alpha counts as opaque, while an absent on-screen flag counts as off screen: such
    // a window is no candidate in hasMultipleOnScreenCandidates and goes to the end in
    // orderByStacking.
    snapshot.alpha = entry.alpha.value_or(1.0);
    snapshot.isOnScreen = entry.isOnScreen.value_or(false);
    return snapshot;
}

std::optional<StackedWindow> stackedWindow(const WindowListEntry& entry)
{
    // Owner names are not filtered here, unlike in windowSnapshot, so windows of other
    // applications stay in the stack.
    if (!entry.windowNumber || !entry.ownerPID || !entry.layer || !entry.bounds)
        return std::nullopt;
    return StackedWindow{*entry.windowNumber, *entry.ownerPID, *entry.layer, entry.alpha.value_or(1.0), *entry.bounds};
}

bool hasMultipleOnScreenCandidates(const std::vector<WindowSnapshot>& snapshots)
{
    int count = 0;
    for (const WindowSnapshot& snapshot : snapshots) {
        if (snapshot.isOnScreen && classifyWindow(snapshot) && ++count >= 2)
            return true;
    }
    return false;
}

std::vector<WindowSnapshot> orderByStacking(const std::vector<WindowSnapshot>& snapshots,
                                            const std::vector<std::uint32_t>& onScreenWindowIDs)
{
    QHash<std::uint32_t, int> positions;
    for (int i = 0; i < int(onScreenWindowIDs.size()); ++i) {
        // QHash::insert would overwrite an earlier position, so with the numbers 7, 9, 7 window 7
        // would land at 2 instead of keeping 0.
        if (!positions.contains(onScreenWindowIDs[i]))
            positions.insert(onScreenWindowIDs[i], i);
    }
    // For the on-screen numbers 5, 3 and the snapshots 3, 8 (off screen), 4, 5 the result is 5, 3,
    // 4, 8.
    std::vector<WindowSnapshot> positioned;
    std::vector<WindowSnapshot> unpositioned;
    std::vector<WindowSnapshot> offScreen;
    for (const WindowSnapshot& snapshot : snapshots) {
        if (!snapshot.isOnScreen)
            offScreen.push_back(snapshot);
        else if (positions.contains(snapshot.windowID))
            positioned.push_back(snapshot);
        else
            unpositioned.push_back(snapshot);
    }
    // Everything in this group has a position, so value() cannot fall back to 0 and wrongly move a
    // window to the front.
    std::stable_sort(positioned.begin(), positioned.end(), [&](const WindowSnapshot& a, const WindowSnapshot& b) {
        return positions.value(a.windowID) < positions.value(b.windowID);
    });
    positioned.insert(positioned.end(), unpositioned.begin(), unpositioned.end());
    positioned.insert(positioned.end(), offScreen.begin(), offScreen.end());
    return positioned;
}

std::vector<WindowSnapshot> CGWindowSnapshotProvider::snapshots() const
{
    const auto entries = m_allWindows ? m_allWindows() : std::nullopt;
    if (!entries)
        return {};
    std::vector<WindowSnapshot> snapshots;
    for (const WindowListEntry& entry : *entries) {
        if (auto snapshot = windowSnapshot(entry, m_relevantOwnerNames))
            snapshots.push_back(std::move(*snapshot));
    }
    // The second list is read only when the order between candidates can decide the outcome.
    if (!hasMultipleOnScreenCandidates(snapshots))
        return snapshots;
    // If the second list cannot be read this stays empty, and orderByStacking then only moves the
    // off-screen snapshots behind the on-screen ones.
    std::vector<std::uint32_t> onScreenIDs;
    if (const auto onScreen = m_onScreenWindows ? m_onScreenWindows() : std::nullopt) {
        for (const WindowListEntry& entry : *onScreen) {
            if (entry.windowNumber)
                onScreenIDs.push_back(*entry.windowNumber);
        }
    }
    return orderByStacking(snapshots, onScreenIDs);
}

std::optional<std::vector<StackedWindow>> CGWindowSnapshotProvider::stackedWindows() const
{
    // An unreadable list stays distinct from an empty one, which gives an empty vector; a single
    // incomplete entry is merely left out.
    const auto entries = m_onScreenWindows ? m_onScreenWindows() : std::nullopt;
    if (!entries)
        return std::nullopt;
    std::vector<StackedWindow> windows;
    for (const WindowListEntry& entry : *entries) {
        if (auto window = stackedWindow(entry))
            windows.push_back(*window);
    }
    return windows;
}

} // namespace quorvel
