// The gallery window as the window manager treats it, on its own Xvfb server with openbox beside
// the simulator-window stand-in's phone. The test starts the server and runs the scenario in a
// second copy of this program on the server's display, since this one draws off screen.

#include "ChildProcess.h"
#include "CopyScenario.h"
#include "SelectionTestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include "../tools-screenshot-sessions/ScreenshotSessionTestSupport.h"

#include "tools/screenshot-sessions/ScreenshotSessionGalleryWindowController.h"

#include "attachment/CocoaFrame.h"
#include "platform/X11WindowList.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using test::ChildProcess;
using test::spinUntil;
using Window = ScreenshotSessionGalleryWindowController;

constexpr int waitLimit = test::windowWaitLimit;
// Names the variable that ties the two halves together: the test hands it to runCopyOfThisProgram,
// and scenarioRegistered uses the same name to decide whether the scenario exists in this process.
const char scenarioVariable[] = "QUORVEL_GALLERY_WINDOW_SCENARIO";
const QByteArray iPadUDID = test::demo::pad.toLatin1();
// Both galleries the scenario builds use this name, so the second one looks under the same
// defaults key as the first.
const QString autosaveName = QStringLiteral("QuorvelScreenshotSessionGallery");

TEST(GalleryWindowTest, PlacedBesideTheSimulatorAndWhereTheUserLeftItOnARealDisplay)
{
    if (!test::XvfbSession::isXvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
#if !defined(QUORVEL_SIMULATOR_WINDOW) || !defined(QUORVEL_STANDIN_XCRUN)
    FAIL() << "the stand-ins are not built";
#else
    test::XvfbSession session;
    session.startWithStandin();
    // A fatal failure inside startWithStandin only leaves that function, so it has to be asked for
    // here before the session is used.
    if (testing::Test::HasFatalFailure())
        return;
    // The demo set with only the phone booted: one device window.
    session.simctl({"shutdown", iPadUDID});
    // The filter matches the suite name given to registerCopyScenario at the end. The limit is
    // several times waitLimit because the scenario goes through many waits one after another.
    session.runCopyOfThisProgram(scenarioVariable, "GalleryWindowScenario.*", 6 * waitLimit);
#endif
}

// MARK: the scenario, on the server's display

#if defined(QUORVEL_SIMULATOR_WINDOW)

std::string describe(const Rect& r)
{
    return "(" + std::to_string(r.minX()) + ", " + std::to_string(r.minY()) + ", " + std::to_string(r.width()) + ", "
           + std::to_string(r.height()) + ")";
}

// Runs three stages in one test body because each starts from what the last one left: an open
// gallery at its automatic place, then a frame saved as the user's, then that saved frame replaced
// by an unusable one.
class GalleryPlacement : public testing::Test, public test::SelectionFixture {
public:
    void TestBody() override
    {
        // On another platform plugin the gallery would not be a window on the X server, and no
        // window manager would answer it.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        launch();
        m_windows = std::make_shared<X11WindowList>();
        ASSERT_TRUE(m_windows->isConnected());
        m_client = std::make_unique<test::XTestClient>(qgetenv("DISPLAY"));
        ASSERT_TRUE(m_client->isConnected());
        auto standin = ChildProcess::start({QUORVEL_SIMULATOR_WINDOW}, {});
        ASSERT_TRUE(standin);
        m_standin = std::move(*standin);
        ASSERT_TRUE(spinUntil([&] { return (m_device = findDevice()) != 0; })) << "no device window";

        m_controller = std::make_unique<ScreenshotSessionController>(
            *selection,
            ScreenshotSessionController::Services{
                .store = {.rootDirectory = folder.filePath(QStringLiteral("Sessions")), .captureLimit = 300,
                          .capacity = [](const QString&) { return std::optional<std::int64_t>(); }},
                .source = std::make_shared<test::FakeDisplaySource>(m_clock),
                .clock = std::make_shared<test::FakeSessionClock>(),
                .refreshDevices = [this]() -> QCoro::Task<void> { return discovery->refresh(); },
                .pacing = {}},
            *defaults);

        besideThePhoneOnTheSideWithRoom();
        // An ASSERT in a stage returns from that stage only. Without this check the next stage
        // would go on with a gallery in an unknown state.
        if (HasFatalFailure())
            return;
        theUsersFrameIsKept();
        if (HasFatalFailure())
            return;
        aFrameNoLongerUsableIsDropped();
        m_gallery.reset();
        m_standin.reset();
    }

private:
    // Takes the first on-screen window of the simulator's bundle ID that is at least 150 × 100,
    // which passes over smaller windows of the same owner. 0 means none yet, also when the list
    // could not be read.
    std::uint32_t findDevice()
    {
        for (const WindowListEntry& entry : m_windows->allWindows().value_or(std::vector<WindowListEntry>{}))
            if (entry.ownerBundleID == "com.apple.iphonesimulator" && entry.isOnScreen.value_or(false) && entry.bounds
                && entry.bounds->width() >= 150 && entry.bounds->height() >= 100)
                return *entry.windowNumber;
        return 0;
    }
    // The phone's frame in the Mac's coordinates, once it stands at the given spot.
    Rect moveDevice(int x, int y)
    {
        m_client->move(m_device, x, y);
        std::optional<Rect> bounds;
        // The window manager may shift the window for its borders and title bar, so the spot is
        // accepted within 12 across and 40 down. Callers get the measured frame, not the requested
        // one.
        EXPECT_TRUE(spinUntil([&] {
            const auto entry = m_windows->describeWindow(m_device);
            bounds = entry ? entry->bounds : std::nullopt;
            return bounds && std::abs(bounds->minX() - x) <= 12 && std::abs(bounds->minY() - y) <= 40;
        })) << "the phone did not move";
        // The comparison above uses X11's downward y. After this conversion y grows upward, so
        // maxY is the top edge in the stages' checks.
        return cocoaFrame(bounds.value_or(Rect::zero()));
    }
    // A failed read and a key that was never set both count as not placed by the user.
    bool userPlaced() const { return defaults->boolean(Window::userPlacedKey()).value_or(std::nullopt).value_or(false); }
    void showBeside(const Rect& device)
    {
        m_gallery->show({device}, ScreenArea::current(), true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_gallery->window()));
        // Frames are read only after settling, when the window manager has had its say about the
        // position.
        ASSERT_TRUE(spinUntil([&] { return !m_gallery->isSettling(); }));
    }
    void close()
    {
        // Only the window closes. The controller object stays, so the next showBeside reopens it
        // with what it remembers.
        m_gallery->window()->close();
        ASSERT_TRUE(spinUntil([&] { return !m_gallery->window()->isVisible(); }));
    }

    void besideThePhoneOnTheSideWithRoom()
    {
        m_gallery = std::make_unique<Window>(*m_controller, *defaults, autosaveName, Window::Options{.settleMilliseconds = 400});
        // Near the left edge: the gallery goes to its right, top-aligned with it.
        Rect device = moveDevice(40, 60);
        showBeside(device);
        if (HasFatalFailure())
            return;
        Rect frame = m_gallery->windowFrame();
        SCOPED_TRACE("phone " + describe(device) + ", gallery " + describe(frame));
        // The gap is 12, less 1 for rounding: with the phone's right edge at 340 the gallery may
        // start at 351 or further right.
        EXPECT_GE(frame.minX(), device.maxX() + 12 - 1);
        EXPECT_NEAR(frame.maxY(), device.maxY(), 2);
        EXPECT_EQ(frame.width(), 760);
        EXPECT_EQ(m_gallery->automaticFrame(), frame) << "the window manager's answer is still ours";
        EXPECT_FALSE(userPlaced());
        close();

        // Near the right edge: to its left.
        device = moveDevice(1280 - 300 - 40, 60);
        showBeside(device);
        frame = m_gallery->windowFrame();
        SCOPED_TRACE("phone " + describe(device) + ", gallery " + describe(frame));
        EXPECT_LE(frame.maxX(), device.minX() - 12 + 1);
        EXPECT_FALSE(frame.intersects(device));
        EXPECT_FALSE(userPlaced());
    }

    void theUsersFrameIsKept()
    {
        // The user drags it elsewhere: counted once it has settled.
        m_client->move(test::serverWindowOf(m_gallery->window()), 120, 90);
        // The move does not go through m_gallery, so the gallery has to notice by itself that its
        // window went somewhere it did not choose.
        ASSERT_TRUE(spinUntil([&] { return userPlaced(); })) << "the move was not taken as the user's";
        ASSERT_TRUE(spinUntil([&] { return !m_gallery->isSettling(); }));
        const Rect moved = m_gallery->windowFrame();
        EXPECT_EQ(defaults->string(Window::frameKey(autosaveName)).value_or(std::nullopt), Window::frameText(moved));
        close();
        if (HasFatalFailure())
            return;

        // The phone returns to where the first stage got an automatic place on its right. The
        // dragged spot overlaps the phone there, so an unchanged frame can only come from the
        // user's choice.
        const Rect device = moveDevice(40, 60);
        showBeside(device);
        EXPECT_EQ(m_gallery->windowFrame(), moved) << "moved " << describe(moved) << ", now "
                                                   << describe(m_gallery->windowFrame());
        close();
    }

    void aFrameNoLongerUsableIsDropped()
    {
        // A later launch with the frame saved on a screen that is gone.
        m_gallery.reset();
        // Written while no gallery exists, so the old one cannot overwrite it and the new one
        // finds it from the start. x 3000 lies far beyond the 1280 wide screen.
        defaults->setString(Window::frameKey(autosaveName), Window::frameText(Rect(3000, 200, 760, 628)));
        m_gallery = std::make_unique<Window>(*m_controller, *defaults, autosaveName, Window::Options{.settleMilliseconds = 400});
        const Rect device = moveDevice(40, 60);
        showBeside(device);
        const Rect frame = m_gallery->windowFrame();
        SCOPED_TRACE("phone " + describe(device) + ", gallery " + describe(frame));
        EXPECT_GE(frame.minX(), device.maxX() + 12 - 1);
        EXPECT_TRUE(isUsableWindowFrame(frame, ScreenArea::current()));
    }

    test::FakeSessionClock m_clock;
    std::shared_ptr<X11WindowList> m_windows;
    std::unique_ptr<test::XTestClient> m_client;
    std::optional<ChildProcess> m_standin;
    std::uint32_t m_device = 0;
    std::unique_ptr<ScreenshotSessionController> m_controller;
    // Declared after the controller it is built on, so it is destroyed first when a failed stage
    // returns early.
    std::unique_ptr<Window> m_gallery;
};

// Registered only in the copy that runs on the server, so a plain run never lists it.
[[maybe_unused]] const bool scenarioRegistered =
    test::registerCopyScenario<GalleryPlacement>(scenarioVariable, "GalleryWindowScenario", "Placement");

#endif

} // namespace
} // namespace quorvel
