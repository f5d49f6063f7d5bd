#pragma once

#include "attachment/WindowSnapshot.h"
#include "platform/X11WindowList.h"

#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// One entry of the on-screen list, for the occlusion measure.
struct StackedWindow {
    std::uint32_t windowID = 0;
    std::int32_t ownerPID = 0;
    int layer = 0;
    double alpha = 1.0;
    Rect quartzFrame;

    bool operator==(const StackedWindow&) const = default;
};

class WindowSnapshotProviding {
public:
    virtual ~WindowSnapshotProviding() = default;
    // The window list, with the docking candidates front to back whenever their order matters.
    virtual std::vector<WindowSnapshot> snapshots() const = 0;
    // The on-screen windows front to back; nothing when the list cannot be read.
    virtual std::optional<std::vector<StackedWindow>> stackedWindows() const = 0;
};

using WindowListReading = std::function<std::optional<std::vector<WindowListEntry>>()>;

// Reads the window list through two list functions, so that other lists can take their place.
class CGWindowSnapshotProvider : public WindowSnapshotProviding {
public:
    CGWindowSnapshotProvider(QSet<QString> relevantOwnerNames, WindowListReading allWindows,
                             WindowListReading onScreenWindows);

    // Every window and the shown ones, from the X server.
    static std::shared_ptr<CGWindowSnapshotProvider> x11(std::shared_ptr<X11WindowList> windowList);

    std::vector<WindowSnapshot> snapshots() const override;
    std::optional<std::vector<StackedWindow>> stackedWindows() const override;

    const QSet<QString>& relevantOwnerNames() const { return m_relevantOwnerNames; }

private:
    QSet<QString> m_relevantOwnerNames;
    WindowListReading m_allWindows;
    WindowListReading m_onScreenWindows;
};

// A snapshot of one list entry of a relevant owner; nothing when a required value is missing.
std::optional<WindowSnapshot> windowSnapshot(const WindowListEntry& entry, const QSet<QString>& relevantOwnerNames);
std::optional<StackedWindow> stackedWindow(const WindowListEntry& entry);

// Whether at least two snapshots are on screen and classify.
bool hasMultipleOnScreenCandidates(const std::vector<WindowSnapshot>& snapshots);

// The on-screen snapshots in the order of the on-screen list (a repeated number keeps its first
// place), then the on-screen ones missing from it, then those not on screen; stable otherwise.
std::vector<WindowSnapshot> orderByStacking(const std::vector<WindowSnapshot>& snapshots,
                                            const std::vector<std::uint32_t>& onScreenWindowIDs);

} // namespace quorvel
