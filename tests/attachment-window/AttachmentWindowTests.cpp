// The tracker against real windows: its own Xvfb server with openbox, the simulator-window stand-in
// showing the stand-in's demo device, and window moves, activations and minimising sent the way a
// pager sends them. Every wait polls for what it needs until the shared deadline.

#include "ChildProcess.h"
#include "DistantXServer.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include "app/AppEnvironment.h"
#include "app/StatusMenu.h"
#include "attachment/AttachmentTracker.h"
#include "attachment/CocoaFrame.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>

namespace quorvel {
namespace {

using test::ChildProcess;
using test::spinUntil;

constexpr double screenHeight = 800;
const QByteArray iPadUDID = test::demo::pad.toLatin1();

Rect flip(const Rect& rect)
{
    return cocoaFrame(rect, screenHeight);
}

std::string describe(const AttachmentState& state)
{
    std::ostringstream out;
    if (const auto* hidden = state.as<AttachmentState::Hidden>()) {
        out << "hidden(" << int(hidden->reason) << ")";
    } else {
        const auto* attached = state.as<AttachmentState::Attached>();
        const Rect& f = attached->target.frame;
        out << "attached(" << rawValue(attached->target.kind).toStdString() << " pid " << attached->target.ownerPID
            << " window " << attached->target.windowID << " " << attached->target.ownerName.toStdString() << " ("
            << f.origin.x << ", " << f.origin.y << ", " << f.size.width << ", " << f.size.height << "), reason "
            << int(attached->reason) << ")";
    }
    return out.str();
}

// What other programs do to their windows on a busy desktop, from a connection of their own: change
// a title, bring a window forward without activating it, and a pager's change of desktop.
class OtherPrograms {
public:
    explicit OtherPrograms(const QByteArray& display)
    {
        m_connection = xcb_connect(display.constData(), nullptr);
        if (!xcb_connection_has_error(m_connection))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherPrograms() { xcb_disconnect(m_connection); }
    OtherPrograms(const OtherPrograms&) = delete;
    OtherPrograms& operator=(const OtherPrograms&) = delete;

    void retitle(std::uint32_t window, const QByteArray& title)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            std::uint32_t(title.size()), title.constData());
        xcb_flush(m_connection);
    }
    void move(std::uint32_t window, int x, int y)
    {
        const std::uint32_t position[] = {std::uint32_t(x), std::uint32_t(y)};
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
        xcb_flush(m_connection);
    }
    // Returns once the server has done everything asked before.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    // Hears from now on of the moves of the frames around the windows. A reparenting window manager
    // moves the frame, the root's child; the window inside keeps its place in the frame, so its own
    // events say nothing of such a move.
    void watchFrames(const std::vector<std::uint32_t>& windows)
    {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        for (const std::uint32_t window : windows)
            xcb_change_window_attributes(m_connection, topLevel(window), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    // Waits on this connection's events until the condition holds or the shared deadline passes, with
    // no event of this process run meanwhile. The condition is looked at again after each event.
    bool waitForEvents(const std::function<bool()>& condition)
    {
        const QDeadlineTimer deadline(test::hangDeadlineMs());
        pollfd socket{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        for (;;) {
            discardEvents();
            if (condition())
                return true;
            // The condition's own round trips may have brought events in: those wait in xcb's queue,
            // not in the socket, and poll() would not see them.
            if (discardEvents())
                continue;
            if (deadline.hasExpired() || xcb_connection_has_error(m_connection))
                return false;
            if (::poll(&socket, 1, int(deadline.remainingTime())) < 0 && errno != EINTR)
                return false;
        }
    }
    // Where the window manager has put the frame around the window, in the server's pixels.
    std::optional<std::pair<int, int>> frameOrigin(std::uint32_t window)
    {
        const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
        const xcb_get_property_cookie_t extentsCookie = xcb_get_property(
            m_connection, 0, window, atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE), XCB_ATOM_CARDINAL, 0, 4);
        std::free(atom);
        const xcb_translate_coordinates_cookie_t positionCookie =
            xcb_translate_coordinates(m_connection, window, m_root, 0, 0);
        xcb_get_property_reply_t* extents = xcb_get_property_reply(m_connection, extentsCookie, nullptr);
        xcb_translate_coordinates_reply_t* position =
            xcb_translate_coordinates_reply(m_connection, positionCookie, nullptr);
        std::optional<std::pair<int, int>> origin;
        if (position && extents && extents->format == 32 && xcb_get_property_value_length(extents) >= 16) {
            const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(extents));
            origin = std::pair(position->dst_x - int(sides[0]), position->dst_y - int(sides[2]));
        }
        std::free(extents);
        std::free(position);
        return origin;
    }
    void raise(std::uint32_t window)
    {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(m_connection);
    }
    void showDesktop(std::uint32_t index)
    {
        const char name[] = "_NET_CURRENT_DESKTOP";
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_root;
        event.type = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        event.data.data32[0] = index;
        std::free(reply);
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

private:
    // The window's ancestor that is the root's child: its frame, once a window manager has put one
    // around it.
    xcb_window_t topLevel(xcb_window_t window)
    {
        for (;;) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
            const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
            std::free(tree);
            if (parent == XCB_WINDOW_NONE || parent == m_root)
                return window;
            window = parent;
        }
    }
    // Takes the events that came; whether there were any.
    bool discardEvents()
    {
        bool any = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            std::free(event);
            any = true;
        }
        return any;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

class AttachmentWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test::XvfbSession::isXvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
#if !defined(QUORVEL_SIMULATOR_WINDOW) || !defined(QUORVEL_STANDIN_XCRUN)
        FAIL() << "the stand-ins are not built";
#else
        m_session.startWithStandin();
        if (HasFatalFailure())
            return;

        // The demo set with only the iPhone booted: one device window.
        m_session.simctl({"shutdown", iPadUDID});

        m_windowList = std::make_shared<X11WindowList>(m_session.display());
        ASSERT_TRUE(m_windowList->isConnected()) << "cannot connect to " << m_session.display().toStdString();
        m_client = std::make_unique<test::XTestClient>(m_session.display());
        ASSERT_TRUE(m_client->isConnected());
#endif
    }

    void TearDown() override
    {
        // The tracker and the connections go before the server.
        m_tracker.reset();
        m_windowList.reset();
        m_client.reset();
        m_hubStandin.reset();
        m_standin.reset();
        m_session.stop();
    }

    // The first shown window of the identity that passes the size rule (or fails it, for small ones).
    std::optional<WindowListEntry> findWindow(const QString& identity, bool large)
    {
        for (const WindowListEntry& entry : m_windowList->allWindows().value_or(std::vector<WindowListEntry>{})) {
            if (entry.ownerBundleID != identity || !entry.isOnScreen.value_or(false) || !entry.bounds)
                continue;
            const bool isLarge = entry.bounds->width() >= 150 && entry.bounds->height() >= 100;
            if (isLarge == large)
                return entry;
        }
        return std::nullopt;
    }

    std::uint32_t waitForWindow(const QString& identity, bool large)
    {
        std::optional<WindowListEntry> found;
        EXPECT_TRUE(spinUntil([&] { return (found = findWindow(identity, large)).has_value(); }))
            << "no window of " << identity.toStdString();
        return found ? *found->windowNumber : 0;
    }

    std::optional<Rect> boundsOf(std::uint32_t window)
    {
        const auto entry = m_windowList->describeWindow(window);
        return entry ? entry->bounds : std::nullopt;
    }

    void startSimulatorWindows()
    {
#ifdef QUORVEL_SIMULATOR_WINDOW
        auto environment = m_session.environment;
        environment["QT_QPA_PLATFORM"] = "xcb";
        auto standin = ChildProcess::start({QUORVEL_SIMULATOR_WINDOW}, environment);
        ASSERT_TRUE(standin);
        m_standin = std::move(*standin);
        m_deviceWindow = waitForWindow(simulatorBundleID, true);
        m_controlWindow = waitForWindow(simulatorBundleID, false);
        ASSERT_NE(m_deviceWindow, 0u);
        ASSERT_NE(m_controlWindow, 0u);
#endif
    }

    void startTracker()
    {
        m_tracker = std::make_unique<AttachmentTracker>(AttachmentTrackerDependencies::x11(m_windowList, flip));
        QObject::connect(m_tracker.get(), &AttachmentTracking::stateChanged, [this] { ++m_changes; });
        QObject::connect(m_tracker.get(), &AttachmentTracking::liveTargetFrameChanged, [this] { ++m_geometryChanges; });
        m_tracker->start();
    }

    // Waits until the tracker publishes the state; the expectation is built anew on each poll.
    ::testing::AssertionResult waitForState(const std::function<std::optional<AttachmentState>()>& expected)
    {
        if (spinUntil([&] {
                const auto state = expected();
                return state && m_tracker->state() == *state;
            }))
            return ::testing::AssertionSuccess();
        const auto state = expected();
        return ::testing::AssertionFailure() << "state " << describe(m_tracker->state()) << ", expected "
                                             << (state ? describe(*state) : std::string("(unknown)"));
    }

    // Ten windows of other programs, once the list holds them beside the simulator's two.
    std::vector<std::uint32_t> openOtherWindows()
    {
        std::vector<std::uint32_t> others;
        for (int i = 0; i < 10; ++i)
            others.push_back(m_client->createWindow("org.example.other" + QByteArray::number(i), "Other", 20 + i * 30,
                                                    400 + i * 20, 200, 150));
        EXPECT_TRUE(spinUntil(
            [&] { return m_windowList->allWindows().value_or(std::vector<WindowListEntry>{}).size() >= 12; }));
        return others;
    }

    // A reading finds `windows` with `title` from what was read ahead, not by reading them itself.
    void expectReadAheadWithTitle(const std::vector<std::uint32_t>& windows, const QString& title)
    {
        const std::uint64_t readBefore = m_windowList->windowsRead();
        const auto listed = m_windowList->allWindows().value_or(std::vector<WindowListEntry>{});
        EXPECT_LT(m_windowList->windowsRead() - readBefore, windows.size()) << "the main thread read the changed windows";
        for (const std::uint32_t window : windows) {
            const auto entry = std::find_if(listed.begin(), listed.end(),
                                            [&](const WindowListEntry& e) { return e.windowNumber == window; });
            ASSERT_NE(entry, listed.end());
            EXPECT_EQ(entry->title, title) << "a gathered change was lost";
        }
    }

    test::XvfbSession m_session;
    std::optional<ChildProcess> m_standin;
    std::optional<ChildProcess> m_hubStandin;
    std::shared_ptr<X11WindowList> m_windowList;
    std::unique_ptr<test::XTestClient> m_client;
    std::unique_ptr<AttachmentTracker> m_tracker;
    std::uint32_t m_deviceWindow = 0;
    std::uint32_t m_controlWindow = 0;
    int m_changes = 0;
    int m_geometryChanges = 0;
};

TEST_F(AttachmentWindowTest, FollowsTheSimulatorWindowAndHidesForTheRightReasons)
{
#ifdef QUORVEL_SIMULATOR_WINDOW
    startSimulatorWindows();
    if (HasFatalFailure())
        return;
    const std::uint32_t device = m_deviceWindow;
    const std::uint32_t control = m_controlWindow;
    const pid_t standinPID = m_standin->pid();

    // The frame carries the window manager's decorations around the 300 × 620 device screen.
    const Rect frame = *boundsOf(device);
    EXPECT_GE(frame.width(), 300);
    EXPECT_GT(frame.height(), 620);

    m_client->activate(device);
    startTracker();
    const auto attachedToDevice = [&]() -> std::optional<AttachmentState> {
        const auto bounds = boundsOf(device);
        if (!bounds)
            return std::nullopt;
        return AttachmentState::attached(
            {AttachmentTargetKind::simulatorDisplay, standinPID, device, "Simulator", flip(*bounds)},
            AttachmentAttachReason::activeTarget);
    };
    ASSERT_TRUE(waitForState(attachedToDevice));
    const Rect attachedFrame = m_tracker->state().target()->frame;

    // A move is followed through the live frame; the published state keeps its frame.
    const int changesBeforeMove = m_changes;
    const Rect before = *boundsOf(device);
    m_client->move(device, int(before.minX()) + 150, int(before.minY()) + 40);
    ASSERT_TRUE(spinUntil([&] {
        const auto bounds = boundsOf(device);
        return bounds && *bounds != before && m_tracker->currentTargetFrame() == flip(*bounds);
    })) << "the live frame did not follow the move";
    EXPECT_GE(m_geometryChanges, 1);
    EXPECT_EQ(m_changes, changesBeforeMove);
    EXPECT_EQ(m_tracker->state().target()->frame, attachedFrame);

    // Another application's window in front.
    const std::uint32_t other = m_client->createWindow("org.example.unrelated", "Unrelated", 700, 300, 320, 240);
    m_client->activate(other);
    ASSERT_TRUE(waitForState([] { return AttachmentState::hidden(AttachmentHideReason::unrelatedAppFrontmost); }));

    // Back to the device window, then minimised while the Simulator stays in front.
    m_client->activate(device);
    ASSERT_TRUE(waitForState(attachedToDevice));
    m_client->minimise(device);
    ASSERT_TRUE(spinUntil([&] {
        const auto entry = m_windowList->describeWindow(device);
        return entry && !entry->isOnScreen.value_or(true);
    })) << "the window manager did not minimise the window";
    m_client->activate(control);
    ASSERT_TRUE(waitForState([] { return AttachmentState::hidden(AttachmentHideReason::targetMinimizedOrHidden); }));
#endif
}

// A tool panel open while another application is in front: the button is heard of from the X
// server's raw button events, so the drag watch's ticks ask the server nothing. A drag that began in
// another program keeps the docking window until its release, heard of at once; a press during the
// drag watch is seen without a tick.
TEST_F(AttachmentWindowTest, TheDragWatchHearsOfTheButtonWithoutAskingForThePointer)
{
    startSimulatorWindows();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_client->hasXTest()) << "the server has no XTEST";
    const std::uint32_t other = m_client->createWindow("org.example.unrelated", "Unrelated", 700, 300, 320, 240);
    m_client->activate(m_deviceWindow);
    ASSERT_TRUE(spinUntil([&] { return m_client->activeWindow() == m_deviceWindow; }));
    startTracker();
    ASSERT_TRUE(spinUntil([&] { return m_tracker->state().isAttached(); })) << describe(m_tracker->state());
    m_tracker->setRetainsTargetForOpenTool(true);

    // Pressed in the other program's window, which comes to the front meanwhile.
    ASSERT_TRUE(m_client->press(800, 400));
    m_client->activate(other);
    const auto kept = [&]() -> std::optional<AttachmentState> {
        const auto bounds = boundsOf(m_deviceWindow);
        if (!bounds)
            return std::nullopt;
        return AttachmentState::attached({AttachmentTargetKind::simulatorDisplay, m_standin->pid(), m_deviceWindow,
                                          "Simulator", flip(*bounds)},
                                         AttachmentAttachReason::retainedForOpenTool);
    };
    ASSERT_TRUE(waitForState(kept));
    EXPECT_TRUE(m_windowList->isFollowingPointerButtons());
    EXPECT_TRUE(m_tracker->hearsPointerButton());
    ASSERT_TRUE(m_client->release());
    ASSERT_TRUE(waitForState([] { return AttachmentState::hidden(AttachmentHideReason::unrelatedAppFrontmost); }));

    // The drag watch: its ticks ask for nothing; a press is seen at once, held and let go. The
    // button is asked for once for the raw events that came together, to read it through the
    // server's mapping: a busy machine may bring one change's events apart.
    EXPECT_DOUBLE_EQ(m_tracker->currentPollInterval(), 2.1);
    std::uint64_t queries = m_windowList->pointerQueries();
    for (int tick = 0; tick < 7; ++tick)
        m_tracker->pollTick();
    EXPECT_EQ(m_windowList->pointerQueries(), queries) << "a tick asked for the pointer";
    queries = m_windowList->pointerQueries();
    ASSERT_TRUE(m_client->press(800, 400));
    EXPECT_TRUE(spinUntil([&] { return m_tracker->currentPollInterval() == 0.15; })) << "the press was not heard of";
    EXPECT_TRUE(m_windowList->isPrimaryButtonDown());
    EXPECT_GT(m_windowList->pointerQueries(), queries) << "the press was not read through the mapping";
    queries = m_windowList->pointerQueries();
    ASSERT_TRUE(m_client->release());
    EXPECT_TRUE(spinUntil([&] { return m_tracker->currentPollInterval() == 2.1; })) << "the release was not heard of";
    EXPECT_FALSE(m_windowList->isPrimaryButtonDown());
    EXPECT_GT(m_windowList->pointerQueries(), queries) << "the release was not read through the mapping";

    // The panel closed: the button is no longer followed.
    m_tracker->setRetainsTargetForOpenTool(false);
    m_tracker->refresh();
    EXPECT_FALSE(m_windowList->isFollowingPointerButtons());
}

TEST_F(AttachmentWindowTest, TheWindowListReportsANewStackingOrderAndACompositorComingAndGoing)
{
    startSimulatorWindows();
    if (HasFatalFailure())
        return;
    int restacks = 0;
    int compositorChanges = 0;
    QObject::connect(m_windowList.get(), &X11WindowList::stackingOrderChanged, [&] { ++restacks; });
    QObject::connect(m_windowList.get(), &X11WindowList::compositingChanged, [&] { ++compositorChanges; });

    // Bringing the other window to the front changes the order front to back.
    m_client->activate(m_deviceWindow);
    ASSERT_TRUE(spinUntil([&] { return m_client->activeWindow() == m_deviceWindow; }));
    restacks = 0;
    m_client->activate(m_controlWindow);
    EXPECT_TRUE(spinUntil([&] { return restacks > 0; })) << "no new stacking order reported";

    // Plain openbox composites nothing; a compositing manager's selection is followed both ways.
    EXPECT_FALSE(m_windowList->isCompositing());
    const std::uint32_t compositor = m_client->takeCompositorSelection();
    EXPECT_TRUE(spinUntil([&] { return m_windowList->isCompositing(); }));
    EXPECT_EQ(compositorChanges, 1);
    m_client->destroyWindow(compositor);
    EXPECT_TRUE(spinUntil([&] { return !m_windowList->isCompositing(); }));
    EXPECT_EQ(compositorChanges, 2);
}

// A developer's desktop holds a hundred windows that keep changing: titles, and windows brought
// forward. Docked beside the device window, the tracker's refreshes must ask the server only about
// the windows that changed, not about every window each time.
TEST_F(AttachmentWindowTest, DockedTheWindowListIsReadOnlyForWhatChanged)
{
    startSimulatorWindows();
    if (HasFatalFailure())
        return;
    std::vector<std::uint32_t> others;
    for (int i = 0; i < 100; ++i)
        others.push_back(m_client->createWindow("org.example.other" + QByteArray::number(i), "Other",
                                                20 + (i % 20) * 40, 20 + (i / 20) * 60, 200, 150));
    ASSERT_TRUE(
        spinUntil([&] { return m_windowList->allWindows().value_or(std::vector<WindowListEntry>{}).size() >= 102; }));
    m_client->activate(m_deviceWindow);
    ASSERT_TRUE(spinUntil([&] { return m_client->activeWindow() == m_deviceWindow; }));
    startTracker();
    ASSERT_TRUE(spinUntil([&] { return m_tracker->state().isAttached(); })) << describe(m_tracker->state());

    int restacks = 0;
    QObject::connect(m_windowList.get(), &X11WindowList::stackingOrderChanged, [&] { ++restacks; });
    OtherPrograms programs(m_session.display());
    const std::uint64_t readBefore = m_windowList->windowsRead();
    // A steady stream of changes: a window takes a new title at each step, one comes forward at
    // every other. Each new order is seen before the next step (and with it the titles sent
    // before it on the same connection), so the tracker refreshes on each; and every ten steps
    // it polls, as its once-a-second poll does among a busy desktop's changes.
    int changes = 0;
    std::size_t lastRetitled = 0;
    for (int step = 0; step < 60; ++step) {
        lastRetitled = std::size_t(step * 7 % 100);
        programs.retitle(others[lastRetitled], "Document " + QByteArray::number(step));
        ++changes;
        if (step % 2 == 0) {
            const int restacksBefore = restacks;
            programs.raise(others[std::size_t(step * 13 % 100)]);
            ++changes;
            ASSERT_TRUE(spinUntil([&] { return restacks > restacksBefore; })) << "no new order at step " << step;
        }
        if (step % 10 == 9)
            m_tracker->pollTick();
    }
    // The last title reaches the kept list; the tracker's poll then finds the rest.
    ASSERT_TRUE(spinUntil([&] {
        for (const WindowListEntry& entry : m_windowList->allWindows().value_or(std::vector<WindowListEntry>{}))
            if (entry.windowNumber == others[lastRetitled])
                return entry.title == QStringLiteral("Document 59");
        return false;
    })) << "the last new title was not seen";
    m_tracker->pollTick();
    const std::uint64_t read = m_windowList->windowsRead() - readBefore;

    EXPECT_GT(restacks, 10) << "the window manager did not bring the windows forward";
    EXPECT_TRUE(m_tracker->state().isAttached()) << describe(m_tracker->state());
    // A window that changed is read again at most twice; the other hundred not at all.
    EXPECT_LE(read, std::uint64_t(2 * changes + 10)) << changes << " changes, " << restacks << " new orders";
}

// On a busy desktop other windows move and take new titles all the time. None of that can change
// where the toolbar docks, so it wakes the main thread not once and the tracker publishes nothing;
// the kept list still learns of it at its next reading. The docked window's move wakes it at once.
TEST_F(AttachmentWindowTest, OtherWindowsMovingWakeNothingWhileTheDockedWindowsMoveDoes)
{
    startSimulatorWindows();
    if (HasFatalFailure())
        return;
    std::vector<std::uint32_t> others;
    for (int i = 0; i < 10; ++i)
        others.push_back(m_client->createWindow("org.example.other" + QByteArray::number(i), "Other",
                                                20 + i * 30, 400 + i * 20, 200, 150));
    ASSERT_TRUE(
        spinUntil([&] { return m_windowList->allWindows().value_or(std::vector<WindowListEntry>{}).size() >= 12; }));
    m_client->activate(m_deviceWindow);
    ASSERT_TRUE(spinUntil([&] { return m_client->activeWindow() == m_deviceWindow; }));
    startTracker();
    ASSERT_TRUE(spinUntil([&] { return m_tracker->state().isAttached(); })) << describe(m_tracker->state());
    // Docked and settled: the docked window's move is followed.
    const Rect start = *boundsOf(m_deviceWindow);
    const auto followed = [&] {
        const auto bounds = boundsOf(m_deviceWindow);
        return bounds && *bounds != start && m_tracker->currentTargetFrame() == flip(*bounds);
    };
    int geometryBefore = m_geometryChanges;
    m_client->move(m_deviceWindow, int(start.minX()) + 150, int(start.minY()) + 40);
    ASSERT_TRUE(spinUntil(followed)) << "the docked window's move was lost";

    int published = 0;
    for (auto signal : {&X11WindowList::activeWindowChanged, &X11WindowList::clientListChanged,
                        &X11WindowList::stackingOrderChanged, &X11WindowList::currentDesktopChanged})
        QObject::connect(m_windowList.get(), signal, [&] { ++published; });
    QObject::connect(m_windowList.get(), &X11WindowList::windowConfigured, [&] { ++published; });
    const std::uint64_t wakeUpsBefore = m_windowList->wakeUps();
    const std::uint64_t readAheadBefore = m_windowList->windowsReadAhead();
    const int changesBefore = m_changes;
    geometryBefore = m_geometryChanges;
    OtherPrograms programs(m_session.display());
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < others.size(); ++i) {
            programs.move(others[i], 40 + int(i) * 30 + round * 10, 420 + int(i) * 20);
            programs.retitle(others[i], "Document " + QByteArray::number(round));
            // Each change reaches this process on its own, while its events run.
            programs.sync();
            QCoreApplication::processEvents();
        }
    }
    EXPECT_EQ(m_windowList->wakeUps() - wakeUpsBefore, 0u) << "other windows woke the main thread";
    EXPECT_EQ(published, 0);
    EXPECT_EQ(m_changes, changesBefore);
    EXPECT_EQ(m_geometryChanges, geometryBefore);
    // The list's own thread reads the changed windows again, so that the main thread's next reading
    // waits on the server for few of them (those whose events the tracker's own readings took).
    // Once the window manager has put every window where the last round asked (its answers to
    // the moves come on its own time) and the list's thread has taken all that came before a
    // round trip of its own, the last round has been read ahead too.
    ASSERT_TRUE(spinUntil([&] {
        for (std::size_t i = 0; i < others.size(); ++i)
            if (programs.frameOrigin(others[i]) != std::pair(40 + int(i) * 30 + 20, 420 + int(i) * 20))
                return false;
        return true;
    })) << "the window manager did not place the windows";
    const std::uint64_t caughtUp = m_windowList->catchUpReader();
    ASSERT_TRUE(spinUntil([&] { return m_windowList->hasReaderCaughtUp(caughtUp); })) << "the reader did not catch up";
    EXPECT_GE(m_windowList->windowsReadAhead() - readAheadBefore, others.size());
    const std::uint64_t readBefore = m_windowList->windowsRead();
    const auto listed = m_windowList->allWindows().value_or(std::vector<WindowListEntry>{});
    EXPECT_LT(m_windowList->windowsRead() - readBefore, others.size()) << "the main thread read the changed windows";
    const auto last = std::find_if(listed.begin(), listed.end(),
                                   [&](const WindowListEntry& entry) { return entry.windowNumber == others.back(); });
    ASSERT_NE(last, listed.end());
    // The last title is in the list once the reader has taken its change: a reading made while that
    // change is still on its way may show the one before.
    EXPECT_TRUE(spinUntil([&] {
        const auto now = m_windowList->allWindows().value_or(std::vector<WindowListEntry>{});
        const auto entry = std::find_if(now.begin(), now.end(), [&](const WindowListEntry& candidate) {
            return candidate.windowNumber == others.back();
        });
        return entry != now.end() && entry->title == QStringLiteral("Document 2");
    })) << "the last title never reached the list";

    // The docked window's move is reported (woken by it, or found by the follower's own reading
    // first) and followed.
    m_client->move(m_deviceWindow, int(start.minX()), int(start.minY()));
    EXPECT_TRUE(spinUntil([&] { return published > 0 && m_geometryChanges > geometryBefore; }))
        << "the docked window's move was lost";
    EXPECT_TRUE(spinUntil([&] {
        const auto bounds = boundsOf(m_deviceWindow);
        return bounds && m_tracker->currentTargetFrame() == flip(*bounds);
    }));
}

// The list's own thread reads other windows' changes ahead once they have gathered, not one event
// at a time; a watched window's move does not wait for the gathering: it reaches the main thread
// while the others' changes still wait, and none of theirs is lost.
TEST_F(AttachmentWindowTest, OtherWindowsChangesGatherWhileAWatchedWindowsMoveArrivesAtOnce)
{
    startSimulatorWindows();
    if (HasFatalFailure())
        return;
    const std::vector<std::uint32_t> others = openOtherWindows();
    if (HasFailure())
        return;
    m_client->activate(m_deviceWindow);
    ASSERT_TRUE(spinUntil([&] { return m_client->activeWindow() == m_deviceWindow; }));
    ASSERT_TRUE(m_windowList->watchWindow(m_deviceWindow));
    const Rect start = *boundsOf(m_deviceWindow);
    int configured = 0;
    QObject::connect(m_windowList.get(), &X11WindowList::windowConfigured,
                     [&](quint32 window) { configured += window == m_deviceWindow; });
    // The others' changes gather until the reader is asked to catch up; what came before is read now.
    m_windowList->setReadAheadDelay(24 * 60 * 60 * 1000);
    const std::uint64_t settled = m_windowList->catchUpReader();
    ASSERT_TRUE(spinUntil([&] { return m_windowList->hasReaderCaughtUp(settled); }));
    ASSERT_TRUE(m_windowList->allWindows().has_value());
    QCoreApplication::processEvents();
    // Taking what came, the main thread may have asked the reader to read the changed windows ahead.
    // A catch-up asked after that, and awaited without taking more, has those readings done.
    OtherPrograms programs(m_session.display());
    const std::uint64_t asked = m_windowList->catchUpReader();
    const QDeadlineTimer catchUpDeadline(test::hangDeadlineMs());
    while (!m_windowList->hasReaderCaughtUp(asked) && !catchUpDeadline.hasExpired())
        programs.sync(); // each look waits on a round trip to the server
    ASSERT_TRUE(m_windowList->hasReaderCaughtUp(asked)) << "the reader did not catch up";
    const std::uint64_t readAheadBefore = m_windowList->windowsReadAhead();

    // The main thread takes nothing meanwhile, so whatever is read ahead is the reader's own doing.
    programs.watchFrames(others);
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < others.size(); ++i) {
            programs.move(others[i], 40 + int(i) * 30 + round * 10, 420 + int(i) * 20);
            programs.retitle(others[i], "Document " + QByteArray::number(round));
            // Each change reaches the list on its own.
            programs.sync();
        }
    }
    const auto placed = [&] {
        for (std::size_t i = 0; i < others.size(); ++i)
            if (programs.frameOrigin(others[i]) != std::pair(40 + int(i) * 30 + 20, 420 + int(i) * 20))
                return false;
        return true;
    };
    ASSERT_TRUE(programs.waitForEvents(placed)) << "the window manager did not place the windows";
    EXPECT_EQ(m_windowList->windowsReadAhead() - readAheadBefore, 0u) << "read ahead before the changes gathered";

    m_client->move(m_deviceWindow, int(start.minX()) + 150, int(start.minY()) + 40);
    ASSERT_TRUE(spinUntil([&] { return configured > 0; }))
        << "the watched window's move waited behind the other windows' changes";

    const std::uint64_t caughtUp = m_windowList->catchUpReader();
    ASSERT_TRUE(spinUntil([&] { return m_windowList->hasReaderCaughtUp(caughtUp); })) << "the reader did not catch up";
    expectReadAheadWithTitle(others, QStringLiteral("Document 2"));
}

// The list's own thread asks about the changed windows at the end of a gathering and takes the
// answers at the end of the next one, by when they have all come, so that waiting on them wakes it
// for nothing. It takes them even when nothing more happens on the desktop: with no catch-up asked
// and no reading meanwhile, the windows are read ahead, and the main thread's next reading finds
// them current.
TEST_F(AttachmentWindowTest, OtherWindowsAreReadAheadWhenNothingComesAfterTheirChanges)
{
    startSimulatorWindows();
    if (HasFatalFailure())
        return;
    const std::vector<std::uint32_t> others = openOtherWindows();
    if (HasFailure())
        return;
    const std::uint64_t settled = m_windowList->catchUpReader();
    ASSERT_TRUE(spinUntil([&] { return m_windowList->hasReaderCaughtUp(settled); }));
    ASSERT_TRUE(m_windowList->allWindows().has_value());
    const std::uint64_t readAheadBefore = m_windowList->windowsReadAhead();

    // One new title each, which the server reports at once: each window is read ahead once.
    OtherPrograms programs(m_session.display());
    for (const std::uint32_t window : others)
        programs.retitle(window, "Document 9");
    programs.sync();
    ASSERT_TRUE(spinUntil([&] { return m_windowList->windowsReadAhead() - readAheadBefore >= others.size(); }))
        << "the answers to a read-ahead were never taken";

    expectReadAheadWithTitle(others, QStringLiteral("Document 9"));
}

// A listed window's events come on one of the list's connections or the other as it becomes watched
// and stops being, and each hands them over to the other without a gap: whichever it reports to,
// a reading after the reader has caught up holds every change the server made before, and only a
// watched window's moves are reported.
TEST_F(AttachmentWindowTest, AWindowsChangesReachTheListWhetherWatchedOrNot)
{
    struct Case {
        const char* name;
        bool watch;
        bool letGo;
    };
    const Case cases[] = {{"never watched", false, false}, {"watched", true, false}, {"watched, then let go", true, true}};
    OtherPrograms programs(m_session.display());
    const auto catchUp = [&] {
        const std::uint64_t ticket = m_windowList->catchUpReader();
        return spinUntil([&] { return m_windowList->hasReaderCaughtUp(ticket); });
    };
    const auto entryOf = [&](std::uint32_t window) -> std::optional<WindowListEntry> {
        for (const WindowListEntry& entry : m_windowList->allWindows().value_or(std::vector<WindowListEntry>{}))
            if (entry.windowNumber == window)
                return entry;
        return std::nullopt;
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++index;
        const std::uint32_t window = m_client->createWindow("org.example.case" + QByteArray::number(index), "Case",
                                                            40 + index * 60, 300, 200, 150);
        ASSERT_TRUE(spinUntil([&] { return entryOf(window).has_value(); }));
        int configured = 0;
        const auto counting = QObject::connect(m_windowList.get(), &X11WindowList::windowConfigured,
                                               [&](quint32 configuredWindow) { configured += configuredWindow == window; });
        if (c.watch) {
            ASSERT_TRUE(m_windowList->watchWindow(window));
        }
        if (c.letGo)
            m_windowList->unwatchWindow(window);
        // The first catch-up and reading let the connection that has taken over be known and the
        // other let go; the second sees the letting go done.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(catchUp());
            ASSERT_TRUE(entryOf(window).has_value());
        }
        QCoreApplication::processEvents();
        configured = 0;

        // A new title on its own (a move has the window read again through its frame's events too),
        // then a move.
        programs.retitle(window, "Changed");
        programs.sync();
        ASSERT_TRUE(catchUp());
        const auto retitled = entryOf(window);
        ASSERT_TRUE(retitled.has_value());
        EXPECT_EQ(retitled->title, QStringLiteral("Changed"));
        const std::pair<int, int> target(100 + index * 60, 350);
        programs.move(window, target.first, target.second);
        programs.sync();
        ASSERT_TRUE(spinUntil([&] { return programs.frameOrigin(window) == target; }))
            << "the window manager did not place the window";
        ASSERT_TRUE(catchUp());
        EXPECT_EQ(entryOf(window), X11WindowList(m_session.display()).describeWindow(window));
        if (c.watch && !c.letGo) {
            EXPECT_TRUE(spinUntil([&] { return configured > 0; })) << "the watched window's move was not reported";
        } else {
            QCoreApplication::processEvents();
            EXPECT_EQ(configured, 0);
        }
        QObject::disconnect(counting);
    }
}

// Each round trip to the server waits for it, at launch as well; a remote desktop's server is tens of
// milliseconds away. Opening the list, reading the active window and every window and following the
// window docked to, as the tracker does when it starts, takes four: the connection, the atoms, the
// root's state, the descriptions.
TEST_F(AttachmentWindowTest, OnADistantServerTheListIsReadyInFourRoundTrips)
{
    startSimulatorWindows();
    if (HasFatalFailure())
        return;
    m_client->activate(m_deviceWindow);
    ASSERT_TRUE(spinUntil([&] { return m_client->activeWindow() == m_deviceWindow; }));
    constexpr std::chrono::milliseconds delay(60);
    test::DistantXServer distant(m_session.display(), delay);
    ASSERT_TRUE(distant.isListening());

    X11WindowList list(distant.display());
    ASSERT_TRUE(list.isConnected());
    const auto active = list.activeWindow();
    const auto windows = list.allWindows();
    const bool watched = list.watchWindow(m_deviceWindow);
    const int roundTrips = distant.roundTrips();

    EXPECT_TRUE(watched);
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->windowNumber, m_deviceWindow);
    EXPECT_EQ(active, m_windowList->activeWindow());
    EXPECT_EQ(windows, m_windowList->allWindows());
    // The time this takes, in round trips, is x11_window_list_bench's figure.
    EXPECT_LE(roundTrips, 4);
    EXPECT_FALSE(list.isCompositing());
}

// The kept descriptions follow every change a window makes or a window manager makes to it: the list
// read through events ends up equal to one read afresh from the server.
TEST_F(AttachmentWindowTest, TheKeptWindowListFollowsEveryChange)
{
    startSimulatorWindows();
    if (HasFatalFailure())
        return;
    OtherPrograms programs(m_session.display());
    using Windows = std::vector<WindowListEntry>;
    const auto entryOf = [](const Windows& windows, std::uint32_t window) -> const WindowListEntry* {
        for (const WindowListEntry& e : windows)
            if (e.windowNumber == window)
                return &e;
        return nullptr;
    };
    const auto indexOf = [](const Windows& windows, std::uint32_t window) {
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (windows[i].windowNumber == window)
                return i;
        return windows.size();
    };
    // The window manager takes each request in its own time: a step is checked once a fresh
    // reading shows it taken, so the kept list cannot pass by agreeing on the state before it.
    const auto matchesAFreshReading = [&](const std::function<bool(const Windows&)>& taken) -> ::testing::AssertionResult {
        X11WindowList fresh(m_session.display());
        std::optional<Windows> expected, kept;
        if (spinUntil([&] {
                expected = fresh.allWindows();
                kept = m_windowList->allWindows();
                return expected && taken(*expected) && kept == expected;
            }))
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure()
            << (kept ? kept->size() : 0) << " windows kept, " << (expected ? expected->size() : 0) << " read afresh:";
        for (const auto* list : {&kept, &expected})
            for (const WindowListEntry& e : list->value_or(std::vector<WindowListEntry>{}))
                failure << "\n  " << (list == &kept ? "kept " : "fresh ") << e.windowNumber.value_or(0) << " "
                        << e.title.value_or("-").toStdString() << " on screen " << e.isOnScreen.value_or(false)
                        << " layer " << e.layer.value_or(-99) << " bounds "
                        << (e.bounds ? QString("%1,%2 %3x%4")
                                           .arg(e.bounds->minX())
                                           .arg(e.bounds->minY())
                                           .arg(e.bounds->width())
                                           .arg(e.bounds->height())
                                           .toStdString()
                                     : "-");
        return failure;
    };
    const std::uint32_t first = m_client->createWindow("org.example.first", "First", 100, 100, 300, 200);
    const std::uint32_t second = m_client->createWindow("org.example.second", "Second", 500, 100, 300, 200);
    ASSERT_TRUE(matchesAFreshReading([&](const Windows& w) { return entryOf(w, first) && entryOf(w, second); }))
        << "after two new windows";
    const auto placeOf = [&](std::uint32_t window) {
        const auto windows = X11WindowList(m_session.display()).allWindows();
        const WindowListEntry* e = windows ? entryOf(*windows, window) : nullptr;
        return e && e->bounds ? std::optional(e->bounds->minX()) : std::nullopt;
    };

    programs.retitle(first, "Renamed");
    EXPECT_TRUE(matchesAFreshReading([&](const Windows& w) {
        const WindowListEntry* e = entryOf(w, first);
        return e && e->title == QStringLiteral("Renamed");
    })) << "after a new title";
    const auto secondWasAt = placeOf(second);
    m_client->move(second, 650, 300);
    EXPECT_TRUE(matchesAFreshReading([&](const Windows& w) {
        const WindowListEntry* e = entryOf(w, second);
        return e && e->bounds && std::optional(e->bounds->minX()) != secondWasAt;
    })) << "after a move";
    programs.raise(first);
    EXPECT_TRUE(matchesAFreshReading([&](const Windows& w) { return indexOf(w, first) < indexOf(w, second); }))
        << "after a new order";
    m_client->minimise(first);
    EXPECT_TRUE(matchesAFreshReading([&](const Windows& w) {
        const WindowListEntry* e = entryOf(w, first);
        return e && e->isOnScreen == false;
    })) << "after minimising";
    programs.showDesktop(1);
    EXPECT_TRUE(matchesAFreshReading([&](const Windows& w) {
        const WindowListEntry* e = entryOf(w, m_deviceWindow);
        return e && e->isOnScreen == false;
    })) << "on another desktop";
    programs.showDesktop(0);
    EXPECT_TRUE(matchesAFreshReading([&](const Windows& w) {
        const WindowListEntry* e = entryOf(w, m_deviceWindow);
        return e && e->isOnScreen == true;
    })) << "back on the first desktop";
    m_client->destroyWindow(second);
    EXPECT_TRUE(matchesAFreshReading([&](const Windows& w) { return entryOf(w, first) && !entryOf(w, second); }))
        << "after a window went";
    // A reading while the window manager keeps changing the order still gives the whole list: every
    // ten readings, the list takes in a new order before going on.
    int restacks = 0;
    QObject::connect(m_windowList.get(), &X11WindowList::stackingOrderChanged, [&] { ++restacks; });
    int restacksSeen = 0;
    for (int i = 0; i < 200; ++i) {
        programs.raise(i % 2 ? first : m_deviceWindow);
        const auto windows = m_windowList->allWindows();
        ASSERT_TRUE(windows) << "no list at reading " << i;
        if (windows->size() < 3u) {
            std::string seen;
            for (const WindowListEntry& e : *windows)
                seen += " " + std::to_string(e.windowNumber.value_or(0)) + " " + e.title.value_or("-").toStdString();
            FAIL() << windows->size() << " windows at reading " << i << ":" << seen;
        }
        if (i % 10 == 9) {
            ASSERT_TRUE(spinUntil([&] { return restacks > restacksSeen; })) << "no new order by reading " << i;
            restacksSeen = restacks;
        }
    }

    // The kept active window is the one a fresh list reads, none included: after the desktop
    // switches the window manager may leave no window active.
    X11WindowList fresh(m_session.display());
    EXPECT_TRUE(spinUntil([&] {
        const auto active = m_windowList->activeWindow();
        return active == fresh.activeWindow()
            && (!active || active == m_windowList->describeWindow(*active->windowNumber));
    }));
}

TEST_F(AttachmentWindowTest, DocksToTheDeviceHubShownInXcode)
{
#ifdef QUORVEL_SIMULATOR_WINDOW
    auto environment = m_session.environment;
    environment["QT_QPA_PLATFORM"] = "xcb";
    auto hub = ChildProcess::start({QUORVEL_SIMULATOR_WINDOW, "--device-hub"}, environment);
    ASSERT_TRUE(hub);
    m_hubStandin = std::move(*hub);
    const pid_t hubPID = m_hubStandin->pid();
    const std::uint32_t window = waitForWindow(xcodeBundleID, true);
    ASSERT_NE(window, 0u);
    const auto entry = m_windowList->describeWindow(window);
    ASSERT_TRUE(entry && entry->title);
    EXPECT_EQ(*entry->title, QStringLiteral("Device Hub — iPhone 15 Pro"));
    EXPECT_EQ(entry->ownerName, QStringLiteral("Xcode"));

    m_client->activate(window);
    startTracker();
    ASSERT_TRUE(waitForState([&]() -> std::optional<AttachmentState> {
        const auto bounds = boundsOf(window);
        if (!bounds)
            return std::nullopt;
        return AttachmentState::attached({AttachmentTargetKind::deviceHub, hubPID, 0, "Xcode", flip(*bounds)},
                                         AttachmentAttachReason::embeddedHub);
    }));
    EXPECT_EQ(m_tracker->observedWindowElement(), window);
#endif
}

// The environment's own tracker, as the program builds it, drives the status menu's attachment line.
TEST_F(AttachmentWindowTest, TheStatusMenusAttachmentLineFollowsTheSimulatorWindow)
{
#ifdef QUORVEL_STANDIN_XCRUN
    startSimulatorWindows();
    if (HasFatalFailure())
        return;

    // The production tracker reads the server named by DISPLAY and runs the stand-in's xcrun.
    using test::ScopedVariable;
    const ScopedVariable display("DISPLAY", m_session.display());
    const ScopedVariable xcrun("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN);
    const ScopedVariable state("SIMCTL_STANDIN_HOME", m_session.environment.value("SIMCTL_STANDIN_HOME"));

    AppPersistence persistence;
    persistence.defaults = std::make_shared<UserDefaults>(m_session.filePath("Quorvel.plist"));
    persistence.supportDirectory = m_session.filePath("Support/Quorvel");
    AppEnvironment environment(persistence);
    const auto line = [&] {
        return attachmentStatusText(environment.attachmentTracker()->state(), environment.isManuallyHidden());
    };
    const auto lineBecomes = [&](const QString& text) -> ::testing::AssertionResult {
        if (spinUntil([&] { return line() == text; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the line reads \"" << line().toStdString() << "\"";
    };

    m_client->activate(m_deviceWindow);
    environment.start();
    EXPECT_TRUE(lineBecomes(QStringLiteral("Attached to Simulator")));

    const std::uint32_t other = m_client->createWindow("org.example.unrelated", "Unrelated", 700, 300, 320, 240);
    m_client->activate(other);
    EXPECT_TRUE(lineBecomes(QStringLiteral("Shows beside Device Hub when it's in front")));

    m_client->activate(m_deviceWindow);
    EXPECT_TRUE(lineBecomes(QStringLiteral("Attached to Simulator")));
    m_client->minimise(m_deviceWindow);
    ASSERT_TRUE(spinUntil([&] {
        const auto entry = m_windowList->describeWindow(m_deviceWindow);
        return entry && !entry->isOnScreen.value_or(true);
    }));
    m_client->activate(m_controlWindow);
    EXPECT_TRUE(lineBecomes(QStringLiteral("No Device Hub window is showing")));

    // Docking refreshed the device list through the stand-in; let it land before the environment goes.
    EXPECT_TRUE(spinUntil([&] { return !environment.simulatorDiscovery().bootedDevices().isEmpty(); }));
    environment.shutdown();
    EXPECT_FALSE(environment.attachmentTracker()->isStarted());
#endif
}

} // namespace
} // namespace quorvel
