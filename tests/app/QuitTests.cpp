// Launching and quitting are prompt: the program itself with hostile files where it keeps its crash
// reports, and on an X server with its consent window open; quitting finishes what it can: the
// termination sequence while the simulator stand-in records.
#include "app/AppEnvironment.h"
#include "platform/UserDefaults.h"
#include "process/ProcessRunner.h"
#include "telemetry/AnalyticsSettingsStore.h"
#include "telemetry/CrashReportLocalStore.h"
#include "telemetry/CrashReportSettingsStore.h"
#include "tools/capture/MovieValidation.h"
#include "tools/capture/ScreenRecordingViewModel.h"

#include "AppFakes.h"
#include "ChildProcess.h"
#include "RunEventsUntil.h"
#include "SelectionTestSupport.h"
#include "StandinScreen.h"
#include "StandinSupport.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <sys/stat.h>

#ifdef QUORVEL_EXECUTABLE

namespace quorvel {
namespace {

using namespace test;

// A copy of the program beside an information file that configures both kinds of reports, so
// that the first launch asks about them.
QString programWithReportsConfigured(const TempDir& folder)
{
    const QString program = folder.filePath("quorvel");
    EXPECT_TRUE(QFile::copy(QStringLiteral(QUORVEL_EXECUTABLE), program));
    QJsonObject info =
        QJsonDocument::fromJson(readFile(QFileInfo(QStringLiteral(QUORVEL_EXECUTABLE)).dir().filePath("Info.json")))
            .object();
    info["QuorvelAnalyticsEndpoint"] = "https://127.0.0.1:9/event";
    info["QuorvelCrashReportEndpoint"] = "https://127.0.0.1:9/report";
    writeFile(folder.filePath("Info.json"), QJsonDocument(info).toJson());
    return program;
}

TEST(QuitProgram, PipesAndDevicesAmongTheCrashFilesNeitherHangTheLaunchNorStopSIGTERM)
{
    TempDir home;
    TempDir bin;
    const QString program = programWithReportsConfigured(bin);
    const QString support = home.filePath("data/Quorvel");
    {
        // Both questions answered: no window opens.
        UserDefaults defaults(home.filePath("config/Quorvel/Quorvel.plist"));
        defaults.setBoolean(AnalyticsSettingsStore::enabledKey, false);
        defaults.setBoolean(CrashReportSettingsStore::enabledKey, false);
    }
    for (const char* folder : {"run", "tmp", "data/Quorvel/CrashReports/pending", "data/Quorvel/CrashDiagnostics"})
        ASSERT_TRUE(QDir().mkpath(home.filePath(folder)));
    QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(::mkfifo(QFile::encodeName(support + "/CrashReports/session.json").constData(), 0600), 0);
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(support + "/CrashReports/pending/" + QString(32, u'a') + ".json").constData(), 0600),
        0);
    ASSERT_TRUE(QFile::link("/dev/zero", support + "/CrashDiagnostics/zero.json"));

    const QMap<QByteArray, QByteArray> environment{
        {"HOME", QFile::encodeName(home.path())},
        {"XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config"))},
        {"XDG_DATA_HOME", QFile::encodeName(home.filePath("data"))},
        {"XDG_RUNTIME_DIR", QFile::encodeName(home.filePath("run"))},
        {"TMPDIR", QFile::encodeName(home.filePath("tmp"))},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN},
        {"SIMCTL_STANDIN_HOME", QFile::encodeName(home.filePath("standin"))},
    };
    auto quorvel = ChildProcess::start({QFile::encodeName(program)}, environment);
    ASSERT_TRUE(quorvel) << "the program did not start";
    // The launch, done by now, has replaced the marker.
    ASSERT_TRUE(eventually([&] { return QFileInfo(support + "/CrashReports/session.json").isFile(); },
                           "the launch to write its session marker"));

    QElapsedTimer clock;
    clock.start();
    ::kill(quorvel->pid(), SIGTERM);
    const std::optional<int> status = quorvel->wait(hangDeadlineMs());
    ASSERT_TRUE(status) << "still running " << hangDeadlineMs() / 1000 << " s after SIGTERM";
    EXPECT_EQ(*status, 0);
    const qint64 quitting = clock.elapsed();
    EXPECT_LT(quitting, 2000 * sanitizerSlowdown()); // well over ten times what it takes
    std::printf("quitting after the launch took %lld ms\n", static_cast<long long>(quitting));
    const auto marker = CrashReportLocalStore(support + "/CrashReports").readSessionMarker();
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->endedCleanly);
}

TEST(QuitProgram, SIGTERMWithTheConsentWindowOpenQuitsWithinTwoSecondsAndAnswersNothing)
{
    if (!XvfbSession::isXvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbSession session;
    session.start();
    if (testing::Test::HasFatalFailure())
        return;
    TempDir bin;
    const QString program = programWithReportsConfigured(bin);
    auto environment = session.environment;
    environment["QT_QPA_PLATFORM"] = "xcb";
    environment["QUORVEL_XCRUN"] = QUORVEL_STANDIN_XCRUN;
    environment["SIMCTL_STANDIN_HOME"] = QFile::encodeName(session.filePath("standin"));
    environment["TMPDIR"] = QFile::encodeName(session.filePath("tmp"));
    QDir().mkpath(session.filePath("tmp"));
    auto quorvel = ChildProcess::start({QFile::encodeName(program)}, environment);
    ASSERT_TRUE(quorvel) << "the program did not start";

    XTestClient server(session.display());
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto active = server.activeWindow();
            return active && server.text(*active, "_NET_WM_NAME") == "Help Improve Quorvel";
        },
        hangDeadlineMs()))
        << "the consent window never opened";

    QElapsedTimer clock;
    clock.start();
    ::kill(quorvel->pid(), SIGTERM);
    const std::optional<int> status = quorvel->wait(hangDeadlineMs());
    const qint64 quitting = clock.elapsed();
    ASSERT_TRUE(status) << "still running " << hangDeadlineMs() / 1000 << " s after SIGTERM";
    EXPECT_EQ(*status, 0);
    EXPECT_LT(quitting, 2000 * sanitizerSlowdown()); // well over ten times what it takes
    std::printf("quitting with the consent window open took %lld ms\n", static_cast<long long>(quitting));

    // The termination sequence ran, and quitting answered nothing: both questions come again.
    const QString data = QString::fromUtf8(session.environment["XDG_DATA_HOME"]);
    const auto marker = CrashReportLocalStore(data + "/Quorvel/CrashReports").readSessionMarker();
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->endedCleanly);
    UserDefaults defaults(QString::fromUtf8(session.environment["XDG_CONFIG_HOME"]) + "/Quorvel/Quorvel.plist");
    EXPECT_FALSE(defaults.contains(AnalyticsSettingsStore::enabledKey));
    EXPECT_FALSE(defaults.contains(CrashReportSettingsStore::enabledKey));
}

// The termination sequence as the program runs it: the environment's shutdown, then every child
// that is left killed. The recorder dies with the program, so the shutdown gives it the stop's
// grace time: a movie it finishes in that time is kept, a movie it does not finish is removed.
TEST(QuitDuringARecording, theMovieIsFinishedWithinTheGraceTimeOrRemoved)
{
    using State = SimulatorRecordingSession::State;
    // A recorder that takes 2 s to finish is given a grace time it always has room in, however
    // busy the machine; one that ignores the stop reaches the end of its grace time.
    const struct {
        const char* fault;
        double graceTime;
        bool kept;
    } cases[] = {{"slow-finish:2", hangDeadlineMs() / 1000.0, true}, {"ignore-sigint", 4.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        TempDir dir;
        ScopedVariable home("SIMCTL_STANDIN_HOME", QFile::encodeName(dir.filePath("standin")));
        ScopedVariable xcrun("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN);
        ScopedVariable fault("SIMCTL_STANDIN_FAULT_IO_RECORDVIDEO", c.fault);
        ASSERT_TRUE(layOutStandinDemo(dir.filePath("standin")));
        // Frames encoded in a moment: the stop's timing here is the fault's, not the encoder's.
        showSmallStandinScreen(dir.filePath("standin"), demo::phone);

        TestDefaults defaults;
        AppEnvironment::Options options;
        options.recordingService =
            SimulatorRecordingService({.temporaryDirectory = dir.filePath("recordings"),
                                       .startHandshakeTimeout = hangDeadlineMs() / 1000.0, // a busy recorder confirms late
                                       .stopTimeout = c.graceTime});
        // No window list: nothing here docks.
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        AppEnvironment environment(defaults.persistence(), std::move(options));
        if (!display.isEmpty())
            qputenv("DISPLAY", display);
        await(environment.simulatorDiscovery().refresh());
        environment.selection().selectSimulator(demo::phone);
        ScreenRecordingViewModel& recording = *environment.screenRecordingModel();
        auto starting = recording.startRecording();
        WAIT_UNTIL(recording.session() && recording.session()->state().is<State::Recording>());
        const std::shared_ptr<SimulatorRecordingSession> session = recording.session();
        runEventsFor(1000); // a movie a second long

        QElapsedTimer clock;
        clock.start();
        environment.shutdown();
        ProcessRunner::killAllChildren();
        const qint64 quitting = clock.elapsed();

        const QDir recordings(dir.filePath("recordings"));
        const QStringList movies = recordings.entryList(QDir::Files);
        // The recording's own stop decided, within the grace time, and quitting waited for no more.
        if (c.kept) {
            ASSERT_EQ(movies.size(), 1);
            const auto measured = validateMovie(recordings.filePath(movies[0]));
            EXPECT_TRUE(measured) << measured.error().message().toStdString();
            EXPECT_GT(quitting, 1900) << "the recorder was not waited for";
            EXPECT_TRUE(session->state().is<State::Ready>());
        } else {
            EXPECT_EQ(movies, QStringList{});
            EXPECT_TRUE(session->state().is<State::Failed>());
        }
        std::printf("quitting during a recording (%s) took %lld ms\n", c.fault, static_cast<long long>(quitting));
    }
}

// Quitting during a recording (SIGTERM and the menu quit the same way) lets the recorder finish,
// then removes the unsaved movie with this run's folder, as a quit at any other moment does.
TEST(QuitDuringARecording, theFinishedMovieGoesWithTheRunsFolder)
{
    using State = SimulatorRecordingSession::State;
    TempDir dir;
    ScopedVariable temporary("TMPDIR", QFile::encodeName(dir.filePath("tmp")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("tmp")));
    ScopedVariable home("SIMCTL_STANDIN_HOME", QFile::encodeName(dir.filePath("standin")));
    ScopedVariable xcrun("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN);
    ASSERT_TRUE(layOutStandinDemo(dir.filePath("standin")));
    showSmallStandinScreen(dir.filePath("standin"), demo::phone);

    TestDefaults defaults;
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY"); // no window list: nothing here docks
    AppEnvironment environment(defaults.persistence());
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    await(environment.simulatorDiscovery().refresh());
    environment.selection().selectSimulator(demo::phone);
    ScreenRecordingViewModel& recording = *environment.screenRecordingModel();
    auto starting = recording.startRecording();
    WAIT_UNTIL(recording.session() && recording.session()->state().is<State::Recording>());
    const std::shared_ptr<SimulatorRecordingSession> session = recording.session();
    const QString folder = session->service().temporaryDirectory();
    ASSERT_TRUE(folder.startsWith(dir.filePath("tmp") + "/")) << folder.toStdString();
    ASSERT_TRUE(QFileInfo(folder).isDir());

    environment.shutdown();
    ProcessRunner::killAllChildren();
    EXPECT_TRUE(session->state().is<State::Ready>()) << "the recorder finished its movie";
    EXPECT_FALSE(QFileInfo::exists(folder)) << QDir(folder).entryList(QDir::Files).join(", ").toStdString();
}

} // namespace
} // namespace quorvel

#endif
