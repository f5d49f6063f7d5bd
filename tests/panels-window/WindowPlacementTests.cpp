// Our windows beside the docked toolbar on a small screen (1280 × 720) under openbox: the consent
// window, the crash prompt and the About box each open inside the screen, clear of the toolbar that
// stays above every window, and can be moved, by a title bar or by dragging the window itself. The
// scenario runs in a copy of this program on its own Xvfb server.

#include "ChildProcess.h"
#include "CopyScenario.h"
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

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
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
        m_session.startWithStandin({}, "1280x720x24");
        if (HasFatalFailure())
            return;
        m_session.simctl({"shutdown", QFile::encodeName(test::demo::pad)});
        m_standin = m_session.startSimulatorWindow();
        ASSERT_TRUE(m_standin);
    }

    void TearDown() override
    {
        m_standin.reset();
        m_session.stop();
    }

    test::XvfbSession m_session;
    std::optional<ChildProcess> m_standin;
};

TEST_F(WindowPlacementTest, OurWindowsOpenInsideASmallScreenClearOfTheToolbarAndMove)
{
    m_session.runCopyOfThisProgram(placementScenarioVariable, "WindowPlacementScenario.BesideTheToolbar");
}

// MARK: the scenario, on the server's display

class WindowPlacementScenario : public testing::Test {
public:
    void SetUp() override
    {
        // Each failure reaches the report at once, even from a copy ended at its deadline.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        m_windowList = std::make_unique<X11WindowList>();
        m_client = std::make_unique<test::XTestClient>(qgetenv("DISPLAY"));
        ASSERT_TRUE(m_windowList->isConnected() && m_client->isConnected()) << "no display";
        ASSERT_TRUE(m_client->hasXTest()) << "the server has no XTEST";
        ASSERT_TRUE(spinUntil([&] {
            for (const WindowListEntry& entry : m_windowList->allWindows().value_or(std::vector<WindowListEntry>{})) {
                if (entry.ownerBundleID == simulatorBundleID && entry.isOnScreen.value_or(false) && entry.bounds
                    && entry.bounds->width() >= 150 && entry.bounds->height() >= 100)
                    m_device = entry.windowNumber.value_or(0);
            }
            return m_device != 0;
        })) << "the stand-in shows no device window";
    }

    void TearDown() override
    {
        if (m_delegate)
            m_delegate->applicationWillTerminate();
        m_delegate.reset();
    }

    // Where the window server shows a window, its frame included (y down); nothing while unmapped.
    std::optional<Rect> shownBounds(std::uint32_t window)
    {
        const auto entry = m_windowList->describeWindow(window);
        if (!entry || !entry->isOnScreen.value_or(false))
            return std::nullopt;
        return entry->bounds;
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

    // Shown, framed by the window manager, inside the screen, clear of the toolbar, and movable:
    // by its title bar where it has one, else by a drag on its background.
    void expectPlacedAndMovable(QWidget* window, const char* name)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(window);
        const auto id = std::uint32_t(window->winId());
        QList<std::uint32_t> extents;
        ASSERT_TRUE(spinUntil([&] {
            return (extents = m_client->values(id, "_NET_FRAME_EXTENTS")).size() == 4 && shownBounds(id);
        })) << "the window manager did not frame the window";
        // Settled where the program put it.
        std::optional<Rect> frame;
        ASSERT_TRUE(spinUntil([&] {
            const auto now = shownBounds(id);
            const bool same = now && now == frame;
            frame = now;
            return same;
        }));
        const Rect screen(0, 0, smallScreenWidth, smallScreenHeight);
        EXPECT_EQ(frame->intersection(screen), *frame) << "outside the screen: " << test::describe(frame);
        const Rect toolbar = *shownBounds(std::uint32_t(m_controller->panel()->winId()));
        EXPECT_FALSE(frame->intersects(toolbar))
            << test::describe(frame) << " under the toolbar at " << test::describe(toolbar);

        if (extents[2] > extents[3])
            return; // a title bar, which openbox moves
        // Near the top left corner, inside the margin around the content.
        const QPoint background = window->mapToGlobal(QPoint(6, 6));
        const Rect before = *frame;
        EXPECT_TRUE(drag(background, background + QPoint(-40, 30), [&] {
            const auto now = shownBounds(id);
            return now && now->minX() < before.minX();
        })) << "neither a title bar nor a drag moves the window";
    }

    void TestBody() override
    {
        m_client->activate(m_device);
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(m_delegate->environment());
        m_controller = dynamic_cast<EdgePanelController*>(m_delegate->edgePanelController());
        ASSERT_TRUE(m_controller);
        // The device window right of the middle: the toolbar, beside its left edge, stands where a
        // centred window would be.
        m_client->move(m_device, smallScreenWidth / 2 + 40, 40);
        const Rect middle(smallScreenWidth / 2 - 100, 0, 200, smallScreenHeight);
        ASSERT_TRUE(spinUntil([&] {
            const auto toolbar = shownBounds(std::uint32_t(m_controller->panel()->winId()));
            const auto device = shownBounds(m_device);
            return toolbar && device && device->minX() == smallScreenWidth / 2 + 40 && toolbar->intersects(middle);
        })) << "the toolbar did not dock in the middle of the screen";

        // The consent window with both questions, taller than the screen.
        AnalyticsFirstRunWindowController consent(nullptr, nullptr,
                                                  FirstRunRequest{.asksAnalytics = true, .asksCrashReports = true, .openPrivacyPage = {}, .onFinish = {}});
        consent.show();
        expectPlacedAndMovable(consent.window(), "consent window");
        if (consent.window()) {
            // What does not fit scrolls.
            EXPECT_GT(consent.window()->scrollArea()->verticalScrollBar()->maximum(), 0);
            consent.window()->hide();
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

private:
    std::unique_ptr<X11WindowList> m_windowList;
    std::unique_ptr<test::XTestClient> m_client;
    std::unique_ptr<AppDelegate> m_delegate;
    EdgePanelController* m_controller = nullptr;
    std::uint32_t m_device = 0;
};

// Registered only in the copy that runs on the server, so a plain run never lists it.
[[maybe_unused]] const bool placementScenarioRegistered = test::registerCopyScenario<WindowPlacementScenario>(
    placementScenarioVariable, "WindowPlacementScenario", "BesideTheToolbar");

} // namespace
} // namespace quorvel
