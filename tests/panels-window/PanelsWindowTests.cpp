// The docked toolbar against real windows. The test starts its own Xvfb server with openbox and the
// simulator-window stand-in, then runs the scenario in a second copy of this program that uses the
// server as its display, since this one draws off screen. The scenario launches Quorvel's own
// application delegate, docks beside the stand-in's device window, follows it, opens the Files tool
// from its tile, and watches the toolbar hide and return as the windows in front change. Every wait
// polls for what it needs until the shared deadline.

#include "ChildProcess.h"
#include "QuietWait.h"
#include "CopyScenario.h"
#include "TestSupport.h"
#include "WidgetText.h"
#include "XTestClient.h"
#include "StandinSupport.h"
#include "XvfbSession.h"

#include "app/AppDelegate.h"
#include "attachment/AttachmentTracker.h"
#include "attachment/WindowSnapshot.h"
#include "palette/CommandPalettePanel.h"
#include "palette/CommandPaletteView.h"
#include "palette/CommandPaletteWindowController.h"
#include "panels/EdgePanelController.h"
#include "panels/InteractivePanel.h"
#include "panels/ToolPanelPlacementStore.h"
#include "platform/UserDefaults.h"
#include "platform/X11WindowList.h"
#include "toolbar/EdgeToolTile.h"
#include "toolbar/ToolPanelContentView.h"
#include "tools/sandbox/SandboxBrowserViewModel.h"
#include "tools/scenarios/ScenariosViewModel.h"
#include "tools/screenshot-sessions/ScreenshotSessionController.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/TabPlace.h"
#include "ui-kit/WindowPlacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

namespace quorvel {
namespace {

using test::ChildProcess;
using test::spinUntil;
using test::textOf;

constexpr double screenHeight = 800;
const char scenarioVariable[] = "QUORVEL_PANELS_WINDOW_SCENARIO";

// MARK: the session: Xvfb, openbox and the stand-ins

using PanelsWindowTest = test::PhoneWindowTest;

// Runs one scenario in a copy of this program on the server; its report is part of this one's.
void runScenario(const test::XvfbSession& session, const char* name)
{
    session.runCopyOfThisProgram(scenarioVariable, QByteArray("PanelsWindowScenario.") + name);
}

TEST_F(PanelsWindowTest, TheToolbarDocksFollowsOpensToolsAndHidesBesideTheSimulatorWindow)
{
    runScenario(m_session, "DocksFollowsOpensAndHides");
}

TEST_F(PanelsWindowTest, OnABareDesktopThePanelsAreCutToTheirIslandsAndNeverTakeTheKeyboard)
{
    runScenario(m_session, "OnABareDesktop");
}

TEST_F(PanelsWindowTest, AToolOpenedFromThePaletteKeepsTheKeyboardSoCtrlKWorksAgain)
{
    runScenario(m_session, "PaletteOpensATool");
}

TEST_F(PanelsWindowTest, EachToolOpenedFromItsTileTakesTheKeyboardAndEscapeGivesItBack)
{
    runScenario(m_session, "KeyboardPerTool");
}

TEST_F(PanelsWindowTest, APanelShownLateLeavesTheKeyboardToAnApplicationBroughtToTheFrontMeanwhile)
{
    runScenario(m_session, "LateKeyboard");
}

TEST_F(PanelsWindowTest, ATapOnThePanelsHeaderLeavesItDockedAndStoresNothing)
{
    runScenario(m_session, "HeaderTap");
}

TEST_F(PanelsWindowTest, EveryDialogAndFileChooserGivesTheKeyboardBackToTheControlThatOpenedIt)
{
    runScenario(m_session, "DialogsGiveTheKeyboardBack");
}

TEST_F(PanelsWindowTest, APanelTheWindowManagerTookOffTheScreenShowsAgainOnTheNextPressOfATile)
{
    runScenario(m_session, "PanelTakenAway");
}

TEST_F(PanelsWindowTest, TheGalleryClosedByEscapeOrCtrlWGivesTheKeyboardBackToOpenGallery)
{
    runScenario(m_session, "GalleryGivesTheKeyboardBack");
}

TEST_F(PanelsWindowTest, TabAndShiftTabIntoEverySegmentedControlLandOnItsChosenSegment)
{
    runScenario(m_session, "SegmentsTakeTheKeyboardOnTheChosenOne");
}

// MARK: the scenario, on the server's display

std::string describe(const AttachmentState& state)
{
    std::ostringstream out;
    if (const auto* hidden = state.as<AttachmentState::Hidden>())
        out << "hidden, reason " << int(hidden->reason);
    else
        out << "attached, reason " << int(state.as<AttachmentState::Attached>()->reason);
    return out.str();
}

using test::describe;

class PanelsWindowScenario : public testing::Test {
protected:
    void SetUp() override
    {
        m_windowList = std::make_unique<X11WindowList>();
        m_client = std::make_unique<test::XTestClient>(qgetenv("DISPLAY"));
        ASSERT_TRUE(m_windowList->isConnected() && m_client->isConnected()) << "no display";
        ASSERT_TRUE(spinUntil([&] { return (m_device = findWindow(simulatorBundleID, true)) != 0; }))
            << "the stand-in shows no device window";
        ASSERT_TRUE(spinUntil([&] { return (m_control = findWindow(simulatorBundleID, false)) != 0; }))
            << "the stand-in shows no control window";
    }

    void TearDown() override
    {
        if (m_delegate)
            m_delegate->applicationWillTerminate();
        m_delegate.reset();
    }

    // The first shown window of the identity, large (a device window) or small.
    std::uint32_t findWindow(const QString& identity, bool large)
    {
        for (const WindowListEntry& entry : m_windowList->allWindows().value_or(std::vector<WindowListEntry>{})) {
            if (entry.ownerBundleID != identity || !entry.isOnScreen.value_or(false) || !entry.bounds)
                continue;
            if ((entry.bounds->width() >= 150 && entry.bounds->height() >= 100) == large)
                return entry.windowNumber.value_or(0);
        }
        return 0;
    }

    // Where the window server shows a window, decorations included (y down); nothing while unmapped.
    std::optional<Rect> shownBounds(std::uint32_t window)
    {
        const auto entry = m_windowList->describeWindow(window);
        if (!entry || !entry->isOnScreen.value_or(false))
            return std::nullopt;
        return entry->bounds;
    }
    std::optional<Rect> shownBounds(const QWidget* panel)
    {
        return panel->isVisible() ? shownBounds(std::uint32_t(panel->winId())) : std::nullopt;
    }

    // The toolbar stands beside the device window with the presentation's gap, centred on it.
    ::testing::AssertionResult dockedBesideDevice()
    {
        const auto device = shownBounds(m_device);
        const auto toolbar = shownBounds(m_controller->panel());
        if (device && toolbar) {
            const double gap = m_controller->attachmentGap();
            const bool besideLeft = toolbar->maxX() + gap == device->minX();
            const bool besideRight = toolbar->minX() == device->maxX() + gap;
            // Centred on the window, unless that would reach past the screen's top or bottom.
            const bool centred = std::abs(toolbar->midY() - device->midY()) <= 1;
            const bool clamped = toolbar->minY() == 0 || toolbar->maxY() == screenHeight;
            if ((besideLeft || besideRight) && (centred || clamped))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
            << "toolbar " << describe(toolbar) << " beside device " << describe(device);
    }

    bool toolbarShown() { return shownBounds(m_controller->panel()).has_value(); }

    // Typed through the window server, one key a character.
    bool type(const QString& text)
    {
        for (const QChar character : text) {
            if (!m_client->pressChord({std::uint32_t(character.unicode())}))
                return false;
        }
        return true;
    }

    void launch()
    {
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(m_delegate->environment());
        m_controller = dynamic_cast<EdgePanelController*>(m_delegate->edgePanelController());
        ASSERT_TRUE(m_controller) << "the delegate made no edge panel controller";
    }

    // Launched with the device window in front, then the device window moved right of the middle,
    // so that a tool panel has room left of the toolbar.
    void launchDockedRightOfTheMiddle()
    {
        ASSERT_TRUE(m_client->hasXTest()) << "the server has no XTEST";
        m_client->activate(m_device);
        launch();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(spinUntil([&] { return bool(dockedBesideDevice()); })) << dockedBesideDevice().message();
        m_client->move(m_device, 700, int(shownBounds(m_device)->minY()) + 30);
        ASSERT_TRUE(spinUntil([&] {
            const auto now = shownBounds(m_device);
            return now && now->minX() == 700 && dockedBesideDevice();
        })) << dockedBesideDevice().message();
    }

    EdgeToolTile* tile(EdgeTool tool)
    {
        for (EdgeToolTile* tile : m_controller->panel()->findChildren<EdgeToolTile*>()) {
            if (tile->tool() == tool && tile->isVisible())
                return tile;
        }
        return nullptr;
    }

    std::unique_ptr<X11WindowList> m_windowList;
    std::unique_ptr<test::XTestClient> m_client;
    std::unique_ptr<AppDelegate> m_delegate;
    EdgePanelController* m_controller = nullptr;
    std::uint32_t m_device = 0;
    std::uint32_t m_control = 0;
};

class DockingScenario : public PanelsWindowScenario {
public:
    void TestBody() override
    {
        m_client->activate(m_device);
        launch();
        if (HasFatalFailure())
            return;
        AppEnvironment& environment = *m_delegate->environment();

        // Docks beside the device window.
        ASSERT_TRUE(spinUntil([&] { return bool(dockedBesideDevice()); })) << dockedBesideDevice().message();

        // Follows it when it moves.
        const Rect before = *shownBounds(m_device);
        // To the right, so that a tool panel has room left of the toolbar.
        m_client->move(m_device, 700, int(before.minY()) + 30);
        ASSERT_TRUE(spinUntil([&] {
            const auto now = shownBounds(m_device);
            return now && now->minX() == 700 && dockedBesideDevice();
        })) << "the toolbar did not follow: "
            << dockedBesideDevice().message();

        // A click on the Files tile opens the Files panel beside the toolbar, outward of it.
        EdgeToolTile* files = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (files = tile(EdgeTool::files)) != nullptr; })) << "no Files tile";
        QTest::mouseClick(files, Qt::LeftButton);
        ToolPanelController& toolPanel = m_controller->toolPanelController();
        ASSERT_TRUE(spinUntil([&] { return shownBounds(toolPanel.panel()).has_value(); }))
            << "the tool panel did not show";
        EXPECT_EQ(environment.expandedTool(), EdgeTool::files);
        EXPECT_EQ(toolPanel.hostedTool(), EdgeTool::files);
        // Outward of the toolbar on the window's left, top-aligned with its tool column.
        const auto toolbar = *shownBounds(m_controller->panel());
        const auto panel = *shownBounds(toolPanel.panel());
        EXPECT_EQ(toolbar.maxX() + m_controller->attachmentGap(), shownBounds(m_device)->minX());
        EXPECT_EQ(panel.maxX() + 8, toolbar.minX()) << describe(panel) << " beside " << describe(toolbar);
        EXPECT_EQ(panel.width(), 280);
        EXPECT_EQ(toolPanel.lastOutwardFit(), ToolPanelPlacementGeometry::OutwardFit::outward);
        EXPECT_FALSE(environment.toolPanelPlacement().isDetached()) << "the panel detached on its own";
        // Opened by the user, it takes the keyboard. Only then another application comes to the
        // front: while the panel still asks, the window manager obeys whichever request it gets last.
        const auto toolWindow = std::uint32_t(toolPanel.panel()->winId());
        ASSERT_TRUE(spinUntil([&] {
            return toolPanel.panel()->isActiveWindow() && m_client->inputFocus() == toolWindow;
        })) << "the tool panel did not take the keyboard";

        // Another application in front: the toolbar hides, and the attached tool panel with it. An
        // open tool keeps the window only while a drag may end on it (the pointer held down).
        const std::uint32_t other = m_client->createWindow("org.example.unrelated", "Unrelated", 1000, 500, 200, 150);
        m_client->activate(other);
        ASSERT_TRUE(spinUntil([&] { return !toolbarShown() && !shownBounds(toolPanel.panel()); }))
            << "the panels stayed with another application in front";
        EXPECT_EQ(environment.attachmentTracker()->state(),
                  AttachmentState::hidden(AttachmentHideReason::unrelatedAppFrontmost))
            << describe(environment.attachmentTracker()->state());
        EXPECT_EQ(environment.expandedTool(), EdgeTool::files);

        // The device window in front again: both return, docked as before.
        m_client->activate(m_device);
        ASSERT_TRUE(spinUntil([&] { return dockedBesideDevice() && shownBounds(toolPanel.panel()).has_value(); }))
            << dockedBesideDevice().message();
        EXPECT_EQ(*shownBounds(toolPanel.panel()), panel);
        // Back by itself, not opened by the user: the keyboard stays in the device window.
        EXPECT_FALSE(toolPanel.panel()->acceptsFocusNow());
        EXPECT_TRUE(spinUntil([&] { return m_client->inputFocus() == m_device; }));

        // The tile again closes the panel; the toolbar stays.
        ASSERT_TRUE(spinUntil([&] { return (files = tile(EdgeTool::files)) != nullptr; })) << "no Files tile";
        QTest::mouseClick(files, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return !shownBounds(toolPanel.panel()); })) << "the tool panel stayed open";
        EXPECT_TRUE(dockedBesideDevice());
        EXPECT_FALSE(environment.toolPanelPlacement().isDetached()) << "the panel detached on its own";

        // Minimised while the Simulator stays in front: hidden; shown again: back.
        m_client->minimise(m_device);
        m_client->activate(m_control);
        ASSERT_TRUE(spinUntil([&] { return !toolbarShown(); })) << "the toolbar stayed beside a minimised window";
        EXPECT_EQ(environment.attachmentTracker()->state(),
                  AttachmentState::hidden(AttachmentHideReason::targetMinimizedOrHidden))
            << describe(environment.attachmentTracker()->state());
        m_client->activate(m_device);
        ASSERT_TRUE(spinUntil([&] { return bool(dockedBesideDevice()); })) << dockedBesideDevice().message();
    }
};

// Each showing of a window of this program, with whether the server already held the window's cut
// as it was about to be mapped: a window manager frames a window with the shape it has when it takes
// it, and a frame cut only later shows its black background wherever the window leaves it bare, for
// as long as the window manager takes to follow. Asked on the program's own connection, so after
// everything the program sent before the map.
class ShowingsOnServer : public QObject {
public:
    ShowingsOnServer() { QCoreApplication::instance()->installEventFilter(this); }

    // The window was shown, and every time already cut.
    ::testing::AssertionResult shownCutEveryTime(const QWidget* window, const char* name) const
    {
        int times = 0;
        for (const Showing& showing : m_showings) {
            if (showing.widget != window)
                continue;
            ++times;
            if (!showing.cut)
                return ::testing::AssertionFailure()
                    << "the " << name << " was shown before it was cut (showing " << times << ")";
        }
        if (times == 0)
            return ::testing::AssertionFailure() << "the " << name << " was never shown";
        return ::testing::AssertionSuccess();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window's show event comes just before its platform window is mapped.
        if (event->type() == QEvent::Show && watched->isWindowType()) {
            const auto* window = static_cast<QWindow*>(watched);
            xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
            const auto id = std::uint32_t(window->winId());
            m_showings.push_back(
                {QWidget::find(window->winId()), test::hasBoundingShape(connection, id).value_or(false)});
        }
        return false;
    }

private:
    struct Showing {
        QPointer<QWidget> widget;
        bool cut = false;
    };
    std::vector<Showing> m_showings;
};

// Without a compositing manager: the panels are cut to what they draw, so the desktop shows around
// the islands, from their first frame on; a compositor coming lifts the cut and going brings it
// back. No panel takes the keyboard from the window manager, not even when the docking window is
// minimised.
class BareDesktopScenario : public PanelsWindowScenario {
public:
    static constexpr std::uint32_t grey = 0x808080;

    // The desktop shows at the point, not the black of a window's clear parts.
    ::testing::AssertionResult showsDesktop(int x, int y)
    {
        const auto pixel = m_client->screenPixel(x, y);
        if (pixel == grey)
            return ::testing::AssertionSuccess();
        std::ostringstream out;
        out << "the screen at (" << x << ", " << y << ") is " << std::hex << pixel.value_or(0xdeadbeef);
        return ::testing::AssertionFailure() << out.str();
    }

    // The window's mask leaves out its four corner pixels, and the screen shows there what lies
    // behind: the grey desktop, or at least not the black of a window's clear parts.
    ::testing::AssertionResult cutAtItsCorners(const QWidget* window, const char* name, bool overDesktop)
    {
        const auto bounds = shownBounds(window);
        if (!bounds)
            return ::testing::AssertionFailure() << "the " << name << " is not shown";
        const QRegion mask = window->mask();
        const int right = window->width() - 1;
        const int bottom = window->height() - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
            std::ostringstream where;
            where << "the " << name << " at (" << corner.x() << ", " << corner.y() << ")";
            if (mask.isEmpty() || mask.contains(corner))
                return ::testing::AssertionFailure() << "the mask keeps the corner of " << where.str();
            const auto pixel =
                m_client->screenPixel(int(bounds->minX()) + corner.x(), int(bounds->minY()) + corner.y());
            if (!pixel || (overDesktop ? *pixel != grey : *pixel == 0))
                return ::testing::AssertionFailure()
                    << "the screen shows " << std::hex << pixel.value_or(0xdeadbeef) << " at the corner of " << where.str();
        }
        return ::testing::AssertionSuccess();
    }

    void TestBody() override
    {
        m_client->paintDesktop(grey);
        const ShowingsOnServer showings;
        // Away from the stand-in's other window, so that only the desktop lies around the panels.
        launchDockedRightOfTheMiddle();
        if (HasFatalFailure())
            return;
        AppEnvironment& environment = *m_delegate->environment();
        QWidget* toolbar = m_controller->panel();

        // Cut to the islands: the corners show the desktop, the tool column the black island.
        ASSERT_TRUE(spinUntil([&] { return !toolbar->mask().isEmpty(); })) << "the toolbar is not masked";
        Rect bounds = *shownBounds(toolbar);
        EXPECT_TRUE(spinUntil([&] { return bool(showsDesktop(int(bounds.minX()) + 1, int(bounds.minY()) + 1)); }))
            << showsDesktop(int(bounds.minX()) + 1, int(bounds.minY()) + 1).message();
        EdgeToolTile* files = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (files = tile(EdgeTool::files)) != nullptr; })) << "no Files tile";
        const QPoint inColumn = files->mapTo(toolbar, QPoint(2, 2));
        const auto columnIsDark = [&] {
            const auto pixel =
                m_client->screenPixel(int(bounds.minX()) + inColumn.x(), int(bounds.minY()) + inColumn.y());
            return pixel && qGray(QRgb(*pixel)) < 0x40;
        };
        EXPECT_TRUE(spinUntil(columnIsDark)) << "the tool column does not show";
        EXPECT_TRUE(spinUntil([&] { return bool(cutAtItsCorners(toolbar, "toolbar", true)); }))
            << cutAtItsCorners(toolbar, "toolbar", true).message();
        EXPECT_TRUE(showings.shownCutEveryTime(toolbar, "toolbar"));

        // The tool panel's rounded corners too.
        QTest::mouseClick(files, Qt::LeftButton);
        ToolPanelController& toolPanel = m_controller->toolPanelController();
        ASSERT_TRUE(spinUntil([&] { return shownBounds(toolPanel.panel()).has_value(); }))
            << "the tool panel did not show";
        EXPECT_TRUE(spinUntil([&] { return bool(cutAtItsCorners(toolPanel.panel(), "tool panel", true)); }))
            << cutAtItsCorners(toolPanel.panel(), "tool panel", true).message();
        EXPECT_TRUE(showings.shownCutEveryTime(toolPanel.panel(), "tool panel"));

        // The tool panel the user opened has the keyboard; once the device window takes it back,
        // neither panel lets the window manager hand it the keyboard.
        EXPECT_TRUE(spinUntil([&] { return m_client->inputFocus() == std::uint32_t(toolPanel.panel()->winId()); }))
            << "the opened panel did not take the keyboard";
        m_client->activate(m_device);
        ASSERT_TRUE(spinUntil([&] { return m_client->inputFocus() == m_device; }));
        EXPECT_TRUE(spinUntil([&] { return !toolPanel.panel()->acceptsFocusNow(); }));
        // The hints reach the server when Qt next flushes its connection.
        EXPECT_TRUE(spinUntil([&] { return m_client->acceptsInput(std::uint32_t(toolbar->winId())) == false; }))
            << "the toolbar lets the window manager give it the keyboard";
        EXPECT_TRUE(
            spinUntil([&] { return m_client->acceptsInput(std::uint32_t(toolPanel.panel()->winId())) == false; }))
            << "the tool panel lets the window manager give it the keyboard";

        // A compositing manager arrives: the panels are whole and translucent; it goes: cut again.
        const std::uint32_t compositor = m_client->takeCompositorSelection();
        EXPECT_TRUE(spinUntil([&] { return toolbar->mask().isEmpty() && toolPanel.panel()->mask().isEmpty(); }))
            << "a mask stayed with a compositor running";
        m_client->destroyWindow(compositor);
        EXPECT_TRUE(spinUntil([&] { return !toolbar->mask().isEmpty() && !toolPanel.panel()->mask().isEmpty(); }))
            << "no mask after the compositor went";

        // The device window minimised while it is active: the window manager gives the keyboard to
        // some other window, never to a panel.
        ASSERT_TRUE(spinUntil([&] { return (files = tile(EdgeTool::files)) != nullptr; })) << "no Files tile";
        QTest::mouseClick(files, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return !shownBounds(toolPanel.panel()); })) << "the tool panel stayed open";
        m_client->activate(m_device);
        ASSERT_TRUE(spinUntil([&] { return m_client->activeWindow() == m_device; }));
        m_client->minimise(m_device);
        ASSERT_TRUE(spinUntil([&] { return !toolbarShown(); })) << "the toolbar stayed beside a minimised window";
        // The server takes the keyboard back from the minimised window; the window manager then
        // hands it on, to its own window when it finds none to activate.
        std::optional<std::uint32_t> focus;
        ASSERT_TRUE(spinUntil([&] {
            focus = m_client->inputFocus();
            return focus && *focus != m_device;
        })) << "the window manager did not hand the keyboard on";
        const auto active = m_client->activeWindow();
        for (const QWidget* panel : {toolbar, static_cast<QWidget*>(toolPanel.panel())}) {
            EXPECT_NE(focus, std::optional<std::uint32_t>(std::uint32_t(panel->winId())));
            EXPECT_NE(active, std::optional<std::uint32_t>(std::uint32_t(panel->winId())));
        }
        EXPECT_EQ(environment.expandedTool(), std::nullopt);

        // The palette's rounded corners: no black wedges.
        auto* palette = dynamic_cast<CommandPaletteWindowController*>(m_delegate->commandPaletteController());
        ASSERT_TRUE(palette) << "the delegate made no palette controller";
        palette->present();
        EXPECT_TRUE(spinUntil([&] { return bool(cutAtItsCorners(&palette->panel(), "palette", false)); }))
            << cutAtItsCorners(&palette->panel(), "palette", false).message();
        EXPECT_TRUE(showings.shownCutEveryTime(&palette->panel(), "palette"));
    }
};

// The palette, shown from the status menu, opens a tool from what is typed into it. The keyboard then
// stays with the program, in the tool panel, so Ctrl+K brings the palette back; typed as a person
// types, through the window server.
// The widget that has the keyboard as far as Qt knows, and the window Qt counts as active.
std::string describeQtFocus()
{
    const QWidget* widget = QApplication::focusWidget();
    const QWidget* active = QApplication::activeWindow();
    return (widget ? std::string(widget->metaObject()->className()) + " \"" + widget->accessibleName().toStdString()
                   + "\" in window " + std::to_string(std::uint32_t(widget->window()->winId()))
                   : std::string("nothing"))
        + ", active window " + (active ? std::to_string(std::uint32_t(active->winId())) : std::string("none"));
}

class PaletteScenario : public PanelsWindowScenario {
public:
    void TestBody() override
    {
        launchDockedRightOfTheMiddle();
        if (HasFatalFailure())
            return;
        AppEnvironment& environment = *m_delegate->environment();

        auto* palette = dynamic_cast<CommandPaletteWindowController*>(m_delegate->commandPaletteController());
        ASSERT_TRUE(palette) << "the delegate made no palette controller";
        const auto paletteWindow = std::uint32_t(palette->panel().winId());
        const auto toolWindow = std::uint32_t(m_controller->toolPanelController().panel()->winId());
        // The palette, shown by Ctrl+K (or `present`), takes the keyboard; `typed` is typed into it
        // and Return runs what it finds.
        const auto runFromPalette = [&](const QString& typed, bool byKey = true) {
            if (byKey)
                ASSERT_TRUE(m_client->pressChord({0xffe3 /* Control_L */, 'k'}));
            else
                palette->present();
            ASSERT_TRUE(spinUntil([&] { return m_client->inputFocus() == paletteWindow; }))
                << "the palette did not take the keyboard";
            ASSERT_TRUE(type(typed));
            // Return runs what the whole text finds: the keys reach the field first.
            ASSERT_TRUE(spinUntil([&] { return palette->view() && palette->view()->searchField()->text() == typed; }))
                << "the search field reads \""
                << (palette->view() ? palette->view()->searchField()->text().toStdString() : std::string()) << "\"";
            ASSERT_TRUE(m_client->pressChord({0xff0d /* Return */}));
        };
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            ASSERT_NO_FATAL_FAILURE(
                runFromPalette(round == 1 ? QStringLiteral("open files") : QStringLiteral("open apps"), round != 0));
            const EdgeTool opened = round == 1 ? EdgeTool::files : EdgeTool::apps;
            ASSERT_TRUE(spinUntil([&] {
                return environment.expandedTool() == opened && !palette->panel().isVisible()
                    && shownBounds(m_controller->toolPanelController().panel()).has_value();
            })) << "the tool did not open";
            EXPECT_TRUE(spinUntil([&] { return m_client->inputFocus() == toolWindow; }))
                << "the keyboard went to " << m_client->inputFocus().value_or(0) << ", not to the tool panel";
        }

        // About, a window of its own, opened from the palette over a tool panel: closed, it gives the
        // keyboard back to that panel, not to the device window. The first time it is marked to stay
        // above the panels while it shows, as where it finds no room clear of them.
        for (const bool keptAbove : {true, false}) {
            SCOPED_TRACE(keptAbove ? "kept above the panels" : "opened again");
            ASSERT_NO_FATAL_FAILURE(runFromPalette(QStringLiteral("about quorvel")));
            ASSERT_TRUE(spinUntil([&] {
                return m_delegate->aboutPanel()
                    && m_client->inputFocus() == test::serverWindowOf(m_delegate->aboutPanel());
            })) << "About did not take the keyboard";
            if (keptAbove)
                WindowPlacement::setKeptAbove(m_delegate->aboutPanel(), true);
            ASSERT_TRUE(m_client->pressChord({0xff1b /* Escape */}));
            EXPECT_TRUE(spinUntil([&] { return m_client->inputFocus() == toolWindow; }))
                << "the keyboard went to " << m_client->inputFocus().value_or(0) << ", not to the tool panel";
        }

        // A scenario run from the palette asks first, in the Scenarios panel; answered either way,
        // the keyboard is in that panel, not in the device window.
        ScenariosViewModel& scenarios = environment.scenarios();
        ScenarioDefinition link = ScenarioDefinition::makeNew();
        link.name = QStringLiteral("Open cart");
        link.steps = {ScenarioStep{QUuid::createUuid(), ScenarioStepKind::OpenDeepLink{"shop://cart"}}};
        scenarios.setDraft(link);
        ASSERT_TRUE(scenarios.saveDraft());
        for (const std::uint32_t answer : {0xff1bu /* Escape */, 0x20u /* space on the confirming button */}) {
            SCOPED_TRACE(answer == 0x20 ? "confirmed" : "cancelled");
            ASSERT_NO_FATAL_FAILURE(runFromPalette(QStringLiteral("run scenario")));
            QMessageBox* box = nullptr;
            ASSERT_TRUE(spinUntil([&] {
                box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box && m_client->inputFocus() == std::uint32_t(box->winId());
            })) << "the confirmation did not take the keyboard: " << (QApplication::activeModalWidget() ? "it is open" : "none is open")
                << "; the scenario is " << (scenarios.isPreparing() ? "preparing" : scenarios.isRunning() ? "running" : "idle")
                << ", refused: " << scenarios.runRefusedMessage().value_or("no").toStdString();
            if (answer == 0x20) {
                for (QAbstractButton* button : box->buttons())
                    if (box->buttonRole(button) == QMessageBox::DestructiveRole)
                        button->setFocus(Qt::TabFocusReason);
            }
            const std::string focusBefore = describeQtFocus();
            const auto boxWindow = std::uint32_t(box->winId());
            ASSERT_TRUE(m_client->pressChord({answer}));
            ASSERT_TRUE(spinUntil([&] { return !scenarios.pendingPlan(); }))
                << "the answer did not reach the confirmation (window " << boxWindow << "; the tool panel is "
                << toolWindow << "): before the key Qt's keyboard was on " << focusBefore << "; now on "
                << describeQtFocus() << ", the server's in window " << m_client->inputFocus().value_or(0);
            EXPECT_TRUE(spinUntil([&] {
                QWidget* focus = QApplication::focusWidget();
                return m_client->inputFocus() == toolWindow && focus && focus->window()->winId() == toolWindow
                    && focus->window() != focus;
            })) << "the keyboard went to " << m_client->inputFocus().value_or(0) << ", not to the Scenarios panel";
            ASSERT_TRUE(spinUntil([&] { return !scenarios.isRunning(); }));
        }
    }
};

// Each tool opened from its tile, then typed to through the window server as a person types: the
// panel takes the keyboard, on the view's first field where it has one (what is typed lands there),
// else on the view's first control, never on the header above it; Escape closes the panel and the
// keyboard is back in the device window it came from.
struct KeyboardCase {
    EdgeTool tool;
    // The accessible name of the first field; none where the view starts with another control.
    const char* field = nullptr;
    const char* typed = "sho";
};
constexpr KeyboardCase keyboardCases[] = {
    {EdgeTool::files},
    {EdgeTool::sandbox},
    {EdgeTool::apps, "Search apps"},
    {EdgeTool::appData},
    {EdgeTool::userDefaults},
    {EdgeTool::screenshot},
    {EdgeTool::recording},
    {EdgeTool::openURL, "URL"},
    {EdgeTool::push, "Notification JSON payload"},
    {EdgeTool::location, "Latitude", "12"},
    {EdgeTool::privacy},
    {EdgeTool::quickInput},
    {EdgeTool::scenarios},
    {EdgeTool::controls},
    {EdgeTool::console, "Search logs"},
    {EdgeTool::settings},
    {EdgeTool::workspaces},
};
static_assert(std::size(keyboardCases) == allEdgeTools.size(), "a case for every tool");

class KeyboardScenario : public PanelsWindowScenario {
public:
    void TestBody() override
    {
        launchDockedRightOfTheMiddle();
        if (HasFatalFailure())
            return;
        AppEnvironment& environment = *m_delegate->environment();
        ToolPanelController& toolPanel = m_controller->toolPanelController();
        const auto toolWindow = std::uint32_t(toolPanel.panel()->winId());

        for (const KeyboardCase& c : keyboardCases) {
            SCOPED_TRACE(rawValue(c.tool).toStdString());
            m_client->activate(m_device);
            ASSERT_TRUE(spinUntil([&] { return m_client->inputFocus() == m_device; }));
            EdgeToolTile* opener = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (opener = tile(c.tool)) != nullptr; })) << "no tile";
            // A click on the server, as the user's: the program learns its time, which its request
            // for the keyboard then carries (a click made inside the program leaves it an older one).
            ASSERT_TRUE(m_client->clickMiddleOf(opener));
            ASSERT_TRUE(spinUntil([&] { return environment.expandedTool() == c.tool && shownBounds(toolPanel.panel()); }))
                << "the tool did not open";
            EXPECT_TRUE(spinUntil([&] { return m_client->inputFocus() == toolWindow; }))
                << "the keyboard stayed in " << m_client->inputFocus().value_or(0);

            const auto* content = qobject_cast<ToolPanelContentView*>(toolPanel.hostedContent());
            ASSERT_TRUE(content);
            if (c.field) {
                ASSERT_TRUE(spinUntil([&] {
                    const QWidget* focus = QApplication::focusWidget();
                    return focus && focus->accessibleName() == QLatin1String(c.field);
                })) << "the keyboard is on " << describeQtFocus();
                QWidget* field = QApplication::focusWidget();
                const QString before = textOf(field);
                ASSERT_TRUE(type(QString::fromLatin1(c.typed)));
                // Wherever the caret stood in text already there.
                EXPECT_TRUE(spinUntil([&] {
                    const QString now = textOf(field);
                    return now.size() == before.size() + qsizetype(qstrlen(c.typed)) && now.contains(QLatin1String(c.typed));
                }))
                    << "the field reads \"" << textOf(field).toStdString() << "\"";
            } else {
                EXPECT_TRUE(spinUntil([&] {
                    const QWidget* focus = QApplication::focusWidget();
                    return focus && content->content() && (focus == content->content() || content->content()->isAncestorOf(focus));
                })) << "the keyboard is on " << describeQtFocus();
            }

            ASSERT_TRUE(m_client->pressChord({0xff1b /* Escape */}));
            ASSERT_TRUE(spinUntil([&] { return !shownBounds(toolPanel.panel()); })) << "Escape left the panel open";
            EXPECT_EQ(environment.expandedTool(), std::nullopt);
            EXPECT_TRUE(spinUntil([&] { return m_client->inputFocus() == m_device; }))
                << "the keyboard went to " << m_client->inputFocus().value_or(0) << ", not back to the device window";
        }
    }
};

// A tool panel the user opened asks for the keyboard once it is on screen. When we lag behind (a busy
// machine), the window server shows it before we see it shown, and the user may have gone to another
// application meanwhile: that one keeps the keyboard. Without one the panel takes it as ever. Each
// step before we see the panel shown waits on the server without running our event loop.
class LateKeyboardScenario : public PanelsWindowScenario {
public:
    // Waits for a state of the server while our own events wait: each look is a round trip to the
    // server, so the loop waits on its answers, not on the clock.
    static bool serverReaches(const std::function<bool()>& condition)
    {
        const QDeadlineTimer deadline(test::hangDeadlineMs());
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QThread::yieldCurrentThread();
        }
        return true;
    }

    void TestBody() override
    {
        xcb_connection_t* ours = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        AttachmentTracker tracker;
        for (const bool otherComesToTheFront : {true, false}) {
            SCOPED_TRACE(otherComesToTheFront ? "another application in front meanwhile" : "none");
            m_client->activate(m_device);
            ASSERT_TRUE(spinUntil([&] { return m_client->activeWindow() == m_device; }));
            const auto panel = makeToolPanel(PanelPresentation::visible);
            auto* field = new QLineEdit(panel.get());
            panel->setFrontmostApp([&tracker] { return tracker.frontmostApp(); });
            panel->setGeometry(100, 100, 280, 200);
            panel->show();
            panel->takeKeyboard(field);
            const auto window = std::uint32_t(panel->winId());
            xcb_flush(ours);
            ASSERT_TRUE(serverReaches([&] { return shownBounds(window).has_value(); })) << "the panel did not show";
            std::uint32_t other = 0;
            if (otherComesToTheFront) {
                other = m_client->createWindow("org.example.unrelated", "Unrelated", 1000, 500, 200, 150);
                m_client->activate(other);
                ASSERT_TRUE(serverReaches([&] { return m_client->activeWindow() == other; }));
            }
            ASSERT_TRUE(spinUntil([&] { return panel->windowHandle()->isExposed(); }));
            if (otherComesToTheFront) {
                // What we asked of the window manager reaches it before the move below, which it
                // carries out after: once the window has moved, it has answered us.
                std::free(xcb_get_input_focus_reply(ours, xcb_get_input_focus(ours), nullptr));
                m_client->move(other, 900, 450);
                ASSERT_TRUE(serverReaches([&] {
                    const auto bounds = shownBounds(other);
                    return bounds && bounds->minX() == 900;
                })) << "the window manager did not move the window";
                EXPECT_EQ(m_client->inputFocus(), other) << "the panel took the keyboard";
                m_client->destroyWindow(other);
            } else {
                EXPECT_TRUE(spinUntil([&] { return m_client->inputFocus() == window; }))
                    << "the keyboard stayed in " << m_client->inputFocus().value_or(0);
            }
        }
    }
};

// A press and release with no time between them on the tool panel's header, as a touchpad's tap or
// a tool's click sends them: nothing moves. The pointer then travels with no button held, and the
// next click reaches the panel's Close, not a window manager still moving the panel; the panel was
// never detached and no placement is stored.
class HeaderTapScenario : public PanelsWindowScenario {
public:
    struct ReleaseSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            seen = seen || event->type() == QEvent::MouseButtonRelease;
            return false;
        }
    };

    // The window manager has read everything the server had for it until now: it frames a window
    // mapped after that. The probe takes no focus: another application's window made active would
    // hide the toolbar and its panel, whose content comes back made anew.
    bool windowManagerHasRead()
    {
        const std::uint32_t probe =
            m_client->createWindow("org.example.probe", "Probe", 0, 0, 20, 20, test::XTestClient::Focus::refused);
        const bool framed = spinUntil([&] { return m_client->values(probe, "_NET_FRAME_EXTENTS").size() == 4; });
        m_client->destroyWindow(probe);
        return framed;
    }

    void TestBody() override
    {
        launchDockedRightOfTheMiddle();
        if (HasFatalFailure())
            return;
        AppEnvironment& environment = *m_delegate->environment();
        EdgeToolTile* files = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (files = tile(EdgeTool::files)) != nullptr; })) << "no Files tile";
        QTest::mouseClick(files, Qt::LeftButton);
        ToolPanelController& toolPanel = m_controller->toolPanelController();
        ASSERT_TRUE(spinUntil([&] { return shownBounds(toolPanel.panel()).has_value(); }))
            << "the tool panel did not show";
        QPointer<ToolPanelContentView> content = qobject_cast<ToolPanelContentView*>(toolPanel.hostedContent());
        ASSERT_TRUE(content && content->header());
        QPointer<ToolPanelHeader> header = content->header();
        // On the header's bare middle, away from its buttons.
        const QPoint middle(header->width() / 2, header->height() / 2);
        ASSERT_FALSE(qobject_cast<QAbstractButton*>(header->childAt(middle)));
        const std::optional<QPoint> onScreen = m_client->onScreen(header, middle);
        ASSERT_TRUE(onScreen);
        const QPoint grip = *onScreen;

        ReleaseSeen released;
        toolPanel.panel()->windowHandle()->installEventFilter(&released);
        ASSERT_TRUE(m_client->click(grip.x(), grip.y()));
        // The panel has had the tap, and the window manager has read whatever the panel asked of it.
        ASSERT_TRUE(spinUntil([&] { return released.seen; })) << "the tap did not reach the panel";
        ASSERT_TRUE(windowManagerHasRead()) << "the window manager did not frame the probe";
        for (int step = 1; step <= 4; ++step)
            ASSERT_TRUE(m_client->moveTo(grip.x() - 60 * step, grip.y() + 40 * step));
        // And the pointer's travel, which moves the panel only if it still holds a move.
        ASSERT_TRUE(windowManagerHasRead()) << "the window manager did not frame the probe";
        ASSERT_TRUE(header) << "the panel's content was made anew: the panel was hidden meanwhile";
        ASSERT_TRUE(m_client->clickMiddleOf(header->closeButton()));
        EXPECT_TRUE(spinUntil([&] { return !shownBounds(toolPanel.panel()); }))
            << "the click on Close did not reach the panel; it stands at " << describe(shownBounds(toolPanel.panel()));
        EXPECT_FALSE(environment.toolPanelPlacement().isDetached()) << "the tap detached the panel";
        EXPECT_FALSE(environment.persistence().defaults->contains(ToolPanelPlacementStore::key))
            << "the tap stored a placement";
    }
};

// Every file chooser, confirmation and sheet a tool panel opens from a control whose title ends in
// "…" (more is asked before it acts), found in each panel as the test brings it there and opened by
// keyboard, answered both ways through the window server: cancelled with Escape, then answered (a
// real Return in a chooser holding a file, folder or .app; Space on a confirmation's or sheet's
// affirmative button). Each chooser opens in the home folder, or in the folder of the last choice
// made in one, never in the program's working folder. The panel has the keyboard again each time,
// on the control that opened it once its work is done, rather than the device window (where the
// window manager would send it).
struct Opener {
    QString control; // by text, else accessible name
    QString menuItem; // the item of its menu that opens the dialog; empty for none
};

enum class Answer { cancel, accept };

// The controls of the panel's content, in Tab order, that open a dialog or file chooser.
QList<Opener> openersIn(QWidget* panel, const QWidget* content)
{
    QList<Opener> openers;
    const auto asks = [](const QString& title) { return title.endsWith(QChar(0x2026)); };
    for (QWidget* stop : TabPlace::stopsInReadingOrder(panel)) {
        auto* button = qobject_cast<QAbstractButton*>(stop);
        if (!button || !content->isAncestorOf(button))
            continue;
        const QString name = button->text().isEmpty() ? button->accessibleName() : button->text();
        QMenu* menu = nullptr;
        if (auto* push = qobject_cast<QPushButton*>(button))
            menu = push->menu();
        else if (auto* tool = qobject_cast<QToolButton*>(button))
            menu = tool->menu();
        if (menu) {
            for (const QAction* action : menu->actions())
                if (asks(action->text()))
                    openers << Opener{name, action->text()};
        } else if (asks(name)) {
            openers << Opener{name, {}};
        }
    }
    return openers;
}

// What a chooser is answered with.
struct ChooserFiles {
    QString file;
    QString route;
    QString appBundle;
    QString saveFolder;
};

// Answers what opens while the test waits: a menu with its item; a dialog, once the window manager
// has given it the keyboard, with Escape or its answer. A chooser runs its own loop, so the
// answers run from within it.
class DialogAnswerer : public QObject {
public:
    // `startFolder`: where the next chooser is to open, moved to the folder of each choice made.
    DialogAnswerer(test::XTestClient& client, const QString& menuItem, Answer answer, const ChooserFiles& files,
                   QString& startFolder)
        : m_client(client), m_menuItem(menuItem), m_answer(answer), m_files(files), m_startFolder(startFolder)
    {
        qApp->installEventFilter(this);
    }
    ~DialogAnswerer() override { qApp->removeEventFilter(this); }

    QList<QPointer<QWidget>> dialogs; // every dialog that opened
    qsizetype answered = 0;
    QString failure;
    bool sawShift = false;
    bool sawSpace = false; // released, or the menu it opened shown

    bool anyOpen() const
    {
        return std::any_of(dialogs.cbegin(), dialogs.cend(), [](const QPointer<QWidget>& d) { return d && d->isVisible(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift)
            sawShift = true;
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
            sawSpace = true;
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (auto* menu = qobject_cast<QMenu*>(window); menu && !m_menuItem.isEmpty()) {
            // Opened as Space went down: the release goes to the menu, if anywhere.
            sawSpace = true;
            QTimer::singleShot(0, menu, [menu, item = m_menuItem] {
                for (QAction* action : menu->actions())
                    if (action->text() == item && action->isEnabled()) {
                        menu->setActiveAction(action);
                        QTest::keyClick(menu, Qt::Key_Return);
                        return;
                    }
                // Not offered now: nothing to open.
                menu->close();
            });
        } else if (qobject_cast<QDialog*>(window) && window->isWindow()) {
            dialogs << window;
            QTimer::singleShot(0, window, [this, window] { answer(static_cast<QDialog*>(window)); });
        }
        return false;
    }

private:
    void answer(QDialog* dialog)
    {
        const auto id = std::uint32_t(dialog->winId());
        if (!spinUntil([&] { return m_client.inputFocus() == id; })) {
            failure = "the dialog \"" + dialog->windowTitle() + "\" did not take the keyboard";
            dialog->reject();
            return;
        }
        if (auto* chooser = qobject_cast<QFileDialog*>(dialog);
            chooser && chooser->directory().absolutePath() != QDir(m_startFolder).absolutePath())
            failure = "the chooser \"" + dialog->windowTitle() + "\" opens in " + chooser->directory().absolutePath()
                + ", not in " + m_startFolder;
        bool sent = false;
        if (m_answer == Answer::cancel) {
            sent = m_client.pressChord({0xff1b /* Escape */});
        } else if (auto* chooser = qobject_cast<QFileDialog*>(dialog)) {
            // The path as a person types it into the name field.
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name) {
                failure = "the chooser \"" + dialog->windowTitle() + "\" has no name field";
                return;
            }
            name->setFocus(Qt::OtherFocusReason);
            name->clear();
            const QString path = fileFor(*chooser);
            sent = spinUntil([&] { return name->hasFocus(); }) && m_client.type(path)
                && spinUntil([&] { return name->text() == path; }) && m_client.pressChord({0xff0d /* Return */});
            if (sent)
                m_startFolder = QFileInfo(path).absolutePath();
        } else if (QAbstractButton* button = affirmativeButton(dialog)) {
            button->setFocus(Qt::TabFocusReason);
            sent = spinUntil([&] { return button->hasFocus(); }) && m_client.pressChord({0x20 /* space */});
        } else {
            failure = "the dialog \"" + dialog->windowTitle() + "\" has no button that answers it";
            dialog->reject();
        }
        answered += sent ? 1 : 0;
    }

    QString fileFor(const QFileDialog& chooser)
    {
        if (chooser.fileMode() == QFileDialog::Directory)
            return m_files.appBundle;
        if (chooser.acceptMode() == QFileDialog::AcceptSave)
            return m_files.saveFolder + QStringLiteral("/saved-%1").arg(++m_saves);
        if (chooser.nameFilters().join(' ').contains(QLatin1String("gpx")))
            return m_files.route;
        return m_files.file;
    }

    static QAbstractButton* affirmativeButton(QDialog* dialog)
    {
        for (auto* box : dialog->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons())
                if (const auto role = box->buttonRole(button); role == QDialogButtonBox::AcceptRole
                    || role == QDialogButtonBox::YesRole || role == QDialogButtonBox::ApplyRole
                    || role == QDialogButtonBox::DestructiveRole)
                    return button;
        for (auto* button : dialog->findChildren<QuorvelActionButton*>())
            if (button->role() == QuorvelActionRole::primary && button->isVisible())
                return button;
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->isDefault() && button->text() != QLatin1String("Cancel"))
                return button;
        return nullptr;
    }

    test::XTestClient& m_client;
    QString m_menuItem;
    Answer m_answer;
    const ChooserFiles& m_files;
    QString& m_startFolder;
    int m_saves = 0;
};

class DialogScenario : public PanelsWindowScenario {
public:
    // The control Tab reaches by that title.
    static QWidget* shownControl(QWidget* panel, const QString& name)
    {
        for (QWidget* stop : TabPlace::stopsInReadingOrder(panel)) {
            const auto* button = qobject_cast<QAbstractButton*>(stop);
            if (button && (button->text().isEmpty() ? button->accessibleName() : button->text()) == name)
                return stop;
        }
        return nullptr;
    }

    // What the choosers are answered with: a file, a route, and a copy of the demo app's build.
    ChooserFiles makeFiles()
    {
        ChooserFiles files;
        files.file = m_files.filePath("notes.txt");
        test::writeFile(files.file, "A note to import.");
        files.route = m_files.filePath("walk.gpx");
        test::writeFile(files.route, "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>Walk</name>"
                               "<trkseg><trkpt lat=\"52.52\" lon=\"13.405\"/><trkpt lat=\"52.521\" lon=\"13.406\"/>"
                               "</trkseg></trk></gpx>");
        const QString installed = QString::fromUtf8(
            test::simctl({"get_app_container", test::demo::phone, test::demo::notes}).stdoutData).trimmed();
        files.appBundle = m_files.filePath(QFileInfo(installed).fileName());
        EXPECT_TRUE(QFileInfo(installed).isDir()) << installed.toStdString();
        auto copy = ChildProcess::start({"cp", "-R", QFile::encodeName(installed), QFile::encodeName(files.appBundle)}, {});
        EXPECT_TRUE(copy && copy->wait(test::hangDeadlineMs()) == 0) << "the demo app was not copied";
        files.saveFolder = m_files.path();
        return files;
    }

    void TestBody() override
    {
        ASSERT_TRUE(m_client->hasXTest()) << "the server has no XTEST";
        m_client->activate(m_device);
        launch();
        if (HasFatalFailure())
            return;
        AppEnvironment& environment = *m_delegate->environment();
        ASSERT_TRUE(spinUntil([&] { return bool(dockedBesideDevice()); })) << dockedBesideDevice().message();
        m_client->move(m_device, 700, int(shownBounds(m_device)->minY()) + 30);
        ASSERT_TRUE(spinUntil([&] { return shownBounds(m_device)->minX() == 700 && dockedBesideDevice(); }))
            << dockedBesideDevice().message();
        ToolPanelController& toolPanel = m_controller->toolPanelController();
        InteractivePanel* panel = toolPanel.panel();
        const auto toolWindow = std::uint32_t(panel->winId());
        const ChooserFiles files = makeFiles();
        QString startFolder = QDir::homePath();
        // A user app, which App Data can reset and whose sandbox has folders to import into.
        ASSERT_TRUE(spinUntil([&] { return environment.selection().selectedSimulatorUDID().has_value(); }));
        environment.selection().selectApp(test::demo::notes);

        // Where a tool's controls need more than the panel's first state.
        const std::map<EdgeTool, std::function<void()>> prepare{
            {EdgeTool::location, [&] {
                 QAbstractButton* route = nullptr;
                 for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
                     if (button->accessibleName() == QLatin1String("Route") && button->isVisible())
                         route = button;
                 ASSERT_TRUE(route) << "no Route mode";
                 route->click();
                 ASSERT_TRUE(spinUntil([&] { return shownControl(panel, QStringLiteral("Choose GPX\u2026")); }));
             }},
            {EdgeTool::sandbox, [&] {
                 SandboxBrowserViewModel& sandbox = environment.sandboxBrowser();
                 ASSERT_TRUE(spinUntil([&] { return sandbox.currentListing().is<SandboxLoadState::Loaded>(); }));
                 for (const SandboxItem& item : sandbox.currentListing().as<SandboxLoadState::Loaded>()->items)
                     if (item.name == QLatin1String("Documents"))
                         sandbox.openFolder(item);
                 ASSERT_TRUE(spinUntil([&] {
                     return !sandbox.pathStack().isEmpty() && sandbox.currentListing().is<SandboxLoadState::Loaded>();
                 }));
             }},
        };
        QStringList tried;
        for (const EdgeTool tool : allEdgeTools) {
            SCOPED_TRACE(rawValue(tool).toStdString());
            if (environment.expandedTool())
                environment.toggleTool(*environment.expandedTool());
            m_client->activate(m_device);
            // The docking has seen the simulator in front too: a panel leaves the keyboard to an
            // application that came to the front after it was opened.
            ASSERT_TRUE(spinUntil([&] {
                const auto front = environment.attachmentTracker()->frontmostApp();
                return m_client->inputFocus() == m_device && front && front->bundleID == simulatorBundleID;
            }));
            EdgeToolTile* opening = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (opening = tile(tool)) != nullptr; })) << "no tile";
            // Clicked through the window server, as a person clicks.
            ASSERT_TRUE(m_client->clickMiddleOf(opening));
            ASSERT_TRUE(spinUntil([&] { return environment.expandedTool() == tool && shownBounds(panel); }));
            ASSERT_TRUE(spinUntil([&] { return m_client->inputFocus() == toolWindow && panel->isActiveWindow(); }))
                << "the panel did not take the keyboard: it is in window " << m_client->inputFocus().value_or(0)
                << " \"" << m_client->text(m_client->inputFocus().value_or(0), "_NET_WM_NAME").toStdString()
                << "\", the panel " << toolWindow << (panel->isActiveWindow() ? " active" : " not active");
            if (const auto found = prepare.find(tool); found != prepare.end()) {
                found->second();
                if (HasFatalFailure())
                    return;
            }
            const auto* content = qobject_cast<ToolPanelContentView*>(toolPanel.hostedContent());
            ASSERT_TRUE(content && content->content());
            for (const Opener& opener : openersIn(panel, content->content())) {
                for (const Answer answer : {Answer::cancel, Answer::accept}) {
                    const QString name = opener.control + (opener.menuItem.isEmpty() ? QString() : " > " + opener.menuItem)
                        + (answer == Answer::cancel ? " (cancelled)" : " (answered)");
                    SCOPED_TRACE(name.toStdString());
                    if (answerOnce(*panel, toolWindow, opener, answer, files, startFolder))
                        tried << name;
                    if (HasFatalFailure())
                        return;
                }
            }
        }
        // The panels' openers, so that a tool whose controls stop saying so shows here.
        for (const char* expected : {"Install App\u2026 (answered)", "Reinstall from: installed build > Choose .app\u2026 (answered)",
                                     "Reset App Data\u2026 (answered)", "Export\u2026 (answered)", "Custom\u2026 (answered)",
                                     "Import from Computer\u2026 (answered)", "Choose GPX\u2026 (answered)"})
            EXPECT_TRUE(tried.contains(QString::fromUtf8(expected))) << expected << " not tried; tried " << tried.join(", ").toStdString();
    }

    // Opens what the control opens and answers it; whether a dialog opened. Some titles end in "…"
    // and ask nothing (Relaunch…): the keyboard stays with them all the same.
    bool answerOnce(InteractivePanel& panel, std::uint32_t toolWindow, const Opener& opener, Answer answer,
                    const ChooserFiles& files, QString& startFolder)
    {
        QWidget* control = nullptr;
        if (!spinUntil([&] { return (control = shownControl(&panel, opener.control)) && control->isEnabled(); })) {
            ADD_FAILURE() << "no control to open it";
            return false;
        }
        const QPointer<QWidget> opened(control);
        DialogAnswerer answerer(*m_client, opener.menuItem, answer, files, startFolder);
        // A key typed first, as a person's would be: the panel then stops placing the keyboard on its
        // first field as its parts show.
        EXPECT_TRUE(m_client->pressChord({0xffe1 /* Shift */}));
        EXPECT_TRUE(spinUntil([&] { return answerer.sawShift; }));
        control->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(spinUntil([&] { return control->hasFocus(); }));
        EXPECT_TRUE(m_client->pressChord({0x20 /* space */}));
        // Every dialog answered as it opened; once the work an answer started is done, the keyboard
        // is on the control that opened it.
        const bool back = spinUntil([&] {
            return answerer.sawSpace && !answerer.anyOpen() && answerer.answered == answerer.dialogs.size()
                && m_client->inputFocus() == toolWindow && panel.isActiveWindow() && opened && opened->isEnabled()
                && QApplication::focusWidget() == opened;
        });
        EXPECT_TRUE(back) << answerer.dialogs.size() << " dialogs opened, " << answerer.answered << " answered, "
                          << (answerer.anyOpen() ? "one still open" : "none open") << "; the keyboard is in window "
                          << m_client->inputFocus().value_or(0) << " (the panel is " << toolWindow << "), on "
                          << describeFocus() << (panel.isActiveWindow() ? "" : ", the panel not active")
                          << (QApplication::activePopupWidget() ? ", a popup open" : "")
                          << (!opened ? ", the control gone" : opened->isEnabled() ? "" : ", the control disabled")
                          << (opened && QApplication::focusWidget() != opened ? ", not the control" : "")
                          << (answerer.sawSpace ? "" : ", Space not seen");
        EXPECT_TRUE(answerer.failure.isEmpty()) << answerer.failure.toStdString();
        return !answerer.dialogs.isEmpty();
    }

    static std::string describeFocus()
    {
        const QWidget* widget = QApplication::focusWidget();
        if (!widget)
            return "nothing";
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        return std::string(widget->metaObject()->className()) + " \""
            + (widget->accessibleName().isEmpty() && button ? button->text() : widget->accessibleName()).toStdString()
            + "\"";
    }

private:
    test::TempDir m_files;
};

// The window manager takes the open tool panel off the screen behind Qt's back: it iconifies it,
// or another client unmaps it. The next press of a tile, the open tool's or another's, shows a panel
// again, whatever Qt believed of the one taken away.
class PanelTakenAwayScenario : public PanelsWindowScenario {
public:
    void TestBody() override
    {
        m_client->activate(m_device);
        launch();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(spinUntil([&] { return bool(dockedBesideDevice()); })) << dockedBesideDevice().message();
        ToolPanelController& toolPanel = m_controller->toolPanelController();
        xcb_connection_t* ours = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        const auto panelShown = [&] { return shownBounds(toolPanel.panel()).has_value(); };
        const auto panelId = [&] { return std::uint32_t(toolPanel.panel()->winId()); };
        const struct {
            const char* name;
            std::function<void()> takeAway;
            EdgeTool pressed;
            // Taken away once the server shows it, before the program has read a word of its map.
            bool beforeTheProgramSawIt = false;
        } cases[] = {
            {"iconified, then the open tool's tile", [&] { m_client->minimise(panelId()); }, EdgeTool::files},
            {"iconified, then another tile", [&] { m_client->minimise(panelId()); }, EdgeTool::sandbox},
            {"unmapped, then the open tool's tile", [&] { m_client->unmap(panelId()); }, EdgeTool::files},
            {"unmapped, then another tile", [&] { m_client->unmap(panelId()); }, EdgeTool::sandbox},
            {"unmapped as it came, then another tile", [&] { m_client->unmap(panelId()); }, EdgeTool::sandbox, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EdgeToolTile* files = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (files = tile(EdgeTool::files)) != nullptr; })) << "no Files tile";
            files->click();
            if (c.beforeTheProgramSawIt) {
                // Shown by Qt, then asked of the server alone, without running the program's events.
                ASSERT_TRUE(spinUntil([&] { return toolPanel.panel()->isVisible(); })) << "the Files panel was not shown";
                ASSERT_TRUE(m_client->waitForStructure(panelId(), [&] { return shownBounds(panelId()).has_value(); },
                                                       test::hangDeadlineMs()))
                    << "the Files panel did not show";
            } else {
                // Opened once we have seen it shown: the request for the keyboard made then has
                // reached the server before the taking away, which it would undo if it came after
                // (a window manager shows again a minimised window it is asked to activate).
                ASSERT_TRUE(spinUntil([&] {
                    const QWindow* window = toolPanel.panel()->windowHandle();
                    return panelShown() && window && window->isExposed();
                })) << "the Files panel did not show";
                std::free(xcb_get_input_focus_reply(ours, xcb_get_input_focus(ours), nullptr));
            }
            c.takeAway();
            // Off the screen, and its tile no longer shows the tool open.
            ASSERT_TRUE(spinUntil([&] { return !shownBounds(panelId()); })) << "the panel stayed on the screen";
            EXPECT_TRUE(spinUntil([&] { return !files->isSelected(); }))
                << "the Files tile shows its tool open with no panel on the screen";
            EdgeToolTile* pressed = tile(c.pressed);
            ASSERT_TRUE(pressed);
            pressed->click();
            EXPECT_TRUE(spinUntil([&] { return panelShown() && toolPanel.hostedTool() == c.pressed; }))
                << "no panel after the press; the " << rawValue(toolPanel.hostedTool().value_or(EdgeTool::files)).toStdString()
                << " panel is " << (toolPanel.panel()->isVisible() ? "shown" : "hidden") << " to Qt";
            m_delegate->environment()->closeTool();
            // Hidden to the program too: a panel it still counts as exposed would read as shown at
            // once by the next case, before the program has seen its new map.
            ASSERT_TRUE(spinUntil([&] {
                const QWindow* window = toolPanel.panel()->windowHandle();
                return !shownBounds(panelId()) && !(window && window->isExposed());
            })) << "the panel did not close";
        }
    }
};

// The screenshot session's gallery opened by Space on "Open Gallery" in the Screenshots panel, then
// closed from the keyboard as a person closes a window, by Escape and by Ctrl+W, each typed through
// the window server: the panel has the keyboard again, on "Open Gallery", rather than the device
// window, where the window manager would send it.
class GalleryKeyboardScenario : public PanelsWindowScenario {
public:
    QWidget* gallery() const
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->windowTitle() == QLatin1String("Screenshot Session") && window->isVisible())
                return window;
        return nullptr;
    }

    void TestBody() override
    {
        launchDockedRightOfTheMiddle();
        if (HasFatalFailure())
            return;
        AppEnvironment& environment = *m_delegate->environment();
        // A session with one capture, so that the panel offers its gallery.
        ASSERT_TRUE(spinUntil([&] { return environment.selection().selectedSimulatorUDID().has_value(); }));
        ScreenshotSessionController& session = *environment.screenshotSessionController();
        session.setMode(ScreenshotSessionCaptureMode::manual);
        session.start();
        ASSERT_TRUE(spinUntil([&] { return session.phase() == ScreenshotSessionController::Phase::recording && session.session(); }));
        session.requestCapture();
        ASSERT_TRUE(spinUntil([&] { return session.session() && !session.session()->captures.isEmpty(); }));
        session.endSession(ScreenshotSessionEndReason::stopped, false);
        session.setShowsSessionPanel(true);

        ToolPanelController& toolPanel = m_controller->toolPanelController();
        InteractivePanel* panel = toolPanel.panel();
        const auto toolWindow = std::uint32_t(panel->winId());
        EdgeToolTile* opening = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (opening = tile(EdgeTool::screenshot)) != nullptr; })) << "no tile";
        ASSERT_TRUE(m_client->clickMiddleOf(opening));
        ASSERT_TRUE(spinUntil([&] { return m_client->inputFocus() == toolWindow && panel->isActiveWindow(); }))
            << "the panel did not take the keyboard";
        QAbstractButton* open = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
                if (button->text() == QLatin1String("Open Gallery") && button->isVisible() && button->isEnabled())
                    open = button;
            return open != nullptr;
        })) << "no Open Gallery";
        const QPointer<QAbstractButton> opener(open);

        const struct {
            const char* name;
            QList<std::uint32_t> keys;
        } closings[] = {{"Escape", {0xff1b}}, {"Ctrl+W", {0xffe3 /* Control_L */, 0x77 /* w */}}};
        for (const auto& closing : closings) {
            SCOPED_TRACE(closing.name);
            ASSERT_TRUE(opener);
            opener->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(spinUntil([&] { return opener->hasFocus(); }));
            ASSERT_TRUE(m_client->pressChord({0x20 /* space */}));
            QWidget* window = nullptr;
            ASSERT_TRUE(spinUntil([&] {
                window = gallery();
                return window && m_client->inputFocus() == std::uint32_t(window->winId()) && window->isActiveWindow();
            })) << "the gallery did not open with the keyboard; it is in window " << m_client->inputFocus().value_or(0);
            ASSERT_TRUE(m_client->pressChord(closing.keys));
            EXPECT_TRUE(spinUntil([&] {
                return !gallery() && m_client->inputFocus() == toolWindow && panel->isActiveWindow()
                    && QApplication::focusWidget() == opener;
            })) << (gallery() ? "the gallery stayed open; " : "")
                << "the keyboard is in window " << m_client->inputFocus().value_or(0) << " (the panel is "
                << toolWindow << ", the device window " << m_device << "), on "
                << DialogScenario::describeFocus();
        }
    }
};

// Every segmented control of every tool, entered by Tab from the stop before it and by Shift+Tab from
// the stop after it, each key typed through the window server: the keyboard lands on the chosen
// segment, even where an unchosen one had it last (Qt keeps that one as the control's only stop).
class SegmentKeyboardScenario : public PanelsWindowScenario {
public:
    // The visible sets of segments inside `window` that have a chosen segment, each in its order.
    static QList<QList<QAbstractButton*>> segmentSets(QWidget* window)
    {
        std::map<QWidget*, QList<QAbstractButton*>> byParent;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (button->property("quorvelSegment").toBool() && button->isVisible() && button->isEnabled())
                byParent[button->parentWidget()] << button;
        QList<QList<QAbstractButton*>> sets;
        for (const auto& [parent, set] : byParent)
            if (set.size() > 1 && std::ranges::any_of(set, &QAbstractButton::isChecked))
                sets << set;
        return sets;
    }

    void TestBody() override
    {
        launchDockedRightOfTheMiddle();
        if (HasFatalFailure())
            return;
        AppEnvironment& environment = *m_delegate->environment();
        // The Screenshots panel shows the session's controls, its speed picker among them.
        environment.screenshotSessionController()->setShowsSessionPanel(true);
        ToolPanelController& toolPanel = m_controller->toolPanelController();
        InteractivePanel* panel = toolPanel.panel();
        const auto toolWindow = std::uint32_t(panel->winId());
        std::string tested;

        for (const EdgeTool tool : allEdgeTools) {
            SCOPED_TRACE(rawValue(tool).toStdString());
            EdgeToolTile* opener = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (opener = tile(tool)) != nullptr; })) << "no tile";
            ASSERT_TRUE(m_client->clickMiddleOf(opener));
            ASSERT_TRUE(spinUntil([&] {
                return environment.expandedTool() == tool && m_client->inputFocus() == toolWindow && panel->isActiveWindow();
            })) << "the panel did not take the keyboard";
            // Loaded: a list that shows later is a stop between the control and its neighbour.
            EXPECT_TRUE(test::quiet());

            // The tools with segmented controls, and how many each shows with a choice (Controls' once
            // the appearance is read).
            const std::map<EdgeTool, qsizetype> shown{{EdgeTool::apps, 1},     {EdgeTool::screenshot, 2},
                                                      {EdgeTool::location, 1}, {EdgeTool::settings, 1},
                                                      {EdgeTool::controls, 1}};
            const qsizetype expected = shown.contains(tool) ? shown.at(tool) : 0;
            QList<QList<QAbstractButton*>> sets;
            if (expected > 0) {
                EXPECT_TRUE(spinUntil([&] { return (sets = segmentSets(panel)).size() == expected; }))
                    << sets.size() << " segmented controls with a choice, not " << expected;
            }
            for (const QList<QAbstractButton*>& set : std::as_const(sets)) {
                QAbstractButton* chosen = *std::ranges::find_if(set, &QAbstractButton::isChecked);
                SCOPED_TRACE("chosen \"" + chosen->text().toStdString() + "\"");
                const struct {
                    const char* name;
                    QList<std::uint32_t> keys;
                    int from;
                } entries[] = {{"Tab", {0xff09}, -1}, {"Shift+Tab", {0xffe1 /* Shift_L */, 0xff09}, +1}};
                for (const auto& entry : entries) {
                    SCOPED_TRACE(entry.name);
                    // The keyboard was last on an unchosen segment, which keeps the control's stop.
                    QAbstractButton* unchosen = set.front() == chosen ? set.back() : set.front();
                    unchosen->setFocus(Qt::OtherFocusReason);
                    ASSERT_TRUE(spinUntil([&] { return unchosen->hasFocus(); }));
                    // From the stop just outside the control, on the side the key comes from.
                    const QList<QWidget*> stops = TabPlace::stopsInReadingOrder(panel);
                    qsizetype first = stops.size();
                    qsizetype last = -1;
                    for (QAbstractButton* segment : set)
                        if (const qsizetype at = stops.indexOf(segment); at >= 0) {
                            first = std::min(first, at);
                            last = std::max(last, at);
                        }
                    ASSERT_GE(last, 0) << "the control is no stop";
                    const qsizetype at = entry.from < 0 ? first : last;
                    QWidget* neighbour = stops[(at + entry.from + stops.size()) % stops.size()];
                    neighbour->setFocus(Qt::OtherFocusReason);
                    ASSERT_TRUE(spinUntil([&] { return neighbour->hasFocus(); }));
                    ASSERT_TRUE(m_client->pressChord(entry.keys));
                    EXPECT_TRUE(spinUntil([&] { return chosen->hasFocus(); }))
                        << "from " << describeWidget(neighbour) << " the keyboard went to " << describeQtFocus();
                }
                tested += rawValue(tool).toStdString() + " \"" + chosen->text().toStdString() + "\"; ";
            }

            ASSERT_TRUE(m_client->pressChord({0xff1b /* Escape */}));
            ASSERT_TRUE(spinUntil([&] { return !shownBounds(panel); })) << "Escape left the panel open";
        }
        EXPECT_EQ(std::ranges::count(tested, ';'), 6) << "segmented controls tested: " << tested;
    }

    static std::string describeWidget(const QWidget* widget)
    {
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        return std::string(widget->metaObject()->className()) + " \""
            + (button && !button->text().isEmpty() ? button->text() : widget->accessibleName()).toStdString() + "\"";
    }
};

// Registered only in the copy that runs on the server, so a plain run never lists them.
[[maybe_unused]] const bool scenarioRegistered1 =
    test::registerCopyScenario<DockingScenario>(scenarioVariable, "PanelsWindowScenario", "DocksFollowsOpensAndHides");
[[maybe_unused]] const bool scenarioRegistered2 =
    test::registerCopyScenario<BareDesktopScenario>(scenarioVariable, "PanelsWindowScenario", "OnABareDesktop");
[[maybe_unused]] const bool scenarioRegistered3 =
    test::registerCopyScenario<PaletteScenario>(scenarioVariable, "PanelsWindowScenario", "PaletteOpensATool");
[[maybe_unused]] const bool scenarioRegistered4 =
    test::registerCopyScenario<KeyboardScenario>(scenarioVariable, "PanelsWindowScenario", "KeyboardPerTool");
[[maybe_unused]] const bool scenarioRegistered5 =
    test::registerCopyScenario<LateKeyboardScenario>(scenarioVariable, "PanelsWindowScenario", "LateKeyboard");
[[maybe_unused]] const bool scenarioRegistered6 =
    test::registerCopyScenario<HeaderTapScenario>(scenarioVariable, "PanelsWindowScenario", "HeaderTap");
[[maybe_unused]] const bool scenarioRegistered7 = test::registerCopyScenario<DialogScenario>(
    scenarioVariable, "PanelsWindowScenario", "DialogsGiveTheKeyboardBack");
[[maybe_unused]] const bool scenarioRegistered8 =
    test::registerCopyScenario<PanelTakenAwayScenario>(scenarioVariable, "PanelsWindowScenario", "PanelTakenAway");
[[maybe_unused]] const bool scenarioRegistered9 = test::registerCopyScenario<GalleryKeyboardScenario>(
    scenarioVariable, "PanelsWindowScenario", "GalleryGivesTheKeyboardBack");
[[maybe_unused]] const bool scenarioRegistered10 = test::registerCopyScenario<SegmentKeyboardScenario>(
    scenarioVariable, "PanelsWindowScenario", "SegmentsTakeTheKeyboardOnTheChosenOne");

} // namespace
} // namespace quorvel
