// The program itself on an X server, its descriptor limit lowered while it runs to what it already
// has open: a click on a toolbar tile still opens the tool's panel, and SIGTERM still ends it.
#include "ChildProcess.h"
#include "RunEventsUntil.h"
#include "StandinInvocations.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/resource.h>

#ifdef QUORVEL_EXECUTABLE

namespace quorvel {
namespace {

using namespace test;

// The process's window that the window manager lists under this title, if mapped.
std::optional<std::uint32_t> windowTitled(XTestClient& server, pid_t pid, const QString& title)
{
    for (const std::uint32_t window : server.values(server.root(), "_NET_CLIENT_LIST")) {
        if (server.values(window, "_NET_WM_PID") == QList<std::uint32_t>{std::uint32_t(pid)}
            && server.text(window, "_NET_WM_NAME") == title)
            return window;
    }
    return std::nullopt;
}

// The lowest descriptor number the process has free: a limit of that leaves it none.
int lowestFreeDescriptor(pid_t pid)
{
    QSet<int> open;
    const QDir folder(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& name : folder.entryList(QDir::Files | QDir::System))
        open.insert(name.toInt());
    int free = 0;
    while (open.contains(free))
        ++free;
    return free;
}

// The window's rectangle on the screen (y down), without the window manager's frame.
std::optional<QRect> screenRect(const QByteArray& display, std::uint32_t window)
{
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(display.constData(), nullptr),
                                                                            &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return std::nullopt;
    xcb_connection_t* c = connection.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr), &std::free);
    if (!geometry || !origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// Where the toolbar stands once it has docked for good: its side against the frame of the stand-in's
// window that mapped last, once all of its windows are up (its controls and one per booted device of
// the demo set, the iPhone and the iPad) and that last one has the focus. Beside the first device
// window to map, the toolbar moves on when the next maps and takes the focus; a click aimed at a tile
// beside the first lands on the desktop or on the controls window.
std::optional<QRect> dockedToolbar(XTestClient& server, const QByteArray& display, std::uint32_t toolbar, pid_t devices)
{
    const QList<std::uint32_t> pid{std::uint32_t(devices)};
    QList<std::uint32_t> standinWindows; // in the order they mapped
    for (const std::uint32_t window : server.values(server.root(), "_NET_CLIENT_LIST"))
        if (server.values(window, "_NET_WM_PID") == pid)
            standinWindows << window;
    const std::optional<std::uint32_t> active = server.activeWindow();
    if (standinWindows.size() < 3 || active != standinWindows.last())
        return std::nullopt;
    const std::optional<QRect> bar = screenRect(display, toolbar);
    const std::optional<QRect> client = screenRect(display, *active);
    const QList<std::uint32_t> extents = server.values(*active, "_NET_FRAME_EXTENTS"); // left, right, top, bottom
    if (!bar || !client || extents.size() != 4)
        return std::nullopt;
    const QRect frame = client->adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    const bool besideIt =
        std::abs(bar->left() - (frame.right() + 1)) <= 2 || std::abs(frame.left() - (bar->right() + 1)) <= 2;
    if (besideIt && bar->top() <= frame.bottom() && frame.top() <= bar->bottom())
        return bar;
    return std::nullopt;
}

TEST(DescriptorShortage, OutOfDescriptorsAClickOnATileStillOpensItsPanelAndSIGTERMEndsTheProgram)
{
    if (!XvfbSession::isXvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    if (const char* why = test::descriptorShortageUnderSanitizers())
        GTEST_SKIP() << why;
    XvfbSession session;
    session.startWithStandin();
    if (testing::Test::HasFatalFailure())
        return;
    auto simulatorWindow = session.startSimulatorWindow();
    ASSERT_TRUE(simulatorWindow);
    auto environment = session.environment;
    environment["TMPDIR"] = QFile::encodeName(session.filePath("tmp"));
    ASSERT_TRUE(QDir().mkpath(session.filePath("tmp")));

    auto quorvel = ChildProcess::start({QUORVEL_EXECUTABLE}, environment);
    ASSERT_TRUE(quorvel) << "the program did not start";
    XTestClient server(session.display());
    ASSERT_TRUE(server.hasXTest());
    std::optional<std::uint32_t> toolbar;
    ASSERT_TRUE(spinUntil([&] { return bool(toolbar = windowTitled(server, quorvel->pid(), "Quorvel Toolbar")); }))
        << "no toolbar";
    std::optional<QRect> bar;
    ASSERT_TRUE(spinUntil([&] {
        return bool(bar = dockedToolbar(server, session.display(), *toolbar, simulatorWindow->pid()));
    })) << "the toolbar never docked beside the active device window";
    // The launch is over once the device list is read: no child of it holds descriptors any more.
    ASSERT_TRUE(spinUntil([&] {
        return standinIsIdleAfterADeviceList(QFile::decodeName(environment["SIMCTL_STANDIN_HOME"]));
    })) << "the program never read a device list";

    // Not one descriptor left: the limit is lowered once, to the lowest free number. What the program
    // frees from then on is its own: its reserve goes at its next look, and a limit lowered again
    // after that, below the descriptors it holds, is one no process reaches by running out (too low
    // even for one poll of its event loop).
    const int limit = lowestFreeDescriptor(quorvel->pid());
    const rlimit lowered{rlim_t(limit), rlim_t(limit)};
    ASSERT_EQ(::prlimit(quorvel->pid(), RLIMIT_NOFILE, &lowered, nullptr), 0) << std::strerror(errno);

    // The first tile: the column's top padding and half a tile below the toolbar's corner; tiles
    // stand 36 pixels apart.
    const QPoint tile = bar->topLeft() + QPoint(30, 32);
    // The pointer comes to rest on the tile first, as a person's does, and the tile is drawn with
    // it (unlike the one below): drawing is where the program waited for good.
    const QPoint beside = tile + QPoint(12, 0); // inside the tile, off its symbol
    const QPoint below = beside + QPoint(0, 36);
    ASSERT_TRUE(server.moveTo(tile.x(), tile.y()));
    EXPECT_TRUE(spinUntil([&] {
        return server.screenPixel(beside.x(), beside.y()) != server.screenPixel(below.x(), below.y());
    })) << "the tile never showed the pointer over it";
    ASSERT_TRUE(server.click(tile.x(), tile.y()));
    EXPECT_TRUE(spinUntil([&] { return bool(windowTitled(server, quorvel->pid(), "Quorvel Tool Panel")); }))
        << "the tool's panel did not open";

    ::kill(quorvel->pid(), SIGTERM);
    const std::optional<int> status = quorvel->wait(hangDeadlineMs());
    ASSERT_TRUE(status) << "still running " << hangDeadlineMs() / 1000 << " s after SIGTERM";
    EXPECT_EQ(*status, 0);
}

} // namespace
} // namespace quorvel

#endif
