/*
 * Checks how a toolbar column and its tiles show the shared tool state and act on it. The
 * fixture's tests build real EdgeToolbarColumn widgets over a fake environment, then either change
 * that environment or send clicks, accessibility actions, mouse moves and drag events to the
 * widgets. Results are read back from both sides: tile state, names and geometry from the column,
 * the open tool and collapsed flag from the environment. Since a column keeps following its
 * environment, the order of steps within a test matters. The tile look table stands apart, calling
 * a static function with no widget or environment.
 */
#include "FakeToolbarEnvironment.h"
#include "Printers.h"
#include "ViewTestSupport.h"

#include "toolbar/EdgeCollapseHandleButton.h"
#include "toolbar/EdgeToolTile.h"
#include "toolbar/EdgeToolbarColumn.h"
#include "toolbar/NamedCoordinateSpace.h"
#include "toolbar/ToolbarColors.h"

#include "ui-kit/AppNotifier.h"

#include <QAccessible>
#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

// Keeps the order of column.tiles(), so comparing the result with a list checks the sequence of
// the tiles as well as which tools are present.
QList<EdgeTool> tileTools(const EdgeToolbarColumn& column)
{
    QList<EdgeTool> tools;
    for (EdgeToolTile* tile : column.tiles())
        tools << tile->tool();
    return tools;
}

EdgeToolbarStyle islandStyle()
{
    return EdgeToolbarStyle::forPresentation(EdgeToolbarPresentation::splitIsland);
}

class ToolColumnTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so an open tool or a changed visibility never
    // carries over. The four tools are listed in the order the flat column is expected to show.
    // The presentation here stays split island even in tests that hand their column another style,
    // so what those tests see comes from the style argument.
    FakeToolbarEnvironment environment{EdgeToolbarPresentation::splitIsland,
                                       {},
                                       {EdgeTool::console, EdgeTool::files, EdgeTool::settings, EdgeTool::apps}};
};

TEST_F(ToolColumnTest, flatColumnShowsTheVisibleToolsInTheirOrderWithTitlesAsNamesAndFollowsChanges)
{
    EdgeToolbarColumn column(environment, islandStyle(), false, HorizontalEdge::trailing);
    EXPECT_EQ(tileTools(column),
              (QList<EdgeTool>{EdgeTool::console, EdgeTool::files, EdgeTool::settings, EdgeTool::apps}));
    EXPECT_EQ(column.tile(EdgeTool::console)->accessibleName(), QStringLiteral("Console"));
    EXPECT_EQ(column.tile(EdgeTool::console)->toolTip(), QStringLiteral("Console"));

    // The column already exists when visibility changes, and the same object is read again below.
    // This therefore tests that it rebuilds its tiles on a change, not just that it reads the
    // state once when constructed.
    environment.toolbarState().setTool(EdgeTool::console, false);
    environment.toolbarState().setTool(EdgeTool::location, true);
    // Shown again after its nearest visible predecessor in the catalogue, Apps.
    EXPECT_EQ(tileTools(column),
              (QList<EdgeTool>{EdgeTool::files, EdgeTool::settings, EdgeTool::apps, EdgeTool::location}));
}

TEST_F(ToolColumnTest, handleAndDividerFollowTheStyle)
{
    struct Row {
        const char* name;
        EdgeToolbarStyle style;
        bool handle;
        bool divider;
    };
    const Row rows[] = {
        {"standard", EdgeToolbarStyle::standard(), true, true},
        {"dynamic island", EdgeToolbarStyle::forPresentation(EdgeToolbarPresentation::dynamicIsland), true, false},
        {"split island", EdgeToolbarStyle::forPresentation(EdgeToolbarPresentation::splitIsland), false, false},
    };
    for (const Row& row : rows) {
        EdgeToolbarColumn column(environment, row.style, false, HorizontalEdge::trailing);
        EXPECT_EQ(column.collapseHandle() != nullptr, row.handle) << row.name;
        EXPECT_EQ(column.divider() != nullptr, row.divider) << row.name;
        // No toggle callback is passed to this constructor, and no labels button is expected in
        // any style. The label test further down passes a callback and does get the button, even
        // for a style without labels.
        EXPECT_EQ(column.labelsToggle(), nullptr) << row.name;
        EXPECT_EQ(column.tiles().size(), 4) << row.name;
    }
}

TEST_F(ToolColumnTest, groupedLayoutKeepsTheCatalogueOrderInsideGroupsAndLeavesEmptyGroupsOut)
{
    EdgeToolbarStyle style = EdgeToolbarStyle::standard();
    style.toolLayout = EdgeToolbarStyle::Grouped{8, true};
    // The order given here is deliberately not the expected one: userDefaults comes before apps
    // and files comes last, yet files must lead and apps must precede userDefaults. A grouped
    // column that simply kept the order of this list would fail.
    environment.toolbarState().setVisibleTools(
        {EdgeTool::userDefaults, EdgeTool::console, EdgeTool::apps, EdgeTool::settings, EdgeTool::files});
    EdgeToolbarColumn column(environment, style, false, HorizontalEdge::trailing);

    // files; apps, userDefaults; console; settings: capture and simulate have nothing visible.
    EXPECT_EQ(column.groupSections().size(), 4);
    EXPECT_EQ(tileTools(column),
              (QList<EdgeTool>{EdgeTool::files, EdgeTool::apps, EdgeTool::userDefaults, EdgeTool::console,
                               EdgeTool::settings}));
    // Section 1 is the second visible group, because files alone fills section 0 and empty groups
    // take no index. Its two tiles are apps and userDefaults.
    const QList<EdgeToolTile*> apps = column.groupSections()[1]->findChildren<EdgeToolTile*>();
    EXPECT_EQ(apps.size(), 2);
}

TEST_F(ToolColumnTest, theOpenToolsTileIsSelectedButNotWhileThePanelModeIsTheCollapsedToolbar)
{
    // Both columns watch one environment, so a single toggleTool call has to reach both and any
    // difference between them comes from the style alone.
    EdgeToolbarColumn island(environment, islandStyle(), false, HorizontalEdge::trailing);
    EdgeToolbarColumn standard(environment, EdgeToolbarStyle::standard(), false, HorizontalEdge::trailing);

    environment.toggleTool(EdgeTool::files);
    EXPECT_TRUE(island.tile(EdgeTool::files)->isSelected());
    EXPECT_FALSE(island.tile(EdgeTool::console)->isSelected());
    // The selected trait: reported by the island styles, not by the standard one.
    EXPECT_TRUE(island.tile(EdgeTool::files)->isChecked());
    // isSelected() and isChecked() are separate facts: the standard tile is drawn as selected but
    // does not expose that as a check state.
    EXPECT_TRUE(standard.tile(EdgeTool::files)->isSelected());
    EXPECT_FALSE(standard.tile(EdgeTool::files)->isChecked());

    // Opened from a Quick Actions cell over the collapsed toolbar.
    environment.closeTool();
    // The flag is set before showTool, so the tool opens while the toolbar is already collapsed.
    // Files is the open tool, as it was above, but its tile must now stay unselected.
    environment.collapsed = true;
    environment.showTool(EdgeTool::files);
    EXPECT_FALSE(island.tile(EdgeTool::files)->isSelected());
}

TEST_F(ToolColumnTest, aClickTogglesTheToolsPanel)
{
    EdgeToolbarColumn column(environment, islandStyle(), false, HorizontalEdge::trailing);
    column.tile(EdgeTool::apps)->click();
    EXPECT_EQ(environment.expandedTool(), EdgeTool::apps);
    column.tile(EdgeTool::apps)->click();
    EXPECT_EQ(environment.expandedTool(), std::nullopt);
    // Comparing the whole call list shows that opening and closing take the same route, and that
    // each click makes exactly one call.
    EXPECT_EQ(environment.calls, (QStringList{QStringLiteral("toggleTool:apps"), QStringLiteral("toggleTool:apps")}));
}

// A screen reader presses a tile as a click does: the tool's panel opens, and closes on the next
// press. The island styles report the open tool's tile as checked; the standard style reports no
// check state at all.
TEST_F(ToolColumnTest, aScreenReaderPressesATileAsAClickDoes)
{
    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    struct Row {
        const char* name;
        EdgeToolbarStyle style;
        QStringList actions;
    };
    const Row rows[] = {
        {"standard", EdgeToolbarStyle::standard(), {press}},
        {"dynamic island", EdgeToolbarStyle::forPresentation(EdgeToolbarPresentation::dynamicIsland), {press, toggle}},
        {"split island", islandStyle(), {press, toggle}},
    };
    for (const Row& row : rows) {
        EdgeToolbarColumn column(environment, row.style, false, HorizontalEdge::trailing);
        // The standard style is the one row without a check state, so this flag gives the expected
        // value for both checkable and checked below.
        const bool reportsSelection = row.style != EdgeToolbarStyle::standard();
        // Each action runs twice, once to open the panel and once to close it. The closing run
        // also leaves no tool open for the next action or row, which share this environment.
        for (const QString& action : row.actions) {
            SCOPED_TRACE(std::string(row.name) + ", " + action.toStdString());
            QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(column.tile(EdgeTool::apps));
            // ASSERT rather than EXPECT, because the lines below dereference the pointer.
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->role(), QAccessible::Button);
            EXPECT_EQ(tile->text(QAccessible::Name), QStringLiteral("Apps"));
            ASSERT_NE(tile->actionInterface(), nullptr);
            EXPECT_EQ(tile->actionInterface()->actionNames(), row.actions);
            EXPECT_EQ(bool(tile->state().checkable), reportsSelection);

            tile->actionInterface()->doAction(action);
            // Waits for the result instead of reading it straight after doAction, since Qt's press
            // action on a button can be an animated click that fires later from the event loop.
            WAIT_UNTIL(environment.expandedTool() == EdgeTool::apps);
            EXPECT_EQ(bool(tile->state().checked), reportsSelection);
            tile->actionInterface()->doAction(action);
            WAIT_UNTIL(environment.expandedTool() == std::nullopt);
            EXPECT_FALSE(tile->state().checked);
        }
    }
}

TEST_F(ToolColumnTest, hoverShowsOnlyInStylesThatHighlight)
{
    EdgeToolbarStyle outline = EdgeToolbarStyle::standard();
    outline.selection = EdgeToolbarStyle::Outline{};
    EdgeToolbarColumn quiet(environment, outline, false, HorizontalEdge::trailing);
    enter(quiet.tile(EdgeTool::apps));
    EXPECT_FALSE(quiet.tile(EdgeTool::apps)->isHovered());
    // 0.14 is the border opacity at rest; the look table below expects 0.28 for a hovered outline,
    // so this shows that hover did not reach the drawing either. The tolerance is needed because
    // QColor stores alpha as an integer and 0.14 does not come back exactly.
    EXPECT_NEAR(quiet.tile(EdgeTool::apps)->look().border->alphaF(), 0.14, 0.001);

    EdgeToolbarColumn island(environment, islandStyle(), false, HorizontalEdge::trailing);
    enter(island.tile(EdgeTool::apps));
    EXPECT_TRUE(island.tile(EdgeTool::apps)->isHovered());
    EXPECT_EQ(island.tile(EdgeTool::apps)->look().fill, ToolbarColors::white(0.09));
    leave(island.tile(EdgeTool::apps));
    EXPECT_FALSE(island.tile(EdgeTool::apps)->isHovered());
}

TEST(ToolTileLookTest, eachSelectionCaseDrawsItsFillTintBorderAndBar)
{
    const QColor accent(0, 122, 255);
    const QColor primary(Qt::white);
    // Takes the colour by value, so accent and primary stay opaque for the rows that use them
    // directly.
    auto alpha = [](QColor color, double opacity) {
        color.setAlphaF(float(opacity));
        return color;
    };
    using Style = EdgeToolbarStyle;
    using Look = EdgeToolTile::Look;
    struct Row {
        const char* name;
        Style::Selection selection;
        bool selected;
        bool hovered;
        Look look;
    };
    // Each look lists fill, tint, border, border width and bar, with {} for a colour that is not
    // set. For example, a selected AccentFill{0.25, true} gives accent at 0.25 as fill, no tint,
    // and a border of accent at 0.45 that is 0.75 wide. The same selection when only hovered uses
    // primary at 0.07 and no border, so both the opacity and the hairline belong to the selected
    // state.
    const Row rows[] = {
        {"accent fill", Style::AccentFill{0.25, false}, true, false, {alpha(accent, 0.25), {}, {}, 0, false}},
        {"accent fill hairline",
         Style::AccentFill{0.25, true},
         true,
         false,
         {alpha(accent, 0.25), {}, alpha(accent, 0.45), 0.75, false}},
        {"accent fill hovered", Style::AccentFill{0.25, true}, false, true, {alpha(primary, 0.07), {}, {}, 0, false}},
        {"idle", Style::AccentFill{0.25, true}, false, false, {{}, {}, {}, 0, false}},
        {"solid accent", Style::SolidAccent{}, true, false, {accent, QColor(Qt::white), {}, 0, false}},
        {"accent tint", Style::AccentTint{}, true, false, {alpha(accent, 0.14), accent, {}, 0, false}},
        {"accent bar", Style::AccentBar{}, true, false, {alpha(accent, 0.08), accent, {}, 0, true}},
        {"outline selected", Style::Outline{}, true, false, {alpha(accent, 0.08), {}, accent, 1.5, false}},
        {"outline hovered",
         Style::Outline{},
         false,
         true,
         {alpha(primary, 0.07), {}, alpha(primary, 0.28), 0.5, false}},
        {"neutral fill", Style::NeutralFill{}, true, false, {alpha(primary, 0.12), {}, {}, 0, false}},
        {"on dark selected",
         Style::OnDark{},
         true,
         false,
         {ToolbarColors::white(0.2), ToolbarColors::white(1), {}, 0, false}},
        {"on dark idle", Style::OnDark{}, false, false, {{}, ToolbarColors::white(0.82), {}, 0, false}},
    };
    // Every row gets the same accent and primary. The OnDark rows expect whites from ToolbarColors
    // instead, whatever accent is passed.
    for (const Row& row : rows)
        EXPECT_EQ(EdgeToolTile::look(row.selection, row.selected, row.hovered, accent, primary), row.look) << row.name;
}

TEST_F(ToolColumnTest, anUnlabelledStyleShowsNoNamesWhateverItIsAskedAndALabelledOneTogglesThem)
{
    // Labels are requested with true, but this style has none to show: the tile keeps its 32 width
    // and the toggle button has no text.
    EdgeToolbarColumn unlabelled(environment, islandStyle(), true, HorizontalEdge::trailing, [] {});
    EXPECT_EQ(unlabelled.tile(EdgeTool::apps)->sizeHint().width(), 32);
    EXPECT_EQ(unlabelled.labelsToggle()->labelText(), QString());

    EdgeToolbarStyle labelled = EdgeToolbarStyle::standard();
    labelled.labelPointSize = 12;
    labelled.sidebarWidth = 160;
    int toggles = 0;
    EdgeToolbarColumn shown(environment, labelled, true, HorizontalEdge::trailing, [&] { ++toggles; });
    // A labelled tile takes its width from the sidebar less 16, here 160 - 16 = 144, instead of
    // the fixed 32.
    EXPECT_EQ(shown.tile(EdgeTool::apps)->sizeHint().width(), 160 - 16);
    EXPECT_EQ(shown.labelsToggle()->labelText(), QStringLiteral("Hide Names"));
    EXPECT_EQ(shown.labelsToggle()->accessibleName(), QStringLiteral("Hide tool names"));
    shown.labelsToggle()->click();
    EXPECT_EQ(toggles, 1);

    // The same labelled style with labels off falls back to the 32 width, and the button now
    // offers the opposite action. Whether labels show is a constructor argument, so the test
    // builds a second column for this state.
    EdgeToolbarColumn hidden(environment, labelled, false, HorizontalEdge::trailing, [] {});
    EXPECT_EQ(hidden.tile(EdgeTool::apps)->sizeHint().width(), 32);
    EXPECT_EQ(hidden.labelsToggle()->toolTip(), QStringLiteral("Show tool names"));
}

TEST_F(ToolColumnTest, aTileDragReportsInTheHostsSpaceOnlyPastSixPointsAndIsNoClick)
{
    QWidget host;
    NamedCoordinateSpace::assign(&host, QStringLiteral("IslandPanel"));
    QStringList reports;
    // The space is named by the same string that was assigned to the host, which is how the drag's
    // points come to be measured from the host's corner. Each callback adds one line, so the list
    // records order and number as well as position.
    EdgeToolDrag drag{QStringLiteral("IslandPanel"),
                      [&](EdgeTool tool, Point at) {
                          reports << QStringLiteral("changed %1 %2,%3").arg(rawValue(tool)).arg(at.x).arg(at.y);
                      },
                      [&](EdgeTool tool, Point at) {
                          reports << QStringLiteral("ended %1 %2,%3").arg(rawValue(tool)).arg(at.x).arg(at.y);
                      },
                      [&](EdgeTool tool) {
                          reports << QStringLiteral("finished %1").arg(rawValue(tool));
                      }};
    // The host is the parent and deletes the column, so the test does not.
    auto* column = new EdgeToolbarColumn(environment, islandStyle(), false, HorizontalEdge::trailing, {}, drag, &host);
    // Offsets the column so that host and tile coordinates differ; at (0, 0) a report in the
    // column's own coordinates could pass unnoticed.
    column->move(10, 20);
    host.resize(200, 400);
    column->adjustSize();
    EdgeToolTile* tile = column->tile(EdgeTool::apps);
    // Read after the column has been moved and sized, because the expected points below are all
    // computed from it.
    const QPointF origin = tile->mapTo(&host, QPointF(0, 0));

    press(tile, {10, 10});
    // From (10, 10) to (13, 13) is about 4.2 points, under the threshold of 6, so nothing is
    // reported. The next move, to (20, 10), is 10 points away and starts the drag.
    moveTo(tile, {13, 13});
    EXPECT_TRUE(reports.isEmpty());
    moveTo(tile, {20, 10});
    moveTo(tile, {-30, 10});
    release(tile, {-30, 10});
    // The reports carry the pointer's position, not the distance moved: the first is origin + 20,
    // not + 10. The second lies left of the tile, so a drag continues outside it. Release sends
    // ended with the last point, then finished.
    EXPECT_EQ(reports,
              (QStringList{QStringLiteral("changed apps %1,%2").arg(origin.x() + 20).arg(origin.y() + 10),
                           QStringLiteral("changed apps %1,%2").arg(origin.x() - 30).arg(origin.y() + 10),
                           QStringLiteral("ended apps %1,%2").arg(origin.x() - 30).arg(origin.y() + 10),
                           QStringLiteral("finished apps")}));
    EXPECT_EQ(environment.expandedTool(), std::nullopt);

    // A movement under 6 pt stays a click.
    reports.clear();
    press(tile, {10, 10});
    moveTo(tile, {12, 12});
    // The distance from the press is about 2.8 points, so the release counts as a click and opens
    // Apps, which the drag above had left closed.
    release(tile, {12, 12});
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(environment.expandedTool(), EdgeTool::apps);
}

TEST_F(ToolColumnTest, filesDroppedOnTheFilesTileOpenItAndAreAnnouncedWhileOtherTilesRefuseThem)
{
    EdgeToolbarColumn column(environment, islandStyle(), false, HorizontalEdge::trailing);
    int announced = 0;
    // AppNotifier is shared beyond this test. Using the column as context drops the connection
    // when the column is destroyed, so a later signal cannot write to a counter that no longer
    // exists.
    QObject::connect(&AppNotifier::shared(), &AppNotifier::receivedExternalDrop, &column, [&] { ++announced; });
    auto dropOn = [](EdgeToolTile* tile, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        // The enter event has to come first: QApplication passes a drop on to the widget that
        // accepted the drag enter, so a drop sent alone would not reach the tile.
        QDragEnterEvent enterEvent(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tile, &enterEvent);
        QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tile, &dropEvent);
        // A QDropEvent starts out ignored, so true means that a handler accepted it.
        return dropEvent.isAccepted();
    };
    const QList<QUrl> files{QUrl::fromLocalFile(environment.folder.filePath(QStringLiteral("a.txt"))),
                            QUrl::fromLocalFile(environment.folder.filePath(QStringLiteral("b.txt")))};

    EXPECT_FALSE(dropOn(column.tile(EdgeTool::console), files));
    EXPECT_EQ(environment.expandedTool(), std::nullopt);

    environment.toggleTool(EdgeTool::apps);
    // Cleared so that the count below covers just the next drop, where two files are expected to
    // give 2. Apps is open at this point, so that drop must also switch the panel to Files.
    announced = 0;
    EXPECT_TRUE(dropOn(column.tile(EdgeTool::files), files));
    EXPECT_EQ(environment.expandedTool(), EdgeTool::files);
    EXPECT_EQ(announced, 2);
    // Already open, it stays open.
    EXPECT_TRUE(dropOn(column.tile(EdgeTool::files), files));
    // A drop has to show the tool rather than toggle it, since toggling an open tool closes it.
    EXPECT_EQ(environment.expandedTool(), EdgeTool::files);
    EXPECT_FALSE(column.isDropTargeted());
}

TEST_F(ToolColumnTest, theDropOutlineShowsOnTheFilesTileWhileAFileDragIsOverIt)
{
    EdgeToolbarColumn column(environment, islandStyle(), false, HorizontalEdge::trailing);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(environment.folder.filePath(QStringLiteral("a.txt")))});
    QDragEnterEvent enterEvent(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(column.tile(EdgeTool::files), &enterEvent);
    EXPECT_TRUE(column.tile(EdgeTool::files)->showsDropOutline());
    QDragLeaveEvent leaveEvent;
    // The leave event alone must clear the outline, as no drop follows to end the drag.
    QCoreApplication::sendEvent(column.tile(EdgeTool::files), &leaveEvent);
    EXPECT_FALSE(column.tile(EdgeTool::files)->showsDropOutline());
}

TEST_F(ToolColumnTest, theHandleNamesItsActionByPanelModeAndTheBadgeAsksForATarget)
{
    EdgeToolbarColumn column(environment, EdgeToolbarStyle::standard(), false, HorizontalEdge::trailing);
    // The same button is kept throughout, so its name, tooltip and badge must update in place as
    // the environment changes.
    EdgeCollapseHandleButton* handle = column.collapseHandle();
    EXPECT_EQ(handle->accessibleName(), QStringLiteral("Collapse Quorvel"));
    EXPECT_FALSE(handle->badge()->isDrawn());

    handle->click();
    EXPECT_TRUE(environment.collapsed);
    EXPECT_EQ(handle->accessibleName(), QStringLiteral("Expand Quorvel"));
    EXPECT_EQ(handle->toolTip(), QStringLiteral("Show Quorvel toolbar"));

    environment.deviceList.devices = {
        {QStringLiteral("A0000000-0000-0000-0000-000000000001"), QStringLiteral("iPhone 15")},
        {QStringLiteral("A0000000-0000-0000-0000-000000000002"), QStringLiteral("iPad Air")},
        {QStringLiteral("A0000000-0000-0000-0000-000000000003"), QStringLiteral("iPhone SE")}};
    // Filling the device list is only the setup; the badge is checked after this refresh, with
    // three devices listed and no target chosen in the test.
    environment.refreshDevices();
    EXPECT_TRUE(handle->badge()->isDrawn());
    EXPECT_EQ(handle->badge()->toolTip(), QStringLiteral("3 simulators are booted \u2014 choose a target in any tool"));
    // The badge sits in the top right corner of the 32 wide handle: x = 32 - 7 = 25, so its 7
    // points end exactly at the edge.
    EXPECT_EQ(handle->badge()->geometry(), QRect(32 - 7, 0, 7, 7));
}

} // namespace
} // namespace quorvel::test

// FakeToolbarEnvironment.h has no source file of its own.
#include "moc_FakeToolbarEnvironment.cpp"
