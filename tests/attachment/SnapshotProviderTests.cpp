/*
 * Checks how raw window list entries become window snapshots and stacked windows, and how the
 * provider orders them. Scripted lists take the place of the system's, so a test sets the entries,
 * asks for a provider and then compares the ids and the number of reads. The full list supplies
 * the candidates; the on-screen list supplies the front to back order and is read only when that
 * order matters.
 */
#include "AttachmentTestSupport.h"

#include "attachment/CGWindowSnapshotProvider.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Fills in every field, so a test can remove just the one it is about. The process id is ten times
// the window id, which is why window 3 is expected with 30 below.
WindowListEntry entry(std::uint32_t id, QString owner, std::optional<QString> bundle, bool onScreen,
                      Rect bounds = Rect(0, 0, 400, 300))
{
    WindowListEntry e;
    e.windowNumber = id;
    e.ownerPID = std::int32_t(id * 10);
    e.ownerName = std::move(owner);
    e.ownerBundleID = std::move(bundle);
    e.layer = 0;
    e.bounds = bounds;
    e.alpha = 1.0;
    e.isOnScreen = onScreen;
    return e;
}

WindowListEntry simulator(std::uint32_t id, bool onScreen = true)
{
    return entry(id, "Simulator", simulatorBundleID, onScreen);
}

// Two scripted lists that count how often they are read.
struct ScriptedLists {
    std::optional<std::vector<WindowListEntry>> all;
    std::optional<std::vector<WindowListEntry>> onScreen;
    int allReads = 0;
    int onScreenReads = 0;

    // The readers capture this, so the lists must outlive the provider and stay where they are.
    // They read the fields when called, and the counters add up over all providers made from the
    // same object.
    CGWindowSnapshotProvider provider()
    {
        return CGWindowSnapshotProvider(
            relevantOwnerNames(),
            [this] {
                ++allReads;
                return all;
            },
            [this] {
                ++onScreenReads;
                return onScreen;
            });
    }
};

// Keeps the order, so comparing the result checks both which windows were kept and how they were
// sorted.
std::vector<std::uint32_t> ids(const std::vector<WindowSnapshot>& snapshots)
{
    std::vector<std::uint32_t> result;
    for (const auto& s : snapshots)
        result.push_back(s.windowID);
    return result;
}

TEST(WindowSnapshotFromEntry, KeepsOnlyRelevantOwnersWithTheRequiredValues)
{
    EXPECT_FALSE(windowSnapshot(entry(1, "Finder", std::nullopt, true), relevantOwnerNames()));
    WindowListEntry noOwner = simulator(1);
    noOwner.ownerName.reset();
    EXPECT_FALSE(windowSnapshot(noOwner, relevantOwnerNames()));
    // The unary plus turns each lambda into a plain function pointer. Without it the four would
    // have different types and could not share one braced list.
    for (auto drop : {+[](WindowListEntry& e) { e.layer.reset(); }, +[](WindowListEntry& e) { e.windowNumber.reset(); },
                      +[](WindowListEntry& e) { e.ownerPID.reset(); },
                      +[](WindowListEntry& e) {
                          e.bounds.reset();
                      }}) {
        WindowListEntry e = simulator(1);
        drop(e);
        EXPECT_FALSE(windowSnapshot(e, relevantOwnerNames()));
    }
    // Xcode's windows are read too: its embedded Device Hub is looked for separately.
    EXPECT_TRUE(windowSnapshot(entry(1, "Xcode", xcodeBundleID, true), relevantOwnerNames()));
}

TEST(WindowSnapshotFromEntry, DefaultsAlphaToOpaqueAndOnScreenToFalse)
{
    WindowListEntry e = simulator(3);
    e.alpha.reset();
    e.isOnScreen.reset();
    const auto snapshot = windowSnapshot(e, relevantOwnerNames());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(*snapshot, (WindowSnapshot{3, 30, "Simulator", simulatorBundleID, Rect(0, 0, 400, 300), 0, 1.0, false}));
}

TEST(StackedWindowFromEntry, NeedsNoOwnerNameButTheGeometry)
{
    WindowListEntry e = entry(4, "Terminal", std::nullopt, true);
    // A missing alpha counts as opaque here too, while missing bounds below give no window at all.
    e.alpha.reset();
    EXPECT_EQ(stackedWindow(e), (StackedWindow{4, 40, 0, 1.0, Rect(0, 0, 400, 300)}));
    e.bounds.reset();
    EXPECT_FALSE(stackedWindow(e));
}

TEST(CGWindowSnapshotProvider, UnrelatedWindowsGiveNoSnapshotsAndAnUnreadableListGivesNone)
{
    ScriptedLists lists;
    lists.all = std::vector{entry(1, "Finder", std::nullopt, true), entry(2, "Safari", std::nullopt, true)};
    EXPECT_TRUE(lists.provider().snapshots().empty());
    // An unreadable list gives the same empty result as one without relevant windows, so callers
    // of snapshots() cannot tell them apart.
    lists.all.reset();
    EXPECT_TRUE(lists.provider().snapshots().empty());
}

TEST(CGWindowSnapshotProvider, ReadsTheOnScreenListOnlyWithTwoCandidatesOnScreen)
{
    ScriptedLists lists;
    lists.all = std::vector{entry(1, "Device Hub", deviceHubBundleID, false), simulator(2)};
    lists.onScreen = std::vector{simulator(2)};
    // With a single candidate on screen there is nothing to sort, and the full list's order stays,
    // even with the off-screen window first.
    EXPECT_EQ(ids(lists.provider().snapshots()), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(lists.onScreenReads, 0);
    EXPECT_EQ(lists.allReads, 1);
}

TEST(CGWindowSnapshotProvider, OrdersCandidatesFrontToBackByTheOnScreenList)
{
    ScriptedLists lists;
    // 1 is off screen, 4 is on screen but missing from the on-screen list.
    lists.all = std::vector{simulator(1, false), simulator(2), simulator(3), simulator(4)};
    std::vector<WindowListEntry> onScreen;
    for (std::uint32_t id : {90u, 91u, 3u, 92u, 93u, 2u, 3u})
        onScreen.push_back(entry(id, "Other", std::nullopt, true));
    lists.onScreen = onScreen; // 3 at position 2 (its repeat ignored), 2 at position 5
    // If the repeat of 3 at position 6 counted, 2 would come first. Window 4 has no position and
    // follows those that do; 1 is off screen and goes last.
    EXPECT_EQ(ids(lists.provider().snapshots()), (std::vector<std::uint32_t>{3, 2, 4, 1}));
    EXPECT_EQ(lists.onScreenReads, 1);

    lists.onScreen.reset(); // nothing read counts as an empty list
    // Without positions the on-screen windows keep the full list's order, and 1 still comes after
    // them.
    EXPECT_EQ(ids(lists.provider().snapshots()), (std::vector<std::uint32_t>{2, 3, 4, 1}));
}

TEST(CGWindowSnapshotProvider, StackedWindowsFollowTheOnScreenList)
{
    ScriptedLists lists;
    // Unlike snapshots(), this reports an unreadable list as no value rather than as an empty one.
    EXPECT_FALSE(lists.provider().stackedWindows());
    WindowListEntry broken = entry(2, "Other", std::nullopt, true);
    // One entry without a layer is dropped by itself; its neighbours stay, in their order.
    broken.layer.reset();
    lists.onScreen = std::vector{entry(1, "Other", std::nullopt, true), broken, simulator(3)};
    const auto stacked = lists.provider().stackedWindows();
    ASSERT_TRUE(stacked);
    ASSERT_EQ(stacked->size(), 2u);
    EXPECT_EQ((*stacked)[0].windowID, 1u);
    EXPECT_EQ((*stacked)[1].windowID, 3u);
}

TEST(HasMultipleOnScreenCandidates, CountsOnlyClassifiedWindowsOnScreen)
{
    const WindowSnapshot a = test::simulatorWindow(1);
    const WindowSnapshot offScreen = test::simulatorWindow(2, Rect(0, 0, 400, 300), false);
    WindowSnapshot tiny = test::simulatorWindow(3, Rect(0, 0, 100, 60));
    // Only the first window counts, one short of the two needed: the second is off screen and the
    // third, 100 by 60, is not accepted as a candidate. The hub window below makes the second.
    EXPECT_FALSE(hasMultipleOnScreenCandidates({a, offScreen, tiny}));
    EXPECT_TRUE(hasMultipleOnScreenCandidates({a, offScreen, test::hubWindow(4)}));
}

} // namespace
} // namespace quorvel
