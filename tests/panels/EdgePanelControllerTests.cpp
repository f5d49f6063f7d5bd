// The panel controllers on the real environment with a scripted tracker, scripted screens and
// stand-in views of known sizes: where the toolbar and the tool panel stand, when they follow the
// window, hide and come back, how the toolbar is measured, when the user's drag detaches the tool
// panel, and when the Quick Actions panel morph runs.

#include "PanelControllerTestSupport.h"

#include "panels/QuickActionRemovalGhostView.h"
#include "toolbar/EdgeToolbarState.h"
#include "toolbar/ToolPanelContentView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace quorvel {
namespace {

using test::PanelHarness;
using Fit = ToolPanelPlacementGeometry::OutwardFit;
constexpr auto split = EdgeToolbarPresentation::splitIsland;
constexpr auto dynamic = EdgeToolbarPresentation::dynamicIsland;

// A 500 × 700 window in the middle of a 1440 × 900 screen.
const Rect target(400, 100, 500, 700);

// Counts the frame changes a window receives.
class FrameChanges : public QObject {
public:
    explicit FrameChanges(QWidget* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            ++count;
        return false;
    }
};

TEST(EdgePanelController, DocksBesideTheWindowOnTheSideThatFits)
{
    PanelHarness h({});
    h.attach(target);
    // The expanded split island: 104 wide, the 300-point column plus 8; no gap to the window.
    EXPECT_TRUE(h.controller->panel()->isVisible());
    EXPECT_EQ(h.controller->attachmentGap(), 0);
    EXPECT_EQ(h.controller->frame(), Rect(296, 296, 104, 308));
    EXPECT_EQ(h.state().placement(), EdgeToolbarPlacement::left);

    // Too close to the screen's left edge: the right side, with the same gap.
    h.attach(Rect(20, 100, 500, 700));
    EXPECT_EQ(h.controller->frame(), Rect(520, 296, 104, 308));
    EXPECT_EQ(h.state().placement(), EdgeToolbarPlacement::right);

    // The dynamic island keeps 8 points from the window.
    PanelHarness d({dynamic});
    d.attach(target);
    EXPECT_EQ(d.controller->attachmentGap(), 8);
    EXPECT_EQ(d.controller->frame().maxX(), 392);
}

// What would compete with the window manager mapping the toolbar waits for its first frame.
TEST(EdgePanelController, StepsWaitForTheFirstFrameOfTheToolbarBeingShown)
{
    PanelHarness h({});
    int ran = 0;
    const auto step = [&] { ++ran; };
    h.controller->afterToolbarFrame(step); // hidden: at once
    EXPECT_EQ(ran, 1);

    h.attach(target);
    h.controller->afterToolbarFrame(step);
    h.controller->afterToolbarFrame(step);
    EXPECT_EQ(ran, 1);
    // The window is exposed and paints as events are handled, well before the quarter-second deadline.
    for (int turn = 0; turn < 10 && ran < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(ran, 3);
    h.controller->afterToolbarFrame(step); // drawn: at once
    EXPECT_EQ(ran, 4);

    // Hidden again before a new first frame: the waiting step runs all the same.
    h.report(AttachmentState::Hidden{AttachmentHideReason::targetGone});
    h.attach(target);
    h.controller->afterToolbarFrame(step);
    h.report(AttachmentState::Hidden{AttachmentHideReason::targetGone});
    for (int turn = 0; turn < 10 && ran < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(ran, 5);
}

TEST(EdgePanelController, OpensTheToolPanelOutwardAndFollowsTheWindow)
{
    PanelHarness h({});
    h.attach(target);
    h.environment->toggleTool(EdgeTool::files);
    ToolPanelController& toolPanel = h.toolPanel();
    ASSERT_TRUE(toolPanel.isVisible());
    EXPECT_EQ(toolPanel.frame(), Rect(8, 296, 280, 308));
    EXPECT_EQ(toolPanel.lastOutwardFit(), Fit::outward);
    EXPECT_EQ(h.controller->attachedWindowFrames(),
              (QList<QRectF>{QRectF(296, 296, 104, 308), QRectF(8, 296, 280, 308)}));

    // The window moves: both panels go with it, and nothing is measured on the way.
    const int columns = h.columnsMade;
    h.moveTarget(target.offsetBy(100, -50));
    EXPECT_EQ(h.controller->frame(), Rect(396, 246, 104, 308));
    EXPECT_EQ(toolPanel.frame(), Rect(108, 246, 280, 308));
    EXPECT_EQ(h.columnsMade, columns);

    // The same tool again closes the panel.
    h.environment->toggleTool(EdgeTool::files);
    EXPECT_FALSE(toolPanel.isVisible());
    EXPECT_TRUE(h.controller->panel()->isVisible());
}

TEST(EdgePanelController, TheToolPanelDetachesOnlyWhenTheUserMovesIt)
{
    PanelHarness h({});
    h.attach(target);
    h.environment->toggleTool(EdgeTool::files);
    ToolPanelController& toolPanel = h.toolPanel();
    QWidget* panel = toolPanel.panel();

    // The window manager answers our placement by moving the panel a little: not the user. (Both
    // moves keep it clear of the toolbar, which a detached panel never covers.)
    setPanelOrigin(panel, Point{7, 297});
    EXPECT_FALSE(h.environment->toolPanelPlacement().isDetached());
    EXPECT_FALSE(h.defaults->contains(ToolPanelPlacementStore::key));

    // Later, a move of one point is the user's: detached at the new top-left corner, and stored.
    h.settle();
    setPanelOrigin(panel, Point{6, 297});
    EXPECT_EQ(h.environment->toolPanelPlacement(), ToolPanelPlacement(ToolPanelPlacement::Detached{{6, 605}, 308}));
    EXPECT_TRUE(h.defaults->contains(ToolPanelPlacementStore::key));
    // The panel stays where the user put it; only the toolbar follows the window.
    h.controller->update();
    EXPECT_EQ(toolPanel.frame(), Rect(6, 297, 280, 308));
    h.moveTarget(target.offsetBy(100, -50));
    EXPECT_EQ(toolPanel.frame(), Rect(6, 297, 280, 308));
    EXPECT_EQ(h.controller->frame(), Rect(396, 246, 104, 308));
    // A detached panel is not one of the windows beside the target.
    EXPECT_EQ(h.controller->attachedWindowFrames(), QList<QRectF>{QRectF(396, 246, 104, 308)});

    // Reattached: back beside the toolbar, the stored place gone.
    h.environment->reattachToolPanel();
    EXPECT_FALSE(h.defaults->contains(ToolPanelPlacementStore::key));
    EXPECT_EQ(toolPanel.frame(), Rect(108, 246, 280, 308));
}

// The Files panel opened beside the target window: the panel, and the header it is dragged by.
const ToolPanelHeader* openFiles(PanelHarness& h, QWidget*& panel)
{
    h.attach(target);
    h.environment->toggleTool(EdgeTool::files);
    panel = h.toolPanel().panel();
    return panel->findChild<ToolPanelHeader*>();
}

TEST(EdgePanelController, ADragByTheHeaderIsTheUsersEvenBeforeTheWindowManagerHasAnswered)
{
    // A press and release with no move between them (a tap) leaves the next move to the window
    // manager's answer; a press and a move of the pointer is the user's drag.
    for (const bool dragged : {false, true}) {
        SCOPED_TRACE(dragged ? "dragged" : "tapped");
        PanelHarness h({.standardViews = true});
        QWidget* panel = nullptr;
        const ToolPanelHeader* header = openFiles(h, panel);
        ASSERT_TRUE(header && panel->windowHandle());

        // Taken by its header at once, while our placement still waits for its answer.
        const QPoint grip = header->mapTo(panel, QPoint(header->width() / 3, header->height() / 2));
        QTest::mousePress(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, grip);
        if (dragged)
            QTest::mouseMove(panel->windowHandle(), grip + QPoint(QApplication::startDragDistance() + 1, 0));
        else
            QTest::mouseRelease(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, grip);
        setPanelOrigin(panel, Point{25, 300});
        EXPECT_EQ(h.environment->toolPanelPlacement().isDetached(), dragged);
        EXPECT_EQ(h.defaults->contains(ToolPanelPlacementStore::key), dragged);
        if (dragged)
            QTest::mouseRelease(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, grip);
    }
}

// A detached panel stays where the user put it while the window moves, except where the toolbar
// docks: it stands beside the toolbar then, and goes back once the toolbar has left; the same when
// the toolbar docks again beside a window that came back.
TEST(EdgePanelController, ADetachedPanelStandsBesideTheToolbarThatDocksWhereItIs)
{
    PanelHarness h({});
    h.attach(target);
    h.environment->toggleTool(EdgeTool::files);
    ToolPanelController& toolPanel = h.toolPanel();
    h.settle();
    setPanelOrigin(toolPanel.panel(), Point{6, 297});
    ASSERT_EQ(h.environment->toolPanelPlacement(), ToolPanelPlacement(ToolPanelPlacement::Detached{{6, 605}, 308}));
    // 200 points to the left, the toolbar docks at 96 to 200, over the panel's right half.
    const Rect left = target.offsetBy(-200, 0);
    const struct {
        const char* name;
        std::function<void()> act;
        Rect toolbar;
        Rect panel;
    } cases[] = {
        // No room left of the toolbar: right of it, over the window.
        {"the window moved so that the toolbar docks over the panel", [&] { h.moveTarget(left); },
         Rect(96, 296, 104, 308), Rect(208, 297, 280, 308)},
        {"the window moved back", [&] { h.moveTarget(target); }, Rect(296, 296, 104, 308), Rect(6, 297, 280, 308)},
        {"the window gone", [&] { h.report(AttachmentState::hidden(AttachmentHideReason::targetGone)); }, Rect(),
         Rect()},
        {"a window come back where the toolbar docks over the panel", [&] { h.attach(left); }, Rect(96, 296, 104, 308),
         Rect(208, 297, 280, 308)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(h.controller->panel()->isVisible(), !c.toolbar.isEmpty());
        EXPECT_EQ(toolPanel.isVisible(), !c.panel.isEmpty());
        if (!c.toolbar.isEmpty()) {
            EXPECT_EQ(h.controller->frame(), c.toolbar);
        }
        if (!c.panel.isEmpty()) {
            EXPECT_EQ(toolPanel.frame(), c.panel);
        }
        // Where the user put it is kept.
        EXPECT_EQ(h.environment->toolPanelPlacement(), ToolPanelPlacement(ToolPanelPlacement::Detached{{6, 605}, 308}));
        h.settle();
    }
}

// The window manager's answers come late and one after another: the answer to an older placement
// can arrive after a newer one was asked for, and Qt then believes the panel stands where that
// older answer put it. A placement asked for meanwhile that equals what Qt believes still reaches
// the panel once the answer to the newer one has come, or the wait for it is over, wherever the
// window manager put the panel on the way.
TEST(EdgePanelController, ADetachedPanelIsPlacedBesideTheToolbarWhateverTheOrderOfTheWindowManagersAnswers)
{
    const struct {
        const char* name;
        Point lastAnswer; // where the window manager puts the panel asked for beside the toolbar
    } cases[] = {
        {"the answer to the newer placement comes last", {208, 297}},
        {"the newer placement is answered a little off, then the wait is over", {212, 297}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelHarness h({});
        h.attach(target);
        h.environment->toggleTool(EdgeTool::files);
        ToolPanelController& toolPanel = h.toolPanel();
        QWidget* panel = toolPanel.panel();
        h.settle();
        setPanelOrigin(panel, Point{6, 297});
        const ToolPanelPlacement userPlacement(ToolPanelPlacement::Detached{{6, 605}, 308});
        ASSERT_EQ(h.environment->toolPanelPlacement(), userPlacement);
        h.settle();

        // The toolbar docks over the panel, which is asked to stand right of it...
        h.moveTarget(target.offsetBy(-200, 0));
        ASSERT_EQ(toolPanel.frame(), Rect(208, 297, 280, 308));
        // ...while the answer to its earlier placement, where the user put it, is still on its way.
        setPanelOrigin(panel, Point{6, 297});
        // The toolbar goes back: the panel is wanted where Qt already believes it stands.
        h.moveTarget(target);
        setPanelOrigin(panel, c.lastAnswer);
        h.settle();

        EXPECT_EQ(toolPanel.frame(), Rect(6, 297, 280, 308));
        EXPECT_FALSE(toolPanel.frame().intersects(h.controller->frame()));
        EXPECT_EQ(h.environment->toolPanelPlacement(), userPlacement);
    }
}

// A detached panel let go of past the screen's edge or over the toolbar, by a drag of its header or
// by the window manager's own move, comes back whole on the screen and beside the toolbar, and is
// kept where it came to stand. While the header is dragged it follows the pointer.
TEST(EdgePanelController, ADetachedPanelLetGoPastTheScreensEdgeOrOverTheToolbarComesBackWholeBesideIt)
{
    const struct {
        const char* name;
        bool byTheHeader;
        Point dropped;
    } cases[] = {
        {"dragged past the right edge", true, {1300, 297}},
        {"dragged past the left edge", true, {-120, 297}},
        {"dragged over the toolbar", true, {250, 297}},
        {"moved past the right edge by the window manager", false, {1300, 297}},
        {"moved over the toolbar by the window manager", false, {250, 297}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelHarness h({.standardViews = true});
        QWidget* panel = nullptr;
        const ToolPanelHeader* header = openFiles(h, panel);
        ASSERT_TRUE(header && panel->windowHandle());
        h.settle();
        const QPoint grip = header->mapTo(panel, QPoint(header->width() / 3, header->height() / 2));
        if (c.byTheHeader) {
            QTest::mousePress(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, grip);
            QTest::mouseMove(panel->windowHandle(), grip + QPoint(QApplication::startDragDistance() + 1, 0));
        }
        setPanelOrigin(panel, c.dropped);
        if (c.byTheHeader) {
            EXPECT_EQ(h.toolPanel().frame().origin, c.dropped) << "it did not follow the pointer";
            QTest::mouseRelease(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, grip);
        }
        const Rect placed = h.toolPanel().frame();
        const Rect toolbar = h.controller->frame();
        EXPECT_TRUE(placed.minX() >= 0 && placed.maxX() <= 1440 && placed.minY() >= 0 && placed.maxY() <= 900)
            << "at " << placed.minX() << ", " << placed.minY();
        EXPECT_FALSE(placed.intersects(toolbar)) << "at " << placed.minX() << " over the toolbar at " << toolbar.minX();
        EXPECT_EQ(h.environment->toolPanelPlacement(),
                  ToolPanelPlacement(ToolPanelPlacement::Detached{{placed.minX(), placed.maxY()}, placed.height()}));
    }
}

TEST(EdgePanelController, RelayingOutTheSameFramesTouchesNoWindow)
{
    PanelHarness h({});
    h.attach(target);
    h.environment->toggleTool(EdgeTool::files);
    FrameChanges toolbar(h.controller->panel());
    FrameChanges toolPanel(h.toolPanel().panel());
    h.controller->update();
    h.moveTarget(target);
    EXPECT_EQ(toolbar.count, 0);
    EXPECT_EQ(toolPanel.count, 0);
}

TEST(EdgePanelController, HidesWithTheToolbarUnlessTheToolPanelIsDetached)
{
    PanelHarness h({});
    h.attach(target);
    h.environment->toggleTool(EdgeTool::files);
    ToolPanelController& toolPanel = h.toolPanel();

    // Another application in front: an attached panel goes with the toolbar.
    h.report(AttachmentState::hidden(AttachmentHideReason::unrelatedAppFrontmost));
    EXPECT_FALSE(h.controller->panel()->isVisible());
    EXPECT_FALSE(toolPanel.isVisible());
    EXPECT_TRUE(h.controller->attachedWindowFrames().isEmpty());

    // A detached one stays where it is while the user works elsewhere...
    h.attach(target);
    h.settle();
    setPanelOrigin(toolPanel.panel(), Point{6, 200});
    ASSERT_TRUE(h.environment->toolPanelPlacement().isDetached());
    h.report(AttachmentState::hidden(AttachmentHideReason::unrelatedAppFrontmost));
    EXPECT_FALSE(h.controller->panel()->isVisible());
    EXPECT_TRUE(toolPanel.isVisible());
    EXPECT_EQ(toolPanel.frame(), Rect(6, 200, 280, 308));

    // ...but not when the window is gone, nor when the user hides Quorvel.
    h.report(AttachmentState::hidden(AttachmentHideReason::targetGone));
    EXPECT_FALSE(toolPanel.isVisible());
    h.attach(target);
    EXPECT_TRUE(toolPanel.isVisible());
    h.environment->toggleManuallyHidden();
    EXPECT_FALSE(h.controller->panel()->isVisible());
    EXPECT_FALSE(toolPanel.isVisible());
    h.environment->toggleManuallyHidden();
    EXPECT_TRUE(h.controller->panel()->isVisible());
    EXPECT_TRUE(toolPanel.isVisible());
}

TEST(EdgePanelController, HiddenModeMeasuresNoSizeAndClosesTheMorphAtOnce)
{
    PanelHarness h({});
    h.attach(target);
    ASSERT_TRUE(h.state().morph().hostExpanded());
    h.report(AttachmentState::hidden(AttachmentHideReason::noTarget));
    EXPECT_FALSE(h.controller->measureToolbar(EdgePanelMode::Hidden{}));
    EXPECT_FALSE(h.state().morph().hostExpanded());
    EXPECT_EQ(h.state().morph().visual(), EdgeToolbarMorph::Phase::collapsed);
    EXPECT_TRUE(h.toolbarSteps.isEmpty());
}

TEST(EdgePanelController, QuickActionsCapacityFollowsTheRoomBesideTheWindow)
{
    const struct {
        const char* name;
        EdgeToolbarPresentation style;
        QList<EdgeTool> quickActions;
        double columnHeight;
        double screenHeight;
        Rect target;
        int capacity;
        DynamicIslandGeometry::Placement placement;
        double width;
    } cases[] = {
        {"centred on a 900-point screen",
         split,
         {},
         300,
         900,
         target,
         6,
         DynamicIslandGeometry::Placement::stacked,
         104},
        {"centre 150 points above the bottom: split",
         split,
         {},
         300,
         900,
         Rect(400, 0, 500, 300),
         2,
         DynamicIslandGeometry::Placement::stacked,
         104},
        {"centre 150 points above the bottom: dynamic",
         dynamic,
         {},
         300,
         900,
         Rect(400, 0, 500, 300),
         2,
         DynamicIslandGeometry::Placement::stacked,
         48},
        {"six pinned and a tall column on a short screen",
         dynamic,
         {EdgeTool::files, EdgeTool::apps, EdgeTool::console, EdgeTool::push, EdgeTool::location, EdgeTool::privacy},
         700,
         800,
         Rect(400, 100, 500, 600),
         6,
         DynamicIslandGeometry::Placement::sideColumn,
         98},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelHarness h({c.style, c.quickActions, c.columnHeight});
        h.screens = {{1, Rect(0, 0, 1440, c.screenHeight), Rect(0, 0, 1440, c.screenHeight)}};
        h.attach(c.target);
        EXPECT_EQ(h.state().quickActionCapacity(), c.capacity);
        EXPECT_EQ(h.state().dynamicIslandPlacement(), c.placement);
        EXPECT_EQ(h.state().toolColumnHeight(), c.columnHeight);
        EXPECT_EQ(h.controller->frame().width(), c.width);
    }
}

// A toolbar taller than its screen's visible part stands inside it, its column held to the room
// there is (the column scrolls the rest): past the edge its first tiles could not be reached.
TEST(EdgePanelController, AToolbarTallerThanItsScreenStandsInsideIt)
{
    const struct {
        const char* name;
        EdgeToolbarPresentation style;
        double columnHeight;
        Rect screen;
        Rect visible;
        // The column's height where the case pins it down.
        std::optional<double> shownColumn;
        QList<EdgeTool> quickActions = {};
    } cases[] = {
        {"fits: the column whole", split, 300, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900), 300},
        {"split, 900 points of column on a 700-point screen", split, 900, Rect(0, 0, 1440, 700),
         Rect(0, 0, 1440, 700), 692},
        {"split, the screen's top 40 points taken by a bar", split, 900, Rect(0, 0, 1440, 700),
         Rect(0, 0, 1440, 660), 652},
        {"dynamic, 900 points of column on a 700-point screen, its cell beside the column", dynamic, 900,
         Rect(0, 0, 1440, 700), Rect(0, 0, 1440, 700), 700},
        {"a screen too short for even one tile keeps the handle and one", split, 900, Rect(0, 0, 1440, 60),
         Rect(0, 0, 1440, 60), 80},
        {"split with two Quick Actions cells on a 700-point screen", split, 900, Rect(0, 0, 1440, 700),
         Rect(0, 0, 1440, 700), std::nullopt, {EdgeTool::files, EdgeTool::console}},
        {"dynamic with two Quick Actions cells on a 700-point screen", dynamic, 900, Rect(0, 0, 1440, 700),
         Rect(0, 0, 1440, 700), std::nullopt, {EdgeTool::files, EdgeTool::console}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelHarness h({c.style, c.quickActions, c.columnHeight});
        h.screens = {{1, c.screen, c.visible}};
        h.attach(Rect(400, c.visible.minY() + 10, 500, std::max(10.0, c.visible.height() - 20)));
        const Rect frame = h.controller->frame();
        if (c.shownColumn) {
            EXPECT_EQ(h.state().toolColumnHeight(), *c.shownColumn);
        }
        if (!c.quickActions.isEmpty()) {
            EXPECT_GT(h.state().displayedQuickActionCount(), 0);
        }
        if (h.state().toolColumnHeight() > 80) {
            EXPECT_GE(frame.minY(), c.visible.minY());
            EXPECT_LE(frame.maxY(), c.visible.maxY());
        }
    }
}

TEST(EdgePanelController, TheColumnIsRebuiltOnlyForANewStyle)
{
    PanelHarness h({});
    h.attach(target);
    const int made = h.columnsMade;
    EXPECT_EQ(made, 1); // built once, for the style it shows, by the time the toolbar docks
    h.controller->update();
    h.environment->toggleCollapsed();
    h.toolbarSteps.runAll();
    EXPECT_EQ(h.columnsMade, made);
    h.state().setPreferredStyle(dynamic);
    EXPECT_EQ(h.columnsMade, made + 1);
    EXPECT_EQ(h.controller->measuredPresentation(), dynamic);
    h.controller->update();
    EXPECT_EQ(h.columnsMade, made + 1);
}

TEST(EdgePanelController, ACollapsedToolbarKeepsTheToolPanelAtTheExpandedHeight)
{
    PanelHarness h({split, {EdgeTool::files}});
    h.attach(target);
    h.environment->toggleCollapsed();
    h.toolbarSteps.runAll();
    // Collapsed with one pinned tool: the hub and one cell above and below it.
    EXPECT_EQ(h.controller->frame().size, (Size{46, 176}));
    EXPECT_FALSE(h.controller->collapsedToolPanelReferenceSize());

    h.environment->showTool(EdgeTool::files);
    ASSERT_EQ(h.controller->collapsedToolPanelReferenceSize(), (Size{104, 308}));
    EXPECT_EQ(h.controller->frame().size, (Size{46, 176}));
    // Level with where the expanded toolbar would stand, beside the collapsed one.
    EXPECT_EQ(h.toolPanel().frame(), Rect(66, 296, 280, 308));

    h.environment->closeTool();
    EXPECT_FALSE(h.controller->collapsedToolPanelReferenceSize());
}

TEST(EdgePanelController, TheQuickActionsMorphRunsOnlyForCellsOverTheCollapsedSplitIsland)
{
    PanelHarness h({split, {EdgeTool::files, EdgeTool::apps}});
    QuickActionPanelTransition& transition = h.state().quickActionTransition();
    h.attach(target);
    h.environment->toggleCollapsed();
    h.toolbarSteps.runAll();

    h.environment->showTool(EdgeTool::files);
    ASSERT_EQ(transition.kind(), QuickActionPanelTransition::Kind::opening);
    EXPECT_EQ(transition.sourceTool(), EdgeTool::files);
    // The first cell of the collapsed island, on screen.
    EXPECT_EQ(transition.sourceFrame(), h.controller->quickActionCellScreenFrame(EdgeTool::files));
    EXPECT_EQ(transition.panelFrame(), h.toolPanel().frame());
    ASSERT_TRUE(h.controller->quickActionPresenter().window());
    EXPECT_EQ(panelFrame(h.controller->quickActionPresenter().window()),
              QuickActionTransitionPresenter::shellFrame(transition.sourceFrame(), transition.panelFrame()));

    h.environment->showTool(EdgeTool::apps);
    EXPECT_EQ(transition.kind(), QuickActionPanelTransition::Kind::handoff);
    EXPECT_EQ(transition.sourceTool(), EdgeTool::apps);

    const Rect appsPanel = h.toolPanel().frame();
    h.environment->closeTool();
    EXPECT_EQ(transition.kind(), QuickActionPanelTransition::Kind::closing);
    EXPECT_EQ(transition.sourceTool(), EdgeTool::apps);
    EXPECT_EQ(transition.panelFrame(), appsPanel);

    // A moving window ends the morph at once, and the shell with it.
    h.environment->showTool(EdgeTool::files);
    ASSERT_TRUE(transition.kind());
    h.moveTarget(target.offsetBy(10, 0));
    EXPECT_FALSE(transition.kind());
    EXPECT_FALSE(h.controller->quickActionPresenter().window());

    // A tile click opens the panel without a morph.
    h.environment->closeTool();
    h.toolbarSteps.runAll();
    h.environment->toggleTool(EdgeTool::apps);
    EXPECT_FALSE(transition.kind());
}

TEST(EdgePanelController, NoQuickActionsMorphForTheDynamicIslandOrUnderReducedMotion)
{
    for (const bool reduceMotion : {false, true}) {
        PanelHarness h({reduceMotion ? split : dynamic, {EdgeTool::files}});
        h.reduceMotion = reduceMotion;
        h.attach(target);
        h.environment->toggleCollapsed();
        h.toolbarSteps.runAll();
        h.environment->showTool(EdgeTool::files);
        EXPECT_TRUE(h.toolPanel().isVisible());
        EXPECT_FALSE(h.state().quickActionTransition().kind()) << "reduce motion " << reduceMotion;
    }
}

TEST(EdgePanelController, AMovingWindowAbandonsADragOutOfTheIsland)
{
    PanelHarness h({split, {EdgeTool::files}});
    h.attach(target);
    h.state().updateRemovalDrag(EdgeTool::files, Point{10.5, 20.25}, Rect(6, 10, 40, 48));
    QuickActionRemovalGhostPresenter& ghost = h.controller->removalGhostPresenter();
    ASSERT_TRUE(ghost.window());
    // Centred on the pointer, on whole points.
    const Rect panel = h.controller->frame();
    EXPECT_EQ(panelFrame(ghost.window()),
              Rect(std::round(panel.minX() + 10.5 - 32), std::round(panel.maxY() - 20.25 - 32), 64, 64));
    EXPECT_TRUE(ghost.window()->testAttribute(Qt::WA_TransparentForMouseEvents));

    h.moveTarget(target.offsetBy(0, 30));
    EXPECT_FALSE(h.state().removalDrag());
    EXPECT_FALSE(h.state().removalGhost());
    EXPECT_EQ(h.state().abandonedRemovalTool(), EdgeTool::files);
    EXPECT_FALSE(ghost.window());
}

TEST(EdgePanelController, AWindowThatComesToRestWithMoreRoomGetsItsQuickActionsCellsBack)
{
    PanelHarness h({dynamic, {EdgeTool::files, EdgeTool::apps, EdgeTool::console}});
    // Found at the screen's top edge (on its way back from being minimised, say): room for one cell,
    // which lists all three.
    h.attach(Rect(400, 0, 400, 120));
    EXPECT_EQ(h.state().quickActionCapacity(), 1);
    EXPECT_TRUE(h.state().displayedQuickActions().isEmpty());

    // It moves to where there is room: the cells are measured anew, not kept from the edge.
    h.moveTarget(Rect(400, 200, 400, 500));
    EXPECT_EQ(h.state().quickActionCapacity(), 6);
    EXPECT_EQ(h.state().displayedQuickActions().size(), 3);
}

TEST(QuickActionRemovalGhost, OneWindowFollowsTheDragAndGoesAtOnceWhenTheGhostIsCleared)
{
    PanelHarness h({split, {EdgeTool::files, EdgeTool::apps}});
    h.attach(target);
    const Rect island(6, 10, 40, 88);
    QuickActionRemovalGhostPresenter& presenter = h.controller->removalGhostPresenter();
    h.state().updateRemovalDrag(EdgeTool::files, Point{20, 30}, island);
    const QPointer<QWidget> window = presenter.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    auto* view = window->findChild<QuickActionRemovalGhostView*>();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isLifted());
    EXPECT_EQ(view->badgeProgress(), 0);

    // Far enough out to remove it, across the screen: the same window moves.
    const Rect before = panelFrame(window);
    h.state().updateRemovalDrag(EdgeTool::files, Point{-900.4, 30}, island);
    EXPECT_EQ(presenter.window(), window.data());
    EXPECT_EQ(panelFrame(window), before.offsetBy(-920, 0));

    // Dropped out there: the tool is unpinned and the ghost shrinks away...
    EXPECT_TRUE(h.state().endRemovalDrag(EdgeTool::files, Point{-900.4, 30}, island));
    ASSERT_TRUE(h.state().removalGhost() && h.state().removalGhost()->isDismissing);
    EXPECT_EQ(presenter.window(), window.data());
    // ...and its window goes the moment the state clears the ghost, animation or not.
    h.toolbarSteps.runAll();
    EXPECT_FALSE(h.state().removalGhost());
    EXPECT_FALSE(presenter.window());
    EXPECT_EQ(h.state().quickActions(), QList<EdgeTool>{EdgeTool::apps});
}

TEST(QuickActionRemovalGhost, ReducedMotionKeepsItsScaleAndShowsTheBadgeAtOnce)
{
    PanelHarness h({split, {EdgeTool::files}});
    h.reduceMotion = true;
    h.attach(target);
    const Rect island(6, 10, 40, 48);
    h.state().updateRemovalDrag(EdgeTool::files, Point{20, 30}, island);
    auto* view = h.controller->removalGhostPresenter().window()->findChild<QuickActionRemovalGhostView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->scale(), 1.0);
    h.state().updateRemovalDrag(EdgeTool::files, Point{-200, 30}, island);
    EXPECT_EQ(view->badgeProgress(), 1.0);
    EXPECT_EQ(view->scale(), 1.0);
    EXPECT_EQ(view->opacity(), 1.0);
    // Without the dismissal the ghost goes at the drop.
    EXPECT_TRUE(h.state().endRemovalDrag(EdgeTool::files, Point{-200, 30}, island));
    EXPECT_FALSE(h.controller->removalGhostPresenter().window());
}

TEST(ToolPanelController, SwitchingToolsReplacesTheContentAndTheSameToolKeepsIt)
{
    PanelHarness h({});
    h.attach(target);
    h.environment->toggleTool(EdgeTool::files);
    const QPointer<QWidget> files = h.toolPanel().hostedContent();
    ASSERT_TRUE(files);
    h.controller->update();
    EXPECT_EQ(h.toolPanel().hostedContent(), files);

    h.environment->toggleTool(EdgeTool::console);
    EXPECT_EQ(h.toolPanel().hostedTool(), EdgeTool::console);
    EXPECT_NE(h.toolPanel().hostedContent(), files);
    // The console's 520 points do not fit left of the toolbar: it narrows to the room there. The
    // old content goes once the event loop runs.
    EXPECT_EQ(h.toolPanel().frame(), Rect(0, 296, 296, 308));
    EXPECT_EQ(h.toolPanel().lastOutwardFit(), Fit::constrainedWidth);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(files);
}

TEST(ToolPanelController, TheRevealFadeLeavesAnInvisiblePanelAlone)
{
    PanelHarness visible({});
    visible.attach(target);
    visible.environment->toggleTool(EdgeTool::files);
    ToolPanelController& toolPanel = visible.toolPanel();
    toolPanel.setContentRevealed(false, false);
    EXPECT_EQ(toolPanel.panel()->windowOpacity(), 0.0);
    toolPanel.hide();
    EXPECT_TRUE(toolPanel.isContentRevealed());
    EXPECT_EQ(toolPanel.panel()->windowOpacity(), 1.0);

    PanelHarness invisible({split, {}, 300, PanelPresentation::invisible});
    invisible.attach(target);
    invisible.environment->toggleTool(EdgeTool::files);
    invisible.toolPanel().setContentRevealed(true, false);
    EXPECT_EQ(invisible.toolPanel().panel()->windowOpacity(), 0.0);
    EXPECT_TRUE(invisible.toolPanel().panel()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(QuickActionTransitionPresenter, OneShellWindowOverCellAndPanel)
{
    QuickActionPanelTransition transition;
    int shells = 0;
    QuickActionTransitionPresenter presenter(transition, PanelPresentation::visible,
                                             [&](QuickActionPanelTransition&, const Rect&) {
                                                 ++shells;
                                                 return new QWidget;
                                             });
    presenter.dismiss();
    EXPECT_FALSE(presenter.window());
    EXPECT_EQ(QuickActionTransitionPresenter::shellFrame(Rect(300.5, 500, 40, 40), Rect(10, 296, 280, 308)),
              Rect(-2, 284, 355, 332));
    presenter.show();
    presenter.show();
    EXPECT_EQ(shells, 2);
    ASSERT_TRUE(presenter.window());
    EXPECT_TRUE(presenter.window()->windowFlags().testFlag(Qt::WindowTransparentForInput));
    presenter.dismiss();
    EXPECT_FALSE(presenter.window());
}

} // namespace
} // namespace quorvel
