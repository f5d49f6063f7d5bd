// The program at rest, against a bare Qt window on the same desktop.
//
// One private X session serves every case: Xvfb, openbox, a D-Bus session, and the simulator-window
// stand-in showing the stand-in's demo devices, with the device window active so that the toolbar
// docks beside it. Both programs are measured over the same 10 s:
//   wake-ups/s  voluntary context switches of the main thread (/proc/<pid>/task/<pid>/status);
//   CPU %       user and system time of the whole process (/proc/<pid>/stat), share of one core;
//   RSS         VmRSS at the end of the measurement;
//   libraries   shared objects mapped at the end of the measurement.
//
// AtRest/N       Quorvel docked and idle, with N other idle top-level Qt windows on the desktop.
// OthersMoving/N/D the same with N other windows, ten of which move each second: D=0 each jumps and
//                takes a new title once a second, all at once; D=1 they are dragged one after another
//                as a person drags with the pointer, a few pixels at a time at the pointer's rate, the
//                window manager moving each frame and telling its window at every step. Other
//                programs' windows wake neither Quorvel nor the bare window. Also the threads that
//                read each one's X connection: the window list's (x11-window-list), against the bare
//                window's Qt event reader (QXcbEventQueue), which hears only of its own windows
//                (reader_wakeups_ratio), and against a bare listener to the root window's children
//                (bench-x-listen, as `xev -root -event substructure`), which hears of every move as
//                the window list must (listener_wakeups_per_s, reader_listener_ratio). In the cases
//                run in this process, its own list's reader counts too.
// Start/S        exec to the window manager's map of the toolbar, as a separate X client sees it, against
//                the same for a bare frameless Qt tool window; 21 alternated pairs, medians. S=1 with
//                4 MB of entities ("&lt;") in the settings file, a value of a million "<".
// AfterEachTool  the program's own launch code in this process (as main() runs it, without the
//                single-instance lock): every tool opened and closed once, then at rest.
// ConsoleIdle/A  the same launch code with the Console open and its stream live but idle (the
//                stand-in's log has nothing new to tell); A=0 the panel active as opened, measured
//                once its search field's caret has stopped blinking (10 s after the panel took the
//                keyboard, as GNOME's carets do), A=1 the device window active again, the panel open
//                beside it.
// ToolOpen/A    the same launch code with a tool panel open (Apps), A=0 beside the active device
//                window, A=1 behind another application's window (the bare one, made active): the
//                drag watch, which hears of the pointer's button from the X server's events instead
//                of asking for it (pointer_queries_per_s, the round trips that ask).
// PingStalls/K   what a person does while an X client (bench-x-ping) pings the toolbar's window and
//                the bare window every 10 ms, as a window manager checks that a program answers: the
//                longest a ping waited during each action, median of 5 rounds, beside the bare
//                window's longest over the same moments. K=0 the UserDefaults editor on 20,001 keys:
//                opened, a search typed a key at a time (its slowest key), cleared, a key starred, a
//                value edited; K=1 the Apps tool open while another device with 5,000 apps is chosen,
//                to every row listed (the app picker's list loads with it); K=2 the data inspector
//                opening a database of 46 MB, to its first rows.
//
// wakeups_ratio is Quorvel's wake-ups over the bare window's, the bare window's taken as at least
// 0.1/s (it often wakes not once in the 10 s); start_ratio is the median start over the bare median,
// paired_ratio the median of each pair's ratio.
//
// QUORVEL_AT_REST_PROGRAM names another build of the program to measure (the program itself, or a
// script that execs it: its windows are told by its process; its libraries through
// LD_LIBRARY_PATH), so that two builds can be compared on this machine.
#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "platform/LibraryFunction.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "platform/X11WindowList.h"
#include "toolbar/EdgeTool.h"
#include "tools/apps/AppsView.h"
#include "tools/apps/AppsViewModel.h"
#include "tools/console/ConsoleLogsViewModel.h"
#include "tools/data-inspector/DataInspectorView.h"
#include "tools/data-inspector/DataInspectorViewModel.h"
#include "tools/data-inspector/SQLiteTableView.h"
#include "tools/user-defaults/UserDefaultsKeyList.h"
#include "tools/user-defaults/UserDefaultsKeyListModel.h"
#include "tools/user-defaults/UserDefaultsView.h"
#include "tools/user-defaults/UserDefaultsViewModel.h"

#include "XvfbSession.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace quorvel;

constexpr int measureSeconds = 10;
// How long a window is waited for to show: the same for the program's and the bare baseline's, so
// that a busy machine slows both alike and fails neither first.
constexpr int showDeadline = 60000;
constexpr int settleMilliseconds = 3000;
const QString toolbarTitle = QStringLiteral("Quorvel Toolbar");
const QString bareTitle = QStringLiteral("Bare Qt window");

// A child process ended with SIGTERM (SIGKILL after a second) when it goes.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&& other) noexcept : m_pid(std::exchange(other.m_pid, -1)) { }
    Child& operator=(Child&& other) noexcept
    {
        if (this != &other) {
            stop();
            m_pid = std::exchange(other.m_pid, -1);
        }
        return *this;
    }
    ~Child() { stop(); }

    // stdout and stderr go to /dev/null; inheritedFd, when set, becomes fd 3.
    static Child start(const std::vector<std::string>& arguments, int inheritedFd = -1)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (inheritedFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, inheritedFd, 3);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        Child child;
        if (posix_spawnp(&child.m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            child.m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }

    pid_t pid() const { return m_pid; }
    bool isRunning() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }
    // Waits for the end; false when it is still running at the deadline.
    bool wait(int milliseconds)
    {
        QDeadlineTimer deadline(milliseconds);
        while (m_pid > 0) {
            if (waitpid(m_pid, nullptr, WNOHANG) != 0) {
                m_pid = -1;
                return true;
            }
            if (deadline.hasExpired())
                return false;
            QThread::msleep(10);
        }
        return true;
    }
    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        if (!wait(1000)) {
            kill(m_pid, SIGKILL);
            wait(5000);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// What /proc tells about one process's main thread and the whole process.
struct Sample {
    long wakeups = 0; // voluntary context switches of the main thread
    long ticks = 0; // user + system clock ticks of the process
    long readerWakeups = 0; // voluntary context switches of the X connection's reader thread
};

std::optional<long> statusField(const QString& path, const QByteArray& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return std::nullopt;
}

// The thread that reads the process's X connection: the window list's own where there is one, else Qt's.
QByteArray readerThreadName(pid_t pid)
{
    bool qtReader = false;
    for (const QString& task :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(pid).arg(task));
        const QByteArray name = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
        if (name == "x11-window-list")
            return name;
        qtReader = qtReader || name == "QXcbEventQueue";
    }
    return qtReader ? QByteArray("QXcbEventQueue") : QByteArray();
}

// Voluntary context switches of the process's threads of this name.
long threadWakeups(pid_t pid, const QByteArray& name)
{
    long total = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(pid).arg(task));
        if (name.isEmpty() || !comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        total += statusField(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(task), "voluntary_ctxt_switches")
                     .value_or(0);
    }
    return total;
}

std::optional<Sample> sample(pid_t pid)
{
    const auto wakeups = statusField(QStringLiteral("/proc/%1/task/%1/status").arg(pid), "voluntary_ctxt_switches");
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!wakeups || !stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The command name may hold spaces; the fields after it are separated by single spaces.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return Sample{*wakeups, fields[11].toLong() + fields[12].toLong(), threadWakeups(pid, readerThreadName(pid))};
}

// kB
long residentSize(pid_t pid)
{
    return statusField(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS").value_or(0);
}

// Shared objects mapped into the process.
long mappedLibraries(pid_t pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    QSet<QByteArray> paths;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.indexOf(".so", path) >= 0)
            paths.insert(line.mid(path));
    }
    return paths.size();
}

struct Rates {
    double wakeupsPerSecond = 0;
    double cpuPercent = 0;
    double readerWakeupsPerSecond = 0;
};

Rates rates(const Sample& from, const Sample& to, double seconds)
{
    return {double(to.wakeups - from.wakeups) / seconds,
            100.0 * double(to.ticks - from.ticks) / double(sysconf(_SC_CLK_TCK)) / seconds,
            double(to.readerWakeups - from.readerWakeups) / seconds};
}

void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The private desktop every case runs on; its variables are this process's own, so that every child
// and this process's own Qt connection use it.
class Desktop {
public:
    bool start(QString& error)
    {
        // The tests' session: Xvfb and openbox with folders of their own, and the stand-in's state.
        if (const std::optional<QString> failed = m_session.startOrExplain(
                {{"SIMCTL_STANDIN_HOME", QFile::encodeName(m_session.filePath(QStringLiteral("standin")))},
                 {"QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN},
                 {"QT_QPA_PLATFORM", "xcb"}},
                "1440x900x24")) {
            error = *failed;
            return false;
        }
        for (auto it = m_session.environment.cbegin(); it != m_session.environment.cend(); ++it)
            qputenv(it.key().constData(), it.value());
        m_display = m_session.display();

        const QString bus = m_session.filePath(QStringLiteral("runtime/bus"));
        m_bus = Child::start(
            {"dbus-daemon", "--session", "--nofork", "--nopidfile", ("--address=unix:path=" + bus).toStdString()});
        if (!waitFor([&] { return QFile::exists(bus); }, 10000))
            return fail(error, "dbus-daemon did not start");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(bus));

        m_connection = xcb_connect(m_display.constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return fail(error, "no X connection");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;

        Child demo = Child::start({QUORVEL_STANDIN_XCRUN, "simctl", "standin-demo"});
        if (!demo.wait(60000))
            return fail(error, "the stand-in's demo set was not laid out");
        m_simulator = Child::start({QUORVEL_SIMULATOR_WINDOW});
        return true;
    }

    // Once this process's Qt application exists: the window list, and the device window shown.
    bool startWindowList(QString& error)
    {
        m_windows = std::make_shared<X11WindowList>(m_display);
        if (!m_windows->isConnected() || !waitFor([&] { return m_windows->allWindows().has_value(); }, 20000))
            return fail(error, "openbox did not publish a client list");
        if (!waitFor([&] { return deviceWindow().has_value(); }, 20000))
            return fail(error, "no device window");
        return true;
    }

    // Before this process's Qt application ends.
    void closeWindowList() { m_windows.reset(); }

    ~Desktop()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_simulator.stop();
        outliveSessionBus();
        m_bus.stop();
        m_session.stop();
    }

    static bool waitFor(const std::function<bool()>& condition, int milliseconds, int pause = 50)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(pause);
        }
        return true;
    }

    // The shown window with this title.
    bool isShown(const QString& title)
    {
        const auto windows = m_windows->allWindows();
        return windows && std::any_of(windows->begin(), windows->end(), [&](const WindowListEntry& entry) {
                   return entry.title == title && entry.isOnScreen.value_or(false);
               });
    }

    // The stand-in's large (device) window.
    std::optional<std::uint32_t> deviceWindow()
    {
        for (const WindowListEntry& entry : m_windows->allWindows().value_or(std::vector<WindowListEntry>{})) {
            if (entry.ownerName == QStringLiteral("Simulator") && entry.isOnScreen.value_or(false) && entry.bounds
                && entry.bounds->width() >= 150 && entry.bounds->height() >= 100)
                return entry.windowNumber;
        }
        return std::nullopt;
    }

    // The shown window with this title.
    std::optional<std::uint32_t> windowTitled(const QString& title)
    {
        for (const WindowListEntry& entry : m_windows->allWindows().value_or(std::vector<WindowListEntry>{})) {
            if (entry.title == title && entry.isOnScreen.value_or(false))
                return entry.windowNumber;
        }
        return std::nullopt;
    }

    // Makes the device window the active one, as a pager asks for it, and waits until it is.
    bool activateDevice() { return activate(deviceWindow()); }

    // The same for any window.
    bool activate(std::optional<std::uint32_t> window)
    {
        if (!window)
            return false;
        const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = *window;
        event.type = active;
        event.data.data32[0] = 2;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
        return waitFor(
            [&] {
                const auto activeWindow = m_windows->activeWindow();
                return activeWindow && activeWindow->windowNumber == window;
            },
            10000);
    }

    // Hears from now on of the client list's changes and the windows mapped on the root, for
    // waitForMappedClient.
    void watchForNewClients()
    {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        drainEvents();
    }

    // Waits until a client window of the process `pid` with this title is viewable: managed by the
    // window manager (on its client list) and mapped with its frame. Reads only this process's own
    // connection. The window is told by its process, not by being new to the list: the list may
    // still name the window of the process before, gone but not yet let go of by the window manager,
    // whose number the server gives the next process's window (a program started again makes its
    // windows with the same numbers). The window; nothing when it did not show.
    std::optional<xcb_window_t> waitForMappedClient(const QString& title, pid_t pid, int milliseconds)
    {
        const std::optional<xcb_window_t> mapped = waitForMappedClientWatching(title, pid, milliseconds);
        // Unread events would pile up on this connection in the cases that do not read it.
        const std::uint32_t none = 0;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &none);
        xcb_flush(m_connection);
        return mapped;
    }

    // Waits until the window manager has let go of the window, so that the next launch starts on a
    // desktop as settled as the first. (Gone, the window has no title left to look for.)
    bool waitUntilUnlisted(xcb_window_t window, int milliseconds)
    {
        return waitFor(
            [&] {
                const std::vector<xcb_window_t> clients = clientList();
                return std::find(clients.begin(), clients.end(), window) == clients.end();
            },
            milliseconds, 5);
    }

private:
    // GIO's shared connection to the session bus, which GSettings opens in this process (through
    // dconf) for the program's own launch code, ends the process with SIGTERM once the bus goes
    // away: the bus is stopped here before the process ends, so the connection is told to stay.
    static void outliveSessionBus()
    {
        void* gio = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!gio)
            return; // never loaded: nothing is connected
        using BusGet = void* (*)(int busType, void* cancellable, void** error);
        using SetExitOnClose = void (*)(void* connection, int exitOnClose);
        using Unref = void (*)(void* object);
        BusGet busGet = nullptr;
        SetExitOnClose setExitOnClose = nullptr;
        Unref unref = nullptr;
        constexpr int sessionBus = 2; // G_BUS_TYPE_SESSION
        if (resolveLibraryFunction(gio, "g_bus_get_sync", busGet)
            && resolveLibraryFunction(gio, "g_dbus_connection_set_exit_on_close", setExitOnClose)
            && resolveLibraryFunction(gio, "g_object_unref", unref)) {
            if (void* bus = busGet(sessionBus, nullptr, nullptr)) {
                setExitOnClose(bus, 0);
                unref(bus);
            }
        }
        dlclose(gio);
    }

    std::optional<xcb_window_t> waitForMappedClientWatching(const QString& title, pid_t pid, int milliseconds)
    {
        QDeadlineTimer deadline(milliseconds);
        std::set<xcb_window_t> watched;
        for (;;) {
            const std::vector<xcb_window_t> clients = clientList();
            const std::vector<std::optional<std::uint32_t>> pids = windowPids(clients);
            for (std::size_t i = 0; i < clients.size(); ++i) {
                const xcb_window_t window = clients[i];
                if (pids[i] != std::uint32_t(pid))
                    continue;
                if (!watched.contains(window)) {
                    // Its own map and title changes wake the loop below.
                    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
                    watched.insert(window);
                }
                if (windowTitle(window) == title && isViewable(window))
                    return window;
            }
            // Any event may be the one: the client list, a map, a new title.
            xcb_flush(m_connection);
            pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            while (!drainEvents()) {
                if (deadline.hasExpired() || xcb_connection_has_error(m_connection))
                    return std::nullopt;
                ::poll(&descriptor, 1, int(std::min<qint64>(deadline.remainingTime(), 100)));
            }
        }
    }

    // True when any event was waiting.
    bool drainEvents()
    {
        bool any = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            any = true;
            std::free(event);
        }
        return any;
    }

    // Each window's _NET_WM_PID, asked in one round trip.
    std::vector<std::optional<std::uint32_t>> windowPids(const std::vector<xcb_window_t>& windows)
    {
        std::vector<xcb_get_property_cookie_t> cookies;
        for (const xcb_window_t window : windows)
            cookies.push_back(
                xcb_get_property(m_connection, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1));
        std::vector<std::optional<std::uint32_t>> pids;
        for (const xcb_get_property_cookie_t cookie : cookies) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr);
            if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
                pids.emplace_back(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply)));
            else
                pids.emplace_back();
            std::free(reply);
        }
        return pids;
    }

    std::vector<xcb_window_t> clientList()
    {
        std::vector<xcb_window_t> windows;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096),
            nullptr);
        if (reply && reply->format == 32) {
            const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            windows.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return windows;
    }

    QString windowTitle(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024), nullptr);
        QString title;
        if (reply)
            title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                      xcb_get_property_value_length(reply));
        std::free(reply);
        return title;
    }

    bool isViewable(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }

    static bool fail(QString& error, const char* text)
    {
        error = QString::fromLatin1(text);
        return false;
    }

    xcb_atom_t atom(const char* name)
    {
        if (const auto known = m_atoms.find(name); known != m_atoms.end())
            return known->second;
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        m_atoms[name] = value;
        return value;
    }

    test::XvfbSession m_session;
    QByteArray m_display;
    Child m_bus, m_simulator;
    std::shared_ptr<X11WindowList> m_windows;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    std::map<std::string, xcb_atom_t> m_atoms;
};

Desktop* desktop = nullptr;
QString desktopError;

std::string program()
{
    const QByteArray other = qgetenv("QUORVEL_AT_REST_PROGRAM");
    return other.isEmpty() ? std::string(QUORVEL_PROGRAM) : other.toStdString();
}

Child startWindows(int count, const QString& title, int moving = 0, bool drag = false)
{
    std::vector<std::string> arguments{QUORVEL_QT_WINDOWS, "--count", std::to_string(count), "--label",
                                       title.toStdString(), "--moving", std::to_string(moving)};
    if (drag)
        arguments.push_back("--drag");
    return Child::start(arguments);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Measures both processes over the same seconds, running this process's events meanwhile; and the
// bare listener's wake-ups, when there is one, into `listenerWakeups`.
std::pair<Rates, Rates> measure(pid_t ours, pid_t bare, pid_t listener = -1, double* listenerWakeups = nullptr)
{
    const auto oursBefore = sample(ours);
    const auto bareBefore = sample(bare);
    const auto listenerBefore = listener > 0 ? sample(listener) : std::nullopt;
    QElapsedTimer clock;
    clock.start();
    runEventsFor(measureSeconds * 1000);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const auto oursAfter = sample(ours);
    const auto bareAfter = sample(bare);
    const auto listenerAfter = listener > 0 ? sample(listener) : std::nullopt;
    if (listenerWakeups && listenerBefore && listenerAfter)
        *listenerWakeups = rates(*listenerBefore, *listenerAfter, seconds).wakeupsPerSecond;
    if (!oursBefore || !bareBefore || !oursAfter || !bareAfter)
        return {};
    return {rates(*oursBefore, *oursAfter, seconds), rates(*bareBefore, *bareAfter, seconds)};
}

void report(benchmark::State& state, const Rates& ours, const Rates& bare, pid_t oursPid, pid_t barePid)
{
    state.SetIterationTime(measureSeconds);
    state.counters["quorvel_wakeups_per_s"] = ours.wakeupsPerSecond;
    state.counters["bare_wakeups_per_s"] = bare.wakeupsPerSecond;
    state.counters["wakeups_ratio"] = ours.wakeupsPerSecond / std::max(bare.wakeupsPerSecond, 0.1);
    state.counters["quorvel_reader_wakeups_per_s"] = ours.readerWakeupsPerSecond;
    state.counters["bare_reader_wakeups_per_s"] = bare.readerWakeupsPerSecond;
    state.counters["reader_wakeups_ratio"] = ours.readerWakeupsPerSecond / std::max(bare.readerWakeupsPerSecond, 0.1);
    state.counters["quorvel_cpu_pct"] = ours.cpuPercent;
    state.counters["bare_cpu_pct"] = bare.cpuPercent;
    state.counters["quorvel_rss_MB"] = double(residentSize(oursPid)) / 1024.0;
    state.counters["bare_rss_MB"] = double(residentSize(barePid)) / 1024.0;
    state.counters["quorvel_libraries"] = double(mappedLibraries(oursPid));
    state.counters["bare_libraries"] = double(mappedLibraries(barePid));
}

// Docked and idle beside `others` other windows, the first `moving` of them moving (dragged, with
// `drag`), beside a bare listener that hears of their moves too.
void atRestAmong(benchmark::State& state, int others, int moving, bool drag = false)
{
    if (!desktop)
        return state.SkipWithError(desktopError.toStdString().c_str());
    for (auto _ : state) {
        Child bare = startWindows(1, bareTitle);
        Child crowd;
        if (others > 0)
            crowd = startWindows(others, QStringLiteral("Other"), moving, drag);
        Child listener;
        if (moving > 0)
            listener = Child::start({QUORVEL_X_LISTEN});
        if (!Desktop::waitFor([&] { return desktop->isShown(bareTitle); }, showDeadline)
            || (others > 0
                && !Desktop::waitFor([&] { return desktop->isShown(QStringLiteral("Other %1").arg(others)); },
                                     showDeadline)))
            return state.SkipWithError("the Qt windows did not show");
        if (!desktop->activateDevice())
            return state.SkipWithError("the device window could not be activated");
        Child quorvel = Child::start({program()});
        if (!Desktop::waitFor([&] { return desktop->isShown(toolbarTitle); }, showDeadline, 100))
            return state.SkipWithError("the toolbar did not show");
        runEventsFor(settleMilliseconds);
        double listenerWakeups = 0;
        const auto [ours, baseline] = measure(quorvel.pid(), bare.pid(), listener.pid(), &listenerWakeups);
        if (!desktop->isShown(toolbarTitle))
            return state.SkipWithError("the toolbar was no longer docked at the end");
        report(state, ours, baseline, quorvel.pid(), bare.pid());
        if (moving > 0) {
            if (!listener.isRunning())
                return state.SkipWithError("the bare listener ended");
            state.counters["listener_wakeups_per_s"] = listenerWakeups;
            state.counters["reader_listener_ratio"] = ours.readerWakeupsPerSecond / std::max(listenerWakeups, 0.1);
        }
    }
}

void AtRest(benchmark::State& state)
{
    atRestAmong(state, int(state.range(0)), 0);
}
BENCHMARK(AtRest)->Arg(0)->Arg(25)->Arg(100)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void OthersMoving(benchmark::State& state)
{
    atRestAmong(state, int(state.range(0)), 10, state.range(1) == 1);
}
BENCHMARK(OthersMoving)->Args({100, 0})->Args({100, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Milliseconds from the exec of the process to the window manager's map of its window with this
// title, as another X client sees it; nothing when it does not show.
std::optional<double> startTime(const std::vector<std::string>& arguments, const QString& title, Child& child,
                                std::optional<std::uint32_t>& window)
{
    desktop->watchForNewClients();
    QElapsedTimer clock;
    clock.start();
    child = Child::start(arguments);
    window = child.pid() > 0 ? desktop->waitForMappedClient(title, child.pid(), showDeadline) : std::nullopt;
    if (!window)
        return std::nullopt;
    return double(clock.nsecsElapsed()) / 1e6;
}

void Start(benchmark::State& state)
{
    if (!desktop)
        return state.SkipWithError(desktopError.toStdString().c_str());
    const QString markupKey = QStringLiteral("Quorvel.Bench.markup");
    if (state.range(0) == 1) {
        QDir().mkpath(QFileInfo(UserDefaults::defaultFilePath()).path());
        if (!UserDefaults().setString(markupKey, QString(1'000'000, u'<')))
            return state.SkipWithError("the settings could not be written");
    }
    const auto settingsBack = qScopeGuard([&] {
        if (state.range(0) == 1)
            (void)UserDefaults().remove(markupKey);
    });
    constexpr int pairs = 21;
    std::vector<double> ours, bare, ratios;
    for (auto _ : state) {
        // A first launch lays out the program's folders and settings; it is not counted.
        for (int pair = -1; pair < pairs; ++pair) {
            // Alternated, so that a slow moment of the machine falls on both.
            const bool bareFirst = pair % 2 != 0;
            std::optional<double> quorvelTime, bareTime;
            for (int turn = 0; turn < 2; ++turn) {
                // The bare window takes the focus; the toolbar shows beside the active device window.
                if (!desktop->activateDevice())
                    return state.SkipWithError("the device window could not be activated");
                Child child;
                std::optional<std::uint32_t> window;
                if ((turn == 0) == bareFirst)
                    bareTime = startTime({QUORVEL_QT_WINDOWS, "--tool", "--label", bareTitle.toStdString()},
                                         bareTitle, child, window);
                else
                    quorvelTime = startTime({program()}, toolbarTitle, child, window);
                child.stop();
                if (window && !desktop->waitUntilUnlisted(*window, 10000))
                    return state.SkipWithError("a window stayed listed after its program ended");
            }
            if (!quorvelTime || !bareTime)
                return state.SkipWithError(!quorvelTime ? "the toolbar did not show" : "the bare window did not show");
            if (pair >= 0) {
                ours.push_back(*quorvelTime);
                bare.push_back(*bareTime);
                ratios.push_back(*quorvelTime / *bareTime);
            }
        }
        state.SetIterationTime(median(ours) / 1000.0);
    }
    state.counters["quorvel_start_ms"] = median(ours);
    state.counters["bare_start_ms"] = median(bare);
    state.counters["start_ratio"] = median(ours) / median(bare);
    state.counters["paired_ratio"] = median(ratios);
}
BENCHMARK(Start)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The program's own launch code in this process, as main() runs it without the single-instance
// lock, docked beside the active device window, with a bare window on the desktop; the program
// ends with the run.
class DockedRun {
public:
    DockedRun() = default;
    DockedRun(const DockedRun&) = delete;
    DockedRun& operator=(const DockedRun&) = delete;
    ~DockedRun()
    {
        if (!m_delegate)
            return;
        if (AppEnvironment* environment = m_delegate->environment())
            environment->closeTool();
        m_delegate->applicationWillTerminate();
    }

    // Why it did not come up; nothing when it did.
    const char* start()
    {
        m_bare = startWindows(1, bareTitle);
        if (!Desktop::waitFor([&] { return desktop->isShown(bareTitle); }, showDeadline) || !desktop->activateDevice())
            return "the bare window or the device window did not come up";
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        QElapsedTimer clock;
        clock.start();
        while (!desktop->isShown(toolbarTitle) && clock.elapsed() < showDeadline)
            runEventsFor(100);
        if (!m_delegate->environment() || !m_delegate->environment()->attachmentTracker()->state().isAttached())
            return "the toolbar did not dock";
        return nullptr;
    }

    AppEnvironment& environment() const { return *m_delegate->environment(); }
    pid_t barePid() const { return m_bare.pid(); }

private:
    Child m_bare;
    std::unique_ptr<AppDelegate> m_delegate;
};

void AfterEachTool(benchmark::State& state)
{
    if (!desktop)
        return state.SkipWithError(desktopError.toStdString().c_str());
    for (auto _ : state) {
        DockedRun run;
        if (const char* error = run.start())
            return state.SkipWithError(error);
        AppEnvironment* environment = &run.environment();
        for (const EdgeTool tool : allEdgeTools) {
            environment->showTool(tool);
            runEventsFor(1500);
            environment->closeTool();
            runEventsFor(300);
        }
        runEventsFor(settleMilliseconds);
        const auto [ours, baseline] = measure(getpid(), run.barePid());
        const bool docked = environment->attachmentTracker()->state().isAttached();
        report(state, ours, baseline, getpid(), run.barePid());
        if (!docked)
            return state.SkipWithError("the toolbar was no longer docked at the end");
    }
}
BENCHMARK(AfterEachTool)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void ConsoleIdle(benchmark::State& state)
{
    if (!desktop)
        return state.SkipWithError(desktopError.toStdString().c_str());
    for (auto _ : state) {
        DockedRun run;
        if (const char* error = run.start())
            return state.SkipWithError(error);
        AppEnvironment* environment = &run.environment();
        environment->showTool(EdgeTool::console);
        QElapsedTimer sinceOpened;
        sinceOpened.start();
        ConsoleLogsViewModel* console = environment->consoleLogsModel();
        // The selection has its booted device once the device list has come.
        QElapsedTimer clock;
        clock.start();
        while (console && !console->state().is<ConsoleStreamState::Streaming>() && clock.elapsed() < 60000) {
            const QList<SimulatorDevice> booted = environment->selection().simulatorDiscovery().bootedDevices();
            if (!environment->selection().selectedSimulatorUDID() && !booted.isEmpty())
                environment->selection().selectSimulator(booted.front().udid);
            console->start();
            runEventsFor(200);
        }
        if (!console || !console->state().is<ConsoleStreamState::Streaming>())
            return state.SkipWithError("the Console did not stream");
        // 1: the user back on the device window, the panel open beside it.
        if (state.range(0) == 1 && !desktop->activateDevice())
            return state.SkipWithError("the device window could not be activated");
        runEventsFor(settleMilliseconds);
        if (const qint64 caretRest = 11000 - sinceOpened.elapsed(); state.range(0) == 0 && caretRest > 0)
            runEventsFor(int(caretRest));
        const auto [ours, baseline] = measure(getpid(), run.barePid());
        const bool streaming = console->state().is<ConsoleStreamState::Streaming>();
        report(state, ours, baseline, getpid(), run.barePid());
        if (!streaming)
            return state.SkipWithError("the stream had ended by the end");
    }
}
BENCHMARK(ConsoleIdle)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void ToolOpen(benchmark::State& state)
{
    if (!desktop)
        return state.SkipWithError(desktopError.toStdString().c_str());
    for (auto _ : state) {
        DockedRun run;
        if (const char* error = run.start())
            return state.SkipWithError(error);
        AppEnvironment* environment = &run.environment();
        environment->showTool(EdgeTool::apps);
        runEventsFor(2000);
        const bool behind = state.range(0) == 1;
        if (!desktop->activate(behind ? desktop->windowTitled(bareTitle) : desktop->deviceWindow()))
            return state.SkipWithError("the window to put in front could not be activated");
        runEventsFor(settleMilliseconds);
        const std::shared_ptr<X11WindowList> windows = X11WindowList::shared();
        const std::uint64_t queries = windows->pointerQueries();
        const auto [ours, baseline] = measure(getpid(), run.barePid());
        state.counters["pointer_queries_per_s"] = double(windows->pointerQueries() - queries) / measureSeconds;
        const bool open = environment->expandedTool() == EdgeTool::apps;
        report(state, ours, baseline, getpid(), run.barePid());
        if (!open)
            return state.SkipWithError("the tool panel had closed by the end");
    }
}
BENCHMARK(ToolOpen)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// MARK: stalls, as another X client sees them

std::int64_t monotonicNanoseconds()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// bench-x-ping, pinging windows until finished: when each ping was sent and answered.
class Pinger {
public:
    struct Ping {
        std::uint32_t window = 0;
        std::int64_t sent = 0;
        std::int64_t answered = 0; // 0: never
    };

    Pinger() = default;
    Pinger(const Pinger&) = delete;
    Pinger& operator=(const Pinger&) = delete;
    ~Pinger() { (void)finish(); }

    bool start(const std::vector<std::uint32_t>& windows)
    {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> arguments{QUORVEL_X_PING};
        for (const std::uint32_t window : windows)
            arguments.push_back(std::to_string(window));
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const bool started = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output = output[0];
        if (!started)
            m_pid = -1;
        return started;
    }

    // Ends the pings and reads them.
    std::vector<Ping> finish()
    {
        std::vector<Ping> pings;
        if (m_input >= 0)
            ::close(std::exchange(m_input, -1));
        if (m_output >= 0) {
            QByteArray text;
            char buffer[65536];
            for (ssize_t count; (count = ::read(m_output, buffer, sizeof buffer)) != 0;) {
                if (count < 0 && errno == EINTR)
                    continue;
                if (count < 0)
                    break;
                text.append(buffer, count);
            }
            ::close(std::exchange(m_output, -1));
            for (const QByteArray& line : text.split('\n')) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() == 3)
                    pings.push_back({fields[0].toUInt(), fields[1].toLongLong(), fields[2].toLongLong()});
            }
        }
        if (m_pid > 0)
            ::waitpid(std::exchange(m_pid, -1), nullptr, 0);
        return pings;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
};

// The longest a window kept a ping sent to it between two moments waiting, in milliseconds; a ping
// never answered waited until `to`.
double longestWait(const std::vector<Pinger::Ping>& pings, std::uint32_t window, std::int64_t from, std::int64_t to)
{
    std::int64_t longest = 0;
    for (const Pinger::Ping& ping : pings) {
        if (ping.window != window || ping.sent < from || ping.sent > to)
            continue;
        longest = std::max(longest, (ping.answered > 0 ? ping.answered : to) - ping.sent);
    }
    return double(longest) / 1e6;
}

// What `xcrun simctl …` writes to standard output, through the stand-in.
QByteArray standin(const QStringList& arguments)
{
    QByteArray command = QByteArrayLiteral("'") + QUORVEL_STANDIN_XCRUN + "' simctl";
    for (const QString& argument : arguments)
        command += " '" + argument.toUtf8() + '\'';
    QByteArray output;
    if (FILE* pipe = ::popen(command.constData(), "r")) {
        char buffer[4096];
        for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, qsizetype(count));
        ::pclose(pipe);
    }
    return output;
}

// The stand-in's booted devices, iPhones first.
QStringList bootedDevices()
{
    QStringList phones, others;
    const QJsonObject runtimes =
        QJsonDocument::fromJson(standin({"list", "devices", "--json"})).object().value("devices").toObject();
    for (const QJsonValue& runtime : runtimes)
        for (const QJsonValue& device : runtime.toArray())
            if (device.toObject().value("state").toString() == QStringLiteral("Booted"))
                (device.toObject().value("name").toString().contains("iPhone") ? phones : others)
                    << device.toObject().value("udid").toString();
    return phones + others;
}

const QString notes = QStringLiteral("com.example.Notes");

QString notesContainer(const QString& udid)
{
    return QString::fromUtf8(standin({"get_app_container", udid, notes, "data"}).trimmed());
}

QString keyName(int i)
{
    return QStringLiteral("setting.%1").arg(i, 5, 10, QLatin1Char('0'));
}

// The keys listed, read from the list's model: a check between two turns of the event loop must
// not copy 20,001 keys, or the bench measures itself.
qsizetype listedCount(const UserDefaultsView& view)
{
    return view.keyRows()->rows().rowCount();
}

QString firstListed(const UserDefaultsView& view)
{
    const UserDefaultsKeyListModel& rows = view.keyRows()->rows();
    return rows.rowCount() > 0 ? rows.state(0).entry.key : QString();
}

// Notes' preferences on the device: 20,001 keys of every kind.
bool writeBigDomain(const QString& udid)
{
    PlistDictionary domain;
    for (int i = 0; i <= 20'000; ++i) {
        switch (i % 4) {
        case 0: domain.insert(keyName(i), PlistValue(QStringLiteral("value number %1").arg(i))); break;
        case 1: domain.insert(keyName(i), PlistValue(i * 7)); break;
        case 2: domain.insert(keyName(i), PlistValue(i % 3 == 0)); break;
        default: domain.insert(keyName(i), PlistValue(PlistArray{PlistValue(i), PlistValue(QStringLiteral("two"))})); break;
        }
    }
    const auto bytes = writeXmlPropertyList(PlistValue(domain));
    QFile file(notesContainer(udid) + QStringLiteral("/Library/Preferences/com.example.Notes.plist"));
    return bytes && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(*bytes) == bytes->size();
}

// Another 5,000 apps on the device, each without a bundle (listed under its identifier).
bool installManyApps(const QString& udid, int count)
{
    const QString path = qEnvironmentVariable("SIMCTL_STANDIN_HOME") + QStringLiteral("/devices/") + udid
        + QStringLiteral("/apps.json");
    std::ifstream in(QFile::encodeName(path).toStdString());
    nlohmann::ordered_json apps = nlohmann::ordered_json::parse(in, nullptr, false);
    if (!apps.is_object())
        return false;
    for (int i = 0; i < count; ++i) {
        const std::string id = "com.example.many" + std::to_string(10'000 + i);
        apps[id] = {{"ApplicationType", "User"},
                    {"bundlePath", "/nonexistent/" + id + ".app"},
                    {"dataContainer", ""},
                    {"groupContainers", nlohmann::ordered_json::object()}};
    }
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::trunc);
    out << apps.dump();
    return bool(out);
}

// A database of 46 MB in Notes' Documents: one table of short texts.
QString writeBigDatabase(const QString& udid)
{
    const QString path = notesContainer(udid) + QStringLiteral("/Documents/big.sqlite");
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    const int rows = 330'000;
    const std::string fill =
        "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, body TEXT);"
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < "
        + std::to_string(rows)
        + ") INSERT INTO notes SELECT n, 'note ' || n, printf('%.120c', 'x') || n FROM c;";
    const bool filled = sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return filled ? path : QString();
}

// The shown one: a closed panel's widgets may wait to be deleted.
template <typename T>
QPointer<T> findWidget()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    return nullptr;
}

// Runs the events until the condition holds, for a minute at most; whether it holds. The thread
// sleeps between events, as the program's own loop does: one that spins is the scheduler's last
// choice on a busy machine, and the pings it answers would wait for that, not for the program.
bool runEventsUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick; // the deadline is looked at even when nothing happens
    tick.start(10);
    while (!condition() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return condition();
}

// One action's moments, to slice the pings by.
struct Action {
    std::string name;
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// Starts an action and runs the events until it is done and a quarter second more, so that what it
// set off afterwards counts too; false when it is not done within a minute.
bool act(std::vector<Action>& actions, const std::string& name, const std::function<void()>& start,
         const std::function<bool()>& done)
{
    Action action{name, monotonicNanoseconds(), 0};
    start();
    runEventsUntil(done);
    runEventsFor(250);
    action.to = monotonicNanoseconds();
    actions.push_back(action);
    return done();
}

// The rounds of one kind of stall: `round` runs one and says whether it went through.
void pingStalls(benchmark::State& state, const std::function<bool(AppEnvironment&, std::vector<Action>&)>& round,
                const std::function<bool()>& prepare)
{
    constexpr int rounds = 5;
    if (!desktop)
        return state.SkipWithError(desktopError.toStdString().c_str());
    if (!prepare())
        return state.SkipWithError("the stand-in's data could not be written");
    for (auto _ : state) {
        DockedRun run;
        if (const char* error = run.start())
            return state.SkipWithError(error);
        AppEnvironment& environment = run.environment();
        runEventsFor(settleMilliseconds);
        const auto toolbar = desktop->windowTitled(toolbarTitle);
        const auto bareWindow = desktop->windowTitled(bareTitle);
        Pinger pinger;
        if (!toolbar || !bareWindow || !pinger.start({*toolbar, *bareWindow}))
            return state.SkipWithError("nothing to ping");
        std::vector<Action> actions;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < rounds; ++i)
            if (!round(environment, actions))
                return state.SkipWithError("an action did not end");
        state.SetIterationTime(double(clock.elapsed()) / 1000.0);
        const std::vector<Pinger::Ping> pings = pinger.finish();
        std::map<std::string, std::vector<double>> ours, bareWaits;
        std::vector<std::string> order;
        for (const Action& action : actions) {
            if (!ours.contains(action.name))
                order.push_back(action.name);
            // A search typed: its slowest key counts.
            std::vector<double>& waits = ours[action.name];
            std::vector<double>& bareOnes = bareWaits[action.name];
            const double wait = longestWait(pings, *toolbar, action.from, action.to);
            const double bareWait = longestWait(pings, *bareWindow, action.from, action.to);
            waits.push_back(wait);
            bareOnes.push_back(bareWait);
        }
        for (const std::string& name : order) {
            state.counters[name + "_ours_ms"] = median(ours[name]);
            state.counters[name + "_bare_ms"] = median(bareWaits[name]);
        }
        state.counters["pings"] = double(pings.size());
    }
}

void PingStalls(benchmark::State& state)
{
    const QStringList booted = desktop ? bootedDevices() : QStringList();
    const QString device = booted.value(0);
    const QString other = booted.value(1);
    switch (state.range(0)) {
    case 0:
        return pingStalls(
            state,
            [&](AppEnvironment& environment, std::vector<Action>& actions) {
                environment.selection().selectSimulator(device);
                environment.selection().selectApp(notes);
                QPointer<UserDefaultsView> view;
                const auto listed = [&](qsizetype rows) {
                    view = view ? view : findWidget<UserDefaultsView>();
                    return view && view->content() == UserDefaultsView::Content::list
                        && listedCount(*view) == rows;
                };
                if (!act(actions, "open", [&] { environment.showTool(EdgeTool::userDefaults); },
                         [&] { return listed(20'001); }))
                    return false;
                // Typing: its slowest key is the action's.
                const QString typed = QStringLiteral("setting.1");
                Action typing{"keystroke", monotonicNanoseconds(), 0};
                for (qsizetype length = 1; length <= typed.size(); ++length) {
                    std::vector<Action> keys;
                    const QString text = typed.left(length);
                    const qsizetype matching = length < typed.size() ? 20'001 : 10'000;
                    if (!act(keys, "key", [&] { view->searchField()->setText(text); }, [&] { return listed(matching); }))
                        return false;
                }
                typing.to = monotonicNanoseconds();
                actions.push_back(typing);
                if (!act(actions, "clear", [&] { view->searchField()->clear(); }, [&] { return listed(20'001); }))
                    return false;
                const QString starred = keyName(12'345);
                if (!act(actions, "star", [&] { view->toggleFavorite(starred); },
                         [&] { return firstListed(*view) == starred; }))
                    return false;
                view->toggleFavorite(starred);
                UserDefaultsViewModel& model = view->model();
                const QString edited = keyName(10'000);
                const StructuredValue value = StructuredValue::string(
                    QStringLiteral("edited %1").arg(monotonicNanoseconds()));
                model.setOutcome(std::nullopt);
                if (!act(actions, "edit", [&] { view->saveEdit(edited, value); },
                         [&] { return model.outcome().has_value() && !model.isMutating(); })
                    || model.outcome()->isFailure())
                    return false;
                environment.closeTool();
                runEventsFor(300);
                return true;
            },
            [&] { return !device.isEmpty() && writeBigDomain(device); });
    case 1:
        return pingStalls(
            state,
            [&](AppEnvironment& environment, std::vector<Action>& actions) {
                environment.selection().selectSimulator(other);
                environment.showTool(EdgeTool::apps);
                AppsViewModel& model = *environment.appsModel();
                QPointer<AppsView> view;
                // The other device's few apps listed first.
                if (!runEventsUntil([&] {
                        view = findWidget<AppsView>();
                        return view && environment.selection().appDiscovery().loadedForUDID() == other
                            && !model.apps().isEmpty() && model.apps().size() < 5'000;
                    }))
                    return false;
                if (!act(actions, "load", [&] { environment.selection().selectSimulator(device); },
                         [&] {
                             return model.apps().size() > 5'000 && view->rowCount() == model.visibleApps().size()
                                 && environment.selection().appDiscovery().apps().size() > 5'000;
                         }))
                    return false;
                environment.closeTool();
                runEventsFor(300);
                return true;
            },
            [&] { return !device.isEmpty() && !other.isEmpty() && installManyApps(device, 5'000); });
    default: {
        QString database;
        return pingStalls(
            state,
            [&](AppEnvironment& environment, std::vector<Action>& actions) {
                DataInspectorViewModel model(
                    SimulatorContainerService(environment.defaultRun()), environment.mutationGate(),
                    {.simulatorUDID = device,
                     .bundleIdentifier = notes,
                     .relativePath = QStringLiteral("Documents/big.sqlite"),
                     .fileName = QStringLiteral("big.sqlite"),
                     .isSimulatorBooted = [] { return true; },
                     .isAppInstalled = [] { return true; },
                     .knownContainer = notesContainer(device)});
                std::unique_ptr<DataInspectorView> view;
                if (!act(actions, "first_rows",
                         [&] {
                             view = std::make_unique<DataInspectorView>(model, [] { });
                             view->resize(720, 480);
                             view->show();
                         },
                         [&] { return view->tableView() && !view->tableView()->rows().isEmpty(); }))
                    return false;
                view.reset();
                runEventsFor(300);
                return true;
            },
            [&] { return !device.isEmpty() && !(database = writeBigDatabase(device)).isEmpty(); });
    }
    }
}
BENCHMARK(PingStalls)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The desktop comes first: this process's own Qt connection goes to it.
    Desktop session;
    if (!session.start(desktopError)) {
        std::fprintf(stderr, "no desktop: %s\n", qPrintable(desktopError));
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (session.startWindowList(desktopError))
        desktop = &session;
    else
        std::fprintf(stderr, "no desktop: %s\n", qPrintable(desktopError));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session.closeWindowList();
    return 0;
}
