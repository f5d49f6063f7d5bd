// The program itself, launched with each file it reads at launch replaced in turn by a named pipe,
// a link to /dev/zero, a folder and a huge (sparse) file: its toolbar still appears beside the
// simulator window, and SIGTERM still ends it.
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

#include <csignal>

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

} // namespace
} // namespace quorvel

#endif
