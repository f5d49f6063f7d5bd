// The program on a desktop without a tray (openbox on a private Xvfb server), reached by the keyboard
// alone: the toolbar never takes the keyboard, so a later launch of the program (what a desktop
// shortcut runs) is the way in. It brings up the palette with the keyboard in it, from another
// program's window; the palette finds About and Quit; Ctrl+Q quits from a window of ours, asking
// first while a screen recording would be lost.

#include "app/SingleInstance.h"
#include "platform/UserDefaults.h"
#include "telemetry/AnalyticsSettingsStore.h"
#include "telemetry/CrashReportSettingsStore.h"
#include "tools/capture/MovieValidation.h"

#include "ChildProcess.h"
#include "StandinInvocations.h"
#include "StandinScreen.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#if defined(QUORVEL_EXECUTABLE) && defined(QUORVEL_STANDIN_XCRUN)

namespace quorvel::test {
namespace {

constexpr std::uint32_t returnKey = 0xff0d;
constexpr std::uint32_t escapeKey = 0xff1b;
constexpr std::uint32_t controlKey = 0xffe3;

class LaterLaunch : public PhoneWindowTest {
protected:
    void SetUp() override
    {
        PhoneWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_environment = m_session.environment;
        const QString settings = QFile::decodeName(m_environment["XDG_CONFIG_HOME"]) + "/Quorvel/Quorvel.plist";
        // Both questions answered: no window asks them.
        UserDefaults defaults(settings);
        defaults.setBoolean(AnalyticsSettingsStore::enabledKey, false);
        defaults.setBoolean(CrashReportSettingsStore::enabledKey, false);
        // The copies meet on a socket in a runtime folder short enough for its path.
        m_environment["XDG_RUNTIME_DIR"] = QFile::encodeName(m_runtime.path());
        m_socket = SingleInstance(SingleInstance::keyFor(settings), m_runtime.path()).socketPath();
        m_client = std::make_unique<XTestClient>(m_session.display());
        ASSERT_TRUE(m_client->isConnected() && m_client->hasXTest());
        // Another program's window, where the user types.
        m_editor = m_client->createWindow("org.example.editor", "Editor", 600, 300, 400, 300);
    }

    void TearDown() override
    {
        m_quorvel.reset();
        m_client.reset();
        PhoneWindowTest::TearDown();
    }

    // The first copy, once it answers later ones and knows the booted simulator: the palette lists
    // what it can do at the moment it shows.
    void start()
    {
        m_quorvel = ChildProcess::start({QUORVEL_EXECUTABLE}, m_environment);
        ASSERT_TRUE(m_quorvel) << "the program did not start";
        ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(m_socket); })) << "the program never listened";
        const QString standin = QFile::decodeName(m_environment["SIMCTL_STANDIN_HOME"]);
        ASSERT_TRUE(spinUntil([&] { return standinIsIdleAfterADeviceList(standin); }))
            << "the program never read the simulators";
    }

    // The user types into the other program's window, then runs the program again.
    void launchAgainFromTheEditor()
    {
        m_client->activate(m_editor);
        ASSERT_TRUE(spinUntil([&] { return m_client->inputFocus() == m_editor; }));
        ASSERT_TRUE(m_client->pressChord({'x'}));
        auto later = ChildProcess::start({QUORVEL_EXECUTABLE}, m_environment);
        ASSERT_TRUE(later);
        EXPECT_EQ(later->wait(hangDeadlineMs()), 0) << "the later copy did not hand over and end";
    }

    QString focusedTitle()
    {
        const auto focus = m_client->inputFocus();
        return focus ? m_client->text(*focus, "_NET_WM_NAME") : QString();
    }

    ::testing::AssertionResult keyboardIn(const QString& title)
    {
        if (spinUntil([&] { return focusedTitle() == title; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the keyboard is in \"" << focusedTitle().toStdString() << "\", not in \""
                                             << title.toStdString() << "\"";
    }

    bool type(const QByteArray& text)
    {
        for (const char character : text)
            if (!m_client->pressChord({std::uint32_t(character)}))
                return false;
        return true;
    }

    SocketTempDir m_runtime;
    QMap<QByteArray, QByteArray> m_environment;
    QString m_socket;
    std::unique_ptr<XTestClient> m_client;
    std::uint32_t m_editor = 0;
    std::optional<ChildProcess> m_quorvel;
};

TEST_F(LaterLaunch, presentsThePaletteWithTheKeyboardWhereAboutAndQuitAreFoundAndCtrlQQuits)
{
    start();
    ASSERT_FALSE(HasFatalFailure());

    launchAgainFromTheEditor();
    ASSERT_TRUE(keyboardIn("Command Palette"));
    ASSERT_TRUE(type("about"));
    ASSERT_TRUE(m_client->pressChord({returnKey}));
    EXPECT_TRUE(keyboardIn("About Quorvel"));
    ASSERT_TRUE(m_client->pressChord({escapeKey}));

    launchAgainFromTheEditor();
    ASSERT_TRUE(keyboardIn("Command Palette"));
    ASSERT_TRUE(type("quit"));
    ASSERT_TRUE(m_client->pressChord({returnKey}));
    EXPECT_EQ(m_quorvel->wait(hangDeadlineMs()), 0) << "the palette's Quit did not end the program";

    start();
    ASSERT_FALSE(HasFatalFailure());
    launchAgainFromTheEditor();
    ASSERT_TRUE(keyboardIn("Command Palette"));
    ASSERT_TRUE(m_client->pressChord({controlKey, 'q'}));
    EXPECT_EQ(m_quorvel->wait(hangDeadlineMs()), 0) << "Ctrl+Q did not end the program";
}

// Whether a recorder of the stand-in's device runs: it holds the device's recording lock.
bool recorderRuns(const QString& standinHome, const QString& udid)
{
    const QByteArray lock = QFile::encodeName(standinHome + "/devices/" + udid + "/services/recording.lock");
    const int fd = ::open(lock.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Ctrl+Q while the stand-in records asks first, and the keyboard alone answers: Escape (Cancel)
// keeps the program and the recording running; Return, on Stop and Save\u2026 as the prompt opens,
// writes the movie into the Videos folder and quits.
TEST_F(LaterLaunch, aQuitDuringARecordingAsksCancelKeepsItRunningAndStopAndSaveWritesTheMovie)
{
    const QString standin = QFile::decodeName(m_environment["SIMCTL_STANDIN_HOME"]);
    showSmallStandinScreen(standin, demo::phone);
    // The recording's folder below the session's, not the machine's.
    m_environment["TMPDIR"] = QFile::encodeName(m_session.filePath("tmp"));
    ASSERT_TRUE(QDir().mkpath(m_session.filePath("tmp")));
    start();
    ASSERT_FALSE(HasFatalFailure());

    launchAgainFromTheEditor();
    ASSERT_TRUE(keyboardIn("Command Palette"));
    ASSERT_TRUE(type("start screen recording"));
    ASSERT_TRUE(m_client->pressChord({returnKey}));
    // The palette closes once its command has run: the recorder confirmed its start.
    const auto paletteShows = [&] {
        for (const std::uint32_t window : m_client->values(m_client->root(), "_NET_CLIENT_LIST"))
            if (m_client->text(window, "_NET_WM_NAME") == "Command Palette")
                return true;
        return false;
    };
    ASSERT_TRUE(spinUntil([&] { return recorderRuns(standin, demo::phone) && !paletteShows(); }))
        << "no recording started";

    launchAgainFromTheEditor();
    ASSERT_TRUE(keyboardIn("Command Palette"));
    ASSERT_TRUE(m_client->pressChord({controlKey, 'q'}));
    ASSERT_TRUE(keyboardIn("Quorvel")) << "no prompt";
    ASSERT_TRUE(m_client->pressChord({escapeKey}));
    EXPECT_TRUE(spinUntil([&] { return focusedTitle() != "Quorvel"; })) << "the prompt stayed";
    EXPECT_TRUE(m_quorvel->isRunning()) << "Cancel ended the program";
    EXPECT_TRUE(recorderRuns(standin, demo::phone)) << "Cancel ended the recording";

    launchAgainFromTheEditor();
    ASSERT_TRUE(keyboardIn("Command Palette"));
    ASSERT_TRUE(m_client->pressChord({controlKey, 'q'}));
    ASSERT_TRUE(keyboardIn("Quorvel")) << "no prompt";
    ASSERT_TRUE(m_client->pressChord({returnKey}));
    EXPECT_EQ(m_quorvel->wait(hangDeadlineMs()), 0) << "Stop and Save did not end the program";
    const QDir saved(QFile::decodeName(m_environment["HOME"]) + "/Videos/Quorvel");
    const QStringList movies = saved.entryList({"*.mov"}, QDir::Files);
    ASSERT_EQ(movies.size(), 1) << saved.path().toStdString();
    const auto measured = validateMovie(saved.filePath(movies[0]));
    EXPECT_TRUE(measured) << measured.error().message().toStdString();
}

} // namespace
} // namespace quorvel::test

#endif
