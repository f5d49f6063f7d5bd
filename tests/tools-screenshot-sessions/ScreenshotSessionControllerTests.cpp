/*
 * Drives a ScreenshotSessionController through whole recording sessions on virtual time and checks
 * its state, the files it leaves and the errors it reports. The fixture boots one scripted phone,
 * and a test calls make(), then start(), then moves the clock with runTo() or runUntil() while the
 * fake source supplies observations and captures. Tests steer a running loop by changing fields of
 * the shared source, clock and capacity objects, which the controller also holds. Results are read
 * from the controller and from session.json and the session folders, so memory and disk can be
 * compared. The later tests cover failing storage, a stop in mid-capture, and the rename, delete
 * and export operations on an ended session.
 */
#include "ScreenshotSessionTestSupport.h"

#include "tools/screenshot-sessions/ScreenshotSessionDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel {
namespace {

using namespace quorvel::test;
using Phase = ScreenshotSessionController::Phase;
using EndReason = ScreenshotSessionEndReason;


class SessionFixture : public ::testing::Test, public SelectionFixture {
protected:
    std::shared_ptr<FakeSessionClock> clock = std::make_shared<FakeSessionClock>();
    std::shared_ptr<FakeDisplaySource> source = std::make_shared<FakeDisplaySource>(*clock);
    std::unique_ptr<ScreenshotSessionController> controller;
    // Copied into the store settings by make(), so a test that wants another limit has to set it
    // before that call.
    std::int64_t captureLimit = 300;
    // The free space the store reports, and the folders it was asked about.
    struct Capacity {
        std::optional<std::int64_t> bytes;
        QStringList asked;
    };
    // Shared with the capacity callback by value of the pointer, so a test can change the reported
    // bytes after make() and the running controller sees them at its next question.
    std::shared_ptr<Capacity> capacity = std::make_shared<Capacity>();
    // Both counters belong to the fixture and carry on counting when make() replaces the
    // controller, so expected values are totals for the test.
    int refreshes = 0;
    int endedNotifications = 0;

    void SetUp() override
    {
        boot(scriptedPhone, QStringLiteral("iPhone 15"));
        launch();
        refreshDevices();
        ASSERT_EQ(selection->selectedSimulatorUDID(), scriptedPhone);
        source->screen = uniformFrame(100);
    }
    void TearDown() override
    {
        // The controller goes first because it was given references to the selection and the
        // defaults, and its refresh callback captures this fixture. Only then is the remaining
        // session work run to its end, with the clock and source still alive for loops that have
        // yet to return.
        controller.reset();
        EXPECT_TRUE(finishSessionWork(*clock, source.get()));
    }

    QString root() const { return folder.filePath(QStringLiteral("Support/ScreenshotSessions")); }

    // Builds a controller over the same defaults, root folder, clock and source as the one before.
    // A second call in a test therefore acts like a relaunch: stored settings persist, in-memory
    // state does not. The new controller is constructed before the assignment destroys the old
    // one, so both exist for a moment.
    ScreenshotSessionController& make()
    {
        controller = std::make_unique<ScreenshotSessionController>(
            *selection,
            ScreenshotSessionController::Services{
                .store = {.rootDirectory = root(),
                          .captureLimit = captureLimit,
                          .capacity =
                              [capacity = capacity](const QString& folder) {
                                  // Recording the folder lets a test check both how often the
                                  // store asks and which path it asks about.
                                  capacity->asked.append(folder);
                                  return capacity->bytes;
                              }},
                .source = source,
                .clock = clock,
                .refreshDevices =
                    [this]() -> QCoro::Task<void> {
                        ++refreshes;
                        return discovery->refresh();
                    },
                .pacing = {.activePeriod = 0.3, .quietPeriod = 1.0, .idlePeriod = 2.0, .longIdlePeriod = 3.0}},
            *defaults);
        // Set anew for each controller, since the callback is lost with the one it was set on.
        controller->setOnSessionEnded([this] { ++endedNotifications; });
        return *controller;
    }

    // Lets the loop run, virtual time unbounded, until the condition holds.
    bool runUntil(const std::function<bool()>& condition)
    {
        // An earlier runTo() leaves its limit on the clock. Without lifting it, the loop would
        // stay blocked and the condition could wait until the hang deadline.
        release();
        return runEventsUntil(condition, hangDeadlineMs(), 0);
    }
    // Lets the loop run until its next sleep would pass `uptime`.
    void runTo(double uptime)
    {
        // The limit must be in place and the old blocked flag cleared before events run; a flag
        // left over from the previous call would satisfy the wait at once, with no time passed.
        clock->limit = uptime;
        clock->blocked = false;
        // A session that ends stops sleeping and so may never block, which is why leaving the
        // recording phase also finishes the wait. A failed assertion returns from this helper
        // only, and the test body carries on.
        ASSERT_TRUE(runEventsUntil([&] { return clock->blocked || controller->phase() != Phase::recording; },
                                   hangDeadlineMs(), 0));
    }
    // Lets virtual time run freely again.
    void release() { clock->limit = std::numeric_limits<double>::infinity(); }
    qsizetype captureCount() const { return controller->session() ? controller->session()->captures.size() : 0; }
    // Reads session.json back through the document decoder, so comparing it with session() shows
    // that memory and disk agree. It dereferences session(), so a session must exist; a file that
    // does not decode gives nullopt.
    std::optional<ScreenshotSession> onDisk() const
    {
        const auto decoded = ScreenshotSessionDocument::decode(
            readFile(controller->store().sessionFolder(controller->session()->id) + "/session.json"));
        return decoded ? std::optional(*decoded) : std::nullopt;
    }
    QStringList stagedFiles() const
    {
        // QDir lists nothing for a folder that does not exist, so an empty result covers both an
        // emptied staging folder and one that is gone.
        return QDir(controller->store().incomingFolder(controller->session()->id)).entryList(QDir::Files);
    }
};

// MARK: settings

TEST_F(SessionFixture, settingsReadTheirDefaultsAndEveryAssignmentIsStored)
{
    make();
    EXPECT_EQ(controller->mode(), ScreenshotSessionCaptureMode::automatic);
    EXPECT_EQ(controller->captureSpeed(), ScreenshotSessionCaptureSpeed::balanced);
    EXPECT_FALSE(controller->showsSessionPanel());
    // Reading a default must not write it: the key stays absent until the first assignment.
    EXPECT_FALSE(defaults->contains(ScreenshotSessionController::modeKey()));

    QSignalSpy modeChanges(controller.get(), &ScreenshotSessionController::modeChanged);
    controller->setMode(ScreenshotSessionCaptureMode::automatic); // unchanged: stored, nobody told
    EXPECT_EQ(defaults->string(ScreenshotSessionController::modeKey())->value(), "automatic");
    EXPECT_EQ(modeChanges.count(), 0);
    controller->setCaptureSpeed(ScreenshotSessionCaptureSpeed::careful);
    controller->setShowsSessionPanel(true);

    // The new controller has only the stored values to go by, so this shows that the two
    // assignments reached the defaults.
    make();
    EXPECT_EQ(controller->captureSpeed(), ScreenshotSessionCaptureSpeed::careful);
    EXPECT_TRUE(controller->showsSessionPanel());

    struct Stored {
        const char* mode;
        const char* speed;
        ScreenshotSessionCaptureMode expectedMode;
        ScreenshotSessionCaptureSpeed expectedSpeed;
    };
    // Matching is exact and case-sensitive. "manual" and "fast" are taken as they are, while
    // "Manual", "slow", "Careful" and the empty string fall back to automatic and balanced.
    for (const Stored& stored : {Stored{"manual", "fast", ScreenshotSessionCaptureMode::manual, ScreenshotSessionCaptureSpeed::fast},
                                 Stored{"Manual", "slow", ScreenshotSessionCaptureMode::automatic, ScreenshotSessionCaptureSpeed::balanced},
                                 Stored{"", "Careful", ScreenshotSessionCaptureMode::automatic, ScreenshotSessionCaptureSpeed::balanced}}) {
        ASSERT_TRUE(defaults->setString(ScreenshotSessionController::modeKey(), stored.mode));
        ASSERT_TRUE(defaults->setString(ScreenshotSessionController::captureSpeedKey(), stored.speed));
        make();
        EXPECT_EQ(controller->mode(), stored.expectedMode) << stored.mode;
        EXPECT_EQ(controller->captureSpeed(), stored.expectedSpeed) << stored.speed;
        EXPECT_EQ(defaults->string(ScreenshotSessionController::modeKey())->value(), stored.mode); // left as stored
    }
}

// MARK: start and end

TEST_F(SessionFixture, startNeedsABootedTargetAndKeepsThePreviousSessionOtherwise)
{
    make();
    controller->start();
    ASSERT_EQ(controller->phase(), Phase::recording);
    controller->endSession(EndReason::stopped, false);
    // A copy, not a reference, so the later comparison would notice any change the refused starts
    // made to the kept session.
    const ScreenshotSession previous = *controller->session();

    // The controller learns of the shutdown through the device list, so the refresh has to come
    // before the next start.
    shutDown(scriptedPhone);
    refreshDevices();
    controller->start();
    EXPECT_EQ(controller->error(), ScreenshotSessionError(ScreenshotSessionError::SimulatorNotBooted{}));
    EXPECT_EQ(controller->session(), previous);
    EXPECT_TRUE(QFileInfo::exists(controller->store().sessionFolder(previous.id)));

    // With nothing selected the error differs from that of a selected but shut down simulator,
    // which lets the two refusals be told apart.
    selection->selectSimulator(std::nullopt);
    controller->start();
    EXPECT_EQ(controller->error(), ScreenshotSessionError(ScreenshotSessionError::NoSimulatorSelected{}));
    EXPECT_EQ(controller->phase(), Phase::idle);
    EXPECT_FALSE(controller->targetDevice());
}

// Follows three starts in a row: one that succeeds, one that replaces the first session and one
// that fails on storage. The old folder may disappear only after the new session has been written,
// so a failed start still leaves something to show.
TEST_F(SessionFixture, startWritesTheSessionBeforeThePreviousOneGoes)
{
    make();
    controller->setMode(ScreenshotSessionCaptureMode::automatic);
    controller->setCaptureSpeed(ScreenshotSessionCaptureSpeed::careful);
    controller->start();
    const ScreenshotSession first = *controller->session();
    EXPECT_EQ(first.captureSpeed, ScreenshotSessionCaptureSpeed::careful);
    EXPECT_EQ(first.device, (ScreenshotSessionDevice{.udid = scriptedPhone, .name = "iPhone 15"}));
    EXPECT_TRUE(first.isOpen());
    // Compared before any capture has been made: the document is written by start() itself, not by
    // the first commit.
    EXPECT_EQ(onDisk(), first);
    EXPECT_EQ(controller->detector().configuration().settleDuration, 1.2);
    EXPECT_EQ(modeOf(root()), 0700u);
    EXPECT_EQ(modeOf(controller->store().capturesFolder(first.id)), 0700u);

    // Start while recording: nothing, not even to the error.
    controller->setError(ScreenshotSessionError::CaptureFailed{});
    controller->start();
    EXPECT_EQ(controller->session()->id, first.id);
    EXPECT_EQ(controller->error(), ScreenshotSessionError(ScreenshotSessionError::CaptureFailed{}));
    controller->endSession(EndReason::stopped, false);

    controller->setMode(ScreenshotSessionCaptureMode::manual);
    controller->start();
    // A manual session records no speed, yet the detector is still configured from the speed
    // setting, hence the same 1.2 on the next line as for the careful automatic session.
    EXPECT_FALSE(controller->session()->captureSpeed);
    EXPECT_EQ(controller->detector().configuration().settleDuration, 1.2);
    EXPECT_FALSE(QFileInfo::exists(controller->store().sessionFolder(first.id)));
    // The CaptureFailed error set above is cleared by the successful start, whereas the ignored
    // start during recording left it alone.
    EXPECT_FALSE(controller->error());
    controller->endSession(EndReason::stopped, false);
    const ScreenshotSession second = *controller->session();

    // A start that cannot write keeps the last session, on disk and in memory.
    QDir().rename(root(), root() + ".moved");
    // A plain file now occupies the root path, so no session folder can be created beneath it. The
    // real sessions were moved aside and remain available for the last check.
    writeFile(root(), "not a folder");
    controller->start();
    EXPECT_EQ(controller->error(), ScreenshotSessionError(ScreenshotSessionError::StorageUnavailable{}));
    EXPECT_EQ(controller->phase(), Phase::idle);
    EXPECT_EQ(controller->session(), second);
    EXPECT_TRUE(QFileInfo::exists(root() + ".moved/" + canonicalUUIDText(second.id) + "/session.json"));
}

TEST_F(SessionFixture, stopClosesTheSessionAndNotifiesOnce)
{
    make();
    controller->start();
    const QUuid id = controller->session()->id;
    // A leftover file makes the staging folder non-empty, so its removal at the end has to take
    // the contents along.
    writeFile(controller->store().incomingFolder(id) + "/left.png", "x");
    controller->endSession(EndReason::stopped, true);
    // The first call already moved the phase to idle. If this one had any effect, the end reason
    // would become captureFailing and the notification count would reach 2.
    controller->endSession(EndReason::captureFailing, true); // idle: nothing
    EXPECT_EQ(controller->phase(), Phase::idle);
    EXPECT_EQ(controller->lastEndReason(), EndReason::stopped);
    EXPECT_FALSE(controller->session()->wasInterrupted);
    EXPECT_EQ(controller->session()->endedAt, clock->now());
    EXPECT_EQ(onDisk(), controller->session());
    EXPECT_FALSE(QFileInfo::exists(controller->store().incomingFolder(id)));
    EXPECT_EQ(endedNotifications, 1);
    EXPECT_EQ(source->removeObservationCalls, 1);

    controller->start();
    // With false the session closes without the callback, so the count stays at the 1 from the
    // first stop.
    controller->endStoppedSession(false); // quit: no gallery
    EXPECT_EQ(endedNotifications, 1);
    EXPECT_FALSE(controller->isRecording());
}

TEST_F(SessionFixture, theStatusLineCombinesCaptureActivityAndOutcome)
{
    make();
    EXPECT_EQ(controller->autoCaptureStatus(clock->now(), 1.5), AutoCaptureStatus(AutoCaptureStatus::Watching{}));
    struct Case {
        AutoCaptureStatus status;
        const char* text;
    };
    // The percentage is coarser than the progress: 0.37 reads as 30, not 37 or 40, while a full 1
    // still reads as 100.
    for (const Case& c : {Case{AutoCaptureStatus::Settling{.progress = 0.37, .remaining = 1}, "Waiting for screen to settle, 30 percent"},
                          Case{AutoCaptureStatus::Settling{.progress = 1, .remaining = 0}, "Waiting for screen to settle, 100 percent"},
                          Case{AutoCaptureStatus::Watching{}, "Watching for changes"},
                          Case{AutoCaptureStatus::Changing{}, "Screen changing"},
                          Case{AutoCaptureStatus::Capturing{}, "Capturing"},
                          Case{AutoCaptureStatus::Captured{}, "Captured"},
                          Case{AutoCaptureStatus::AlreadyCaptured{}, "Already captured, not saved again"}})
        EXPECT_EQ(ScreenshotSessionController::statusText(c.status), c.text);
}

TEST_F(SessionFixture, anAutomaticSessionCapturesEachNewSettledScreenOnce)
{
    make();
    controller->start();
    const QUuid id = controller->session()->id;
    // Long enough for the unchanged screen to settle and be captured once. The loop is then held
    // at the limit, so the checks below look at a state that does not move.
    runTo(1002);
    ASSERT_EQ(captureCount(), 1);
    const ScreenshotSessionCapture first = controller->session()->captures.front();
    EXPECT_EQ(first.sequence, 1);
    EXPECT_EQ(first.reason, ScreenshotSessionCaptureReason::automatic);
    EXPECT_EQ(first.pixelWidth, 390);
    EXPECT_EQ(first.pixelHeight, 844);
    EXPECT_EQ(first.fileName, canonicalUUIDText(first.id) + ".png");
    EXPECT_EQ(first.perceptualFingerprint, uniformFrame(100).perceptualFingerprint());
    EXPECT_TRUE(QFileInfo::exists(*controller->fileURL(first)));
    EXPECT_EQ(onDisk(), controller->session());
    // The outcome time shown by the status line and the date stored with the capture are the same
    // value, so no second clock reading may come between them.
    EXPECT_EQ(controller->lastCaptureAt(), first.capturedAt);
    EXPECT_EQ(controller->lastOutcome()->kind, AutoCaptureStatus::Outcome::captured);
    EXPECT_FALSE(controller->isCapturing());
    EXPECT_TRUE(stagedFiles().isEmpty());

    source->screen = screenWithBlock(100, 200);
    runTo(1006);
    EXPECT_EQ(captureCount(), 2);
    source->screen = uniformFrame(100); // back to a screen the session has
    runTo(1010);
    EXPECT_EQ(captureCount(), 2);
    // The return to the first screen is recognised from the observed frames: the duplicate count
    // rises to 1 while captureCalls stays at 2, so no file is produced just to be thrown away.
    EXPECT_EQ(controller->duplicateCount(), 1);
    EXPECT_EQ(controller->lastOutcome()->kind, AutoCaptureStatus::Outcome::duplicate);
    EXPECT_EQ(source->captureCalls, 2);
    EXPECT_EQ(controller->autoCaptureStatus(controller->lastOutcome()->at, 1.5),
              AutoCaptureStatus(AutoCaptureStatus::AlreadyCaptured{}));

    // An outcome shows for less than the hold, never at the hold itself.
    const SessionDate at = controller->lastOutcome()->at;
    EXPECT_EQ(controller->autoCaptureStatus({at.secondsSinceReferenceDate + 1.49}, 1.5),
              AutoCaptureStatus(AutoCaptureStatus::AlreadyCaptured{}));
    EXPECT_EQ(controller->autoCaptureStatus({at.secondsSinceReferenceDate + 1.5}, 1.5),
              AutoCaptureStatus(AutoCaptureStatus::Watching{}));
    controller->endSession(EndReason::stopped, false);
    EXPECT_EQ(controller->session()->id, id);
    EXPECT_EQ(controller->session()->captures.size(), 2);
}

TEST_F(SessionFixture, observationsSlowDownAsTheScreenStaysQuiet)
{
    make();
    // The screen moves once, at the second observation, then stays.
    source->observe = [](int n) { return FakeDisplaySource::Observation(n == 1 ? screenWithBlock(100, 200) : uniformFrame(100)); };
    controller->start();
    // Goes more than 60 seconds past the last motion, so the slowest pace is reached too.
    runTo(1075);
    controller->endSession(EndReason::stopped, false);

    const std::vector<double>& starts = source->observationStarts;
    ASSERT_GT(starts.size(), 30u);
    // Frame 2 equals frame 0 but differs from frame 1, so the return to the plain screen counts as
    // the last change and quiet time runs from there.
    const double lastMotion = starts[2]; // the frame after the moving one
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const double period = starts[i] - starts[i - 1];
        const double quietFor = starts[i - 1] - lastMotion; // at the decision before this observation
        // The pace is chosen by how long the screen has been quiet when the wait begins. A wait
        // starting 4 seconds after the last motion should take 1.0, one starting at 12 seconds
        // 2.0, and one starting at 65 seconds 3.0.
        const double expected = quietFor < 3.0 ? 0.3 : quietFor < 10 ? 1.0 : quietFor < 60 ? 2.0 : 3.0;
        // Until the screen has been judged, the active pace holds whatever the quiet time.
        if (i <= 6)
            EXPECT_NEAR(period, 0.3, 1e-6) << i;
        else
            EXPECT_NEAR(period, expected, 1e-6) << i << " quiet for " << quietFor;
    }
    // Even a 3-second wait is made of slices of at most 0.1, which is what lets a capture request
    // be served soon after it is made.
    for (const double slice : clock->sleeps)
        EXPECT_LE(slice, 0.1 + 1e-9);
}

TEST_F(SessionFixture, aSlowObservationIsFollowedByTheNextAtOnce)
{
    make();
    source->observationCost = 0.5;
    // Each frame has a new shade, so the screen never goes quiet and the active period of 0.3
    // stays in force. An observation costs 0.5, which already exceeds that period, so starts are
    // 0.5 apart with no wait added.
    source->observe = [](int n) { return FakeDisplaySource::Observation(uniformFrame(std::uint8_t(n * 20))); };
    controller->start();
    runTo(1005);
    controller->endSession(EndReason::stopped, false);
    for (std::size_t i = 1; i < source->observationStarts.size(); ++i)
        EXPECT_NEAR(source->observationStarts[i] - source->observationStarts[i - 1], 0.5, 1e-6);
}

TEST_F(SessionFixture, observationFailuresEndTheSessionOnlyWhenTheyPersist)
{
    make();
    // Two failures, then success: the count starts again.
    source->observe = [](int n) {
        // Observations 1 and 2 fail, 3 succeeds, 4 and 5 fail, and from 6 on they succeed. That is
        // four failures in total but never more than two in a row, so the session must survive.
        return n == 1 || n == 2 || n == 4 || n == 5 ? FakeDisplaySource::Observation(std::unexpected(DisplaySourceError::CaptureFailed{}))
                                                    : FakeDisplaySource::Observation(uniformFrame(100));
    };
    controller->start();
    runTo(1010);
    EXPECT_EQ(controller->phase(), Phase::recording);
    // Each failed observation refreshes the device list once, to find out whether the simulator is
    // still there.
    EXPECT_EQ(refreshes, 4);
    EXPECT_EQ(std::count(clock->sleeps.begin(), clock->sleeps.end(), 1.0), 4); // the pause after each

    // From here no observation succeeds, so the run of failures can no longer be broken and ends
    // the session with an error and an interrupted mark.
    source->observe = [](int) { return FakeDisplaySource::Observation(std::unexpected(DisplaySourceError::CaptureFailed{})); };
    ASSERT_TRUE(runUntil([&] { return controller->phase() == Phase::idle; }));
    EXPECT_EQ(controller->lastEndReason(), EndReason::captureFailing);
    EXPECT_EQ(controller->error()->message(), "The simulator screen couldn't be captured.");
    EXPECT_TRUE(controller->session()->wasInterrupted);
    EXPECT_EQ(endedNotifications, 1);
}

TEST_F(SessionFixture, aSimulatorThatWentAwayEndsTheSessionWithoutAnError)
{
    make();
    controller->start();
    runTo(1001);
    // Only the scripted device changes here and the list is not refreshed. The controller finds
    // out through the refresh it makes after the first failed observation, which is why a single
    // refresh is enough and the failures need not persist.
    shutDown(scriptedPhone);
    source->observe = [](int) { return FakeDisplaySource::Observation(std::unexpected(DisplaySourceError::CaptureFailed{})); };
    ASSERT_TRUE(runUntil([&] { return controller->phase() == Phase::idle; }));
    EXPECT_EQ(controller->lastEndReason(), EndReason::deviceUnavailable);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(controller->error());
    EXPECT_TRUE(controller->session()->wasInterrupted);
    EXPECT_EQ(endedNotifications, 1);
}

TEST_F(SessionFixture, theCaptureLimitEndsTheSessionWhenTheNextCaptureIsDue)
{
    captureLimit = 2;
    make();
    // Integer division holds each shade for five observations: n from 0 to 4 gives 0, 5 to 9 gives
    // 40, 10 to 14 gives 80. The session thus keeps meeting new screens, and reaching the limit
    // alone does not end it.
    source->observe = [](int n) { return FakeDisplaySource::Observation(screenWithBlock(100, std::uint8_t(n / 5 * 40))); };
    controller->start();
    ASSERT_TRUE(runUntil([&] { return controller->phase() == Phase::idle; }));
    EXPECT_EQ(captureCount(), 2);
    // The limit is checked before the source is asked, so the capture that would exceed it is
    // never taken.
    EXPECT_EQ(source->captureCalls, 2);
    EXPECT_EQ(controller->lastEndReason(), EndReason::captureLimitReached);
    EXPECT_EQ(controller->error(), ScreenshotSessionError(ScreenshotSessionError::CaptureLimitReached{}));
    EXPECT_TRUE(onDisk()->wasInterrupted);
}

TEST_F(SessionFixture, knownLowFreeSpaceEndsTheSessionAndUnknownSpaceCaptures)
{
    struct Case {
        std::optional<std::int64_t> bytes;
        bool captures;
    };
    // The boundary is inclusive: exactly 536870912 bytes still captures and one byte less does
    // not. An unknown amount counts as enough, since a failed query should not stop a session.
    for (const Case& c : {Case{536870912, true}, Case{std::nullopt, true}, Case{536870911, false}}) {
        capacity->bytes = c.bytes;
        capacity->asked.clear();
        make();
        controller->start();
        ASSERT_TRUE(runUntil([&] { return captureCount() == 1 || controller->phase() == Phase::idle; }));
        EXPECT_EQ(captureCount() == 1, c.captures);
        // Exactly one entry: free space is asked for once for the one capture that came due, and
        // the list was cleared at the top of the round.
        EXPECT_EQ(capacity->asked, QStringList{root()}); // the root exists once a session started
        if (!c.captures) {
            EXPECT_EQ(controller->lastEndReason(), EndReason::diskFull);
            EXPECT_EQ(controller->error()->message(), "The disk is almost full. Free up space to keep capturing.");
            EXPECT_EQ(source->captureCalls, 0);
        }
        // Ends the session in the rounds that captured; after the low-space round the controller
        // is already idle and the call does nothing.
        controller->endSession(EndReason::stopped, false);
        source->captureCalls = 0;
    }
}

TEST_F(SessionFixture, storageThatFailsEndsTheSession)
{
    make();
    controller->start();
    // The staging folder's name is taken by a file.
    writeFile(controller->store().incomingFolder(controller->session()->id), "x");
    ASSERT_TRUE(runUntil([&] { return controller->phase() == Phase::idle; }));
    EXPECT_EQ(controller->lastEndReason(), EndReason::storageFailed);
    EXPECT_EQ(controller->error(), ScreenshotSessionError(ScreenshotSessionError::StorageUnavailable{}));
    EXPECT_FALSE(controller->isCapturing());

    // The document cannot be saved: the commit fails and takes its file back out.
    make();
    controller->start();
    const QString document = controller->store().sessionFolder(controller->session()->id) + "/session.json";
    QFile::remove(document);
    // A folder with something in it now has the document's name, so a save cannot put a file
    // there. The image has been staged by then, which makes this a failure of the commit rather
    // than of the capture.
    QDir().mkpath(document + "/blocked");
    ASSERT_TRUE(runUntil([&] { return controller->phase() == Phase::idle; }));
    EXPECT_EQ(controller->lastEndReason(), EndReason::storageFailed);
    // The failed save is undone on both sides: the session lists no capture and the captures
    // folder holds no image without an entry.
    EXPECT_EQ(captureCount(), 0);
    EXPECT_TRUE(QDir(controller->store().capturesFolder(controller->session()->id)).isEmpty());
}

TEST_F(SessionFixture, aFailedOrUnreadableCaptureIsQuietAndTheSessionGoesOn)
{
    make();
    source->captureFails = true;
    controller->start();
    // Waiting for the call count alone would return while the failed capture is still being
    // handled; isCapturing() must fall back as well before the state is checked.
    ASSERT_TRUE(runUntil([&] { return source->captureCalls == 1 && !controller->isCapturing(); }));
    EXPECT_EQ(controller->phase(), Phase::recording);
    EXPECT_FALSE(controller->error());
    EXPECT_TRUE(stagedFiles().isEmpty());

    source->captureFails = false;
    // No frame can be read from the captured file, so there is nothing to compare or to
    // fingerprint. The staged file is removed and recording goes on.
    source->compare = [] { return std::nullopt; };
    controller->requestCapture();
    ASSERT_TRUE(runUntil([&] { return source->captureCalls == 2 && !controller->isCapturing(); }));
    EXPECT_EQ(captureCount(), 0);
    EXPECT_TRUE(stagedFiles().isEmpty());
    EXPECT_EQ(controller->phase(), Phase::recording);
}

TEST_F(SessionFixture, aCaptureThatNoLongerShowsTheSettledScreenIsRejectedAtMostThreeTimes)
{
    make();
    // The observed screen is a plain 100 while the captured image reads back with a dark block, so
    // each attempt fails the comparison with the settled frame.
    source->compare = [] { return std::optional(screenWithBlock(100, 0)); };
    controller->start();
    runTo(1015);
    // The run to 1015 leaves time for further attempts, so the count of 3 shows that the detector
    // gave up on this screen rather than that time ran out.
    EXPECT_EQ(source->captureCalls, 3);
    EXPECT_EQ(captureCount(), 0);
    EXPECT_EQ(controller->detector().consecutiveCaptureRejections(), 3);
    EXPECT_TRUE(stagedFiles().isEmpty());
    EXPECT_FALSE(controller->error());

    // Within the match share a capture is kept: 24 changed of 12000 compared is 0.2 %.
    VisualFrame close = screenWithBlock(100, 220);
    std::fill_n(close.luma.begin() + 80 * 100, 24, 0);
    source->compare = [close] { return std::optional(close); };
    // A different screen has to settle before captures are tried again, as the earlier one has
    // used up its attempts.
    source->screen = screenWithBlock(100, 220);
    runTo(1020);
    EXPECT_EQ(captureCount(), 1);
}

TEST_F(SessionFixture, aCaptureOfAnotherSizeIsRejected)
{
    make();
    // The shade matches the settled screen and only the dimensions differ, so the rejection can
    // come from nothing but the size.
    source->compare = [] { return std::optional(uniformFrame(100, 160, 80)); };
    controller->start();
    runTo(1001.5);
    EXPECT_EQ(source->captureCalls, 1);
    EXPECT_EQ(captureCount(), 0);
    EXPECT_EQ(controller->detector().consecutiveCaptureRejections(), 1);
}

TEST_F(SessionFixture, captureNowIsServedInBothModes)
{
    make();
    controller->setMode(ScreenshotSessionCaptureMode::manual);
    controller->start();
    runTo(1001);
    EXPECT_TRUE(source->observationStarts.empty()); // a manual session takes no frames
    // Read while the loop is held at its limit, so no virtual time passes between this reading and
    // the request.
    const double asked = clock->time;
    release();
    controller->requestCapture();
    ASSERT_TRUE(runUntil([&] { return captureCount() == 1; }));
    // Served at the next slice of the wait.
    EXPECT_LE(controller->session()->captures.front().capturedAt.secondsSinceReferenceDate - (700000000 + asked),
              0.1 + 1e-6);
    EXPECT_EQ(controller->session()->captures.front().reason, ScreenshotSessionCaptureReason::manual);
    // The mode is taken over at start(), so this assignment affects only the next session. The
    // observation list must stay empty although the setting now says automatic.
    controller->setMode(ScreenshotSessionCaptureMode::automatic); // the running session stays manual
    runTo(1003);
    EXPECT_TRUE(source->observationStarts.empty());
    controller->endSession(EndReason::stopped, false);

    // Automatic, on a moving screen: committed without the check, then known as captured.
    controller->start();
    // The first three frames have block shades 0, 60 and 120, so the screen has not settled when
    // the request arrives half a second in. After that the observations show the same screen that
    // is captured.
    source->observe = [this](int n) {
        return FakeDisplaySource::Observation(n < 3 ? screenWithBlock(100, std::uint8_t(n * 60)) : source->screen);
    };
    source->screen = screenWithBlock(100, 250);
    source->compare = [] { return std::optional(screenWithBlock(100, 250)); };
    runTo(clock->time + 0.5);
    release();
    controller->requestCapture();
    ASSERT_TRUE(runUntil([&] { return captureCount() == 1; }));
    EXPECT_EQ(controller->session()->captures.front().reason, ScreenshotSessionCaptureReason::manual);
    runTo(clock->time + 4);
    EXPECT_EQ(captureCount(), 1);
    // When the screen settles, the detector finds it among the captures because the manual one was
    // registered too. It is counted as a duplicate and not saved a second time.
    EXPECT_GE(controller->duplicateCount(), 1);
}

TEST_F(SessionFixture, stopDuringACaptureDropsItsFile)
{
    make();
    // Holds the capture inside the source, which gives the test a moment at which the session is
    // ended with a capture under way.
    source->holdCaptures = true;
    controller->start();
    ASSERT_TRUE(runUntil([&] { return source->captureCalls == 1; }));
    EXPECT_TRUE(controller->isCapturing());
    EXPECT_EQ(controller->autoCaptureStatus(clock->now(), 1.5), AutoCaptureStatus(AutoCaptureStatus::Capturing{}));
    const ScreenshotSession recording = *controller->session();
    controller->endSession(EndReason::stopped, true);
    // Ending clears the flag at once, without waiting for the held capture to come back.
    EXPECT_FALSE(controller->isCapturing());
    source->holdCaptures = false;
    // The checks below mean something only after the late result has been delivered: it must
    // neither be added to the closed session nor leave the staging folder behind.
    WAIT_UNTIL(source->capturesReturned == 1);
    EXPECT_EQ(controller->session()->captures.size(), 0);
    EXPECT_EQ(controller->session()->id, recording.id);
    EXPECT_FALSE(QFileInfo::exists(controller->store().incomingFolder(recording.id)));
    EXPECT_EQ(source->captureCalls, 1);
}

// Starts a second session while the first loop is still suspended in its capture, so two loops
// exist side by side. The old one must notice that its session is over and touch neither the new
// session's state nor its files.
TEST_F(SessionFixture, anOldLoopLeavesANewSessionAlone)
{
    make();
    source->holdCaptures = true;
    controller->start();
    ASSERT_TRUE(runUntil([&] { return source->captureCalls == 1; }));
    controller->endSession(EndReason::stopped, false);
    source->holdCaptures = false;
    controller->start(); // the old loop is still inside its capture
    const QUuid newID = controller->session()->id;
    runTo(clock->time + 0.2);
    // The old loop's capture has come back; the new loop waits at the limit.
    WAIT_UNTIL(source->capturesReturned == source->captureCalls);
    EXPECT_EQ(controller->session()->id, newID);
    EXPECT_EQ(controller->phase(), Phase::recording);
    // Either count is accepted. What matters is the check below: each listed capture must have its
    // file in the new session's own folder, which a result from the old loop would not.
    EXPECT_TRUE(controller->session()->captures.isEmpty() || controller->session()->captures.size() == 1);
    for (const ScreenshotSessionCapture& capture : controller->session()->captures)
        EXPECT_TRUE(QFileInfo::exists(*controller->fileURL(capture)));
}

// MARK: the gallery's file operations

TEST_F(SessionFixture, renameDeleteAndExportWorkOnTheKeptSession)
{
    make();
    ScreenshotSessionCapture stray;
    stray.fileName = QStringLiteral("X.png");
    // Without a session there is no folder to resolve against, so no path is returned. The export
    // likewise returns nothing and sets no error.
    EXPECT_FALSE(controller->fileURL(stray));
    EXPECT_FALSE(controller->exportCaptures(std::nullopt, folder.path()));
    EXPECT_FALSE(controller->error());

    controller->setMode(ScreenshotSessionCaptureMode::manual);
    controller->start();
    for (int i = 1; i <= 3; ++i) {
        controller->requestCapture();
        ASSERT_TRUE(runUntil([&] { return captureCount() == i; }));
    }
    EXPECT_FALSE(controller->hasCapturesToReplace()); // recording
    controller->endSession(EndReason::stopped, false);
    EXPECT_TRUE(controller->hasCapturesToReplace());
    // The path is built from the file name alone. A capture that is not in the session still gets
    // one, so a returned path does not prove that the file exists.
    EXPECT_EQ(*controller->fileURL(stray), controller->store().capturesFolder(controller->session()->id) + "/X.png");

    // A copy taken before the edits, so its ids and file names remain usable after entries are
    // deleted from the session.
    const QList<ScreenshotSessionCapture> captures = controller->session()->captures;
    // Surrounding spaces and the .png ending are dropped, leaving "Login". The name " - " below
    // has nothing usable left after clean-up, so the display name is cleared instead of stored.
    controller->renameCapture(captures[0].id, "  Login.png ");
    EXPECT_EQ(controller->session()->captures[0].displayName, QStringLiteral("Login"));
    EXPECT_EQ(onDisk(), controller->session());
    controller->renameCapture(captures[0].id, " - ");
    EXPECT_FALSE(controller->session()->captures[0].displayName);

    QSignalSpy sessionChanges(controller.get(), &ScreenshotSessionController::sessionChanged);
    controller->renameCapture(QUuid::createUuid(), "x");
    controller->deleteCaptures({});
    // An unknown id and an empty list change nothing, so no signal goes out.
    EXPECT_EQ(sessionChanges.count(), 0);

    controller->deleteCaptures({captures[2].id});
    ASSERT_EQ(captureCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(controller->store().capturesFolder(controller->session()->id) + u'/' + captures[2].fileName));
    // The next number follows from the captures that remain: with 3 deleted, 1 and 2 are left and
    // 3 is given out again.
    EXPECT_EQ(controller->session()->nextSequence(), 3);

    const QString exports = folder.filePath("Exports");
    QDir().mkpath(exports);
    const auto exported = controller->exportCaptures(std::nullopt, exports);
    ASSERT_TRUE(exported);
    // Passing nullopt exports the captures still in the session, so the deleted one is not among
    // the files.
    EXPECT_EQ(exported->files.size(), 2);
    EXPECT_FALSE(controller->exportCaptures(std::nullopt, folder.filePath("missing")));
    EXPECT_EQ(controller->error(), ScreenshotSessionError(ScreenshotSessionError::ExportDestinationUnavailable{}));

    // A rename whose save fails keeps the old name.
    const QString document = controller->store().sessionFolder(controller->session()->id) + "/session.json";
    QFile::remove(document);
    QDir().mkpath(document + "/blocked");
    // Cleared so that the error seen afterwards can only come from the rename; the same is done
    // before the deletion.
    controller->setError(std::nullopt);
    controller->renameCapture(captures[1].id, "Checkout");
    EXPECT_FALSE(controller->session()->captures[1].displayName);
    EXPECT_EQ(controller->error(), ScreenshotSessionError(ScreenshotSessionError::StorageUnavailable{}));
    controller->setError(std::nullopt);
    controller->deleteCaptures({captures[1].id});
    // A deletion whose save fails leaves the entry in the list, just as the failed rename keeps
    // the old name.
    EXPECT_EQ(captureCount(), 2);
    EXPECT_EQ(controller->error(), ScreenshotSessionError(ScreenshotSessionError::StorageUnavailable{}));
}

} // namespace
} // namespace quorvel
