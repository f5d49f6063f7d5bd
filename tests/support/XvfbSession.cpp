#include "XvfbSession.h"

#include "RunEventsUntil.h"
#include "XTestClient.h"
#ifdef QUORVEL_STANDIN_XCRUN
#include "StandinSupport.h"
#endif

#include "platform/X11WindowList.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace quorvel::test {

bool spinUntil(const std::function<bool()>& condition, int milliseconds)
{
    // Each look may ask the server; a longer pause spares it.
    return runEventsUntil(condition, milliseconds, 10);
}

bool XvfbSession::isXvfbInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

// FAIL() leaves only this function, so a caller has to ask HasFatalFailure() before it goes on.
void XvfbSession::start(const QMap<QByteArray, QByteArray>& variables, const QByteArray& screen)
{
    if (const std::optional<QString> failed = startOrExplain(variables, screen))
        FAIL() << failed->toStdString();
}

std::optional<QString> XvfbSession::startOrExplain(const QMap<QByteArray, QByteArray>& variables,
                                                   const QByteArray& screen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        return QStringLiteral("openbox is not installed");

    // Nothing of the session touches the real home folder.
    const QString root = m_temp.path();
    for (const char* folder : {"home", "config", "cache", "data", "runtime"})
        if (!QDir().mkpath(root + "/" + folder))
            return QStringLiteral("cannot make ") + root + "/" + folder;
    // The XDG rules want the runtime folder open to its owner alone, and programs may refuse it
    // otherwise.
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment = {
        {"HOME", QFile::encodeName(root + "/home")},
        {"XDG_CONFIG_HOME", QFile::encodeName(root + "/config")},
        {"XDG_CACHE_HOME", QFile::encodeName(root + "/cache")},
        {"XDG_DATA_HOME", QFile::encodeName(root + "/data")},
        {"XDG_RUNTIME_DIR", QFile::encodeName(root + "/runtime")},
    };
    // Merged after the defaults, so a caller's value wins over one set above. DISPLAY is set later
    // and wins over both.
    environment.insert(variables);

    if (std::optional<QString> failed = startXServer(screen))
        return failed;
    environment["DISPLAY"] = m_display;

    auto openbox = ChildProcess::start({"openbox", "--sm-disable"}, environment);
    if (!openbox)
        return QStringLiteral("openbox did not start");
    m_openbox = std::move(*openbox);
    std::unique_ptr<X11WindowList> windowList;
    // A connection tried too early is replaced at the next look. An empty list is enough here, as
    // long as the window manager has published one.
    if (!spinUntil([&] {
            if (!windowList || !windowList->isConnected())
                windowList = std::make_unique<X11WindowList>(m_display);
            return windowList->isConnected() && windowList->allWindows().has_value();
        }))
        return QStringLiteral("openbox did not publish a client list on ") + QString::fromLatin1(m_display);

    // openbox publishes its lists a moment before it takes windows, and a window mapped in that
    // moment stays unmapped for good. The session is ready once it has taken a probe window, asked
    // to be shown again at each look.
    XTestClient probeClient(m_display);
    if (!probeClient.isConnected())
        return QStringLiteral("cannot connect to ") + QString::fromLatin1(m_display);
    const std::uint32_t probe = probeClient.createWindow("quorvel-session-probe", "Probe", 0, 0, 10, 10);
    const auto probeListed = [&] {
        const auto windows = windowList->allWindows();
        return windows
            && std::ranges::any_of(*windows, [&](const WindowListEntry& entry) { return entry.windowNumber == probe; });
    };
    if (!spinUntil([&] {
            if (probeListed())
                return true;
            probeClient.map(probe);
            return false;
        }))
        return QStringLiteral("openbox took no window on ") + QString::fromLatin1(m_display);
    // The probe must also leave the list, or a test that starts at once could count it among its
    // own windows.
    probeClient.destroyWindow(probe);
    if (!spinUntil([&] { return !probeListed(); }))
        return QStringLiteral("openbox kept a window gone on ") + QString::fromLatin1(m_display);
    return std::nullopt;
}

std::optional<QString> XvfbSession::startXServer(const QByteArray& screen)
{
    // Xvfb picks a free display itself and writes its number to fd 3. -noreset: a client that
    // leaves before the window manager comes must not reset the server under the next one.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return QStringLiteral("no pipe for Xvfb");
    auto xvfb = ChildProcess::start({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                                    environment, fds[1]);
    // With this end left open here, read() would not report the end of the pipe when Xvfb dies,
    // and the loop would wait out its deadline.
    close(fds[1]);
    if (!xvfb) {
        close(fds[0]);
        return QStringLiteral("Xvfb did not start");
    }
    m_xvfb = std::move(*xvfb);

    QByteArray number;
    QDeadlineTimer deadline(hangDeadlineMs());
    // The number may arrive in pieces, so only the newline ends it: 99 and a newline become ":99".
    // Polling for 100 ms at a time lets the deadline be checked in between.
    while (!number.endsWith('\n') && !deadline.hasExpired()) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, n);
    }
    close(fds[0]);
    if (!number.endsWith('\n'))
        return QStringLiteral("Xvfb did not report its display");
    m_display = ':' + number.trimmed();
    return std::nullopt;
}

void XvfbSession::stop()
{
    m_openbox.reset();
    m_xvfb.reset();
}

void XvfbSession::startWithStandin(const QMap<QByteArray, QByteArray>& variables, const QByteArray& screen)
{
#ifndef QUORVEL_STANDIN_XCRUN
    FAIL() << "the stand-in is not built";
#else
    QMap<QByteArray, QByteArray> withStandin = {
        {"SIMCTL_STANDIN_HOME", QFile::encodeName(filePath(QStringLiteral("state")))},
        {"QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN},
    };
    // The caller's variables go in last and so can replace either default.
    withStandin.insert(variables);
    start(withStandin, screen);
    if (testing::Test::HasFatalFailure())
        return;
    // Set after start(), so it reaches the programs started from here on and not the window
    // manager.
    environment["QT_QPA_PLATFORM"] = "xcb";
    layOutStandinDemo(filePath(QStringLiteral("state")));
#endif
}

void XvfbSession::simctl(const QList<QByteArray>& arguments) const
{
#ifndef QUORVEL_STANDIN_XCRUN
    FAIL() << "the stand-in is not built";
#else
    runToEnd(QList<QByteArray>{QUORVEL_STANDIN_XCRUN, "simctl"} + arguments);
#endif
}

std::optional<ChildProcess> XvfbSession::startSimulatorWindow() const
{
#ifndef QUORVEL_SIMULATOR_WINDOW
    ADD_FAILURE() << "the simulator-window stand-in is not built";
    return std::nullopt;
#else
    auto standin = ChildProcess::start({QUORVEL_SIMULATOR_WINDOW}, environment);
    EXPECT_TRUE(standin) << "the simulator-window stand-in did not start";
    return standin;
#endif
}

// Runs the tests the filter names in a second process of this same binary, with the variable set
// to 1 so that the copy can tell its role. The launcher's words, if there are some, come before
// the program on the command line. The variable goes into a copy of the environment, so later
// children do not see it.
void XvfbSession::runCopyOfThisProgram(const QByteArray& variable, const QByteArray& filter, int milliseconds,
                                       const QList<QByteArray>& launcher) const
{
    auto copyEnvironment = environment;
    copyEnvironment[variable] = "1";
    const QByteArray program = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    auto copy = ChildProcess::start(launcher + QList<QByteArray>{program, "--gtest_filter=" + filter}, copyEnvironment);
    ASSERT_TRUE(copy) << "the scenario did not start";
    const auto status = copy->wait(milliseconds);
    ASSERT_TRUE(status) << "the scenario did not end in time";
    EXPECT_EQ(*status, 0) << "the scenario failed; its report is above";
}

void PhoneWindowTest::SetUp()
{
    if (!XvfbSession::isXvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    m_session.startWithStandin();
    if (HasFatalFailure())
        return;
    // simctl() waits for its program to end, so the shutdown is done before the window starts.
    m_session.simctl({"shutdown", QFile::encodeName(demo::pad)});
    m_standin = m_session.startSimulatorWindow();
    ASSERT_TRUE(m_standin);
}

void PhoneWindowTest::TearDown()
{
    m_standin.reset();
    m_session.stop();
}

void XvfbSession::runToEnd(const QList<QByteArray>& arguments) const
{
    auto child = ChildProcess::start(arguments, environment);
    ASSERT_TRUE(child) << arguments.join(' ').toStdString();
    // A timeout gives no status, which compares unequal to 0 and so fails here as well.
    EXPECT_EQ(child->wait(hangDeadlineMs()), 0) << arguments.join(' ').toStdString();
}

} // namespace quorvel::test
