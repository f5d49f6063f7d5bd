// The toolbar and its tool panel on openbox's desktops: they belong to every desktop, stay out of
// the taskbar and the pager, go along with a device window that is on every desktop too, and leave
// and come back with a device window that leaves the desktop shown and returns. As in the
// other window tests the scenario runs in a copy of this program on the test's own Xvfb server.

#include "CopyScenario.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include "app/AppDelegate.h"
#include "attachment/WindowSnapshot.h"
#include "panels/EdgePanelController.h"
#include "platform/X11WindowList.h"
#include "toolbar/EdgeToolTile.h"

#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <array>
#include <sstream>
#include <string>

namespace quorvel {
namespace {

using test::spinUntil;

const char everyDesktopVariable[] = "QUORVEL_EVERY_DESKTOP_SCENARIO";
constexpr std::uint32_t everyDesktop = 0xFFFFFFFF;

using EveryDesktopTest = test::PhoneWindowTest;

TEST_F(EveryDesktopTest, ThePanelsShowOnEveryDesktopBesideASimulatorWindowThatDoesToo)
{
    m_session.runCopyOfThisProgram(everyDesktopVariable, "EveryDesktopScenario.PanelsOnEveryDesktop");
}

// What a pager does: the number of desktops, the desktop shown, and the desktop of a window.
class Pager {
public:
    explicit Pager(test::XTestClient& client, const QByteArray& display) : m_client(client)
    {
        m_connection = xcb_connect(display.constData(), nullptr);
        if (!xcb_connection_has_error(m_connection))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~Pager() { xcb_disconnect(m_connection); }
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    void setDesktopCount(std::uint32_t count) { send(m_root, "_NET_NUMBER_OF_DESKTOPS", {count}); }
    void showDesktop(std::uint32_t index) { send(m_root, "_NET_CURRENT_DESKTOP", {index}); }
    // 0xFFFFFFFF: every desktop.
    void moveToDesktop(std::uint32_t window, std::uint32_t index) { send(window, "_NET_WM_DESKTOP", {index, 2}); }

    std::optional<std::uint32_t> rootValue(const char* name) { return first(m_root, name); }
    std::optional<std::uint32_t> first(std::uint32_t window, const char* name)
    {
        const QList<std::uint32_t> values = m_client.values(window, name);
        return values.isEmpty() ? std::nullopt : std::optional(values.front());
    }
    // The window manager names the hint among those it supports (_NET_SUPPORTED).
    bool supports(const char* name) { return m_client.values(m_root, "_NET_SUPPORTED").contains(m_client.atom(name)); }
    // The window's _NET_WM_STATE holds each of the states.
    bool hasStates(std::uint32_t window, std::initializer_list<const char*> names)
    {
        const QList<std::uint32_t> states = m_client.values(window, "_NET_WM_STATE");
        for (const char* name : names) {
            if (!states.contains(m_client.atom(name)))
                return false;
        }
        return true;
    }

private:
    void send(std::uint32_t window, const char* type, std::array<std::uint32_t, 2> data)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_client.atom(type);
        event.data.data32[0] = data[0];
        event.data.data32[1] = data[1];
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

    test::XTestClient& m_client;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

class EveryDesktopScenario : public testing::Test {
protected:
    void SetUp() override
    {
        m_windowList = std::make_unique<X11WindowList>();
        m_client = std::make_unique<test::XTestClient>(qgetenv("DISPLAY"));
        ASSERT_TRUE(m_windowList->isConnected() && m_client->isConnected()) << "no display";
        m_pager = std::make_unique<Pager>(*m_client, qgetenv("DISPLAY"));
        ASSERT_TRUE(spinUntil([&] { return (m_device = deviceWindow()) != 0; }))
            << "the stand-in shows no device window";
    }

    void TearDown() override
    {
        if (m_delegate)
            m_delegate->applicationWillTerminate();
        m_delegate.reset();
    }

    std::uint32_t deviceWindow()
    {
        for (const WindowListEntry& entry : m_windowList->allWindows().value_or(std::vector<WindowListEntry>{})) {
            if (entry.ownerBundleID == simulatorBundleID && entry.isOnScreen.value_or(false) && entry.bounds
                && entry.bounds->width() >= 150 && entry.bounds->height() >= 100)
                return entry.windowNumber.value_or(0);
        }
        return 0;
    }

    std::optional<Rect> shownBounds(std::uint32_t window)
    {
        const auto entry = m_windowList->describeWindow(window);
        if (!entry || !entry->isOnScreen.value_or(false))
            return std::nullopt;
        return entry->bounds;
    }
    // Shown by the window server, whatever Qt believes.
    bool isShown(const QWidget* panel) { return shownBounds(std::uint32_t(panel->winId())).has_value(); }

    bool dockedBesideDevice()
    {
        const auto device = shownBounds(m_device);
        const auto toolbar = shownBounds(std::uint32_t(m_controller->panel()->winId()));
        if (!device || !toolbar)
            return false;
        const double gap = m_controller->attachmentGap();
        return toolbar->maxX() + gap == device->minX() || toolbar->minX() == device->maxX() + gap;
    }

    // On every desktop and in neither the taskbar nor the pager, as the window manager has it.
    ::testing::AssertionResult onEveryDesktop(const QWidget* panel)
    {
        const auto window = std::uint32_t(panel->winId());
        const auto desktop = m_pager->first(window, "_NET_WM_DESKTOP");
        // A window manager without the sticky state (openbox) says "every desktop" by the desktop alone.
        const bool sticky = !m_pager->supports("_NET_WM_STATE_STICKY")
            || m_pager->hasStates(window, {"_NET_WM_STATE_STICKY"});
        if (desktop == everyDesktop && sticky
            && m_pager->hasStates(window, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}))
            return ::testing::AssertionSuccess();
        std::ostringstream states;
        for (const std::uint32_t atom : m_client->values(window, "_NET_WM_STATE"))
            states << " " << atom;
        return ::testing::AssertionFailure() << "desktop " << desktop.value_or(0) << std::hex << ", states" << states.str();
    }

    std::unique_ptr<X11WindowList> m_windowList;
    std::unique_ptr<test::XTestClient> m_client;
    std::unique_ptr<Pager> m_pager;
    std::unique_ptr<AppDelegate> m_delegate;
    EdgePanelController* m_controller = nullptr;
    std::uint32_t m_device = 0;
};

class PanelsOnEveryDesktop : public EveryDesktopScenario {
public:
    void TestBody() override
    {
        m_pager->setDesktopCount(2);
        ASSERT_TRUE(spinUntil([&] { return m_pager->rootValue("_NET_NUMBER_OF_DESKTOPS") == 2u; }))
            << "openbox kept " << m_pager->rootValue("_NET_NUMBER_OF_DESKTOPS").value_or(0) << " desktops";
        m_client->activate(m_device);
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        m_controller = dynamic_cast<EdgePanelController*>(m_delegate->edgePanelController());
        ASSERT_TRUE(m_controller) << "the delegate made no edge panel controller";
        ASSERT_TRUE(spinUntil([&] { return dockedBesideDevice(); })) << "the toolbar did not dock";
        QWidget* toolbar = m_controller->panel();
        EXPECT_TRUE(spinUntil([&] { return bool(onEveryDesktop(toolbar)); })) << onEveryDesktop(toolbar).message();

        // The tool panel as well.
        EdgeToolTile* files = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            for (EdgeToolTile* tile : toolbar->findChildren<EdgeToolTile*>()) {
                if (tile->tool() == EdgeTool::files && tile->isVisible())
                    files = tile;
            }
            return files != nullptr;
        })) << "no Files tile";
        QTest::mouseClick(files, Qt::LeftButton);
        QWidget* toolPanel = m_controller->toolPanelController().panel();
        ASSERT_TRUE(spinUntil([&] { return isShown(toolPanel); })) << "the tool panel did not show";
        EXPECT_TRUE(spinUntil([&] { return bool(onEveryDesktop(toolPanel)); })) << onEveryDesktop(toolPanel).message();

        // The device window on every desktop: the panels go along to the next desktop.
        m_pager->moveToDesktop(m_device, everyDesktop);
        ASSERT_TRUE(spinUntil([&] { return m_pager->first(m_device, "_NET_WM_DESKTOP") == everyDesktop; }));
        m_pager->showDesktop(1);
        ASSERT_TRUE(spinUntil([&] { return m_pager->rootValue("_NET_CURRENT_DESKTOP") == 1u; }));
        EXPECT_TRUE(spinUntil([&] { return dockedBesideDevice() && isShown(toolPanel); }))
            << "on desktop 1 the toolbar is " << (isShown(toolbar) ? "shown" : "not shown") << " and the tool panel "
            << (isShown(toolPanel) ? "shown" : "not shown");

        EXPECT_TRUE(onEveryDesktop(toolbar)) << onEveryDesktop(toolbar).message();

        // The device window leaves the desktop shown and comes back to it, with no change of
        // desktop to wake anything: the panels go and come back with it, on either desktop.
        const auto panels = [&] {
            return std::string("the toolbar is ") + (isShown(toolbar) ? "shown" : "not shown") + " and the tool panel "
                + (isShown(toolPanel) ? "shown" : "not shown");
        };
        const auto awayAndBack = [&](std::uint32_t away, std::uint32_t back, const char* what) {
            SCOPED_TRACE(what);
            m_pager->moveToDesktop(m_device, away);
            ASSERT_TRUE(spinUntil([&] { return !shownBounds(m_device); })) << "the device window stayed";
            EXPECT_TRUE(spinUntil([&] { return !isShown(toolbar) && !isShown(toolPanel); })) << panels();
            m_pager->moveToDesktop(m_device, back);
            ASSERT_TRUE(spinUntil([&] { return shownBounds(m_device).has_value(); })) << "the device window is away";
            EXPECT_TRUE(spinUntil([&] { return dockedBesideDevice() && isShown(toolPanel); })) << panels();
        };
        awayAndBack(0, everyDesktop, "on desktop 1, away to desktop 0 and back to every desktop");
        m_pager->moveToDesktop(m_device, 0);
        m_pager->showDesktop(0);
        ASSERT_TRUE(spinUntil([&] { return m_pager->rootValue("_NET_CURRENT_DESKTOP") == 0u; }));
        EXPECT_TRUE(spinUntil([&] { return dockedBesideDevice() && isShown(toolPanel); }))
            << "back on desktop 0 " << panels();
        awayAndBack(1, 0, "on desktop 0, away to desktop 1 and back to desktop 0");
    }
};

[[maybe_unused]] const bool everyDesktopRegistered =
    test::registerCopyScenario<PanelsOnEveryDesktop>(everyDesktopVariable, "EveryDesktopScenario", "PanelsOnEveryDesktop");

} // namespace
} // namespace quorvel
