// Docking on a scaled desktop. The X server and its window manager speak in the screen's pixels, Qt in
// device-independent ones; a whole desktop is scaled, by QT_SCALE_FACTOR or by the resource database's
// Xft.dpi (what a desktop's large-text setting sets), the simulator-window stand-in with it. On a
// screen as large in Qt's pixels as the other window tests' one, the toolbar and its tool panel must
// stand beside the device window as at scale 1: the frames the window manager reports, divided by
// the scale, keep the same relation. The scenario runs in a copy of this program on the server, since
// this one draws off screen.

#include "ChildProcess.h"
#include "CopyScenario.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include "app/AppDelegate.h"
#include "attachment/WindowSnapshot.h"
#include "panels/EdgePanelController.h"
#include "platform/X11WindowList.h"
#include "toolbar/EdgeToolTile.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel {
namespace {

using test::ChildProcess;
using test::describe;
using test::spinUntil;

const char scaledScenarioVariable[] = "QUORVEL_SCALED_DOCKING_SCENARIO";

// MARK: the session: a large screen, scaled, with the stand-ins

class ScaledDockingTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test::XvfbSession::isXvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
    }

    void TearDown() override
    {
        m_standin.reset();
        m_session.stop();
    }

    // `screen` in the server's pixels; the scale as QT_SCALE_FACTOR or as the resource database.
    void dockOnScaledDesktop(const char* scenario, const QByteArray& screen, const QByteArray& scaleFactor,
                             const QByteArray& resources)
    {
        QMap<QByteArray, QByteArray> variables;
        if (!scaleFactor.isEmpty())
            variables["QT_SCALE_FACTOR"] = scaleFactor;
        m_session.startWithStandin(variables, screen);
        if (HasFatalFailure())
            return;
        m_session.simctl({"shutdown", QFile::encodeName(test::demo::pad)});
        if (!resources.isEmpty()) {
            test::XTestClient client(m_session.display());
            ASSERT_TRUE(client.isConnected());
            client.setResources(resources);
        }
        m_standin = m_session.startSimulatorWindow();
        ASSERT_TRUE(m_standin);
        m_session.runCopyOfThisProgram(scaledScenarioVariable, QByteArray("ScaledDockingScenario.") + scenario);
    }

    test::XvfbSession m_session;
    std::optional<ChildProcess> m_standin;
};

TEST_F(ScaledDockingTest, AtScaleFactor2TheToolbarDocksAsAtScale1)
{
    dockOnScaledDesktop("AtScaleFactor2", "2560x1600x24", "2", {});
}

// Xft.dpi set in the server's resource database, as `xrdb` sets it.
TEST_F(ScaledDockingTest, AtXftDpi144TheToolbarDocksAsAtScale1)
{
    dockOnScaledDesktop("AtXftDpi144", "1920x1200x24", {}, "Xft.dpi:\t144\n");
}

// MARK: the scenario, on the server's display

class ScaledDockingScenario : public testing::Test {
protected:
    explicit ScaledDockingScenario(double ratio) : m_ratio(ratio) { }

    void SetUp() override
    {
        // Frames as the window manager reports them, in the server's pixels: this list scales by no
        // screen of Qt's.
        m_server = std::make_unique<X11WindowList>(qgetenv("DISPLAY"), [] { return std::vector<ScreenScale>{}; });
        m_client = std::make_unique<test::XTestClient>(qgetenv("DISPLAY"));
        ASSERT_TRUE(m_server->isConnected() && m_client->isConnected()) << "no display";
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->devicePixelRatio(), m_ratio) << "Qt did not take the desktop's scale";
        const QRect geometry = screen->geometry();
        m_screen = Rect(geometry.x(), geometry.y(), geometry.width(), geometry.height());
        ASSERT_TRUE(spinUntil([&] { return (m_device = findDeviceWindow()) != 0; }))
            << "the stand-in shows no device window";
    }

    void TearDown() override
    {
        if (m_delegate)
            m_delegate->applicationWillTerminate();
        m_delegate.reset();
    }

    std::uint32_t findDeviceWindow()
    {
        for (const WindowListEntry& entry : m_server->allWindows().value_or(std::vector<WindowListEntry>{})) {
            if (entry.ownerBundleID == simulatorBundleID && entry.isOnScreen.value_or(false) && entry.bounds
                && entry.bounds->width() >= 150 * m_ratio && entry.bounds->height() >= 100 * m_ratio)
                return entry.windowNumber.value_or(0);
        }
        return 0;
    }

    // Where the window manager shows a window, in Qt's pixels: the server's divided by the scale (one
    // screen, its top-left at the origin); nothing while unmapped.
    std::optional<Rect> shown(std::uint32_t window)
    {
        const auto entry = m_server->describeWindow(window);
        if (!entry || !entry->isOnScreen.value_or(false) || !entry->bounds)
            return std::nullopt;
        const Rect& b = *entry->bounds;
        return Rect(b.minX() / m_ratio, b.minY() / m_ratio, b.width() / m_ratio, b.height() / m_ratio);
    }
    std::optional<Rect> shown(const QWidget* panel)
    {
        return panel->isVisible() ? shown(std::uint32_t(panel->winId())) : std::nullopt;
    }

    // Equal up to the rounding of a frame to whole pixels, Qt's and the server's.
    static bool near(double a, double b) { return std::abs(a - b) <= 1; }

    bool onScreen(const Rect& frame) const
    {
        return m_screen.minX() - 1 <= frame.minX() && frame.maxX() <= m_screen.maxX() + 1
            && m_screen.minY() - 1 <= frame.minY() && frame.maxY() <= m_screen.maxY() + 1;
    }

    // One frame beside the other with the gap, on either side.
    static bool beside(const Rect& frame, const Rect& other, double gap)
    {
        return near(frame.maxX() + gap, other.minX()) || near(other.maxX() + gap, frame.minX());
    }

    // The toolbar beside the device window with the presentation's gap, centred on it unless that
    // would reach past the screen, and on screen.
    ::testing::AssertionResult dockedBesideDevice()
    {
        const auto device = shown(m_device);
        const auto toolbar = shown(m_controller->panel());
        if (device && toolbar && beside(*toolbar, *device, m_controller->attachmentGap()) && onScreen(*toolbar)
            && (near(toolbar->midY(), device->midY()) || near(toolbar->minY(), m_screen.minY())
                || near(toolbar->maxY(), m_screen.maxY())))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "toolbar " << describe(toolbar) << " beside device " << describe(device)
                                             << " on the screen " << describe(m_screen);
    }

    // Moves the device window to a point of Qt's, in the server's pixels, and waits for the toolbar.
    ::testing::AssertionResult moveDeviceTo(double x, double y)
    {
        m_client->move(m_device, int(std::lround(x * m_ratio)), int(std::lround(y * m_ratio)));
        if (spinUntil([&] {
                const auto now = shown(m_device);
                return now && near(now->minX(), x) && dockedBesideDevice();
            }))
            return ::testing::AssertionSuccess();
        return dockedBesideDevice() << " after the move to (" << x << ", " << y << ")";
    }

    void TestBody() override
    {
        m_client->activate(m_device);
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(m_delegate->environment());
        m_controller = dynamic_cast<EdgePanelController*>(m_delegate->edgePanelController());
        ASSERT_TRUE(m_controller) << "the delegate made no edge panel controller";
        ASSERT_TRUE(spinUntil([&] { return bool(dockedBesideDevice()); })) << dockedBesideDevice().message();

        // Right of the screen's middle: the toolbar on the window's left, the Files panel outward of it.
        ASSERT_TRUE(moveDeviceTo(700, 60));
        EdgeToolTile* files = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            for (EdgeToolTile* tile : m_controller->panel()->findChildren<EdgeToolTile*>())
                if (tile->tool() == EdgeTool::files && tile->isVisible())
                    files = tile;
            return files != nullptr;
        })) << "no Files tile";
        QTest::mouseClick(files, Qt::LeftButton);
        ToolPanelController& toolPanel = m_controller->toolPanelController();
        ASSERT_TRUE(spinUntil([&] { return shown(toolPanel.panel()).has_value(); })) << "the tool panel did not show";
        const Rect toolbar = *shown(m_controller->panel());
        const Rect panel = *shown(toolPanel.panel());
        EXPECT_TRUE(near(toolbar.maxX() + m_controller->attachmentGap(), shown(m_device)->minX()))
            << describe(toolbar) << " left of " << describe(shown(m_device));
        EXPECT_TRUE(near(panel.maxX() + 8, toolbar.minX())) << describe(panel) << " beside " << describe(toolbar);
        EXPECT_TRUE(near(panel.width(), 280)) << describe(panel);
        EXPECT_TRUE(onScreen(panel)) << describe(panel);

        // Against the screen's left edge: no room left of the window, so both stand right of it.
        ASSERT_TRUE(moveDeviceTo(0, 60));
        ASSERT_TRUE(spinUntil([&] {
            const auto device = shown(m_device);
            const auto toolbarNow = shown(m_controller->panel());
            const auto panelNow = shown(toolPanel.panel());
            return device && toolbarNow && panelNow
                && near(toolbarNow->minX(), device->maxX() + m_controller->attachmentGap())
                && beside(*panelNow, *toolbarNow, 8) && onScreen(*panelNow);
        })) << "toolbar "
            << describe(shown(m_controller->panel())) << ", panel " << describe(shown(toolPanel.panel()))
            << " beside device " << describe(shown(m_device));
    }

    const double m_ratio;
    Rect m_screen;
    std::unique_ptr<X11WindowList> m_server;
    std::unique_ptr<test::XTestClient> m_client;
    std::unique_ptr<AppDelegate> m_delegate;
    EdgePanelController* m_controller = nullptr;
    std::uint32_t m_device = 0;
};

class AtScaleFactor2 : public ScaledDockingScenario {
public:
    AtScaleFactor2() : ScaledDockingScenario(2) { }
};

class AtXftDpi144 : public ScaledDockingScenario {
public:
    AtXftDpi144() : ScaledDockingScenario(1.5) { }
};

// Registered only in the copy that runs on the server, so a plain run never lists them.
[[maybe_unused]] const bool scaledScenarioRegistered1 =
    test::registerCopyScenario<AtScaleFactor2>(scaledScenarioVariable, "ScaledDockingScenario", "AtScaleFactor2");
[[maybe_unused]] const bool scaledScenarioRegistered2 =
    test::registerCopyScenario<AtXftDpi144>(scaledScenarioVariable, "ScaledDockingScenario", "AtXftDpi144");

} // namespace
} // namespace quorvel
