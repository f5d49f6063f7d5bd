// Sessions through the simulator stand-in, run as a real child process: real screenshots, real
// time, the screen changed by swapping the device's picture.
#include "StandinSupport.h"
#include "tools/screenshot-sessions/ScreenshotSessionController.h"
#include "tools/screenshot-sessions/SimctlDisplaySource.h"

#include "SelectionTestSupport.h"

#include "selection/TargetSelection.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdio>

namespace quorvel {
namespace {

using namespace quorvel::test;
using Phase = ScreenshotSessionController::Phase;
using EndReason = ScreenshotSessionEndReason;

#ifdef QUORVEL_STANDIN_XCRUN

using quorvel::test::demo::phone; // iPhone 15 Pro, booted

// Member order matters here: standin takes its path from dir, so dir is declared first, and it is
// destroyed last, after the controller and source that work below it.
class StandinSession : public ::testing::Test, protected SelectionParts {
protected:
    TempDir dir;
    StandinHome standin{dir.filePath("standin")};
    std::shared_ptr<SimctlDisplaySource> source;
    std::unique_ptr<ScreenshotSessionController> controller;
    // Overrides the free space the store is told. The capacity callback reads it at the time of
    // the call, so a test may set it after make(); while it is empty, the real figure for the
    // folder is used.
    std::optional<std::int64_t> freeBytes;
    // Counts over the whole test and is not reset by make(), so a second controller would add to
    // the same number.
    int endedNotifications = 0;

    void SetUp() override
    {
        ASSERT_TRUE(standin.layOutDemo());
        // Discovery can list the demo devices once they are laid out, and the refresh has to
        // finish before phone is selected from them.
        buildSelection(dir.filePath("Quorvel.plist"), makeSimctlRunner());
        await(discovery->refresh());
        selection->selectSimulator(phone);
    }
    void TearDown() override
    {
        // The controller's callbacks hold this fixture, so it is destroyed while the fixture is
        // still whole. Events left in the queue then run before the temporary folder goes.
        controller.reset();
        processEvents();
    }

    // Builds a fresh source and controller over the same store folder. Calling it a second time in
    // a test therefore plays the part of a restart: memory is new, the files are what the previous
    // controller left. The new controller is built before the old one is released.
    ScreenshotSessionController& make(std::int64_t captureLimit = 300)
    {
        // A new UUID per call gives each source its own observation folder, so frames of an
        // earlier controller cannot be mistaken for those of the next.
        source = std::make_shared<SimctlDisplaySource>(makeSimctlRunner(),
                                                       dir.filePath("observation/" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
                                                       // the stand-in's own speed is not under test
                                                       hangDeadlineMs() / 1000.0);
        controller = std::make_unique<ScreenshotSessionController>(
            *selection,
            ScreenshotSessionController::Services{
                .store = {.rootDirectory = dir.filePath("Support/ScreenshotSessions"),
                          .captureLimit = captureLimit,
                          .capacity = [this](const QString& folder) {
                              return freeBytes ? freeBytes : ScreenshotSessionStore::availableCapacity(folder);
                          }},
                .source = source,
                .clock = std::make_shared<ContinuousScreenshotSessionClock>(),
                .refreshDevices = [this] { return discovery->refresh(); },
                .pacing = {.activePeriod = 0.3, .quietPeriod = 1.0, .idlePeriod = 2.0, .longIdlePeriod = 3.0}},
            *defaults);
        // Hands over what the store finds on disk before anything is started. On the first make()
        // of a test the store is still empty and there is no session.
        controller->setSession(controller->store().loadLatestSession(SessionDate::now()));
        controller->setOnSessionEnded([this] { ++endedNotifications; });
        return *controller;
    }

    // Answers 0 while there is no session, so a wait may poll it at any time.
    qsizetype captureCount() const { return controller->session() ? controller->session()->captures.size() : 0; }
    // Runs the event loop while it waits, because the controller's work arrives through it; a
    // plain sleep would stall the very thing awaited. A condition not met by the deadline fails
    // the caller's assertion.
    bool waitFor(const std::function<bool()>& condition) { return runEventsUntil(condition, hangDeadlineMs(), 5); }

    // Shows a screen of the test's own on the device, swapped in whole.
    void showScreen(QColor block)
    {
        // Same size as the device's screenshots. The block covers 880 x 900 of 1179 x 2556 pixels,
        // about 26 percent, so changing its colour alone makes a clearly different screen.
        QImage picture(1179, 2556, QImage::Format_RGB32);
        picture.fill(QColor(240, 240, 245));
        QPainter painter(&picture);
        painter.fillRect(150, 600, 880, 900, block);
        painter.end();
        const QString services = dir.filePath("standin/devices/" + phone + "/services");
        QDir().mkpath(services);
        ASSERT_TRUE(picture.save(services + "/.screen.png.new", "PNG"));
        ASSERT_EQ(::rename(QFile::encodeName(services + "/.screen.png.new").constData(),
                           QFile::encodeName(services + "/screen.png").constData()),
                  0);
    }
    void showHomeScreen() { QFile::remove(dir.filePath("standin/devices/" + phone + "/services/screen.png")); }
};

TEST_F(StandinSession, capturesEachNewSettledScreenOnceAndComesBackAfterARestart)
{
    make();
    controller->start();
    ASSERT_EQ(controller->phase(), Phase::recording);
    ASSERT_TRUE(waitFor([&] { return captureCount() == 1; }));
    // A copy, because the list it comes from grows later in the test and the fingerprint is needed
    // at the end.
    const ScreenshotSessionCapture home = controller->session()->captures.front();
    EXPECT_EQ(home.pixelWidth, 1179);
    EXPECT_EQ(home.pixelHeight, 2556);
    EXPECT_EQ(imagePixelSize(*controller->fileURL(home)), QSize(1179, 2556));
    EXPECT_TRUE(source->cachedMask("1179x2556")); // the screen shape, fetched once

    showScreen(Qt::darkGreen);
    ASSERT_TRUE(waitFor([&] { return captureCount() == 2; }));
    showHomeScreen(); // a screen the session already has
    // Waits for the duplicate to be counted first; checking the capture count at once would pass
    // before the home screen had been looked at again. At least one is asked for, since
    // observation goes on meanwhile.
    ASSERT_TRUE(waitFor([&] { return controller->duplicateCount() >= 1; }));
    EXPECT_EQ(captureCount(), 2);

    // A manual request skips the duplicate check: the home screen is stored again as the third
    // capture, with the same fingerprint as the first.
    controller->requestCapture();
    ASSERT_TRUE(waitFor([&] { return captureCount() == 3; }));
    EXPECT_EQ(controller->session()->captures.back().reason, ScreenshotSessionCaptureReason::manual);
    EXPECT_EQ(controller->session()->captures.back().perceptualFingerprint, home.perceptualFingerprint);

    controller->endSession(EndReason::stopped, true);
    // No events are run in between, so the notification and the removal of the observation folder
    // must both happen inside endSession.
    EXPECT_EQ(endedNotifications, 1);
    EXPECT_FALSE(QFileInfo::exists(source->observationDirectory()));
    // Copied because the next make() destroys the controller that owns it.
    const ScreenshotSession ended = *controller->session();

    // A restart finds it as the last session.
    make();
    ASSERT_TRUE(controller->session());
    // Equality of the whole session shows that loading a properly ended one repairs nothing.
    EXPECT_EQ(*controller->session(), ended);
    EXPECT_FALSE(controller->session()->wasInterrupted);
    EXPECT_TRUE(controller->hasCapturesToReplace());
}

TEST_F(StandinSession, aComparisonFrameOfACaptureMatchesTheObservationOfTheSameScreen)
{
    make();
    showScreen(Qt::darkRed);
    const auto observed = await(source->observeFrame(phone, {}));
    ASSERT_TRUE(observed);
    const QString capture = dir.filePath("capture.png");
    ASSERT_TRUE(await(source->captureScreenshot(phone, capture, {})));
    const auto compared = await(source->comparisonFrame(capture, phone, {}));
    ASSERT_TRUE(compared);
    const FrameDifference difference = observed->difference(*compared);
    // Asserted before the division, since counts from frames that cannot be compared would mean
    // nothing.
    ASSERT_TRUE(difference.isComparable);
    // The share is computed in double. Whole-number division would turn a share below one into 0
    // and the check would pass whatever the frames showed.
    EXPECT_LE(double(difference.changedCount) / double(difference.comparedCount),
              AutoCaptureConfiguration::standard().captureMatchFraction);
    // A different screen does not.
    showScreen(Qt::yellow);
    const auto other = await(source->observeFrame(phone, {}));
    ASSERT_TRUE(other);
    EXPECT_GT(other->difference(*compared).changedCount, 100);

    // Not booted: the command fails and so does the observation.
    EXPECT_EQ(await(source->observeFrame(demo::shutDownPhone, {})).error(),
              DisplaySourceError(DisplaySourceError::CaptureFailed{}));
}

struct EndCase {
    const char* name;
    EndReason reason;
    // Empty when the session ends without reporting an error.
    std::optional<QString> message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

class StandinSessionEnds : public StandinSession, public ::testing::WithParamInterface<EndCase> { };

// Each way a session ends by itself, with the simulator doing what makes it end.
TEST_P(StandinSessionEnds, endTheSessionAsInterrupted)
{
    const EndReason reason = GetParam().reason;
    // A limit of 1 is filled by the first screen, so the second one ends the session; the other
    // cases keep a limit they do not come near.
    make(reason == EndReason::captureLimitReached ? 1 : 300);
    if (reason == EndReason::diskFull)
        freeBytes = 536870911;
    // Declared outside the switch so that the variable stays set until the test ends. Inside a
    // case it would be undone at the break, before the captures it should spoil.
    std::optional<ScopedVariable> fault;
    controller->start();
    switch (reason) {
    case EndReason::deviceUnavailable:
        // Shutting down only after a first observation makes this the loss of a device that was
        // working.
        ASSERT_TRUE(waitFor([&] { return controller->observationCount() >= 1; }));
        EXPECT_EQ(simctl({"shutdown", phone}).terminationStatus, 0);
        break;
    case EndReason::captureFailing:
        fault.emplace("SIMCTL_STANDIN_FAULT_IO_SCREENSHOT", "not-image");
        break;
    case EndReason::captureLimitReached:
        // The first capture uses up the limit, and a new screen then gives the controller a reason
        // to want another.
        ASSERT_TRUE(waitFor([&] { return captureCount() == 1; }));
        showScreen(Qt::darkBlue);
        break;
    case EndReason::storageFailed:
        // A plain file takes the place of the staging folder, so nothing can be staged. This has
        // to follow start(), because the path contains the new session's id.
        writeFile(controller->store().incomingFolder(controller->session()->id), "in the way");
        break;
    // The full disk needs no step here, as freeBytes was set before the start.
    default:
        break;
    }
    ASSERT_TRUE(waitFor([&] { return controller->phase() == Phase::idle; }));
    EXPECT_EQ(controller->lastEndReason(), reason);
    EXPECT_EQ(controller->error() ? std::optional(controller->error()->message()) : std::nullopt, GetParam().message);
    EXPECT_TRUE(controller->session()->wasInterrupted);
    EXPECT_EQ(endedNotifications, 1);
}

const EndCase endCases[] = {
    {"deviceUnavailable", EndReason::deviceUnavailable, std::nullopt},
    {"captureFailing", EndReason::captureFailing, "The simulator screen couldn't be captured."},
    {"captureLimitReached", EndReason::captureLimitReached, "This session reached its limit of 300 screenshots."},
    {"diskFull", EndReason::diskFull, "The disk is almost full. Free up space to keep capturing."},
    {"storageFailed", EndReason::storageFailed, "Quorvel couldn't save the session's screenshots."},
};

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Reasons, StandinSessionEnds, ::testing::ValuesIn(endCases),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

} // namespace
} // namespace quorvel
