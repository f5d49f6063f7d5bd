// The Screenshots and Screen Recording panels as a person uses them, on their own Xvfb server with
// openbox and a private session bus. The test starts the server, lays out the stand-in's demo set
// and runs the scenario in a second copy of this program under `dbus-run-session`, on the server's
// display, since this one draws off screen. There a fake file manager answers "show this file",
// and the panels capture, record, stop, preview, save, copy and reveal through the stand-in.

#include "ChildProcess.h"
#include "CopyScenario.h"
#include "SelectionParts.h"
#include "SelectionTestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include "ui-kit/CapturePanelPieces.h"
#include "tools/capture/ScreenRecordingView.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "tools/capture/ScreenshotPreviewView.h"
#include "tools/capture/ScreenshotStudioView.h"
#include "tools/capture/ScreenshotStudioViewModel.h"

#include "toolbar/QuorvelPanelTheme.h"
#include "toolbar/ToolPanelThemedChrome.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QMimeData>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace quorvel {
namespace {

using test::ChildProcess;
using test::spinUntil;

#if defined(__SANITIZE_ADDRESS__)
// This binary unwinds fully under AddressSanitizer (SlowUnwindUnderAddressSanitizer.cpp). llvmpipe
// registers the unwind tables of the code its JIT makes, and libgcc's unwinder allocates while it
// sorts them under its lock: the full unwind of that allocation waits on the same lock for ever.
// Mesa's softpipe, without LLVM, draws the same GL.
const QMap<QByteArray, QByteArray> unwindSafeDriver = {{"GALLIUM_DRIVER", "softpipe"}, {"DRAW_USE_LLVM", "0"}};
#else
const QMap<QByteArray, QByteArray> unwindSafeDriver;
#endif

constexpr int waitLimit = test::windowWaitLimit;
const char scenarioVariable[] = "QUORVEL_CAPTURE_WINDOW_SCENARIO";
using quorvel::test::demo::phone;

TEST(CaptureWindowTest, CaptureRecordStopPreviewSaveCopyAndRevealOnARealDisplay)
{
    if (!test::XvfbSession::isXvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
        GTEST_SKIP() << "dbus-run-session is not installed";
    test::XvfbSession session;
    session.startWithStandin(unwindSafeDriver);
    if (testing::Test::HasFatalFailure())
        return;
    session.runCopyOfThisProgram(scenarioVariable, "CaptureWindowScenario.*", 8 * waitLimit,
                                 {"dbus-run-session", "--"});
}

// MARK: the scenario, on the server's display and bus

std::string stateName(const SimulatorRecordingSession::State& state)
{
    using S = SimulatorRecordingSession::State;
    if (const auto* failed = state.as<S::Failed>())
        return "failed: " + failed->error.message().toStdString();
    return std::to_string(state.value.index());
}

// The share of the area's pixels, as the screen shows them, that differ clearly from the colour at
// `background`.
double shareUnlike(const QRect& area, QPoint background)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage shown = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    const QColor plain = screen->grabWindow(0, background.x(), background.y(), 1, 1).toImage().pixelColor(0, 0);
    if (shown.isNull())
        return 0;
    qsizetype unlike = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            if (std::abs(pixel.red() - plain.red()) + std::abs(pixel.green() - plain.green())
                    + std::abs(pixel.blue() - plain.blue())
                > 48)
                ++unlike;
        }
    return double(unlike) / double(shown.width() * shown.height());
}

// The desktop's file manager as the panels reach it: org.freedesktop.FileManager1 on the session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shownItems;

public slots:
    void ShowItems(const QStringList& uris, const QString&) { shownItems << uris; }
};

class CaptureScenario : public testing::Test, protected test::SelectionParts {
public:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        // On a connection of its own, as another program would be.
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-file-manager")));
        ASSERT_TRUE(m_bus->isConnected()) << "no session bus";
        ASSERT_TRUE(m_bus->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &m_fileManager,
                                          QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_bus->registerService(QStringLiteral("org.freedesktop.FileManager1")));

        buildSelection(m_dir.filePath("Quorvel.plist"), makeSimctlRunner());
        defaults->setString("Quorvel.Screenshot.destinationPath", m_dir.filePath("Pictures"));
        defaults->setString("Quorvel.Recording.destinationPath", m_dir.filePath("Movies"));
        test::await(discovery->refresh());
        selection->selectSimulator(phone);
    }

    void TearDown() override
    {
        if (m_bus) {
            m_bus->unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
        }
    }

protected:
    test::TempDir m_dir;
    FakeFileManager m_fileManager;
    std::unique_ptr<QDBusConnection> m_bus;
    SimulatorMutationGate m_gate;
};

class ScreenshotsAndRecordings : public CaptureScenario {
public:
    void TestBody() override
    {
        screenshot();
        if (HasFatalFailure())
            return;
        recording();
    }

    void screenshot()
    {
        ScreenshotStudioViewModel model(*selection,
                                        ScreenshotCaptureService(makeSimctlRunner(), m_dir.filePath("shots")),
                                        ScreenshotExportService{}, ScreenshotDestinationStore{defaults.get()});
        ScreenshotStudioView view(model, {});
        view.resize(300, 620);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

        QTest::mouseClick(view.captureButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return view.preview() && !view.preview()->image().isNull(); }))
            << "no picture after Capture";
        EXPECT_EQ(view.summaryLine()->text(), "iPhone 15 Pro \u00B7 1179 \u00D7 2556");

        QTest::mouseClick(view.copyButton(), Qt::LeftButton);
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(copied && copied->hasFormat("image/png"));
        EXPECT_EQ(copied->data("image/png"),
                  test::readFile(model.state().currentCapture()->temporaryURL.toLocalFile()));
        EXPECT_EQ(model.operationError(), std::nullopt);

        QTest::mouseClick(view.saveButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return model.savedURL().has_value(); }));
        const QString saved = model.savedURL()->toLocalFile();
        EXPECT_TRUE(QFileInfo(saved).isFile());
        EXPECT_EQ(QFileInfo(saved).absolutePath(), m_dir.filePath("Pictures"));
        QTest::mouseClick(view.revealButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return !m_fileManager.shownItems.isEmpty(); })) << "the file manager was not asked";
        EXPECT_EQ(m_fileManager.shownItems, QStringList{QUrl::fromLocalFile(saved).toString(QUrl::FullyEncoded)});
        m_fileManager.shownItems.clear();
    }

    void recording()
    {
        ScreenRecordingViewModel model(*selection,
                                       SimulatorRecordingService({.runner = makeSimctlRunner(),
                                                                  .temporaryDirectory = m_dir.filePath("recordings"),
                                                                  // A busy machine's recorder may confirm late;
                                                                  // the limit itself is tested at its edge.
                                                                  .startHandshakeTimeout = test::hangDeadlineMs() / 1000.0,
                                                                  .stopTimeout = test::hangDeadlineMs() / 1000.0}),
                                       RecordingExportService{}, RecordingDestinationStore{defaults.get()}, m_gate,
                                       std::make_shared<SystemCapturePasteboard>());
        // In the tool panel's chrome, as the panel shows it: its border lies over the content.
        ToolPanelThemedChrome chrome(QuorvelPanelTheme::toolPanel());
        auto* shown = new ScreenRecordingView(model, {}, chrome.contentSlot());
        chrome.setContent(shown);
        ScreenRecordingView& view = *shown;
        chrome.resize(300, 720);
        chrome.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chrome));
        using State = SimulatorRecordingSession::State;
        const auto state = [&] {
            return model.session() ? model.session()->state() : State{};
        };

        QTest::mouseClick(view.recordButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return state().is<State::Recording>(); }, test::hangDeadlineMs()))
            << "not recording: " << stateName(state());
        EXPECT_TRUE(m_gate.isHeld(phone));
        ASSERT_TRUE(spinUntil([&] { return view.statusText() && view.statusText()->text() == "0:02"; }))
            << "the elapsed time did not run";

        QTest::mouseClick(view.stopButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return state().is<State::Ready>(); }, test::hangDeadlineMs()))
            << "not ready: " << stateName(state());
        EXPECT_FALSE(m_gate.isHeld(phone));
        const RecordingArtifact artifact = *model.artifact();
        EXPECT_GE(artifact.duration, 2.0);
        EXPECT_EQ(view.summaryLine()->text(), "iPhone 15 Pro \u00B7 1178 \u00D7 2556 \u00B7 HEVC");

        // With the preview there, the panel still takes real clicks: the preview plays the movie
        // when asked, and it shows on the screen.
        ASSERT_TRUE(spinUntil([&] { return view.preview() && view.preview()->player(); }));
        QMediaPlayer* player = view.preview()->player();
        ASSERT_TRUE(spinUntil([&] { return player->duration() > 0; })) << "the preview did not load the movie";
        EXPECT_NE(player->playbackState(), QMediaPlayer::PlayingState);
        test::XTestClient pointer(qgetenv("DISPLAY"));
        ASSERT_TRUE(pointer.hasXTest()) << "the server has no XTEST";
        // Clicks land where the server has the window: Qt must know the window manager's last move.
        ASSERT_TRUE(spinUntil([&] { return pointer.onScreen(&chrome, QPoint()) == chrome.mapToGlobal(QPoint()); }))
            << "Qt still places the window elsewhere than the server does";
        // Paused, the preview shows the movie's first frame; a user presses Play once it is there.
        const QWidget* video = view.preview()->videoArea();
        const QRect videoOnScreen(video->mapToGlobal(QPoint()), video->size());
        const QPoint besideVideo = view.statusArea()->mapToGlobal(QPoint(3, view.statusArea()->height() / 2));
        ASSERT_TRUE(spinUntil([&] { return shareUnlike(videoOnScreen, besideVideo) > 0.05; }))
            << "the paused preview does not show the first frame";
        ASSERT_TRUE(pointer.clickMiddleOf(view.preview()->playButton()));
        ASSERT_TRUE(spinUntil([&] { return player->position() > 0; }))
            << "the preview did not play after a click on Play: state " << int(player->playbackState())
            << ", media status " << int(player->mediaStatus()) << ", error \"" << player->errorString().toStdString()
            << "\"";
        EXPECT_TRUE(spinUntil([&] { return shareUnlike(videoOnScreen, besideVideo) > 0.05; }))
            << "the movie does not show on the screen while it plays";

        ASSERT_TRUE(pointer.clickMiddleOf(view.saveButton()));
        ASSERT_TRUE(spinUntil([&] { return model.savedURL().has_value(); })) << "a click on Save did nothing";
        const QString saved = model.savedURL()->toLocalFile();
        EXPECT_EQ(QFileInfo(saved).absolutePath(), m_dir.filePath("Movies"));
        EXPECT_EQ(QFileInfo(saved).size(), artifact.fileSize);
        EXPECT_EQ(view.savedLine()->text(), "Saved as " + QFileInfo(saved).fileName());
        ASSERT_TRUE(pointer.clickMiddleOf(view.revealButton()));
        ASSERT_TRUE(spinUntil([&] { return !m_fileManager.shownItems.isEmpty(); })) << "the file manager was not asked";
        EXPECT_EQ(m_fileManager.shownItems, QStringList{QUrl::fromLocalFile(saved).toString(QUrl::FullyEncoded)});

        QTest::mouseClick(view.copyButton(), Qt::LeftButton);
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(copied && copied->hasUrls());
        EXPECT_EQ(copied->urls(), QList<QUrl>{artifact.temporaryURL});
        EXPECT_EQ(model.operationError(), std::nullopt);
    }
};

// Registered only in the copy that runs on the server, so a plain run never lists it.
[[maybe_unused]] const bool scenarioRegistered = test::registerCopyScenario<ScreenshotsAndRecordings>(
    scenarioVariable, "CaptureWindowScenario", "ScreenshotsAndRecordings");

} // namespace
} // namespace quorvel

#include "CaptureWindowTests.moc"
