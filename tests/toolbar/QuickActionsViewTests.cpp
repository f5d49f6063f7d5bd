/*
 * Exercises the Quick Access island and the drag host around it through real widgets, with a fake
 * environment that logs the calls the toolbar would make. Both fixtures work on the environment's
 * shared EdgeToolbarState: a test changes that state or sends input to a widget, then reads back
 * the cells, the hint, the menu, the pinned list or the logged calls. The first group covers
 * layout, overflow, clicks, accessibility and dragging a cell out; the second covers dragging a
 * tool in and the ways such a drag can end. Where a change reaches the widgets later, the test
 * settles or runs the scheduler before it looks.
 */
#include "FakeToolbarEnvironment.h"
#include "Printers.h"
#include "ViewTestSupport.h"

#include "toolbar/DynamicIslandGeometry.h"
#include "toolbar/NamedCoordinateSpace.h"
#include "toolbar/QuickActionDragHost.h"
#include "toolbar/QuickActionsIsland.h"

#include <QAccessible>
#include <QMenu>

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

using Verdict = EdgeToolbarState::QuickActionDropVerdict;

// Flattens a menu into strings, with "-" for a separator. Unless set separately, iconText() is the
// action's text without its shortcut marks, so an ampersand written double in the text compares as
// a single one.
QStringList menuTitles(const QMenu* menu)
{
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->iconText());
    return titles;
}

QList<EdgeTool> cellTools(const QuickActionsIsland& island)
{
    QList<EdgeTool> tools;
    for (QuickActionCell* cell : island.cells())
        tools << cell->tool();
    return tools;
}

// An island inside a host that names the "IslandPanel" space, as the island panels build it.
class QuickActionsIslandTest : public ::testing::Test {
protected:
    void pin(const QList<EdgeTool>& tools) { environment.toolbarState().setQuickActions(tools); }

    // Builds the island for the state as it is now, sized for the smaller of the capacity and the
    // slot count, so tools and capacity are set before this call. The width and height given to
    // the frame function are those SetUp() gives the host.
    QuickActionsIsland&
    makeIsland(QuickActionsIslandLook look = QuickActionsIslandLook::sideIsland(HorizontalEdge::leading))
    {
        EdgeToolbarState& state = environment.toolbarState();
        const int n = std::min(state.quickActionCapacity(), state.quickActionSlotCount());
        const Rect frame = splitIslandQuickAccessFrame(n, Rect(0, 0, 104, 400), HorizontalEdge::leading);
        island = new QuickActionsIsland(environment, state, look, frame, std::nullopt, &host);
        return *island;
    }

    // Declared before the host and therefore destroyed after it: the host deletes its child island
    // while the environment and state that the island was built on still exist.
    FakeToolbarEnvironment environment;
    QWidget host;
    // Not an owner: the host is the island's parent. The pointer holds the latest island built,
    // and null until makeIsland() runs.
    QuickActionsIsland* island = nullptr;

    void SetUp() override
    {
        NamedCoordinateSpace::assign(&host, QuickActionDragHost::coordinateSpace);
        host.resize(104, 400);
        environment.setExpanded(true);
    }
};

TEST_F(QuickActionsIslandTest, pinnedToolsBecomeCellsWithTheirNames)
{
    pin({EdgeTool::files, EdgeTool::console, EdgeTool::location});
    environment.setExpanded(false);
    QuickActionsIsland& view = makeIsland();
    EXPECT_EQ(cellTools(view), (QList<EdgeTool>{EdgeTool::files, EdgeTool::console, EdgeTool::location}));
    EXPECT_FALSE(view.showsDropHint());
    EXPECT_EQ(view.overflowButton(), nullptr);
    EXPECT_EQ(view.cell(EdgeTool::console)->accessibleName(), QStringLiteral("Open Console Quick Access"));
    EXPECT_EQ(view.cell(EdgeTool::console)->toolTip(), QStringLiteral("Open Console"));
    EXPECT_EQ(view.cell(EdgeTool::console)->rowIndex(), 1);

    environment.toolbarState().removeQuickAction(EdgeTool::files);
    settle();
    EXPECT_EQ(cellTools(view), (QList<EdgeTool>{EdgeTool::console, EdgeTool::location}));
    // The rows close up behind a removed tool: Console was in row 1 and is now in row 0.
    EXPECT_EQ(view.cell(EdgeTool::console)->rowIndex(), 0);
}

// When more tools are pinned than fit, the last place goes to the overflow button, so one tool
// fewer than the capacity keeps its cell. Five tools with room for three leave 3 - 1 = 2 cells and
// 5 - 2 = 3 tools in the menu.
TEST_F(QuickActionsIslandTest, theLastCellListsTheToolsThereIsNoRoomFor)
{
    struct Row {
        const char* name;
        QList<EdgeTool> pinned;
        int capacity;
        QList<EdgeTool> cells;
        QString help;
        QStringList menu;
    };
    const QList<EdgeTool> six{EdgeTool::files,    EdgeTool::apps, EdgeTool::console,
                              EdgeTool::location, EdgeTool::push, EdgeTool::privacy};
    // The row with six pinned tools has no "Add Quick Action" entry, because six is the maximum;
    // the rows with five and three still offer it.
    const Row rows[] = {
        {"five pinned, room for three",
         six.mid(0, 5),
         3,
         {EdgeTool::files, EdgeTool::apps},
         QStringLiteral("3 more Quick Access tools"),
         {QStringLiteral("Console"), QStringLiteral("Location"), QStringLiteral("Push"), QStringLiteral("-"),
          QStringLiteral("Add Quick Action"), QStringLiteral("-"), QStringLiteral("Remove Quick Access")}},
        {"six pinned, room for three",
         six,
         3,
         {EdgeTool::files, EdgeTool::apps},
         QStringLiteral("4 more Quick Access tools"),
         {QStringLiteral("Console"), QStringLiteral("Location"), QStringLiteral("Push"),
          QStringLiteral("Privacy & Permissions"), QStringLiteral("-"), QStringLiteral("Remove Quick Access")}},
        {"one over",
         six.mid(0, 3),
         2,
         {EdgeTool::files},
         QStringLiteral("2 more Quick Access tools"),
         {QStringLiteral("Apps"), QStringLiteral("Console"), QStringLiteral("-"), QStringLiteral("Add Quick Action"),
          QStringLiteral("-"), QStringLiteral("Remove Quick Access")}},
    };
    for (const Row& row : rows) {
        pin(row.pinned);
        // Must come before makeIsland(), which reads the capacity to size the frame.
        environment.toolbarState().setQuickActionCapacity(row.capacity);
        QuickActionsIsland& view = makeIsland();
        EXPECT_EQ(cellTools(view), row.cells) << row.name;
        ASSERT_NE(view.overflowButton(), nullptr) << row.name;
        EXPECT_EQ(view.overflowButton()->toolTip(), row.help) << row.name;
        EXPECT_TRUE(view.overflowButton()->accessibleName().endsWith(QStringLiteral(" more Quick Access tools")));
        EXPECT_EQ(menuTitles(view.overflowMenu()), row.menu) << row.name;
        // The host would otherwise keep the island of each row until the test ends. Deleting a
        // child widget also takes it off its parent, so the host does not delete it twice.
        delete island;
    }
    // The two texts differ at one: the tooltip turns singular, while the accessibility label keeps
    // its fixed ending.
    EXPECT_EQ(QuickActionsIsland::overflowHelpText(1), QStringLiteral("1 more Quick Access tool"));
    EXPECT_EQ(QuickActionsIsland::overflowAccessibilityLabel(1), QStringLiteral("1 more Quick Access tools"));
}

TEST_F(QuickActionsIslandTest, anAcceptableToolDraggedOverTheToolbarHeadsTheColumnWithTheHint)
{
    pin({EdgeTool::files, EdgeTool::console});
    QuickActionsIsland& view = makeIsland();
    EdgeToolbarState& state = environment.toolbarState();

    // The second argument says that the drag is over the toolbar. The hint takes row 0 and pushes
    // each pinned cell down by one, so Files goes to row 1 and Console to row 2.
    state.updateToolDrag(EdgeTool::apps, true);
    EXPECT_TRUE(view.showsDropHint());
    EXPECT_EQ(view.dropHint()->accessibleName(), QStringLiteral("Drop a tool here to add Quick Access"));
    // The value counts the tools already pinned, not the one being dragged: two of at most six.
    EXPECT_EQ(view.dropHint()->property("accessibilityValue").toString(), QStringLiteral("2 of 6"));
    EXPECT_EQ(view.cell(EdgeTool::files)->rowIndex(), 1);
    EXPECT_EQ(view.cell(EdgeTool::console)->rowIndex(), 2);

    // An already pinned tool shows no hint.
    state.updateToolDrag(EdgeTool::console, true);
    EXPECT_FALSE(view.showsDropHint());
    EXPECT_EQ(view.cell(EdgeTool::files)->rowIndex(), 0);
}

TEST_F(QuickActionsIslandTest, aClickOpensTheToolsPanelAndAClickOnTheOpenOneClosesIt)
{
    pin({EdgeTool::files, EdgeTool::console});
    environment.setExpanded(false);
    environment.collapsed = true;
    QuickActionsIsland& view = makeIsland();

    view.cell(EdgeTool::console)->click();
    EXPECT_EQ(environment.calls, QStringList{QStringLiteral("showTool:console")});
    // Opened over the collapsed toolbar: its cell is active, the others dimmed.
    EXPECT_TRUE(view.cell(EdgeTool::console)->isActive());
    EXPECT_TRUE(view.cell(EdgeTool::console)->isChecked());
    EXPECT_DOUBLE_EQ(view.cell(EdgeTool::console)->highlightOpacity(), 0.12);
    EXPECT_DOUBLE_EQ(view.cell(EdgeTool::files)->symbolOpacity(), 0.72);

    // The same click now closes, because the cell's tool is the open one; with nothing open, the
    // other cells return to full opacity.
    view.cell(EdgeTool::console)->click();
    EXPECT_EQ(environment.calls.last(), QStringLiteral("closeTool"));
    EXPECT_FALSE(view.cell(EdgeTool::console)->isActive());
    EXPECT_DOUBLE_EQ(view.cell(EdgeTool::files)->symbolOpacity(), 1);
}

// The same through a screen reader: each action of a cell does what its click does, and the cell
// reports itself checked only while its tool is open.
TEST_F(QuickActionsIslandTest, aScreenReaderPressesACellAsAClickDoes)
{
    pin({EdgeTool::files, EdgeTool::console});
    environment.setExpanded(false);
    environment.collapsed = true;
    QuickActionsIsland& view = makeIsland();
    // Also the exact list that actionNames() must return below, in this order: press first, then
    // toggle.
    const QStringList actions{QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()};
    for (const QString& action : actions) {
        SCOPED_TRACE(action.toStdString());
        // Clearing lets the second pass compare the whole log with a single entry again. Each pass
        // ends with the tool closed, so both start from the same state.
        environment.calls.clear();
        QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(view.cell(EdgeTool::console));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->role(), QAccessible::Button);
        EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Open Console Quick Access"));
        ASSERT_NE(cell->actionInterface(), nullptr);
        EXPECT_EQ(cell->actionInterface()->actionNames(), actions);
        EXPECT_FALSE(cell->state().checked);

        cell->actionInterface()->doAction(action);
        // Waits instead of checking at once, since the click that an accessibility action causes
        // may be carried out after doAction() has returned.
        WAIT_UNTIL(environment.calls == QStringList{QStringLiteral("showTool:console")});
        EXPECT_TRUE(cell->state().checked);
        // Repeating the action on the open tool closes it, which also shows that the toggle action
        // is not limited to one direction.
        cell->actionInterface()->doAction(action);
        WAIT_UNTIL(environment.calls.last() == QStringLiteral("closeTool"));
        EXPECT_FALSE(cell->state().checked);
    }
}

TEST_F(QuickActionsIslandTest, draggingACellFarOutUnpinsItAndTheClickThatEndsTheDragOpensNothing)
{
    pin({EdgeTool::files, EdgeTool::console});
    QuickActionsIsland& view = makeIsland();
    QuickActionCell* cell = view.cell(EdgeTool::console);

    // Positions are in the cell's own coordinates. From the press at (20, 20) to (22, 21) is about
    // 2.2 pt, below the 4 pt that start a drag; the move to x = -10 is 30 pt and starts one.
    press(cell, {20, 20});
    moveTo(cell, {22, 21}); // under 4 pt: not a drag
    EXPECT_FALSE(environment.toolbarState().removalDrag().has_value());
    moveTo(cell, {-10, 20}); // 10 pt off the island: dragging, not yet removing
    ASSERT_TRUE(environment.toolbarState().removalDrag().has_value());
    EXPECT_DOUBLE_EQ(cell->symbolOpacity(), 0.35);
    moveTo(cell, {-40, 20});
    // The fainter symbol shows that a release here would remove the tool; at 10 pt outside the
    // opacity was still 0.35.
    EXPECT_DOUBLE_EQ(cell->symbolOpacity(), 0.12);
    release(cell, {-40, 20});
    settle();
    EXPECT_EQ(environment.toolbarState().quickActions(), QList<EdgeTool>{EdgeTool::files});
    // Releasing the button ends a press on the cell, yet no tool may open from it.
    EXPECT_TRUE(environment.calls.isEmpty());

    // Back inside the island it snaps back and stays pinned; the click that ends it is swallowed.
    cell = view.cell(EdgeTool::files);
    // The pointer was fetched again before this press, because the Console cell it used to hold
    // belongs to a tool that is no longer pinned.
    press(cell, {20, 20});
    moveTo(cell, {20, 30});
    release(cell, {20, 30});
    // Runs what the drag left on the fake scheduler, so the snap back is over before the checks.
    environment.scheduler.runAll();
    EXPECT_EQ(environment.toolbarState().quickActions(), QList<EdgeTool>{EdgeTool::files});
    EXPECT_TRUE(environment.calls.isEmpty());
    // Just the click that ended the drag is swallowed; the next one opens the tool as usual.
    cell->click();
    EXPECT_EQ(environment.calls, QStringList{QStringLiteral("showTool:files")});
}

TEST_F(QuickActionsIslandTest, theDropVerdictShowsAsFeedbackWithARefusalBadge)
{
    pin({EdgeTool::files});
    QuickActionsIsland& view = makeIsland();
    EXPECT_FALSE(view.showsRefusalBadge());
    // Sets the verdict directly, without a drag, to test the display alone. An accepted drop gives
    // no badge; both reasons for refusal, already pinned and no room, do.
    view.setDropVerdict(Verdict::accept);
    EXPECT_FALSE(view.showsRefusalBadge());
    view.setDropVerdict(Verdict::duplicate);
    EXPECT_TRUE(view.showsRefusalBadge());
    view.setDropVerdict(Verdict::full);
    EXPECT_TRUE(view.showsRefusalBadge());
}

TEST_F(QuickActionsIslandTest, aPinByDropPlaysTheRing)
{
    QuickActionsIsland& view = makeIsland();
    // A pulse of 1 means that no ring is playing; a pin by drop starts it again from a lower
    // value.
    EXPECT_DOUBLE_EQ(view.pulseValue(), 1);
    environment.toolbarState().updateToolDrag(EdgeTool::apps, true);
    // The true marks the release as inside the drop area, which is what pins the tool and starts
    // the ring.
    environment.toolbarState().endToolDrag(EdgeTool::apps, true);
    EXPECT_LT(view.pulseValue(), 1);
}

// Counts of 0 and -2 must give the same bounds as a count of 1, so an empty or not yet counted
// column still yields a usable shape.
TEST(QuickActionCellShapeTest, aCountBelowOneCutsTheSliceOfAOneCellIsland)
{
    for (const auto look :
         {QuickActionsIslandLook::capsule(), QuickActionsIslandLook::sideIsland(HorizontalEdge::trailing)}) {
        EXPECT_EQ(quickActionCellShape(0, 0, look).boundingRect(), quickActionCellShape(0, 1, look).boundingRect());
        EXPECT_EQ(quickActionCellShape(0, -2, look).boundingRect(), quickActionCellShape(0, 1, look).boundingRect());
    }
    // A middle cell of a capsule is the full 40-pt square; the top one is rounded.
    const QPainterPath middle = quickActionCellShape(1, 3, QuickActionsIslandLook::capsule());
    // The point (1, 1) lies just inside the square's corner: a straight corner contains it and a
    // rounded one cuts it off.
    EXPECT_TRUE(middle.contains(QPointF(1, 1)));
    EXPECT_FALSE(quickActionCellShape(0, 3, QuickActionsIslandLook::capsule()).contains(QPointF(1, 1)));
}

// The drag host: the column's tile drags report here.
class QuickActionDragHostTest : public ::testing::Test {
protected:
    // Starts with Files pinned, so a drag of Files meets the duplicate verdict and a drag of Apps
    // can be accepted.
    FakeToolbarEnvironment environment{EdgeToolbarPresentation::splitIsland, {EdgeTool::files}};
    bool buttonDown = true;
    // The drop area is fixed whatever size is passed in: x from 10 to 50 and y from 10 to 70.
    // Inside the 104 by 300 host this leaves room for points that are on the panel but outside the
    // area.
    QuickActionDragHost host{environment.toolbarState(), true, [](Size) {
                                 return Rect(10, 10, 40, 60);
                             }};

    void SetUp() override
    {
        environment.setExpanded(true);
        // Replaces the real mouse state with the buttonDown flag, so a test can let go of the
        // button without any release event.
        host.setPrimaryButtonReader([this] { return buttonDown; });
        host.resize(104, 300);
    }
};

TEST_F(QuickActionDragHostTest, aDragOverThePanelShowsThePreviewAndOverTheDropAreaTheVerdict)
{
    EdgeToolDrag drag = host.toolDrag();
    EXPECT_EQ(drag.coordinateSpace, QStringLiteral("IslandPanel"));
    EdgeToolbarState& state = environment.toolbarState();

    // (80, 200) is on the panel but right of and below the drop area, so there is a preview and no
    // verdict.
    drag.changed(EdgeTool::apps, Point{80, 200});
    EXPECT_TRUE(state.toolDragIsOverToolbar());
    ASSERT_NE(host.dragPreview(), nullptr);
    // The conversion to QRectF matters: QRect::center() works on whole pixels and is off by half a
    // pixel for an even width or height.
    EXPECT_EQ(QRectF(host.dragPreview()->geometry()).center(), QPointF(80, 200));
    EXPECT_EQ(host.dropVerdict(), std::nullopt);

    drag.changed(EdgeTool::apps, Point{20, 20});
    EXPECT_EQ(host.dropVerdict(), Verdict::accept);
    // Same point, other tool: the verdict depends on what is dragged, and Files is already pinned.
    drag.changed(EdgeTool::files, Point{20, 20});
    EXPECT_EQ(host.dropVerdict(), Verdict::duplicate);

    // Outside the panel: not over the toolbar any more.
    drag.changed(EdgeTool::apps, Point{-30, 20});
    EXPECT_FALSE(state.toolDragIsOverToolbar());
    EXPECT_EQ(host.dropVerdict(), std::nullopt);
}

TEST_F(QuickActionDragHostTest, releasingInsideTheDropAreaPinsTheToolAndElsewhereNothing)
{
    EdgeToolDrag drag = host.toolDrag();
    EdgeToolbarState& state = environment.toolbarState();
    // A drag reports in the order changed, ended, finished. The release at (80, 200) misses the
    // drop area, so the pinned list stays as it was and the preview goes away.
    drag.changed(EdgeTool::apps, Point{80, 200});
    drag.ended(EdgeTool::apps, Point{80, 200});
    drag.finished(EdgeTool::apps);
    EXPECT_EQ(state.quickActions(), QList<EdgeTool>{EdgeTool::files});
    EXPECT_EQ(host.dragPreview(), nullptr);

    drag.changed(EdgeTool::apps, Point{10, 10}); // on the drop area's edge counts as inside
    drag.ended(EdgeTool::apps, Point{10, 10});
    drag.finished(EdgeTool::apps);
    EXPECT_EQ(state.quickActions(), (QList<EdgeTool>{EdgeTool::files, EdgeTool::apps}));
    // After a successful drop neither the state nor the host may remember the drag, or the next
    // one would start from stale data.
    EXPECT_EQ(state.draggedTool(), std::nullopt);
    EXPECT_EQ(host.dragLocation(), std::nullopt);
}

TEST_F(QuickActionDragHostTest, aDragWhoseReleaseWasNeverReportedEndsOnTheNextHoverWithoutAButton)
{
    EdgeToolDrag drag = host.toolDrag();
    drag.changed(EdgeTool::apps, Point{80, 200});
    // A hover move is what the host still receives when the release went elsewhere. The same event
    // is sent twice, and the button flag alone decides the outcome: held down, the drag goes on.
    QHoverEvent moved(QEvent::HoverMove, QPointF(50, 50), QPointF(50, 50), QPointF(49, 49));
    QCoreApplication::sendEvent(&host, &moved);
    EXPECT_EQ(environment.toolbarState().draggedTool(), EdgeTool::apps);

    buttonDown = false;
    QCoreApplication::sendEvent(&host, &moved);
    EXPECT_EQ(environment.toolbarState().draggedTool(), std::nullopt);
    EXPECT_EQ(host.dragPreview(), nullptr);
}

TEST_F(QuickActionDragHostTest, collapsingAbandonsAToolDragAndACellsDragOut)
{
    EdgeToolbarState& state = environment.toolbarState();
    host.toolDrag().changed(EdgeTool::apps, Point{80, 200});
    // Starts the drag of a pinned cell directly in the state, so that both kinds of drag are under
    // way when the host closes.
    state.updateRemovalDrag(EdgeTool::files, Point{0, 0}, Rect(0, 0, 40, 48));
    ASSERT_TRUE(state.removalDrag().has_value());

    host.setOpen(false);
    EXPECT_EQ(state.draggedTool(), std::nullopt);
    EXPECT_FALSE(state.removalDrag().has_value());
    // The removal drag is gone, but the state still names the tool whose drag was abandoned.
    EXPECT_EQ(state.abandonedRemovalTool(), EdgeTool::files);
}

} // namespace
} // namespace quorvel::test
