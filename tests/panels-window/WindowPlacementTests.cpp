// Our windows beside the docked toolbar on small screens under openbox. On 1280 × 720 the consent
// window, the crash prompt and the About box each open inside the screen, clear of the toolbar that
// stays above every window, and can be moved, by a title bar or by dragging the window itself; a
// window shown before the toolbar moves out from under it once the toolbar docks there. (Every
// window of ours at scale 2 and on 800 × 600: EveryWindowTests.) The scenarios run in a copy of this
// program on its own Xvfb server.

#include "ChildProcess.h"
#include "CopyScenario.h"
#include "ScaledWindowList.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include "app/AppDelegate.h"
#include "app/StatusMenu.h"
#include "attachment/WindowSnapshot.h"
#include "panels/EdgePanelController.h"
#include "platform/X11WindowList.h"
#include "telemetry/AnalyticsFirstRunWindowController.h"
#include "telemetry/CrashReportPromptWindowController.h"
#include "telemetry/TelemetryDialog.h"
#include "ui-kit/WindowPlacement.h"

#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvel {
namespace {

using test::ChildProcess;
using test::spinUntil;

const char placementScenarioVariable[] = "QUORVEL_WINDOW_PLACEMENT_SCENARIO";
constexpr int smallScreenWidth = 1280;
constexpr int smallScreenHeight = 720;

class WindowPlacementTest : public testing::Test {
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

    void run(const char* scenario, const QByteArray& screen = "1280x720x24",
             const QMap<QByteArray, QByteArray>& variables = {})
    {
        m_session.startWithStandin(variables, screen);
        if (HasFatalFailure())
            return;
        m_session.simctl({"shutdown", QFile::encodeName(test::demo::pad)});
        m_standin = m_session.startSimulatorWindow();
        ASSERT_TRUE(m_standin);
        m_session.runCopyOfThisProgram(placementScenarioVariable, QByteArray("WindowPlacementScenario.") + scenario);
    }

    test::XvfbSession m_session;
    std::optional<ChildProcess> m_standin;
};

TEST_F(WindowPlacementTest, OurWindowsOpenInsideASmallScreenClearOfTheToolbarAndMove)
{
    run("BesideTheToolbar");
}

TEST_F(WindowPlacementTest, AWindowShownBeforeTheToolbarMovesOutFromUnderItWhenTheToolbarDocks)
{
    run("ToolbarDocksLater");
}

TEST_F(WindowPlacementTest, AWindowKeptAboveStaysAboveWhenItShowsAgainAtOnce)
{
    m_session.start({{"QT_QPA_PLATFORM", "xcb"}}, "800x600x24");
    if (HasFatalFailure())
        return;
    m_session.runCopyOfThisProgram(placementScenarioVariable, "WindowPlacementScenario.KeptAboveShownAgain");
}

// MARK: the scenarios, on the server's display

class WindowPlacementScenario : public testing::Test {
public:
    void SetUp() override
    {
        // Each failure reaches the report at once, even from a copy ended at its deadline.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        // Frames as the window manager reports them, in the server's pixels: this list scales by no
        // screen of Qt's; `shownBounds` divides by the scale.
        m_windowList = std::make_unique<X11WindowList>(qgetenv("DISPLAY"), [] { return std::vector<ScreenScale>{}; });
        m_client = std::make_unique<test::XTestClient>(qgetenv("DISPLAY"));
        ASSERT_TRUE(m_windowList->isConnected() && m_client->isConnected()) << "no display";
        ASSERT_TRUE(m_client->hasXTest()) << "the server has no XTEST";
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_TRUE(screen);
        m_ratio = screen->devicePixelRatio();
        const QRect geometry = screen->geometry();
        m_screen = Rect(geometry.x(), geometry.y(), geometry.width(), geometry.height());
        m_device = test::shownDeviceWindow(*m_windowList, m_ratio);
        ASSERT_NE(m_device, 0u) << "the stand-in shows no device window";
    }

    void TearDown() override
    {
        if (m_delegate)
            m_delegate->applicationWillTerminate();
        m_delegate.reset();
    }

    // Where the window server shows a window, its frame included, in Qt's pixels (y down); nothing
    // while unmapped.
    std::optional<Rect> shownBounds(std::uint32_t window) { return test::shownBoundsAtRatio(*m_windowList, window, m_ratio); }
    std::optional<Rect> shownBounds(const QWidget* window)
    {
        return window && window->isVisible() ? shownBounds(test::serverWindowOf(window)) : std::nullopt;
    }
    std::optional<Rect> toolbarBounds() { return shownBounds(m_controller->panel()); }

    // Inside the screen and clear of the toolbar, up to the rounding of the server's pixels.
    ::testing::AssertionResult insideAndClear(const std::optional<Rect>& frame)
    {
        const auto toolbar = toolbarBounds();
        if (!frame || !toolbar)
            return ::testing::AssertionFailure()
                << "not shown: " << test::describe(frame) << ", toolbar " << test::describe(toolbar);
        const Rect inner = frame->insetBy(0.5, 0.5);
        if (inner.intersection(m_screen) != inner)
            return ::testing::AssertionFailure() << test::describe(frame) << " outside the screen";
        if (inner.intersects(*toolbar))
            return ::testing::AssertionFailure()
                << test::describe(frame) << " under the toolbar at " << test::describe(toolbar);
        return ::testing::AssertionSuccess();
    }

    // Pressed at one point and moved towards another: the window manager takes the move over once
    // the press has reached the program, so the pointer keeps moving until `moved` holds.
    bool drag(QPoint from, QPoint to, const std::function<bool()>& moved)
    {
        if (!m_client->press(from.x(), from.y()))
            return false;
        // A little further each time, towards the end point.
        const QPoint way = to - from;
        int step = 0;
        const bool done = spinUntil([&] {
            step = std::min(step + 1, 20);
            const QPoint at = from + way * step / 20;
            m_client->moveTo(at.x(), at.y());
            return moved();
        });
        m_client->release();
        return done;
    }

    // Shown and framed by the window manager, then settled where the program put it: inside the
    // screen and clear of the toolbar.
    void expectPlaced(QWidget* window, const char* name)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(window);
        const auto id = test::serverWindowOf(window);
        ASSERT_TRUE(spinUntil([&] {
            return m_client->values(id, "_NET_FRAME_EXTENTS").size() == 4 && shownBounds(id);
        })) << "the window manager did not frame the window";
        EXPECT_TRUE(spinUntil([&] { return bool(insideAndClear(shownBounds(id))); }))
            << insideAndClear(shownBounds(id)).message();
    }

    // Placed, and movable: by its title bar where it has one, else by a drag on its background.
    void expectPlacedAndMovable(QWidget* window, const char* name)
    {
        expectPlaced(window, name);
        if (HasFatalFailure())
            return;
        SCOPED_TRACE(name);
        const auto id = test::serverWindowOf(window);
        const QList<std::uint32_t> extents = m_client->values(id, "_NET_FRAME_EXTENTS");
        if (extents[2] > extents[3])
            return; // a title bar, which openbox moves
        // Near the top left corner, inside the margin around the content.
        const QPoint background = m_client->onScreen(window, QPoint(6, 6)).value_or(QPoint(-1, -1));
        const Rect before = *shownBounds(id);
        EXPECT_TRUE(drag(background, background + QPoint(-40, 30), [&] {
            const auto now = shownBounds(id);
            return now && now->minX() < before.minX();
        })) << "neither a title bar nor a drag moves the window";
    }

    void launch()
    {
        m_client->activate(m_device);
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(m_delegate->environment());
        m_controller = dynamic_cast<EdgePanelController*>(m_delegate->edgePanelController());
        ASSERT_TRUE(m_controller);
    }

    // The device window's frame moved to a point of Qt's; the toolbar docked beside it.
    ::testing::AssertionResult moveDeviceTo(double x, double y)
    {
        m_client->move(m_device, int(std::lround(x * m_ratio)), int(std::lround(y * m_ratio)));
        if (spinUntil([&] {
                const auto device = shownBounds(m_device);
                const auto toolbar = toolbarBounds();
                return device && toolbar && std::abs(device->minX() - x) <= 1
                    && (std::abs(toolbar->maxX() + m_controller->attachmentGap() - device->minX()) <= 1
                        || std::abs(device->maxX() + m_controller->attachmentGap() - toolbar->minX()) <= 1);
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "toolbar " << test::describe(toolbarBounds()) << " beside device "
                                             << test::describe(shownBounds(m_device));
    }

    // The consent window with both questions, taller than a small screen.
    static std::unique_ptr<AnalyticsFirstRunWindowController> makeConsent()
    {
        return std::make_unique<AnalyticsFirstRunWindowController>(
            nullptr, nullptr,
            FirstRunRequest{.asksAnalytics = true, .asksCrashReports = true, .openPrivacyPage = {}, .onFinish = {}});
    }

protected:
    std::unique_ptr<X11WindowList> m_windowList;
    std::unique_ptr<test::XTestClient> m_client;
    std::unique_ptr<AppDelegate> m_delegate;
    EdgePanelController* m_controller = nullptr;
    std::uint32_t m_device = 0;
    double m_ratio = 1;
    Rect m_screen;
};

class BesideTheToolbar : public WindowPlacementScenario {
public:
    void TestBody() override
    {
        launch();
        if (HasFatalFailure())
            return;
        // The device window right of the middle: the toolbar, beside its left edge, stands where a
        // centred window would be.
        ASSERT_TRUE(moveDeviceTo(smallScreenWidth / 2 + 40, 40));
        const Rect middle(smallScreenWidth / 2 - 100, 0, 200, smallScreenHeight);
        ASSERT_TRUE(toolbarBounds()->intersects(middle)) << "the toolbar did not dock in the middle of the screen";

        const auto consent = makeConsent();
        consent->show();
        expectPlacedAndMovable(consent->window(), "consent window");
        if (consent->window()) {
            // What does not fit scrolls.
            EXPECT_GT(consent->window()->scrollArea()->verticalScrollBar()->maximum(), 0);
            consent->window()->hide();
        }

        // The crash prompt, its report shown.
        PendingCrashReport report;
        report.crashDate = QDateTime::currentDateTimeUtc();
        TelemetryDialog prompt(QStringLiteral("Quorvel Quit Unexpectedly"));
        auto* view = new CrashReportPromptView(report, [](bool) {}, [] {}, &prompt);
        prompt.setContent(view);
        view->showReportButton()->click();
        prompt.present();
        expectPlacedAndMovable(&prompt, "crash prompt");
        prompt.hide();

        // The About box.
        m_delegate->perform(StatusMenuCommand::showAbout);
        expectPlacedAndMovable(m_delegate->aboutPanel(), "About box");
    }
};

// The consent window comes up at launch while the toolbar has not docked yet: centred, where the
// toolbar then docks. Once the toolbar shows there, the window stands beside it.
class ToolbarDocksLater : public WindowPlacementScenario {
public:
    void TestBody() override
    {
        // The device window right of the middle: the toolbar will dock where the window is centred.
        m_client->move(m_device, smallScreenWidth / 2 + 40, 40);
        ASSERT_TRUE(spinUntil([&] {
            const auto device = shownBounds(m_device);
            return device && device->minX() == smallScreenWidth / 2 + 40;
        }));
        const auto consent = makeConsent();
        consent->show();
        ASSERT_TRUE(consent->window());
        const auto id = test::serverWindowOf(consent->window());
        ASSERT_TRUE(spinUntil([&] { return shownBounds(id).has_value(); })) << "the consent window did not show";
        const Rect before = *shownBounds(id);

        launch();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(spinUntil([&] {
            const auto toolbar = toolbarBounds();
            return toolbar && toolbar->maxX() + m_controller->attachmentGap() == smallScreenWidth / 2 + 40;
        })) << "the toolbar did not dock";
        ASSERT_TRUE(toolbarBounds()->intersects(before)) << "the toolbar docked away from the window";
        expectPlaced(consent->window(), "consent window");
    }
};

// A window of ours kept above a panel, hidden and shown again at once, as a gallery the user closes
// and opens again, many times over: openbox taking it while still letting go of its last showing
// drops the state it is mapped with, and on the way puts it at the corner of a new frame, which Qt
// may take for its place. Each time it stands above the panel, where it was.
class KeptAboveShownAgain : public testing::Test {
public:
    void TestBody() override
    {
        test::XTestClient client(qgetenv("DISPLAY"));
        ASSERT_TRUE(client.isConnected()) << "no display";
        const xcb_atom_t above = client.atom("_NET_WM_STATE_ABOVE");
        WindowPlacement::keepWindowsClearOf(nullptr);
        QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        panel.setGeometry(100, 0, 300, 300);
        panel.show();
        QWidget window;
        window.setWindowTitle(QStringLiteral("Kept above"));
        window.setGeometry(150, 25, 300, 200);
        window.show();
        const auto stacking = [&] { return client.values(client.root(), "_NET_CLIENT_LIST_STACKING"); };
        ASSERT_TRUE(spinUntil([&] {
            return stacking().contains(test::serverWindowOf(&window)) && window.frameGeometry() != window.geometry();
        })) << "the window was not framed";
        // Near the screen's top, where a title bar's height more would seem past it.
        const QRect placed = window.frameGeometry();
        WindowPlacement::setKeptAbove(&window, true);
        for (int showing = 0; showing < 24; ++showing) {
            SCOPED_TRACE(showing);
            if (showing > 0) {
                window.hide();
                window.show();
            }
            const auto keptAbove = [&] {
                const std::uint32_t id = test::serverWindowOf(&window);
                const QList<std::uint32_t> order = stacking();
                return order.contains(id) && client.values(id, "_NET_WM_STATE").contains(above)
                    && order.indexOf(id) > order.indexOf(test::serverWindowOf(&panel));
            };
            EXPECT_TRUE(spinUntil(keptAbove))
                << "the window does not stand above the panel; the window manager "
                << (stacking().contains(test::serverWindowOf(&window)) ? "has" : "does not have") << " it, its state: "
                << client.values(test::serverWindowOf(&window), "_NET_WM_STATE").size() << " atoms";
            EXPECT_TRUE(spinUntil([&] { return window.frameGeometry() == placed; }))
                << "the window moved as it showed again, to " << window.frameGeometry().x() << ","
                << window.frameGeometry().y() << " from " << placed.x() << "," << placed.y();
            // Each later showing would only wait as long again.
            if (HasFailure())
                return;
        }
    }
};

// Registered only in the copy that runs on the server, so a plain run never lists them.
[[maybe_unused]] const bool placementScenarioRegistered1 = test::registerCopyScenario<BesideTheToolbar>(
    placementScenarioVariable, "WindowPlacementScenario", "BesideTheToolbar");
[[maybe_unused]] const bool placementScenarioRegistered2 = test::registerCopyScenario<ToolbarDocksLater>(
    placementScenarioVariable, "WindowPlacementScenario", "ToolbarDocksLater");
[[maybe_unused]] const bool placementScenarioRegistered3 = test::registerCopyScenario<KeptAboveShownAgain>(
    placementScenarioVariable, "WindowPlacementScenario", "KeptAboveShownAgain");

} // namespace
} // namespace quorvel
