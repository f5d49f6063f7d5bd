/*
 * Exercises the toolbar's state: pinned quick actions, visible tools, cell counts, and the drags
 * that pin or remove a tool. A rig logs change signals beside the saves they trigger, so one list
 * shows both what was reported and in which order. Time passes only when a test moves the manual
 * clock, which makes held counts, ghosts and click suppression observable between their steps.
 * Removal drags follow a fixed path of updates, an end that removes or snaps back, and a finish of
 * the gesture.
 */
#include "ManualScheduler.h"
#include "Printers.h"

#include "toolbar/EdgeToolbarState.h"
#include "toolbar/ToolPanelOpening.h"
#include "toolbar/ToolbarLayoutStore.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using enum EdgeTool;
using Verdict = EdgeToolbarState::QuickActionDropVerdict;

// A state on a manual clock with its savers' work and change signals logged in order.
struct StateRig {
    // Must come before the state, whose constructor is handed this clock's scheduler.
    test::ManualScheduler clock;
    // Read through a lambda whenever the state asks, so a test can switch it after construction.
    bool reduce = false;
    EdgeToolbarState state;
    QStringList log;

    // By default nothing is pinned and the whole catalogue is visible.
    explicit StateRig(QList<EdgeTool> quickActions = {}, QList<EdgeTool> visible = allEdgeToolsList())
        : state(EdgeToolbarPresentation::splitIsland, quickActions, visible, clock.scheduler(),
                [this] { return reduce; })
    {
        // Qt calls slots in the order they were connected, so for one change this entry comes
        // ahead of the save entry made by the next connection.
        QObject::connect(&state, &EdgeToolbarState::quickActionsChanged, [this] { log << "quickActionsChanged"; });
        QObject::connect(&state, &EdgeToolbarState::quickActionsChanged,
                         [this] { log << "saveQuickActions:" + rawValues(state.quickActions()).join(','); });
        // Saving hangs on the edited signal, not on visibleToolsChanged. A direct assignment emits
        // just the latter and therefore logs no saveLayout entry.
        QObject::connect(&state, &EdgeToolbarState::visibleToolsEdited,
                         [this] { log << "saveLayout:" + rawValues(state.visibleTools()).join(','); });
        QObject::connect(&state, &EdgeToolbarState::layoutChanged, [this] { log << "layout"; });
        QObject::connect(&state, &EdgeToolbarState::removalGhostChanged, [this] { log << "ghost"; });
        QObject::connect(&state, &EdgeToolbarState::visibleToolsChanged, [this] { log << "visibleToolsChanged"; });
        QObject::connect(&state, &EdgeToolbarState::preferredStyleChanged, [this] { log << "styleChanged"; });
    }

    // Jumps without animation, so the host has its size at once and the clock gets no steps that
    // would disturb a test's list of delays.
    void expandHost(bool expanded = true)
    {
        state.morph().transition(EdgeToolbarMorph::Kind::splitIsland, expanded, false, false);
    }
};

TEST(EdgeToolbarState, ConstructionCleansTheLoadedValues)
{
    // The second push is dropped and the next six kept, so privacy and quickInput fall off. The
    // visible list shrinks to console and gains settings, which cannot be hidden.
    StateRig rig({push, push, files, apps, sandbox, console, location, privacy, quickInput}, {console, console});
    EXPECT_EQ(rig.state.quickActions(), (QList<EdgeTool>{push, files, apps, sandbox, console, location}));
    EXPECT_EQ(rig.state.visibleTools(), (QList<EdgeTool>{console, settings}));
    EXPECT_EQ(rig.state.quickActionCapacity(), 6);
    EXPECT_EQ(rig.state.placement(), EdgeToolbarPlacement::left);
    EXPECT_TRUE(rig.log.isEmpty()) << "nothing is saved during construction";
}

TEST(EdgeToolbarState, EqualWritesAreSkippedAndChangesReportInOrder)
{
    StateRig rig({apps});
    // These four writes repeat the current values, and none may emit a signal or cause a save.
    rig.state.setPreferredStyle(EdgeToolbarPresentation::splitIsland);
    rig.state.setQuickActions({apps});
    rig.state.setVisibleTools(allEdgeToolsList());
    rig.state.assignVisibleTools(allEdgeToolsList());
    EXPECT_TRUE(rig.log.isEmpty());

    // Each change reports itself first and the layout last; for pinned tools the save comes in
    // between.
    rig.state.setQuickActions({apps, console});
    rig.state.setPreferredStyle(EdgeToolbarPresentation::dynamicIsland);
    EXPECT_EQ(
        rig.log,
        (QStringList{"quickActionsChanged", "saveQuickActions:apps,console", "layout", "styleChanged", "layout"}));
}

// Each case applies one operation to a fresh state. A tool being shown goes behind its catalogue
// predecessor, or to the front when it has none, as files does before apps. Moves past either end
// and moves of hidden tools do nothing.
TEST(EdgeToolbarState, VisibleToolOperations)
{
    struct Case {
        const char* name;
        QList<EdgeTool> start;
        std::function<void(EdgeToolbarState&)> act;
        QList<EdgeTool> expected; // empty: unchanged
    };
    const std::vector<Case> cases{
        {"hide settings", {files, settings}, [](auto& s) { s.setTool(settings, false); }, {}},
        {"show a visible tool", {files, settings}, [](auto& s) { s.setTool(files, true); }, {}},
        {"first up", {files, apps, settings}, [](auto& s) { s.moveTool(files, -1); }, {}},
        {"last down", {files, apps, settings}, [](auto& s) { s.moveTool(settings, +1); }, {}},
        {"move a hidden tool", {files, settings}, [](auto& s) { s.moveTool(push, 1); }, {}},
        {"hide", {files, apps, settings}, [](auto& s) { s.setTool(apps, false); }, {files, settings}},
        {"show after predecessor",
         {settings, files, push},
         [](auto& s) { s.setTool(location, true); },
         {settings, files, push, location}},
        {"show without predecessor",
         {apps, settings},
         [](auto& s) { s.setTool(files, true); },
         {files, apps, settings}},
        {"move down", {files, apps, settings}, [](auto& s) { s.moveTool(files, +1); }, {apps, files, settings}},
        {"set without settings",
         {files, settings},
         [](auto& s) {
             // The repeated push is dropped and the omitted settings comes back at index 1, the
             // place it had in the start list, giving push, settings, files.
             s.setVisibleTools({push, files, push});
         },
         {push, settings, files}},
    };
    for (const auto& c : cases) {
        StateRig rig({}, c.start);
        const auto revision = rig.state.toolLayoutRevision();
        c.act(rig.state);
        // An operation without effect must leave the list, the log and the revision alone. The
        // other branch expects the revision to rise by exactly one, and the save to come after
        // both change signals.
        if (c.expected.isEmpty()) {
            EXPECT_EQ(rig.state.visibleTools(), c.start) << c.name;
            EXPECT_TRUE(rig.log.isEmpty()) << c.name;
            EXPECT_EQ(rig.state.toolLayoutRevision(), revision) << c.name;
        } else {
            EXPECT_EQ(rig.state.visibleTools(), c.expected) << c.name;
            EXPECT_EQ(rig.log,
                      (QStringList{"visibleToolsChanged", "layout", "saveLayout:" + rawValues(c.expected).join(',')}))
                << c.name;
            EXPECT_EQ(rig.state.toolLayoutRevision(), revision + 1) << c.name;
        }
    }
    StateRig rig({}, {files, settings});
    // 17 tools less the two visible ones leave 15. They come in catalogue order, and as files is
    // visible the first is sandbox.
    EXPECT_EQ(rig.state.hiddenTools().size(), 15);
    EXPECT_EQ(rig.state.hiddenTools().first(), sandbox);
    rig.state.assignVisibleTools(allEdgeToolsList());
    EXPECT_EQ(rig.log, (QStringList{"visibleToolsChanged", "layout"})) << "a direct assignment saves nothing";
}

// The end of a tool drag returns whether it pinned the tool. Whatever the outcome, the dragged
// tool and the flag for being over the toolbar are cleared, while the confirmation counter rises
// only with a pin.
TEST(EdgeToolbarState, ToolDragEndsPinOnlyAcceptedDrops)
{
    const QList<EdgeTool> six{files, sandbox, apps, appData, push, location};
    struct Case {
        const char* name;
        QList<EdgeTool> pinned;
        EdgeTool tool;
        bool dropped;
        bool pins;
    };
    for (const auto& c :
         {Case{"not dropped", {apps}, console, false, false}, Case{"already pinned", {apps}, apps, true, false},
          Case{"six pinned", six, console, true, false}, Case{"accepted", {apps}, console, true, true}}) {
        StateRig rig(c.pinned);
        rig.state.setQuickActionCapacity(6);
        rig.state.updateToolDrag(c.tool, true);
        EXPECT_EQ(rig.state.draggedTool(), c.tool);
        EXPECT_EQ(rig.state.endToolDrag(c.tool, c.dropped), c.pins) << c.name;
        EXPECT_FALSE(rig.state.draggedTool()) << c.name;
        EXPECT_FALSE(rig.state.toolDragIsOverToolbar()) << c.name;
        EXPECT_EQ(rig.state.quickActionConfirmations(), c.pins ? 1u : 0u) << c.name;
        // True either because this drop pinned the tool or because it was pinned before, as in the
        // duplicate case.
        EXPECT_EQ(rig.state.quickActions().contains(c.tool), c.pins || c.pinned.contains(c.tool)) << c.name;
        // Six pins are the limit in their own right, so adding through the other route must be
        // refused too.
        if (c.pinned.size() == 6) {
            EXPECT_FALSE(rig.state.addQuickAction(c.tool)) << "full, whatever the capacity";
        }
    }
}

TEST(EdgeToolbarState, PinnedToolOperations)
{
    StateRig rig({apps, console, push});
    // The first tool cannot move up nor the last one down; both calls are silent.
    rig.state.moveQuickAction(apps, -1);
    rig.state.moveQuickAction(push, +1);
    EXPECT_TRUE(rig.log.isEmpty());
    // Moving down swaps with the next tool: apps, console, push becomes apps, push, console.
    rig.state.moveQuickAction(console, +1);
    EXPECT_EQ(rig.state.quickActions(), (QList<EdgeTool>{apps, push, console}));
    rig.state.removeQuickAction(apps);
    EXPECT_EQ(rig.state.quickActions(), (QList<EdgeTool>{push, console}));
    EXPECT_TRUE(rig.state.addQuickAction(files));
    EXPECT_EQ(rig.state.quickActions().last(), files);
}

// With six pinned, a tool that is already there is reported as a duplicate, not as full, so that
// check comes first. Five pinned tools still accept a sixth despite the capacity of 2.
TEST(EdgeToolbarState, DropVerdicts)
{
    const QList<EdgeTool> five{files, sandbox, apps, appData, push};
    struct Case {
        QList<EdgeTool> pinned;
        EdgeTool tool;
        Verdict verdict;
    };
    for (const auto& c : {Case{five + QList<EdgeTool>{location}, files, Verdict::duplicate},
                          Case{five + QList<EdgeTool>{location}, console, Verdict::full},
                          Case{five, console, Verdict::accept}, Case{{}, console, Verdict::accept}}) {
        StateRig rig(c.pinned);
        rig.state.setQuickActionCapacity(2); // never consulted
        EXPECT_EQ(rig.state.dropVerdict(c.tool), c.verdict);
    }
}

TEST(EdgeToolbarState, CellCountsOverflowAndIndexes)
{
    // Leaves out console, which the loop can therefore drag as an unpinned tool and look up as one
    // that has no cell.
    const QList<EdgeTool> six{files, sandbox, apps, appData, push, location};
    struct Case {
        const char* name;
        int pinned;
        int capacity;
        bool host;
        bool dragAcceptableOver;
        bool addCell;
        int displayedCount;
        int slotCount;
        bool overflow;
        int displayed;
    };
    // Cells shown are capped by the capacity. Three pins with room for six show 4 cells, three
    // tools and the add cell, but 3 once the host is collapsed. Five pins in three cells show two
    // tools and the overflow cell. During an acceptable drag the hint counts as a slot, so two
    // pins give 3 slots.
    const std::vector<Case> cases{
        {"room for an add cell", 3, 6, true, false, true, 4, 3, false, 3},
        {"collapsed host", 3, 6, false, false, false, 3, 3, false, 3},
        {"five in three cells", 5, 3, true, false, false, 3, 5, true, 2},
        {"six in three cells", 6, 3, true, false, false, 3, 6, false, 2},
        {"six collapsed", 6, 3, false, false, false, 3, 6, false, 2},
        {"drop preview", 2, 6, true, true, true, 3, 3, false, 2},
        {"drop preview over a full island", 2, 3, true, true, true, 3, 3, false, 2},
        {"preview overflows", 2, 2, true, true, false, 2, 2, false, 2},
        {"nothing pinned", 0, 6, true, false, true, 1, 0, false, 0},
    };
    for (const auto& c : cases) {
        StateRig rig(six.first(c.pinned));
        rig.state.setQuickActionCapacity(c.capacity);
        // Sets the host's size directly, since the add cell appears only while the host is
        // expanded.
        rig.expandHost(c.host);
        if (c.dragAcceptableOver)
            rig.state.updateToolDrag(console, true);
        EXPECT_EQ(rig.state.showsAddQuickActionCell(), c.addCell) << c.name;
        EXPECT_EQ(rig.state.displayedQuickActionCount(), c.displayedCount) << c.name;
        EXPECT_EQ(rig.state.quickActionSlotCount(), c.slotCount) << c.name;
        EXPECT_EQ(rig.state.showsQuickActionOverflow(), c.overflow) << c.name;
        EXPECT_EQ(rig.state.displayedQuickActions(), six.first(c.displayed)) << c.name;
        if (c.displayed > 0) {
            // The drop hint takes the first row while it shows.
            const int shift = c.dragAcceptableOver && c.addCell ? 1 : 0;
            // Without a hint the first pinned tool sits at index 0, and with one at index 1. In
            // "preview overflows" there is no spare cell for the hint, so the index stays 0.
            EXPECT_EQ(rig.state.quickActionCellIndex(six.first()), 0 + shift) << c.name;
        }
        EXPECT_EQ(rig.state.quickActionCellIndex(console), std::nullopt) << c.name;
    }
}

// An empty toolbar has content only while a tool is dragged over it; a drag elsewhere does not
// count. The addable tools are the catalogue without the pinned ones, in catalogue order, and the
// list is empty once six are pinned.
TEST(EdgeToolbarState, QuickActionContentAddableToolsAndCountText)
{
    StateRig rig;
    rig.expandHost();
    EXPECT_FALSE(rig.state.hasQuickActionContent());
    rig.state.updateToolDrag(console, false);
    EXPECT_FALSE(rig.state.hasQuickActionContent()) << "not over the toolbar";
    rig.state.updateToolDrag(console, true);
    EXPECT_TRUE(rig.state.hasQuickActionContent());
    rig.state.cancelToolDrag();
    EXPECT_EQ(rig.state.quickActionCountText(), QStringLiteral("0 of 6"));
    EXPECT_EQ(rig.state.addableQuickActionTools(), allEdgeToolsList());

    StateRig full({files, sandbox, apps, appData, push, location});
    EXPECT_TRUE(full.state.addableQuickActionTools().isEmpty());
    EXPECT_EQ(full.state.quickActionCountText(), QStringLiteral("6 of 6"));
    StateRig two({apps, files});
    // With files pinned, sandbox is the first left, and 17 less 2 gives 15, whatever order the two
    // were pinned in.
    EXPECT_EQ(two.state.addableQuickActionTools().first(), sandbox);
    EXPECT_EQ(two.state.addableQuickActionTools().size(), 15);
}

// The island is 40 wide at x 0..40; a pointer at (40 + d, 20) lies d from it.
const Rect island(0, 0, 40, 200);
Point at(double d)
{
    return {40 + d, 20};
}

// The threshold depends on the direction. Removing starts between 20 and 24.5 away, but once
// started it lasts until the pointer is back at 14. So 15 still removes after 25, whereas 20 does
// not after 14. The gap keeps a pointer near one limit from flickering between the two states.
TEST(EdgeToolbarState, RemovalDragThresholds)
{
    StateRig rig({apps, console});
    struct Step {
        double distance;
        bool removing;
    };
    for (const auto& step : {Step{20, false}, Step{25, true}, Step{15, true}, Step{14.5, true}, Step{14, false},
                             Step{20, false}, Step{24.5, true}}) {
        rig.state.updateRemovalDrag(apps, at(step.distance), island);
        ASSERT_TRUE(rig.state.removalDrag());
        EXPECT_EQ(rig.state.removalDrag()->isRemoving, step.removing) << step.distance;
        // The ghost follows the pointer from the first update, even before the drag counts as
        // removing. Its last flag stays false because it is set only when the ghost is dismissed.
        EXPECT_EQ(rig.state.removalGhost(),
                  (EdgeToolbarState::QuickActionRemovalGhost{apps, at(step.distance), step.removing, false}));
    }
    EXPECT_EQ(rig.state.clickSuppressedTool(), apps);
    // Another tool's updates and ends are ignored while this drag runs.
    rig.state.updateRemovalDrag(console, at(50), island);
    EXPECT_EQ(rig.state.removalDrag()->tool, apps);
    EXPECT_FALSE(rig.state.endRemovalDrag(console, at(50), island));
    // Ending inside the threshold snaps back.
    EXPECT_FALSE(rig.state.endRemovalDrag(apps, at(10), island));
    EXPECT_FALSE(rig.state.removalDrag());
    EXPECT_FALSE(rig.state.removalGhost());
    EXPECT_EQ(rig.state.quickActions(), (QList<EdgeTool>{apps, console}));
    // The point is 3 to the right and 4 below the corner at (40, 200), so the distance is 5. A
    // point on the corner itself has distance 0.
    EXPECT_DOUBLE_EQ(EdgeToolbarState::distance({43, 204}, island), 5);
    EXPECT_DOUBLE_EQ(EdgeToolbarState::distance({40, 200}, island), 0);
}

// Removal changes the pins at once but keeps the toolbar's length for a while. Ending the drag
// schedules the ghost's end after 0.16 s and the release of the cell count after 0.3 s. The
// release is put off by 0.1 s each time it finds another drag-out running, here at 0.3 and 0.4,
// and succeeds at 0.5.
TEST(EdgeToolbarState, RemovalLeavesADismissingGhostAndHoldsTheCellCount)
{
    StateRig rig({apps, console, push});
    rig.expandHost();
    // Three tools and the add cell.
    ASSERT_EQ(rig.state.displayedQuickActionCount(), 4);
    rig.state.updateRemovalDrag(apps, at(30), island);
    rig.log.clear();
    EXPECT_TRUE(rig.state.endRemovalDrag(apps, at(30), island));

    EXPECT_EQ(rig.state.quickActions(), (QList<EdgeTool>{console, push}));
    EXPECT_EQ(rig.state.removalGhost(), (EdgeToolbarState::QuickActionRemovalGhost{apps, at(30), true, true}));
    EXPECT_EQ(rig.state.displayedQuickActionCount(), 4) << "held while the removal plays";
    // The removed tool has no cell left to click, so its suppression ends with the removal.
    EXPECT_FALSE(rig.state.clickSuppressedTool());
    EXPECT_TRUE(rig.log.contains("saveQuickActions:console,push"));

    // Another drag-out starts before the release.
    rig.state.updateRemovalDrag(console, at(5), island);
    rig.clock.advanceBy(0.16);
    EXPECT_EQ(rig.state.removalGhost()->tool, console) << "the dismissing ghost is gone; the new drag's shows";
    rig.clock.advanceBy(0.14);
    EXPECT_EQ(rig.state.displayedQuickActionCount(), 4) << "still held while a drag-out runs";
    rig.clock.advanceBy(0.1);
    EXPECT_EQ(rig.state.heldQuickActionCount(), 4);
    // Ends the second drag-out, so the retry at 0.5 finds none running. It also schedules the zero
    // delay that closes the list of delays below.
    rig.state.finishRemovalGesture(console);
    // Cleared here so that the layout entry checked below can come only from the release.
    rig.log.clear();
    rig.clock.advanceBy(0.1);
    EXPECT_FALSE(rig.state.heldQuickActionCount());
    // Two tools are left beside the add cell.
    EXPECT_EQ(rig.state.displayedQuickActionCount(), 3);
    EXPECT_TRUE(rig.log.contains("layout"));
    EXPECT_EQ(rig.clock.delays(), (std::vector<double>{0.16, 0.3, 0.1, 0.1, 0}));
}

TEST(EdgeToolbarState, RemovalUnderReducedMotionHasNoGhostAndNoHeldCount)
{
    StateRig rig({apps, console});
    rig.reduce = true;
    rig.expandHost();
    rig.state.updateRemovalDrag(apps, at(40), island);
    EXPECT_TRUE(rig.state.endRemovalDrag(apps, at(40), island));
    EXPECT_FALSE(rig.state.removalGhost());
    EXPECT_FALSE(rig.state.heldQuickActionCount());
    // No ghost to dismiss and no count to release means that not even one step is scheduled.
    EXPECT_EQ(rig.clock.pendingCount(), 0u);
    EXPECT_EQ(rig.state.quickActions(), QList<EdgeTool>{console});
}

// The panel's opening starts from the cell of the tool, which the removal takes away. The
// transition must be dropped then, and its content left revealed rather than waiting for an
// animation.
TEST(EdgeToolbarState, RemovalCancelsThePanelTransitionOfThatTool)
{
    StateRig rig({apps, console});
    rig.state.quickActionTransition().beginOpening(apps, Rect(0, 0, 40, 40), std::nullopt, Rect(50, 0, 300, 400));
    rig.state.updateRemovalDrag(apps, at(40), island);
    ASSERT_TRUE(rig.state.endRemovalDrag(apps, at(40), island));
    EXPECT_FALSE(rig.state.quickActionTransition().kind());
    EXPECT_TRUE(rig.state.quickActionTransition().contentRevealed());
}

// A drag remembers the conditions it started under, and the next update notices if the pins or the
// island's rectangle have changed. It then gives the drag up and keeps the tool marked, so that
// further updates of the same gesture cannot start it again. The mark lasts until the gesture is
// finished or the interaction reset.
TEST(EdgeToolbarState, ChangesDuringADragAbandonIt)
{
    StateRig rig({apps, console});
    rig.state.updateRemovalDrag(apps, at(30), island);
    rig.state.addQuickAction(push); // pinned through another route
    rig.state.updateRemovalDrag(apps, at(35), island);
    EXPECT_EQ(rig.state.abandonedRemovalTool(), apps);
    EXPECT_FALSE(rig.state.removalDrag());
    EXPECT_FALSE(rig.state.removalGhost());
    rig.state.updateRemovalDrag(apps, at(40), island);
    EXPECT_FALSE(rig.state.removalDrag()) << "later updates are ignored";
    // Distance 40 would normally remove the tool, but an abandoned drag removes nothing.
    EXPECT_FALSE(rig.state.endRemovalDrag(apps, at(40), island));
    EXPECT_TRUE(rig.state.quickActions().contains(apps));

    rig.state.finishRemovalGesture(apps);
    EXPECT_FALSE(rig.state.abandonedRemovalTool());
    // A moved island abandons too.
    rig.state.updateRemovalDrag(console, at(5), island);
    // The pointer stays where it was; only the island has moved, by 10 downwards.
    rig.state.updateRemovalDrag(console, at(5), island.offsetBy(0, 10));
    EXPECT_EQ(rig.state.abandonedRemovalTool(), console);
    // Clears the mark and the click suppression at once, without waiting for a scheduled step.
    rig.state.resetRemovalInteraction();
    EXPECT_FALSE(rig.state.abandonedRemovalTool());
    EXPECT_FALSE(rig.state.clickSuppressedTool());
}

TEST(EdgeToolbarState, TheClickEndingADragOutIsSwallowed)
{
    StateRig rig({apps, console});
    EXPECT_TRUE(rig.state.shouldHandleQuickActionClick(apps));
    rig.state.updateRemovalDrag(apps, at(5), island);
    // Asking while the drag runs does not use up the suppression, which still swallows the click
    // after the end.
    EXPECT_FALSE(rig.state.shouldHandleQuickActionClick(apps)) << "while the drag runs";
    EXPECT_TRUE(rig.state.shouldHandleQuickActionClick(console)) << "another tool's click";
    EXPECT_FALSE(rig.state.endRemovalDrag(apps, at(5), island));
    // This call consumes the suppression, so the same question gets the opposite answer on the
    // next line.
    EXPECT_FALSE(rig.state.shouldHandleQuickActionClick(apps)) << "the click that ends the drag";
    EXPECT_TRUE(rig.state.shouldHandleQuickActionClick(apps)) << "the next click";

    // Without a click, the suppression ends on the next turn after the gesture.
    rig.state.updateRemovalDrag(apps, at(5), island);
    rig.state.finishRemovalGesture(apps);
    // Still set right after the finish, because a click belonging to this gesture may yet arrive;
    // the scheduled step clears it.
    EXPECT_EQ(rig.state.clickSuppressedTool(), apps);
    rig.clock.runAll();
    EXPECT_FALSE(rig.state.clickSuppressedTool());
    EXPECT_TRUE(rig.state.shouldHandleQuickActionClick(apps));

    // A new drag of the same tool before that turn keeps it.
    rig.state.updateRemovalDrag(apps, at(5), island);
    rig.state.finishRemovalGesture(apps);
    // The clearing step of the previous gesture is still pending here and must not touch the
    // suppression that this new drag needs.
    rig.state.updateRemovalDrag(apps, at(5), island);
    rig.clock.runAll();
    EXPECT_EQ(rig.state.clickSuppressedTool(), apps);
}

// Logs the requests it gets and never changes its open tool itself, so a test sets that by hand to
// play the panel's state.
class FakePanels : public ToolPanelOpening {
public:
    std::optional<EdgeTool> open;
    QStringList calls;
    std::optional<EdgeTool> expandedTool() const override { return open; }
    void toggleTool(EdgeTool tool) override { calls << "toggle:" + rawValue(tool); }
    void showTool(EdgeTool tool) override { calls << "show:" + rawValue(tool); }
    void closeTool() override { calls << "close"; }
};

TEST(EdgeToolbarState, ActivatingACellOpensOrClosesItsPanel)
{
    StateRig rig({apps});
    FakePanels panels;
    // Console is not pinned, so this call must leave no entry in the log.
    rig.state.activateQuickAction(console, panels);
    panels.open = console;
    // Another tool's panel is open, so apps is shown directly, without a close first. Only when
    // its own panel is open does activating it close the panel.
    rig.state.activateQuickAction(apps, panels);
    panels.open = apps;
    rig.state.activateQuickAction(apps, panels);
    EXPECT_EQ(panels.calls, (QStringList{"show:apps", "close"}));
}

} // namespace
} // namespace quorvel
