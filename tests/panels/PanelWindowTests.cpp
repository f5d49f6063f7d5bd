/*
 * Checks the settings of the four panels, then the Qt windows their factories make, and last the
 * sizer that measures a toolbar view. Settings are compared as plain values; window tests build a
 * panel and read back its flags, attributes, opacity and geometry. Only the click test shows a
 * panel, because it needs a native window to send events to.
 */
#include "attachment/CocoaFrame.h"
#include "panels/EdgeToolbarSizer.h"
#include "panels/InteractivePanel.h"
#include "panels/PassiveGhostPanel.h"
#include "panels/PassiveTransitionPanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(PanelSettings, TheFourPanelsAsTabled)
{
    // The height asked for, 10, comes out as 32: a short toolbar is raised to a floor.
    EXPECT_EQ(PanelSettings::toolbarPanel(10),
              (PanelSettings{Rect(0, 0, 48, 32), PanelLevel::floating, true, std::nullopt, std::nullopt, 81, false}));
    // Part of a point rounds up: 300.2 gives 301, where rounding to the nearest would give 300 and
    // cut the content.
    EXPECT_EQ(PanelSettings::toolbarPanel(300.2).contentRect, Rect(0, 0, 48, 301));
    // The last member is empty here but false for the toolbar. An empty optional never equals one
    // that holds false, so the comparison keeps the two apart.
    EXPECT_EQ(PanelSettings::toolPanel(),
              (PanelSettings{Rect(0, 0, 280, 260), PanelLevel::floating, true, std::nullopt, std::nullopt, 81,
                             std::nullopt}));
    EXPECT_EQ(PanelSettings::removalGhostPanel(Point{300, 200}),
              (PanelSettings{Rect(300, 200, 64, 64), PanelLevel::popUpMenu, false, true, false, 89, std::nullopt}));
    EXPECT_EQ(PanelSettings::transitionPanel(Rect(10, 20, 300, 400)),
              (PanelSettings{Rect(10, 20, 300, 400), PanelLevel::floating, false, true, false, 89, std::nullopt}));
}

TEST(PanelWindows, InteractivePanelsFloatAndTakeTheKeyboardOnlyWhenTheToolPanelIsClicked)
{
    for (const auto& panel :
         {makeToolbarPanel(200, PanelPresentation::visible), makeToolPanel(PanelPresentation::visible)}) {
        const Qt::WindowFlags flags = panel->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::Tool));
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        // Never handed the keyboard by the window manager.
        EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_FALSE(flags.testFlag(Qt::WindowTransparentForInput));
        EXPECT_FALSE(flags.testFlag(Qt::X11BypassWindowManagerHint));
        // Qt asks to activate a window when it is shown unless this is set, so without it a panel
        // could take the keyboard just by appearing.
        EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
        // By default Qt shows tooltips only in active windows, and these panels are shown without
        // being activated.
        EXPECT_TRUE(panel->testAttribute(Qt::WA_AlwaysShowToolTips));
        EXPECT_FALSE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);
    }
    EXPECT_EQ(makeToolbarPanel(200, PanelPresentation::visible)->focus(), InteractivePanel::Focus::never);

    // The tool panel asks for the keyboard when clicked, and gives it back once another window has it.
    const auto toolPanel = makeToolPanel(PanelPresentation::visible);
    EXPECT_EQ(toolPanel->focus(), InteractivePanel::Focus::whenClicked);
    // Showing creates the native window; before that windowHandle() can be null, and the press
    // would have nowhere to go.
    toolPanel->show();
    ASSERT_NE(toolPanel->windowHandle(), nullptr);
    EXPECT_FALSE(toolPanel->acceptsFocusNow());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press goes to the QWindow, where real mouse input arrives. sendEvent handles it before
    // returning, so the result can be read on the next line.
    QCoreApplication::sendEvent(toolPanel->windowHandle(), &press);
    EXPECT_TRUE(toolPanel->acceptsFocusNow());
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(toolPanel.get(), &deactivate);
    EXPECT_FALSE(toolPanel->acceptsFocusNow());
}

TEST(PanelWindows, PassivePanelsLetEverythingThrough)
{
    const auto ghost = makeRemovalGhostPanel(Point{300, 200}, PanelPresentation::visible);
    const auto shell = makeTransitionPanel(Rect(10, 20, 300, 400), PanelPresentation::visible);
    for (QWidget* panel : {static_cast<QWidget*>(ghost.get()), static_cast<QWidget*>(shell.get())}) {
        const Qt::WindowFlags flags = panel->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_AlwaysShowToolTips));
        EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
        EXPECT_TRUE(flags.testFlag(Qt::NoDropShadowWindowHint));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The smart pointers own the panels; deleting on close as well would free them twice.
        EXPECT_FALSE(panel->testAttribute(Qt::WA_DeleteOnClose));
    }
    // Only the ghost stands above the floating panels.
    EXPECT_TRUE(ghost->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_FALSE(shell->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
}

TEST(PanelWindows, ContentRectanglesArePlacedThroughTheMacSpace)
{
    const auto shell = makeTransitionPanel(Rect(10, 20, 300, 400), PanelPresentation::visible);
    // The expected value goes through qtGlobalRect too, so this shows that the factory converts
    // its rectangle, not what numbers the conversion gives.
    EXPECT_EQ(QRectF(shell->geometry()), qtGlobalRect(Rect(10, 20, 300, 400)));
    const auto ghost = makeRemovalGhostPanel(Point{300, 200}, PanelPresentation::visible);
    EXPECT_EQ(QRectF(ghost->geometry()), qtGlobalRect(Rect(300, 200, 64, 64)));
}

TEST(PanelWindows, InvisiblePresentationHidesEveryPanelFromSightAndMouse)
{
    const auto toolbar = makeToolbarPanel(200, PanelPresentation::invisible);
    EXPECT_DOUBLE_EQ(toolbar->windowOpacity(), 0.0);
    // Opacity 0 alone would leave an unseen window that still catches clicks, so input has to pass
    // through as well.
    EXPECT_TRUE(toolbar->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(toolbar->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    EXPECT_TRUE(toolbar->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Frames are kept as usual.
    EXPECT_EQ(QRectF(toolbar->geometry()), qtGlobalRect(Rect(0, 0, 48, 200)));
}

TEST(EdgeToolbarSizer, MeasuresItsViewWithoutShowingIt)
{
    EdgeToolbarSizer sizer;
    EXPECT_EQ(sizer.fittingSize(), QSize(0, 0));
    auto* view = new QWidget;
    view->setFixedSize(48, 320);
    sizer.setRootView(view);
    EXPECT_EQ(sizer.fittingSize(), QSize(48, 320));
    // Resized with no second setRootView call: the size must be measured anew, not kept from the
    // first time.
    view->setFixedSize(48, 400);
    EXPECT_EQ(sizer.fittingSize(), QSize(48, 400));
    EXPECT_FALSE(sizer.host()->isVisible());

    auto* label = new QLabel("Replaced");
    sizer.setRootView(label);
    EXPECT_EQ(sizer.fittingSize(), label->sizeHint());
}

} // namespace
} // namespace quorvel
