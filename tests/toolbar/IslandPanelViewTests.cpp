/*
 * Checks the toolbar's island panels, from pure geometry up to a view shown on screen. The first
 * tests pass fixed values to static functions and shapes and compare frames, colours and texts,
 * with no panel involved. The IslandPanelTest cases then build a panel or the root view on a fake
 * environment, change the shared toolbar state and read which child widgets exist and where they
 * lie. The last group shows an EdgePanelView and drives it with wheel events, cue clicks, the
 * pointer or a close. There the column height goes into the state before the view is built, and
 * the view is sized before it is shown.
 */
#include "FakeToolbarEnvironment.h"
#include "Printers.h"
#include "ViewTestSupport.h"

#include "toolbar/DynamicIslandGeometry.h"
#include "toolbar/DynamicIslandPanel.h"
#include "toolbar/EdgePanelView.h"
#include "toolbar/EdgeToolTile.h"
#include "toolbar/EdgeToolbarColumn.h"
#include "toolbar/EdgeToolbarState.h"
#include "toolbar/SplitIslandPanel.h"
#include "toolbar/SplitIslandShape.h"
#include "toolbar/TargetStatusDot.h"

#include "ui-kit/Theme.h"

#include <QAccessible>
#include <QCursor>
#include <QPointer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace quorvel::test {
namespace {

// Serves both as the lost target's identifier in the dot test and as the first listed device in
// the panel test.
const QString udid1 = QStringLiteral("A0000000-0000-0000-0000-000000000001");

// Between progress 1 and 2 the bubble's centre moves 4 to the right and its radius grows by 1. At
// 1.5 that gives centre x 70 + 2 = 72 and radius 17.5, so a frame 35 wide starting at 54.5. The
// rows at -1 and 7 pin the clamping to the 0 and 3 frames.
TEST(SplitIslandGeometryTest, theBubbleAtEachPhaseAndItsNeck)
{
    const QRectF rect(0, 0, 104, 400);
    struct Row {
        double progress;
        QRectF bubble;
        // True where a neck path is expected. The rows at 1.77 and 1.8 bracket the point where the
        // neck breaks, and at 0, where the bubble still lies over the hub, there is none either.
        bool neck;
    };
    // Leading hub; the panel's middle is at y 200; the expanded bubble is as high as the panel less 8.
    const Row rows[] = {
        {-1, QRectF(0, 181, 40, 38), false},
        {0, QRectF(0, 181, 40, 38), false},
        {1, QRectF(70 - 17, 183, 34, 34), true},
        {1.5, QRectF(72 - 17.5, 182.5, 35, 35), true},
        {1.77, QRectF(73.08 - 17.77, 200 - 17.77, 35.54, 35.54), true},
        {1.8, QRectF(73.2 - 17.8, 182.2, 35.6, 35.6), false},
        {2, QRectF(74 - 18, 182, 36, 36), false},
        {3, QRectF(50, 4, 48, 392), false},
        {7, QRectF(50, 4, 48, 392), false},
    };
    for (const Row& row : rows) {
        // Passing no column height makes the expanded bubble take its height from the panel: 400
        // less 8 is the 392 of the last two rows.
        const auto bubble = SplitIslandGeometry::bubble(row.progress, rect, HorizontalEdge::leading, std::nullopt);
        EXPECT_NEAR(bubble.frame.x(), row.bubble.x(), 1e-9) << row.progress;
        EXPECT_NEAR(bubble.frame.y(), row.bubble.y(), 1e-9) << row.progress;
        EXPECT_NEAR(bubble.frame.width(), row.bubble.width(), 1e-9) << row.progress;
        EXPECT_NEAR(bubble.frame.height(), row.bubble.height(), 1e-9) << row.progress;
        EXPECT_EQ(SplitIslandGeometry::neck(row.progress, rect, HorizontalEdge::leading, std::nullopt).has_value(),
                  row.neck)
            << row.progress;
    }
    // At progress 1 the neck is 14 thick at its middle.
    const QPainterPath neck = *SplitIslandGeometry::neck(1, rect, HorizontalEdge::leading, std::nullopt);
    // The hub is 40 wide, so its centre is at x 20, and the bubble's centre at progress 1 is x 70.
    // The neck is probed halfway, at x 45.
    const double middle = (20 + 70) / 2.0;
    // Half of the 14 thickness is 7, so a point 6.9 above the centre line lies inside and one 7.2
    // above lies outside. The two probes hold the thickness from both sides.
    EXPECT_TRUE(neck.contains(QPointF(middle, 200 - 6.9)));
    EXPECT_FALSE(neck.contains(QPointF(middle, 200 - 7.2)));
}

TEST(SplitIslandGeometryTest, aTrailingHubMirrorsEveryFigureAndTheColumnHeightSetsTheBubble)
{
    const QRectF rect(0, 0, 104, 400);
    // The hub is 40 by 48 against the right edge and centred in height: x is 104 - 40 = 64 and y
    // is 200 - 24 = 176.
    EXPECT_EQ(SplitIslandGeometry::hubFrame(rect, HorizontalEdge::trailing), QRectF(64, 176, 40, 48));
    // The leading bubble spans x 50 to 98, so its mirror starts at 104 - 98 = 6 and keeps the same
    // width and height.
    EXPECT_EQ(SplitIslandGeometry::expandedBubbleFrame(rect, HorizontalEdge::trailing, std::nullopt),
              QRectF(104 - 98, 4, 48, 392));
    // With a height given, the bubble stays centred on the panel's middle: 200 - 101 / 2 = 149.5.
    EXPECT_EQ(SplitIslandGeometry::bubble(3, rect, HorizontalEdge::trailing, 101).frame, QRectF(6, 149.5, 48, 101));

    // A column height of zero or less gives no bubble height at all, which is the case where the
    // frame falls back to the panel's own height.
    EXPECT_EQ(SplitIslandGeometry::bubbleHeight(0), std::nullopt);
    EXPECT_EQ(SplitIslandGeometry::bubbleHeight(-3), std::nullopt);
    // A short column still gets 48, the expanded bubble's width, so the bubble is never narrower
    // in height than it is wide.
    EXPECT_EQ(SplitIslandGeometry::bubbleHeight(30), 48);
    // Fractions round up, so the bubble does not end up shorter than the column it holds.
    EXPECT_EQ(SplitIslandGeometry::bubbleHeight(100.2), 101);

    // The outline is the union: the hub and the bubble are one filled area with the neck.
    const QPainterPath outline = SplitIslandShape{1, HorizontalEdge::leading, std::nullopt}.path(rect);
    // The three probes fall in different pieces at progress 1: x 5 in the hub (0 to 40), x 45 in
    // the gap that only the neck bridges, and x 80 in the bubble (53 to 87). Without the neck in
    // the union the second would fail.
    EXPECT_TRUE(outline.contains(QPointF(5, 200)));
    EXPECT_TRUE(outline.contains(QPointF(45, 200)));
    EXPECT_TRUE(outline.contains(QPointF(80, 200)));
    // At 2.5 the neck has long broken, so its hit shape must be an empty path and not a leftover
    // area that would still catch clicks.
    const SplitIslandHitShape neck{SplitIslandHitShape::Piece::neck, 2.5, HorizontalEdge::leading, std::nullopt};
    EXPECT_TRUE(neck.path(rect).isEmpty());
}

TEST(TargetStatusDotTest, greenWhenUsableOrNothingBootedOrangeWhenAChoiceIsNeeded)
{
    // The expected colours come from the theme rather than from literals, so a change of the
    // theme's green or orange does not break the test, while swapping the two does.
    const QColor green = Theme::color(NamedColor::green, QPalette());
    const QColor orange = Theme::color(NamedColor::orange, QPalette());
    EXPECT_EQ(TargetStatusDot::color(SimulatorTargetStatus::NoBootedSimulator{}), green);
    EXPECT_EQ(TargetStatusDot::color(SimulatorTargetStatus::Selected{}), green);
    EXPECT_EQ(TargetStatusDot::color(SimulatorTargetStatus::NeedsChoice{2}), orange);
    EXPECT_EQ(TargetStatusDot::color(SimulatorTargetStatus::Lost{udid1, std::nullopt}), orange);
}

TEST(IslandToggleLabelTest, textsByPanelMode)
{
    // The second and third strings match the accessible name and the accessibilityValue that the
    // dynamic island test below reads from its toggle. The comparison covers the whole label, so
    // one changed text fails it.
    const IslandToggleLabel collapsed{QStringLiteral("Show Quorvel toolbar"), QStringLiteral("Expand Quorvel"),
                                      QStringLiteral("Toolbar collapsed"), QStringLiteral("Shows the Quorvel tools")};
    const IslandToggleLabel expanded{QStringLiteral("Collapse Quorvel"), QStringLiteral("Collapse Quorvel"),
                                     QStringLiteral("Toolbar expanded"), QStringLiteral("Hides the Quorvel tools")};
    // Four modes fold into two labels: a hidden panel reads like a collapsed one, and an open tool
    // reads like the expanded toolbar.
    EXPECT_EQ(IslandToggleLabel::forMode(EdgePanelMode::Hidden{}), collapsed);
    EXPECT_EQ(IslandToggleLabel::forMode(EdgePanelMode::CollapsedToolbar{}), collapsed);
    EXPECT_EQ(IslandToggleLabel::forMode(EdgePanelMode::ExpandedToolbar{}), expanded);
    EXPECT_EQ(IslandToggleLabel::forMode(EdgePanelMode::Tool{EdgeTool::apps}), expanded);
}

TEST(SplitIslandAnchorTest, theChevronPointsAwayFromTheWindowWhileCollapsedAndTowardsItOtherwise)
{
    // The flag is true while collapsed. A trailing hub belongs to a toolbar on the window's left,
    // so away from the window is left, and the chevron flips when the toolbar opens.
    EXPECT_EQ(SplitIslandAnchorControl::chevron(HorizontalEdge::trailing, true), QStringLiteral("chevron.left"));
    EXPECT_EQ(SplitIslandAnchorControl::chevron(HorizontalEdge::trailing, false), QStringLiteral("chevron.right"));
    EXPECT_EQ(SplitIslandAnchorControl::chevron(HorizontalEdge::leading, true), QStringLiteral("chevron.right"));
    EXPECT_EQ(SplitIslandAnchorControl::chevron(HorizontalEdge::leading, false), QStringLiteral("chevron.left"));
}

class IslandPanelTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so state changed in one test does not reach
    // the next. The three tools listed here are the three tiles counted once the column is live.
    FakeToolbarEnvironment environment{
        EdgeToolbarPresentation::dynamicIsland, {}, {EdgeTool::files, EdgeTool::apps, EdgeTool::settings}};
};

// Follows the handover from toggle to column in three stages: collapsed with the toggle alone,
// opening with both present but the column inert, and expanded with the column alone.
TEST_F(IslandPanelTest, theDynamicIslandShowsItsToggleWhileCollapsedAndItsColumnOnceExpanded)
{
    environment.setExpanded(false);
    DynamicIslandPanel panel(environment, environment.toolbarState());
    panel.resize(60, 400);
    // An ASSERT rather than an EXPECT, because the lines below dereference the toggle.
    ASSERT_NE(panel.toggle(), nullptr);
    EXPECT_EQ(panel.column(), nullptr);
    EXPECT_EQ(panel.quickActionsIsland(), nullptr);
    // setExpanded(false) decides that the toggle is shown, but it leaves the label at its collapse
    // wording. The label changes once the click has gone through the environment as
    // toggleCollapsed.
    EXPECT_EQ(panel.toggle()->accessibleName(), QStringLiteral("Collapse Quorvel"));
    panel.toggle()->click();
    EXPECT_EQ(environment.calls, QStringList{QStringLiteral("toggleCollapsed")});
    EXPECT_EQ(panel.toggle()->accessibleName(), QStringLiteral("Expand Quorvel"));
    EXPECT_EQ(panel.toggle()->property("accessibilityValue").toString(), QStringLiteral("Toolbar collapsed"));

    // Opening: the host expands first; the column exists but takes no clicks and no drags.
    EdgeToolbarMorph& morph = environment.toolbarState().morph();
    // The transition leaves its next stage queued on the test's scheduler, which lets the checks
    // below look at the state in between for as long as they need.
    morph.transition(EdgeToolbarMorph::Kind::dynamicIsland, true, true, false);
    settle();
    ASSERT_NE(panel.column(), nullptr);
    EXPECT_FALSE(panel.column()->hasToolDrag());
    // With this attribute Qt passes mouse events by the column and its tiles, so a click during
    // the opening cannot start a tool that is not fully shown yet.
    EXPECT_TRUE(panel.column()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_NE(panel.toggle(), nullptr);

    environment.scheduler.runNext(); // expanded
    settle();
    // Running the queued step makes the column live and removes the toggle in the same go. The two
    // must change together, or a click would find both controls or neither.
    EXPECT_TRUE(panel.column()->hasToolDrag());
    EXPECT_FALSE(panel.column()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(panel.toggle(), nullptr);
    EXPECT_EQ(panel.column()->tiles().size(), 3);
}

TEST_F(IslandPanelTest, quickAccessShowsOnlyWithAPinOrAnAcceptableDragOverTheToolbar)
{
    environment.setExpanded(true);
    DynamicIslandPanel panel(environment, environment.toolbarState());
    panel.resize(60, 400);
    EXPECT_EQ(panel.quickActionsIsland(), nullptr);
    // Console is not among the fixture's tools, and nothing is pinned yet, so the drag alone has
    // to bring the island up, with its drop hint. No events are processed between the state change
    // and the check: the panel has to follow the state at once.
    environment.toolbarState().updateToolDrag(EdgeTool::console, true);
    ASSERT_NE(panel.quickActionsIsland(), nullptr);
    EXPECT_TRUE(panel.quickActionsIsland()->showsDropHint());
    environment.toolbarState().cancelToolDrag();
    EXPECT_EQ(panel.quickActionsIsland(), nullptr);
    // No drag is running any more, so it is the pin that keeps the island shown, now with one cell
    // for it.
    environment.toolbarState().addQuickAction(EdgeTool::console);
    ASSERT_NE(panel.quickActionsIsland(), nullptr);
    EXPECT_EQ(panel.quickActionsIsland()->cells().size(), 1);
}

TEST_F(IslandPanelTest, theSplitIslandStandsItsColumnInTheBubbleOnTheFarSideOfTheHub)
{
    EdgeToolbarState& state = environment.toolbarState();
    state.setPreferredStyle(EdgeToolbarPresentation::splitIsland);
    environment.setExpanded(true);
    struct Row {
        EdgeToolbarPlacement placement;
        // The column stands 8 inside the bubble: 6 + 8 = 14 when the bubble is on the left, 50 + 8
        // = 58 when it is on the right.
        int columnX;
        int anchorX;
    };
    // The toolbar to the left of the window has its hub on the trailing edge.
    for (const Row& row :
         {Row{EdgeToolbarPlacement::left, 104 - 98 + 8, 64}, Row{EdgeToolbarPlacement::right, 50 + 8, 0}}) {
        state.updatePlacement(row.placement);
        // Each placement gets its own panel, built after the placement is set, so this checks the
        // initial layout and not a live move from one side to the other.
        SplitIslandPanel panel(environment, state);
        panel.resize(104, 300);
        panel.show();
        settle();
        ASSERT_NE(panel.column(), nullptr);
        EXPECT_EQ(panel.column()->geometry().x(), row.columnX);
        // The hub is centred in the 300 high panel: 150 - 24 = 126. Its x is 104 - 40 = 64 on the
        // trailing edge and 0 on the leading one.
        EXPECT_EQ(panel.anchorControl()->geometry(), QRect(row.anchorX, 126, 40, 48));
        EXPECT_EQ(panel.anchorControl()->accessibleName(), QStringLiteral("Collapse Quorvel"));
    }
}

TEST_F(IslandPanelTest, theRootViewSwapsThePresentationWhenTheStyleChanges)
{
    EdgePanelView view(environment);
    // One presentation exists at a time, and the accessor of the other returns null. The checks
    // after the style change run without processing events, so the swap has to be done by the time
    // the setter returns.
    EXPECT_NE(view.islandPanel()->dynamicIsland(), nullptr);
    EXPECT_EQ(view.islandPanel()->splitIsland(), nullptr);
    environment.toolbarState().setPreferredStyle(EdgeToolbarPresentation::splitIsland);
    EXPECT_EQ(view.islandPanel()->presentation(), EdgeToolbarPresentation::splitIsland);
    EXPECT_NE(view.islandPanel()->splitIsland(), nullptr);
    EXPECT_EQ(view.islandPanel()->dynamicIsland(), nullptr);
}

TEST_F(IslandPanelTest, theDotsFollowTheTargetStatus)
{
    environment.toolbarState().setPreferredStyle(EdgeToolbarPresentation::splitIsland);
    SplitIslandPanel panel(environment, environment.toolbarState());
    // The dot is looked up by type beneath the anchor control, so it has to stay a descendant of
    // that control.
    auto* dot = panel.anchorControl()->findChild<TargetStatusDot*>();
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->color(), TargetStatusDot::color(SimulatorTargetStatus::NoBootedSimulator{}));
    // Two devices with neither of them chosen give NeedsChoice{2}, which is orange. The dot
    // started green, so a dot that ignored the refresh would fail here.
    environment.deviceList.devices = {{udid1, QStringLiteral("iPhone 15")},
                                      {QStringLiteral("A0000000-0000-0000-0000-000000000002"), QStringLiteral("iPad")}};
    environment.refreshDevices();
    EXPECT_EQ(dot->color(), TargetStatusDot::color(SimulatorTargetStatus::NeedsChoice{2}));
}

// A toolbar held inside a short screen shows its column through the island it has room for: the
// wheel over the column brings every tile onto the island, where it takes the click, and what lies
// off the island takes none and reads as off the screen.
TEST(IslandPanelViewTest, aColumnTallerThanItsIslandScrollsEveryTileIntoReach)
{
    for (const EdgeToolbarPresentation style :
         {EdgeToolbarPresentation::splitIsland, EdgeToolbarPresentation::dynamicIsland}) {
        SCOPED_TRACE(rawValue(style).toStdString());
        const QList<EdgeTool> tools(allEdgeTools.begin(), allEdgeTools.end());
        FakeToolbarEnvironment environment(style, {}, tools);
        environment.expanded = EdgeTool::apps;
        environment.setExpanded(true);
        EdgeToolbarState& state = environment.toolbarState();
        // A throwaway column gives the natural height for this style with all the tools, before
        // any limit is put on it.
        const int full = [&] {
            EdgeToolbarColumn measured(environment, EdgeToolbarStyle::forPresentation(style), false,
                                       HorizontalEdge::trailing);
            return measured.sizeHint().height();
        }();
        // Rounded down so that the height is whole and the casts below lose nothing. A full height
        // of 301 gives 150, so the split panel is 158 high and the dynamic one 250.
        const double held = std::floor(full / 2.0);
        state.setToolColumnHeight(held);
        EdgePanelView view(environment);
        // The expanded panel for no Quick Actions: the split island's bubble with its inset, the
        // dynamic island's pill between the two stacked insets.
        const QSize size = style == EdgeToolbarPresentation::splitIsland ? QSize(104, int(held) + 8)
                                                                         : QSize(60, int(held) + 2 * (40 + 10));
        view.resize(size);
        view.show();
        QCoreApplication::processEvents();
        auto* column = view.findChild<EdgeToolbarColumn*>();
        ASSERT_NE(column, nullptr);
        ASSERT_EQ(column->tiles().size(), tools.size());
        const std::optional<QPainterPath> outline = view.islandOutline();
        ASSERT_TRUE(outline.has_value());

        // A tile counts as clickable when its centre is inside the island's outline and the widget
        // found there is the tile or one of its children. Where childAt finds nothing, both
        // comparisons are false. The outline is taken once, since scrolling moves the tiles and
        // not the island.
        const auto clickable = [&](EdgeToolTile* tile) {
            const QPoint centre = tile->mapTo(&view, tile->rect().center());
            QWidget* hit = view.childAt(centre);
            return outline->contains(QPointF(centre)) && (hit == tile || tile->isAncestorOf(hit));
        };
        // Qt counts 120 units to a wheel notch, and a positive count scrolls towards the first
        // tile. The event goes straight to the column, aimed at the middle of its shown part, so
        // the real pointer's position plays no part.
        const auto wheel = [&](int notches) {
            const QPointF at(column->width() / 2.0, column->shownRect().center().y());
            QWheelEvent event(at, column->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(column, &event);
            QCoreApplication::processEvents();
        };
        // The column starts at its top, so the first tile is in reach and the last is not. If the
        // last were, the scrolling below would prove nothing.
        EXPECT_TRUE(clickable(column->tiles().first()));
        EXPECT_FALSE(clickable(column->tiles().last())) << "the whole column fits: nothing to scroll";
        // A tile past the island, though inside the window, takes no click.
        for (EdgeToolTile* tile : column->tiles()) {
            const QPoint centre = tile->mapTo(&view, tile->rect().center());
            // Limited to tiles whose centre is inside the window but outside the shown part, since
            // beyond the window childAt finds no widget anyway.
            if (view.rect().contains(centre)
                && !column->shownRect().contains(tile->mapTo(column, tile->rect().center()))) {
                QWidget* hit = view.childAt(centre);
                EXPECT_FALSE(hit == tile || tile->isAncestorOf(hit)) << rawValue(tile->tool()).toStdString();
            }
        }
        for (EdgeToolTile* tile : column->tiles()) {
            SCOPED_TRACE(rawValue(tile->tool()).toStdString());
            // The bound of two notches per tool ends the loop when scrolling never reaches the
            // tile, so the check after it fails instead of the test hanging.
            for (int notch = 0; notch < 2 * int(tools.size()) && !clickable(tile); ++notch) {
                const int tileTop = tile->mapTo(column, QPoint()).y();
                // A tile that starts above the shown part needs a scroll up. Any other unreachable
                // tile lies below it, even when its top edge already shows.
                wheel(tileTop < column->shownRect().top() ? 1 : -1);
            }
            EXPECT_TRUE(clickable(tile));
            // A screen reader finds every tile where it is after the scroll, the ones off the
            // island read as off the screen.
            for (EdgeToolTile* each : column->tiles()) {
                QAccessibleInterface* read = QAccessible::queryAccessibleInterface(each);
                ASSERT_NE(read, nullptr);
                // The accessible rectangle is in screen coordinates and covers the whole tile, not
                // just the part the island shows.
                EXPECT_EQ(read->rect(), QRect(each->mapToGlobal(QPoint()), each->size()));
                // A tile cut by the island's edge still intersects the shown part, so it counts as
                // on the screen.
                const bool onIsland =
                    column->shownRect().intersects(QRect(each->mapTo(column, QPoint()), each->size()));
                EXPECT_EQ(bool(read->state().offscreen), !onIsland) << rawValue(each->tool()).toStdString();
            }
        }
        // Scrolled to its end and past it: it stays at the end.
        wheel(-100);
        // The furthest offset is the full height less the shown height: with 301 and 150 it is
        // 151, however many notches are left over.
        EXPECT_EQ(column->scrollOffset(), full - int(std::ceil(held)));
        EXPECT_TRUE(clickable(column->tiles().last()));
    }
}

// A toolbar that opened while it was hidden, as at launch, shows first as its end state with every
// tile on the island: nothing animates unseen, so its first frame is whole. Once shown, it animates.
TEST(IslandPanelViewTest, aToolbarOpenedUnseenShowsItsEndStateFirstAndAnimatesOnceShown)
{
    for (const EdgeToolbarPresentation style :
         {EdgeToolbarPresentation::splitIsland, EdgeToolbarPresentation::dynamicIsland}) {
        SCOPED_TRACE(rawValue(style).toStdString());
        FakeToolbarEnvironment environment(style, {}, {EdgeTool::files, EdgeTool::apps, EdgeTool::settings});
        // Motion has to be on here, or the close at the end would have nothing to animate.
        environment.reduceMotion = false;
        const double column = EdgeToolbarColumn(environment, EdgeToolbarStyle::forPresentation(style), false,
                                                HorizontalEdge::trailing)
                                  .sizeHint()
                                  .height();
        environment.toolbarState().setToolColumnHeight(column);
        EdgePanelView view(environment);
        const Size split = islandPanelSize(0, column);
        view.resize(style == EdgeToolbarPresentation::splitIsland ? QSize(int(split.width), int(split.height))
                                                                   : QSize(60, int(column) + 2 * (40 + 10)));
        // The view exists but is not shown yet, so this is the opening that happens unseen. Moving
        // it after show() would test the animated opening instead.
        environment.setExpanded(true);
        view.show();

        // Read straight after show(), with no events processed in between, so no animation had
        // time to bring the outline to its end state.
        const std::optional<QPainterPath> outline = view.islandOutline();
        ASSERT_TRUE(outline.has_value());
        const QList<EdgeToolTile*> tiles = view.findChildren<EdgeToolTile*>();
        ASSERT_EQ(tiles.size(), 3);
        for (EdgeToolTile* tile : tiles) {
            EXPECT_TRUE(outline->contains(QPointF(tile->mapTo(&view, tile->rect().center()))))
                << rawValue(tile->tool()).toStdString() << " lies off the island as it shows";
        }

        // Shown, a close moves the outline towards the collapsed shape, not to it at once.
        const QRectF open = outline->boundingRect();
        environment.setExpanded(false);
        // Taken at once after the close. An outline that jumped to its collapsed shape would
        // already be under half the open height.
        const std::optional<QPainterPath> closing = view.islandOutline();
        ASSERT_TRUE(closing.has_value());
        EXPECT_GT(closing->boundingRect().height(), open.height() / 2) << "the close did not animate";
        // The outline is asked for anew on each poll, because the one held in closing is a copy
        // that does not move.
        EXPECT_TRUE(runUntil([&] { return view.islandOutline()->boundingRect().height() < open.height() / 2; }))
            << "the close did not end collapsed";
    }
}

// An island's toolbar held to half its column's height, shown at a known place on the screen.
struct HeldColumn {
    // The expanded tool, the expanded state and the column height are in place before the view is
    // built, and the view is laid out before its column is looked up. A missing column leaves the
    // pointer null, so the tests assert on it first.
    explicit HeldColumn(EdgeToolbarPresentation style)
        : tools(allEdgeTools.begin(), allEdgeTools.end()), environment(style, {}, tools)
    {
        environment.expanded = EdgeTool::apps;
        environment.setExpanded(true);
        EdgeToolbarState& state = environment.toolbarState();
        full = [&] {
            EdgeToolbarColumn measured(environment, EdgeToolbarStyle::forPresentation(style), false,
                                       HorizontalEdge::trailing);
            return measured.sizeHint().height();
        }();
        state.setToolColumnHeight(std::floor(full / 2.0));
        view.emplace(environment);
        // Integer division gives the same half as the floor above, so the panel fits the held
        // height exactly: 301 gives 150 both ways.
        view->resize(style == EdgeToolbarPresentation::splitIsland ? QSize(104, full / 2 + 8)
                                                                    : QSize(60, full / 2 + 2 * (40 + 10)));
        view->move(100, 100);
        view->show();
        QCoreApplication::processEvents();
        column = view->findChild<EdgeToolbarColumn*>();
    }

    // The tile whose shown part holds the point of the view.
    EdgeToolTile* tileAt(QPoint inView) const
    {
        // Null when the point lies outside the view. It then matches no tile, and the function
        // returns null too.
        QWidget* hit = view->childAt(inView);
        for (EdgeToolTile* tile : column->tiles()) {
            if (hit == tile || tile->isAncestorOf(hit))
                return tile;
        }
        return nullptr;
    }
    // Returns a list and not one tile, so that comparing it with a single-element list also proves
    // that no second tile is still highlighted.
    QList<EdgeTool> hovered() const
    {
        QList<EdgeTool> tools;
        for (EdgeToolTile* tile : column->tiles()) {
            if (tile->isHovered())
                tools << tile->tool();
        }
        return tools;
    }
    // Does not process events itself, so a caller has to wait for whatever follows from the
    // scroll.
    void wheel(int notches) const
    {
        const QPointF at(column->width() / 2.0, column->shownRect().center().y());
        QWheelEvent event(at, column->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(column, &event);
    }

    // Declared before the environment, which is built from it. Members are initialised in
    // declaration order, so swapping the two would hand over an unbuilt list.
    QList<EdgeTool> tools;
    FakeToolbarEnvironment environment;
    int full = 0;
    // Optional so that it can be built in the constructor's body, after the state is set. Declared
    // after the environment, it is destroyed before the environment it was built on.
    std::optional<EdgePanelView> view;
    // Becomes null by itself if the view deletes the column, where a plain pointer would dangle.
    QPointer<EdgeToolbarColumn> column;
};

// A column cut by its island shows that more tiles lie beyond each cut end, on the island, and a click
// on that cue brings the next tile in; at an end, its cue goes.
TEST(IslandPanelViewTest, aCutColumnShowsCuesAtItsCutEndsThatScrollOneTile)
{
    for (const EdgeToolbarPresentation style :
         {EdgeToolbarPresentation::splitIsland, EdgeToolbarPresentation::dynamicIsland}) {
        SCOPED_TRACE(rawValue(style).toStdString());
        HeldColumn held(style);
        EdgeToolbarColumn* column = held.column;
        ASSERT_NE(column, nullptr);
        const std::optional<QPainterPath> outline = held.view->islandOutline();
        ASSERT_TRUE(outline.has_value());
        // A cue counts only if it lies wholly in the column's shown part and is itself the topmost
        // widget at its centre. A tile drawn over it would take the click. Its geometry is read as
        // column coordinates, so the cue has to be a direct child of the column.
        const auto shownOnIsland = [&](QWidget* cue) {
            const QRect inColumn = cue->geometry();
            const QPoint centre = column->mapTo(&*held.view, inColumn.center());
            return cue->isVisible() && column->shownRect().contains(inColumn)
                && outline->contains(QPointF(centre)) && held.view->childAt(centre) == cue;
        };
        // The distance between the tops of two neighbouring tiles, gap included, which is what one
        // cue click must scroll.
        const int pitch = column->tiles().at(1)->y() - column->tiles().at(0)->y();

        EXPECT_FALSE(column->moreAboveCue()->isVisible()) << "nothing lies above the first tile";
        ASSERT_TRUE(shownOnIsland(column->moreBelowCue()));
        EXPECT_EQ(column->moreBelowCue()->geometry().bottom(), column->shownRect().bottom());
        EXPECT_EQ(column->moreBelowCue()->accessibleName(), QStringLiteral("More tools below"));

        column->moreBelowCue()->click();
        EXPECT_EQ(column->scrollOffset(), pitch);
        ASSERT_TRUE(shownOnIsland(column->moreAboveCue()));
        EXPECT_EQ(column->moreAboveCue()->geometry().top(), column->shownRect().top());
        column->moreAboveCue()->click();
        EXPECT_EQ(column->scrollOffset(), 0);
        EXPECT_FALSE(column->moreAboveCue()->isVisible());

        // Down to the end, a tile a click: the last tile whole and clickable, and no cue below.
        int clicks = 0;
        // Limited to one click per tool, so a cue that never goes away fails the next check and
        // does not loop forever.
        while (column->moreBelowCue()->isVisible() && clicks++ < held.tools.size())
            column->moreBelowCue()->click();
        EXPECT_FALSE(column->moreBelowCue()->isVisible());
        // The end is rarely a whole number of tiles down, so the last click may move less than a
        // pitch: it stops at the end and not past it.
        EXPECT_EQ(column->scrollOffset(), held.full - int(std::floor(held.full / 2.0)));
        EdgeToolTile* last = column->tiles().last();
        const QRect lastTile(last->mapTo(column, QPoint()), last->size());
        EXPECT_TRUE(column->shownRect().contains(lastTile));
        // With the lower cue gone, the last tile's centre has to be found as the tile and not as a
        // widget covering it.
        EXPECT_EQ(held.tileAt(last->mapTo(&*held.view, last->rect().center())), last);
        EXPECT_TRUE(shownOnIsland(column->moreAboveCue()));
    }
}

// The highlight is the pointer's: after the column scrolls, or its tiles move for any other reason,
// under a pointer that stays still, the tile now under the pointer shows it and no other.
TEST(IslandPanelViewTest, theHoverFollowsThePointerAfterTheTilesMoveUnderIt)
{
    // One way of moving the tiles while the pointer rests. The name labels a failure, and apply
    // gets a freshly built column, so the changes do not add up.
    struct Change {
        const char* name;
        std::function<void(HeldColumn&)> apply;
    };
    const Change changes[] = {
        {"a wheel notch", [](HeldColumn& held) { held.wheel(-1); }},
        {"a click on the cue below", [](HeldColumn& held) { held.column->moreBelowCue()->click(); }},
        {"a tool hidden above the pointer",
         [](HeldColumn& held) {
             // Index 1 lies just above the pointer's tile at index 2, so hiding it moves the later
             // tiles up and puts another one under the pointer. Hiding a tile below would move
             // nothing there.
             QList<EdgeTool> visible = held.environment.toolbarState().visibleTools();
             visible.removeAt(1);
             held.environment.toolbarState().setVisibleTools(visible);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        HeldColumn held(EdgeToolbarPresentation::splitIsland);
        ASSERT_NE(held.column, nullptr);
        // The pointer rests on the third tile (tiles are made anew when the tools change: keep its tool).
        EdgeToolTile* first = held.column->tiles().at(2);
        const EdgeTool firstTool = first->tool();
        const QPoint inView = first->mapTo(&*held.view, first->rect().center());
        // Moves the real pointer, which is why the view needs a known place on the screen. The
        // highlight is then waited for, because the enter event arrives later.
        QCursor::setPos(held.view->mapToGlobal(inView));
        ASSERT_TRUE(runUntil([&] { return held.hovered() == QList<EdgeTool>{firstTool}; }))
            << "the pointer's tile is not highlighted";

        // The pointer is not moved from here on, so a new highlight can only come from the column
        // noticing that its tiles have moved.
        change.apply(held);
        ASSERT_TRUE(runUntil([&] {
            // Looked up again on each poll, as the tiles may have been replaced. Asking for a tool
            // other than the first keeps the old highlight from passing before the tiles have
            // moved.
            EdgeToolTile* now = held.tileAt(inView);
            return now && now->tool() != firstTool && held.hovered() == QList<EdgeTool>{now->tool()};
        })) << "highlighted: " << held.hovered().size() << " tiles, the first "
            << (held.hovered().isEmpty() ? std::string("none") : rawValue(held.hovered().first()).toStdString());
    }
}

} // namespace
} // namespace quorvel::test
