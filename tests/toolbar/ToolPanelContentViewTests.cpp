/*
 * Checks what a tool's panel shows: the view chosen for the tool, the header around it, the theme
 * it is painted with and the morph that opens it from its cell. Most tests build the real widgets
 * on a fake environment, change its fields or click a button, and then read the widgets and the
 * environment's list of calls. A field set by hand after a widget exists reaches it through
 * changed(), and settle() comes before checks on content that may be swapped. The morph is tested
 * first as plain geometry for a given progress, then through a transition stepped by a manual
 * scheduler.
 */
#include "FakeToolbarEnvironment.h"
#include "Printers.h"
#include "ViewTestSupport.h"

#include "toolbar/DeviceStatusView.h"
#include "toolbar/QuickActionMorphShape.h"
#include "toolbar/QuickActionPanelTransition.h"
#include "toolbar/QuickActionTransitionShellView.h"
#include "toolbar/QuorvelPanelTheme.h"
#include "toolbar/SupportQuorvelSettings.h"
#include "toolbar/ToolContentView.h"
#include "toolbar/ToolPanelContentView.h"
#include "toolbar/ToolPanelThemedChrome.h"
#include "toolbar/ToolbarCustomizationSettings.h"
#include "toolbar/ToolbarStyleSettings.h"

#include "ui-kit/EmptyStateView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvel::test {
namespace {

TEST(ToolContentViewTest, settingsShowsItsViewAndEveryOtherToolItsRegisteredOneOrNotAvailable)
{
    FakeToolbarEnvironment environment;
    // Just these two tools have a view registered, so the loop meets all three outcomes: the
    // settings view, a registered view and the placeholder.
    environment.toolViews = {EdgeTool::files, EdgeTool::apps};
    for (EdgeTool tool : allEdgeTools) {
        ToolContentView content(tool, environment);
        const QString name = rawValue(tool);
        if (tool == EdgeTool::settings) {
            EXPECT_NE(qobject_cast<SettingsToolView*>(content.view()), nullptr);
        } else if (tool == EdgeTool::files || tool == EdgeTool::apps) {
            EXPECT_EQ(content.view()->objectName(), QStringLiteral("toolView:") + name);
        } else {
            // The placeholder's title is built from the tool's title, not from the raw value used
            // for object names.
            auto* empty = qobject_cast<EmptyStateView*>(content.view());
            ASSERT_NE(empty, nullptr) << name.toStdString();
            EXPECT_EQ(empty->kind(), EmptyStateKind::unavailable);
            EXPECT_EQ(empty->title(), title(tool) + QStringLiteral(" is not available yet"));
        }
    }
}

TEST(ToolContentViewTest, settingsStacksItsPanesInOrderWithTheToolListFolded)
{
    FakeToolbarEnvironment environment;
    {
        // The inner scope destroys this view before the environment changes, so the seven panes
        // below come from a newly built one and not from an update.
        ToolContentView content(EdgeTool::settings, environment);
        const QList<QWidget*> panes = static_cast<SettingsToolView*>(content.view())->panes();
        ASSERT_EQ(panes.size(), 4);
        EXPECT_NE(qobject_cast<ToolbarStyleSettings*>(panes[0]), nullptr);
        auto* customization = qobject_cast<ToolbarCustomizationSettings*>(panes[1]);
        ASSERT_NE(customization, nullptr);
        // The tool list starts folded; showing it takes a call to setShowsTools(true).
        EXPECT_FALSE(customization->showsTools());
        EXPECT_NE(qobject_cast<DeviceStatusView*>(panes[2]), nullptr);
        EXPECT_NE(qobject_cast<SupportQuorvelSettings*>(panes[3]), nullptr);
    }
    // The telemetry panes stand fourth and fifth once their library provides them, and the program's
    // own commands (where no tray offers them) last.
    environment.settingsPanes = true;
    ToolContentView content(EdgeTool::settings, environment);
    const QList<QWidget*> panes = static_cast<SettingsToolView*>(content.view())->panes();
    // Three extra panes join the four from above. The telemetry pair takes indexes 3 and 4, where
    // the support pane stood first before, and the application pane comes last at index 6.
    ASSERT_EQ(panes.size(), 7);
    EXPECT_EQ(panes[3]->objectName(), QStringLiteral("analyticsPane"));
    EXPECT_EQ(panes[4]->objectName(), QStringLiteral("crashReportsPane"));
    EXPECT_EQ(panes[6]->objectName(), QStringLiteral("applicationPane"));
}

class ToolPanelContentTest : public ::testing::Test {
protected:
    // Each test gets its own environment. It outlives the panels, which are locals of the test
    // bodies and hold on to it.
    FakeToolbarEnvironment environment;
};

TEST_F(ToolPanelContentTest, anAttachedPanelsHeaderNamesTheToolAndOffersClose)
{
    // Opens the tool in the environment first, so that the close button has something to close and
    // expandedTool() can show the effect.
    environment.toggleTool(EdgeTool::console);
    ToolPanelContentView panel(EdgeTool::console, environment);
    ToolPanelHeader* header = panel.header();
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("Console"));
    EXPECT_EQ(header->shownSymbol(), QStringLiteral("terminal"));
    // The panel is not shown in this test, so isVisible() would be false for any child; isHidden()
    // tells whether the button itself was hidden.
    EXPECT_TRUE(header->backButton()->isHidden());
    EXPECT_TRUE(header->reattachButton()->isHidden());
    EXPECT_TRUE(header->contextMenuActions().isEmpty());
    EXPECT_EQ(header->closeButton()->accessibleName(), QStringLiteral("Close"));
    EXPECT_EQ(header->closeButton()->toolTip(), QStringLiteral("Close"));

    header->closeButton()->click();
    EXPECT_EQ(environment.calls.last(), QStringLiteral("closeTool"));
    EXPECT_EQ(environment.expandedTool(), std::nullopt);
}

TEST_F(ToolPanelContentTest, aDetachedPanelOffersReattachByButtonAndContextMenu)
{
    // Set before the panel is built, so the header has to read the state on construction without
    // being told of a change.
    environment.detached = true;
    ToolPanelContentView panel(EdgeTool::files, environment);
    ToolPanelHeader* header = panel.header();
    EXPECT_FALSE(header->reattachButton()->isHidden());
    EXPECT_EQ(header->reattachButton()->accessibleName(), QStringLiteral("Reattach to Quorvel"));
    ASSERT_EQ(header->contextMenuActions().size(), 1);
    EXPECT_EQ(header->contextMenuActions()[0]->text(), QStringLiteral("Reattach to Quorvel"));

    header->contextMenuActions()[0]->trigger();
    // The list holds exactly one call, and the header drops both its button and its menu entry
    // without the test calling changed().
    EXPECT_EQ(environment.calls, QStringList{QStringLiteral("reattachToolPanel")});
    EXPECT_TRUE(header->reattachButton()->isHidden());
    EXPECT_TRUE(header->contextMenuActions().isEmpty());

    // Detaches the panel again by hand to try the other way back. The field alone tells nobody,
    // hence changed() before the click.
    environment.detached = true;
    environment.changed();
    header->reattachButton()->click();
    // One call from the menu and one from the button: both ways lead to the environment.
    EXPECT_EQ(environment.calls.size(), 2);
    EXPECT_FALSE(environment.detached);
}

TEST_F(ToolPanelContentTest, theWorkspacesPanelShowsAnOpenDashboardUntilBack)
{
    // The dashboard carries its own title, which replaces the tool's name in the header while it
    // is open.
    const WorkspaceDashboardPresentation dashboard{
        QUuid::createUuid(), QStringLiteral("Checkout flow"), {EdgeTool::files, EdgeTool::console}};
    environment.dashboard = dashboard;
    ToolPanelContentView panel(EdgeTool::workspaces, environment);
    ToolPanelHeader* header = panel.header();
    EXPECT_TRUE(panel.showsDashboard());
    EXPECT_FALSE(header->backButton()->isHidden());
    EXPECT_EQ(header->backButton()->accessibleName(), QStringLiteral("Back to Workspaces"));
    EXPECT_EQ(header->shownSymbol(), QStringLiteral("square.grid.2x2"));
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("Checkout flow"));

    header->backButton()->click();
    // Lets pending work finish before the content is read, so the checks do not depend on the swap
    // being complete when click() returns.
    settle();
    EXPECT_FALSE(panel.showsDashboard());
    EXPECT_TRUE(header->backButton()->isHidden());
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("Workspaces"));
    // After Back the panel holds the ordinary tool view again, so the cast also proves that the
    // dashboard is gone from the content.
    auto* content = qobject_cast<ToolContentView*>(panel.content());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->tool(), EdgeTool::workspaces);

    // A dashboard counts for the Workspaces tool only.
    environment.dashboard = dashboard;
    ToolPanelContentView files(EdgeTool::files, environment);
    EXPECT_FALSE(files.showsDashboard());
    EXPECT_EQ(files.header()->titleLabel()->text(), QStringLiteral("Files"));
}

TEST_F(ToolPanelContentTest, aPanelStateChangeKeepsTheToolsViewAndItsState)
{
    ToolPanelContentView panel(EdgeTool::settings, environment);
    // The same pointer afterwards means the view was not rebuilt. A new view would lose whatever
    // the user had set in it, such as an unfolded list.
    QWidget* before = panel.content();
    environment.detached = true;
    environment.changed();
    settle();
    EXPECT_EQ(panel.content(), before);
}

TEST(QuorvelPanelThemeTest, theToolPanelPresetAndItsComparisons)
{
    const QuorvelPanelTheme& theme = QuorvelPanelTheme::toolPanel();
    EXPECT_EQ(theme.surface, QuorvelPanelTheme::Surface::of(VisualEffectMaterial::sidebar));
    EXPECT_EQ(theme.cornerRadius, 14);
    EXPECT_EQ(theme.borderWidth, 0.5);
    EXPECT_TRUE(theme.forcesDarkAppearance);
    // The elevated surface depends on the appearance: a faint white, 6 % opaque, on dark and a
    // fainter black, 4 % opaque, on light.
    EXPECT_EQ(theme.elevatedSurface.resolved(true), QColor::fromRgbF(1, 1, 1, 0.06f));
    EXPECT_EQ(theme.elevatedSurface.resolved(false), QColor::fromRgbF(0, 0, 0, 0.04f));

    QuorvelPanelTheme plain = theme;
    // The border colour and the header band are optional. Clearing both gives a theme for the
    // comparisons here and for the undecorated chrome further down.
    plain.borderColor.reset();
    plain.headerBand.reset();
    QuorvelPanelTheme other = plain;
    EXPECT_EQ(plain, other);
    // A theme with a border colour must differ from one without, so the comparison has to look at
    // whether the value is present.
    other.borderColor = QuorvelPanelTheme::toolPanelBorder();
    EXPECT_NE(plain, other);
    EXPECT_NE(QuorvelPanelTheme::Surface::glass(), QuorvelPanelTheme::Surface::of(VisualEffectMaterial::sidebar));

    // Without a border colour no border is drawn, whatever the width; without a band the header
    // follows the panel.
    plain.forcesDarkAppearance = false;
    QWidget light;
    // The second colour is the window colour, here a light grey. With the dark appearance not
    // forced, the chrome takes its answer from this host widget.
    light.setPalette(QPalette(Qt::black, QColor(240, 240, 240)));
    ToolPanelThemedChrome chrome(plain, &light);
    EXPECT_FALSE(chrome.drawsBorder());
    EXPECT_FALSE(chrome.isDark());
    EXPECT_FALSE(chrome.headerIsDark());
    // The same light host with the unchanged preset: the forced dark appearance wins over the
    // palette, and the preset's border colour brings the border back.
    ToolPanelThemedChrome dark(theme, &light);
    EXPECT_TRUE(dark.isDark());
    EXPECT_TRUE(dark.drawsBorder());
}

QuickActionMorphShape::Parts partsAt(double progress, const QuickActionMorphGeometry& geometry)
{
    const QuickActionMorphShape shape{progress, geometry};
    return shape.parts();
}

// The morph's frames: a 40-pt cell at the left of a 280 x 220 panel.
QuickActionMorphGeometry morphGeometry()
{
    // In order: source cell, island, panel and the panel's corner radius. The cell ends at x = 60
    // and the panel begins at 80, which leaves a gap of 20 pt for the neck to bridge.
    return {QRectF(20, 130, 40, 40), QRectF(20, 86, 40, 128), QRectF(80, 40, 280, 220), 14};
}

TEST(QuickActionMorphShapeTest, eachPhaseDrawsItsPillBodyAndNeck)
{
    struct Row {
        double progress;
        bool pill;
        std::optional<QRectF> body;
        bool neck;
    };
    // Progress runs from 0 to 3 and is held to that range: -1 behaves like 0 and 9 like 3, and a
    // NaN counts as 0. From 2 on the body has the panel's full frame; the neck is still there at
    // 2.9 and gone at 2.95.
    const QuickActionMorphGeometry geometry = morphGeometry();
    const Row rows[] = {
        {-1, true, std::nullopt, false},
        {std::numeric_limits<double>::quiet_NaN(), true, std::nullopt, false},
        {2, false, QRectF(80, 40, 280, 220), true},
        {2.9, false, QRectF(80, 40, 280, 220), true},
        {2.95, false, QRectF(80, 40, 280, 220), false},
        {3, false, QRectF(80, 40, 280, 220), false},
        {9, false, QRectF(80, 40, 280, 220), false},
    };
    for (const Row& row : rows) {
        const auto parts = partsAt(row.progress, geometry);
        EXPECT_EQ(parts.pill.has_value(), row.pill) << row.progress;
        EXPECT_EQ(parts.body, row.body) << row.progress;
        EXPECT_EQ(parts.drawsNeck(), row.neck) << row.progress;
    }
    // At 0 the pill covers the inset cell's half away from the panel; at 1 it reaches 20 pt into it.
    EXPECT_EQ(*partsAt(0, geometry).pill, QRectF(20, 135, 20, 30));
    // The panel's near edge is at 80, so reaching 20 pt into it puts the pill's right end at 100.
    const QRectF stretched = *partsAt(1, geometry).pill;
    EXPECT_DOUBLE_EQ(stretched.right(), 100);
    EXPECT_DOUBLE_EQ(stretched.height(), 28);
    EXPECT_EQ(partsAt(3, geometry).bodyCornerRadius, 14);
}

TEST(QuickActionMorphShapeTest, theAnchorStaysInsideThePanelAndAPanelOnTheLeftMirrorsTheRules)
{
    QuickActionMorphGeometry geometry = morphGeometry();
    geometry.panel = QRectF(80, 200, 280, 40); // under 48 pt tall: max y - 24 wins
    // The cell's middle is y = 150. The lower limit would lift it to 200 + 24 = 224, but the upper
    // limit, 240 - 24 = 216, is the one that holds.
    EXPECT_DOUBLE_EQ(partsAt(1.5, geometry).anchorY, 240 - 24);

    geometry = morphGeometry();
    geometry.source = QRectF(400, 130, 40, 40);
    geometry.island = QRectF(400, 86, 40, 128);
    const auto formed = partsAt(1, geometry);
    EXPECT_FALSE(formed.panelToRight);
    // The facing edge is now the panel's right one, 80 + 280 = 360. The pill runs from 20 pt
    // inside it, 340, to the cell's far side, 440.
    EXPECT_DOUBLE_EQ(formed.edgeX, 360);
    EXPECT_DOUBLE_EQ(formed.pill->left(), 340);
    EXPECT_DOUBLE_EQ(formed.pill->right(), 440);
    // Just past 1 the body exists and starts at the facing edge. It has already grown by a tiny
    // amount, so the check allows a small tolerance.
    const auto stem = partsAt(1.000001, geometry);
    EXPECT_NEAR(stem.body->right(), 360, 0.01);

    // Equal middles count as a panel on the right.
    geometry.source = QRectF(200, 130, 40, 40);
    // Both middles are at x = 220: 200 + 20 for the cell and 80 + 140 for the panel.
    EXPECT_TRUE(partsAt(1, geometry).panelToRight);
}

TEST(QuickActionTransitionShellTest, drawsTheTransitionsFramesInItsWindowAndFollowsItsStage)
{
    ManualScheduler scheduler;
    QuickActionPanelTransition transition(scheduler.scheduler());
    QuickActionTransitionShellView shell(transition, Rect(100, 200, 400, 300), [] { return true; });
    // No island frame is given here, so the shell must fall back on the source cell, as checked
    // below.
    transition.beginOpening(EdgeTool::console, Rect(120, 350, 40, 40), std::nullopt, Rect(180, 240, 280, 220));
    // Mac space (y up) to the shell's (y down from the window's top).
    EXPECT_EQ(shell.geometry().source, QRectF(20, 500 - 390, 40, 40));
    EXPECT_EQ(shell.geometry().island, shell.geometry().source);
    EXPECT_EQ(shell.geometry().panel, QRectF(80, 500 - 460, 280, 220));
    EXPECT_EQ(shell.drawnOpacity(), 1);
    EXPECT_EQ(shell.drawnProgress(), 0);
    // Each scheduled step moves the transition on. Two of them bring the drawn progress to 2, and
    // draining the rest ends with the shell fully transparent.
    scheduler.runNext();
    scheduler.runNext();
    EXPECT_EQ(shell.drawnProgress(), 2);
    scheduler.runAll();
    EXPECT_EQ(shell.drawnOpacity(), 0);
    // The shell lies over other views and must let mouse events through to them.
    EXPECT_TRUE(shell.testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace
} // namespace quorvel::test
