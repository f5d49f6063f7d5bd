// The program itself, launched with each file it reads at launch replaced in turn by a named pipe,
// a link to /dev/zero, a folder and a huge (sparse) file, or with a valid settings file of
// megabytes of entities: its toolbar still appears beside the simulator window, and SIGTERM still
// ends it.
#include "ChildProcess.h"
#include "HostileFiles.h"
#include "RunEventsUntil.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "platform/UserDefaults.h"

#include <csignal>

#include <sys/inotify.h>
#include <unistd.h>

#ifdef QUORVEL_EXECUTABLE

namespace quorvel {
namespace {

using namespace test;

// Whether the window manager has mapped a window of the process: at launch that is the toolbar,
// the only window the program opens when no report is configured.
bool showsAWindow(XTestClient& server, pid_t pid)
{
    for (const std::uint32_t window : server.values(server.root(), "_NET_CLIENT_LIST")) {
        if (server.values(window, "_NET_WM_PID") == QList<std::uint32_t>{std::uint32_t(pid)})
            return true;
    }
    return false;
}

// A private mount namespace puts the item over the system's os-release for the program alone;
// only root may make one.
bool canMountPrivately()
{
    auto probe = ChildProcess::start({"unshare", "-m", "--propagation", "private", "true"}, {});
    return probe && probe->wait(hangDeadlineMs()) == 0;
}

TEST(HostileLaunch, WhateverStandsWhereALaunchReadsTheToolbarAppearsAndSIGTERMEndsIt)
{
    if (!XvfbSession::isXvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbSession session;
    session.startWithStandin();
    if (testing::Test::HasFatalFailure())
        return;
    auto simulatorWindow = session.startSimulatorWindow();
    ASSERT_TRUE(simulatorWindow);

    // A copy of the program, so that the information file beside it can be replaced.
    TempDir bin;
    const QString program = bin.filePath("quorvel");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVEL_EXECUTABLE), program));
    const QByteArray information =
        readFile(QFileInfo(QStringLiteral(QUORVEL_EXECUTABLE)).dir().filePath("Info.json"));
    auto environment = session.environment;
    environment["TMPDIR"] = QFile::encodeName(session.filePath("tmp"));
    ASSERT_TRUE(QDir().mkpath(session.filePath("tmp")));
    const QString config = QFile::decodeName(environment["XDG_CONFIG_HOME"]) + "/Quorvel";
    const QString support = QFile::decodeName(environment["XDG_DATA_HOME"]) + "/Quorvel";
    const QString osRelease = session.filePath("os-release");

    const struct {
        const char* name;
        QString path;
    } files[] = {
        {"the settings", config + "/Quorvel.plist"},
        {"the information file", bin.filePath("Info.json")},
        {"the workspaces", support + "/Workspaces/workspaces.json"},
        {"the scenarios", support + "/Scenarios/scenarios.json"},
        {"the crash session marker", support + "/CrashReports/session.json"},
        {"os-release", osRelease},
    };
    const bool privateMounts = canMountPrivately();
    XTestClient server(session.display());
    for (const auto& file : files) {
        for (const HostileFile& hostile : hostileFiles()) {
            SCOPED_TRACE(std::string(file.name) + " as " + hostile.name);
            QList<QByteArray> command{QFile::encodeName(program)};
            if (file.path == osRelease) {
                // A folder cannot be mounted over a file.
                if (!privateMounts || QByteArray(hostile.name) == "a folder")
                    continue;
                command = QList<QByteArray>{"unshare", "-m", "--propagation", "private", "sh", "-c",
                                            "mount --bind \"$0\" /etc/os-release && exec \"$@\"",
                                            QFile::encodeName(osRelease)}
                    + command;
            }
            // Each launch starts from nothing but the one hostile item.
            QDir(config).removeRecursively();
            QDir(support).removeRecursively();
            QFile::remove(osRelease);
            QDir(bin.filePath("Info.json")).removeRecursively();
            QFile::remove(bin.filePath("Info.json"));
            writeFile(bin.filePath("Info.json"), information);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file.path).path()));
            QFile::remove(file.path);
            ASSERT_TRUE(hostile.make(file.path));

            auto quorvel = ChildProcess::start(command, environment);
            ASSERT_TRUE(quorvel) << "the program did not start";
            const bool shown = spinUntil([&] { return showsAWindow(server, quorvel->pid()); }, hangDeadlineMs());
            EXPECT_TRUE(shown) << "no toolbar within " << hangDeadlineMs() / 1000 << " s";
            ::kill(quorvel->pid(), SIGTERM);
            const std::optional<int> status = quorvel->wait(hangDeadlineMs());
            ASSERT_TRUE(status) << "still running " << hangDeadlineMs() / 1000 << " s after SIGTERM";
            EXPECT_EQ(*status, 0);
        }
    }
}

// Values holding "<" and "&", as the program writes them: 4 MB of entities ("&lt;"), which a reader
// that moves the rest of a text for each entity takes minutes over. The settings are read, the
// toolbar appears, and a SIGTERM that arrives while the launch reads them ends the program.
TEST(HostileLaunch, ASettingsFileOfMegabytesOfEntitiesIsReadAndSIGTERMStillEndsTheLaunch)
{
    if (!XvfbSession::isXvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbSession session;
    session.startWithStandin();
    if (testing::Test::HasFatalFailure())
        return;
    auto simulatorWindow = session.startSimulatorWindow();
    ASSERT_TRUE(simulatorWindow);
    auto environment = session.environment;
    environment["TMPDIR"] = QFile::encodeName(session.filePath("tmp"));
    ASSERT_TRUE(QDir().mkpath(session.filePath("tmp")));
    const QString config = QFile::decodeName(environment["XDG_CONFIG_HOME"]) + "/Quorvel";
    const QString settings = config + "/Quorvel.plist";
    const QString value = QString(1'000'000, u'<') + "&";
    {
        ASSERT_TRUE(QDir().mkpath(config));
        UserDefaults defaults(settings);
        ASSERT_TRUE(defaults.setString("Quorvel.Test.markup", value));
    }
    ASSERT_GT(QFileInfo(settings).size(), 4'000'000);
    const auto settingsKept = [&] {
        EXPECT_FALSE(QFileInfo::exists(settings + ".corrupt"));
        const auto kept = UserDefaults(settings).string("Quorvel.Test.markup");
        EXPECT_TRUE(kept && *kept && **kept == value);
    };

    // The whole launch: the toolbar shows, and SIGTERM ends it.
    XTestClient server(session.display());
    {
        auto quorvel = ChildProcess::start({QUORVEL_EXECUTABLE}, environment);
        ASSERT_TRUE(quorvel) << "the program did not start";
        EXPECT_TRUE(spinUntil([&] { return showsAWindow(server, quorvel->pid()); }, hangDeadlineMs()))
            << "no toolbar within " << hangDeadlineMs() / 1000 << " s";
        ::kill(quorvel->pid(), SIGTERM);
        const std::optional<int> status = quorvel->wait(hangDeadlineMs());
        ASSERT_TRUE(status) << "still running " << hangDeadlineMs() / 1000 << " s after SIGTERM";
        EXPECT_EQ(*status, 0);
    }
    settingsKept();

    // SIGTERM as soon as the settings file has been read, while the launch makes sense of it.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(config).constData(), IN_CLOSE_NOWRITE), 0);
    const auto settingsRead = [&] {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (const char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && QByteArray(event->name) == "Quorvel.plist")
                    return true;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return false;
    };
    auto quorvel = ChildProcess::start({QUORVEL_EXECUTABLE}, environment);
    ASSERT_TRUE(quorvel) << "the program did not start";
    const bool read = spinUntil(settingsRead, hangDeadlineMs());
    ::close(watch);
    ASSERT_TRUE(read) << "the settings were not read within " << hangDeadlineMs() / 1000 << " s";
    ::kill(quorvel->pid(), SIGTERM);
    const std::optional<int> status = quorvel->wait(hangDeadlineMs());
    ASSERT_TRUE(status) << "still running " << hangDeadlineMs() / 1000 << " s after SIGTERM";
    EXPECT_EQ(*status, 0);
    settingsKept();
}

} // namespace
} // namespace quorvel

#endif
