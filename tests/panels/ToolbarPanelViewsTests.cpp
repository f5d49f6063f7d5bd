// The toolbar's own views inside the real panels: what a person sees and reaches after Restore
// Defaults, help texts while another window is active, the collapse control in every frame of a
// collapse, and the menus the panels open.

#include "PanelControllerTestSupport.h"
#include "RunEventsUntil.h"

#include "toolbar/DynamicIslandPanel.h"
#include "toolbar/EdgeToolTile.h"
#include "toolbar/QuickActionsIsland.h"
#include "toolbar/SplitIslandPanel.h"
#include "toolbar/ToolbarColors.h"
#include "toolbar/ToolbarCustomizationSettings.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using test::PanelHarness;
using test::runEventsUntil;

const Rect windowFrame(400, 50, 400, 800);

// Lets deferred layouts and deletions run.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The tiles the toolbar panel shows, and how many of them lie wholly inside it.
struct Reach {
    int shown = 0;
    int reachable = 0;
};

Reach tileReach(QWidget* panel)
{
    Reach reach;
    for (EdgeToolTile* tile : panel->findChildren<EdgeToolTile*>()) {
        if (!tile->isVisible())
            continue;
        ++reach.shown;
        const QRect frame(tile->mapTo(panel, QPoint(0, 0)), tile->size());
        if (panel->rect().contains(frame))
            ++reach.reachable;
    }
    return reach;
}

class RestoreDefaultsTest : public testing::TestWithParam<EdgeToolbarPresentation> { };

TEST_P(RestoreDefaultsTest, LeavesEveryTileReachable)
{
    PanelHarness h({.style = GetParam(),
                    .standardViews = true,
                    .visibleTools = {EdgeTool::files, EdgeTool::apps, EdgeTool::settings}});
    h.attach(windowFrame);
    h.environment->toggleTool(EdgeTool::settings);
    settle();
    EXPECT_EQ(tileReach(h.controller->panel()).reachable, 3);

    auto* pane = h.toolPanel().panel()->findChild<ToolbarCustomizationSettings*>();
    ASSERT_NE(pane, nullptr);
    pane->setShowsTools(true);
    pane->restoreDefaultsButton()->click();
    settle();

    const Reach reach = tileReach(h.controller->panel());
    EXPECT_EQ(reach.shown, 17);
    EXPECT_EQ(reach.reachable, 17);
}

INSTANTIATE_TEST_SUITE_P(Presentations, RestoreDefaultsTest,
                         testing::Values(EdgeToolbarPresentation::splitIsland, EdgeToolbarPresentation::dynamicIsland),
                         [](const testing::TestParamInfo<EdgeToolbarPresentation>& info) {
                             return rawValue(info.param).toStdString();
                         });

// Hovers over the widget as the pointer would and waits for the help text; nothing when the last
// one does not go first.
std::optional<QString> helpTextOnHover(QWidget* widget)
{
    QToolTip::hideText();
    if (!runEventsUntil([] { return !QToolTip::isVisible(); }))
        return std::nullopt;
    // A move as the window system delivers it: only those wake the help text.
    QTest::mouseMove(widget, widget->rect().center());
    if (!runEventsUntil([widget] { return QToolTip::isVisible() && QToolTip::text() == widget->toolTip(); }))
        return QToolTip::isVisible() ? std::optional(QToolTip::text()) : std::nullopt;
    return QToolTip::text();
}

TEST(ToolbarHelpTexts, ShowWhileAnotherWindowIsActive)
{
    PanelHarness h(
        {.style = EdgeToolbarPresentation::splitIsland, .quickActions = {EdgeTool::console}, .standardViews = true});
    h.attach(windowFrame);
    settle();
    QWidget* panel = h.controller->panel();
    // Another window is the active one, as the device window nearly always is.
    QWidget device;
    device.setWindowTitle(QStringLiteral("iPhone 15 Pro"));
    device.show();
    device.activateWindow();
    WAIT_UNTIL(device.isActiveWindow());
    ASSERT_FALSE(panel->isActiveWindow());

    EdgeToolTile* tile = nullptr;
    for (EdgeToolTile* candidate : panel->findChildren<EdgeToolTile*>())
        if (candidate->tool() == EdgeTool::apps && candidate->isVisible())
            tile = candidate;
    auto* island = panel->findChild<SplitIslandPanel*>();
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(island, nullptr);
    ASSERT_NE(island->quickActionsIsland(), nullptr);
    QuickActionCell* cell = island->quickActionsIsland()->cell(EdgeTool::console);
    ASSERT_NE(cell, nullptr);

    for (QWidget* widget :
         {static_cast<QWidget*>(tile), static_cast<QWidget*>(cell), static_cast<QWidget*>(island->anchorControl())}) {
        SCOPED_TRACE(widget->objectName().toStdString());
        ASSERT_FALSE(widget->toolTip().isEmpty());
        EXPECT_EQ(helpTextOnHover(widget), widget->toolTip());
    }
}

// Every light pixel the control draws of its own is light in the window's frame.
::testing::AssertionResult controlShowsIn(const QImage& frame, QWidget* control)
{
    if (!control || !control->isVisible())
        return ::testing::AssertionFailure() << "no control shown";
    const auto light = [](QRgb pixel) { return qAlpha(pixel) > 128 && qGray(pixel) > 150; };
    const QImage own = control->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QPoint at = control->mapTo(control->window(), QPoint(0, 0));
    int drawn = 0, missing = 0;
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x) {
            if (!light(own.pixel(x, y)))
                continue;
            ++drawn;
            const QPoint there = at + QPoint(x, y);
            if (!frame.rect().contains(there) || !light(frame.pixel(there)))
                ++missing;
        }
    }
    if (drawn > 0 && missing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << missing << " of the control's " << drawn << " light pixels missing";
}

// The collapse in the real toolbar window, frame by frame through the springs and the window's
// resize at the end: the collapse control shows in each frame.
class CollapseFramesTest : public testing::TestWithParam<EdgeToolbarPresentation> { };

TEST_P(CollapseFramesTest, ShowTheCollapseControlInEveryFrame)
{
    PanelHarness h({.style = GetParam(), .standardViews = true, .visibleTools = {EdgeTool::files, EdgeTool::apps}});
    h.attach(windowFrame);
    h.toolbarSteps.runAll();
    settle();
    QWidget* window = h.controller->panel();
    ASSERT_TRUE(h.state().isMorphExpanded());
    // The opening drawn to its end.
    for (QVariantAnimation* animation : window->findChildren<QVariantAnimation*>())
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->duration());
    settle();
    const auto control = [&]() -> QWidget* {
        if (auto* island = window->findChild<SplitIslandPanel*>())
            return island->anchorControl();
        auto* island = window->findChild<DynamicIslandPanel*>();
        return island ? island->toggle() : nullptr;
    };

    h.environment->toggleCollapsed();
    settle();
    int frames = 0;
    do {
        QList<QPointer<QVariantAnimation>> held;
        int longest = 0;
        for (QVariantAnimation* animation : window->findChildren<QVariantAnimation*>()) {
            if (animation->state() != QAbstractAnimation::Running)
                continue;
            animation->pause();
            held << animation;
            longest = std::max(longest, animation->duration());
        }
        for (int t = 0;; t = std::min(t + 16, longest)) {
            for (const QPointer<QVariantAnimation>& animation : std::as_const(held)) {
                if (animation && animation->state() != QAbstractAnimation::Stopped)
                    animation->setCurrentTime(std::min(t, animation->duration()));
            }
            settle();
            ++frames;
            const QImage frame = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_TRUE(controlShowsIn(frame, control())) << "frame " << frames << ", " << t << " ms into a step";
            if (t == longest)
                break;
        }
    } while (h.toolbarSteps.runNext());
    EXPECT_FALSE(h.state().morph().hostExpanded());
    EXPECT_GT(frames, 5);
}

INSTANTIATE_TEST_SUITE_P(Presentations, CollapseFramesTest,
                         testing::Values(EdgeToolbarPresentation::splitIsland, EdgeToolbarPresentation::dynamicIsland),
                         [](const testing::TestParamInfo<EdgeToolbarPresentation>& info) {
                             return rawValue(info.param).toStdString();
                         });

TEST(PanelMenus, TakeThePanelColoursAndOutliveTheirOwnEntries)
{
    PanelHarness h({.style = EdgeToolbarPresentation::splitIsland,
                    .quickActions = {EdgeTool::files, EdgeTool::apps, EdgeTool::console},
                    .standardViews = true});
    // A window so near the top that the island has room for two cells: the second lists the rest.
    h.attach(Rect(400, 8, 400, 300));
    settle();
    EdgeToolbarState& state = h.state();
    ASSERT_EQ(state.quickActionCapacity(), 2);
    QuickActionsIsland* island = h.controller->panel()->findChild<QuickActionsIsland*>();
    ASSERT_NE(island, nullptr);
    QPointer<QMenu> menu = island->overflowMenu();
    ASSERT_TRUE(menu);

    // Dark as the panel it opens from, and so is its submenu.
    const QColor panelWindow = ToolbarColors::dark(QPalette()).color(QPalette::Active, QPalette::Window);
    menu->ensurePolished();
    EXPECT_EQ(menu->palette().color(QPalette::Active, QPalette::Window), panelWindow);
    QMenu* add = nullptr;
    for (QAction* entry : menu->actions())
        if (entry->menu() && entry->text() == QStringLiteral("Add Quick Action"))
            add = entry->menu();
    ASSERT_NE(add, nullptr);
    add->ensurePolished();
    EXPECT_EQ(add->palette().color(QPalette::Active, QPalette::Window), panelWindow);

    // The entry that pins a tool changes the very menu it sits in: it and its menu live until
    // control is back in the event loop, and the island shows a menu built anew.
    QPointer<QAction> pin = add->actions().first();
    pin->trigger();
    EXPECT_TRUE(pin) << "the entry was deleted during its own click";
    EXPECT_TRUE(menu);
    EXPECT_EQ(state.quickActions().size(), 4);
    EXPECT_NE(island->overflowMenu(), menu.data());
    settle();
    EXPECT_FALSE(menu);

    // Opening a listed tool changes nothing the menu shows: it stays as it is.
    menu = island->overflowMenu();
    QPointer<QAction> open = menu->actions().first();
    open->trigger();
    settle();
    EXPECT_TRUE(open);
    EXPECT_EQ(island->overflowMenu(), menu.data());
}

} // namespace
} // namespace quorvel
