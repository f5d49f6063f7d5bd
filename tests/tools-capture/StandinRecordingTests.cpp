// Recordings against the simulator stand-in, run as a real child: start, stop, the busy device and
// the stand-in's faults.
#include "CaptureTestSupport.h"
#include "StandinScreen.h"
#include "StandinSupport.h"

#include "tools/capture/SimulatorRecordingSession.h"

#include <gtest/gtest.h>

#include <QDir>

namespace quorvel {
namespace {

using namespace test;

#ifdef QUORVEL_STANDIN_XCRUN

using quorvel::test::demo::phone;

class StandinRecording : public ::testing::Test {
protected:
    TempDir dir;
    StandinHome standin{dir.filePath("standin")};
    RecordedLauncher launcher;
    CountedSystemClock clock;

    void SetUp() override
    {
        ASSERT_TRUE(standin.layOutDemo());
        // Frames encoded in a moment, of an odd size that must be rounded to even sizes.
        showSmallStandinScreen(dir.filePath("standin"), phone);
    }
    void TearDown() override
    {
        // Recording tasks use the launcher and the clock, so they have to end before the fixture
        // destroys both.
        EXPECT_TRUE(finishRecordingTasks(launcher, clock)) << "a recording task still waits";
    }

    // The limits are in seconds. 30 leaves room for a real child on a slow machine, and a test
    // that waits for a timeout passes a short one for that step only.
    std::shared_ptr<SimulatorRecordingSession> session(double startTimeout = 30, double stopTimeout = 30)
    {
        return std::make_shared<SimulatorRecordingSession>(
            RecordingTarget{phone, "iPhone 15 Pro"}, RecordingConfiguration{RecordingCodec::h264},
            SimulatorRecordingService({.runner = launcher.launcher(),
                                       .temporaryDirectory = dir.filePath("recordings"),
                                       .startHandshakeTimeout = startTimeout,
                                       .stopTimeout = stopTimeout,
                                       .now = clock.function()}));
    }

    // The states a session passes through by itself. In all others it stays put until someone
    // calls it, so `settle` may stop waiting there.
    static bool busy(const SimulatorRecordingSession& s)
    {
        using S = SimulatorRecordingSession::State;
        return s.state().is<S::Starting>() || s.state().is<S::Stopping>() || s.state().is<S::Finalizing>();
    }
    static void settle(const SimulatorRecordingSession& s)
    {
        // A failed assertion leaves only this helper, not the test, so callers still check the
        // state they expect afterwards.
        ASSERT_TRUE(runEventsUntil([&] { return !busy(s); })) << describe(s.state());
    }
    static void start(SimulatorRecordingSession& s)
    {
        // The task is kept in a variable while `settle` runs the event loop. An idle session is
        // not busy, so the wait relies on `start()` having moved the state on by the time it
        // returns.
        auto starting = s.start();
        settle(s);
    }
    static void stop(SimulatorRecordingSession& s)
    {
        auto stopping = s.stop();
        settle(s);
    }
    QStringList movies() const { return QDir(dir.filePath("recordings")).entryList(QDir::Files); }
};

TEST_F(StandinRecording, RecordsStopsAndValidatesAMovieWhileASecondRecorderFindsTheDeviceBusy)
{
    const auto recording = session();
    start(*recording);
    ASSERT_EQ(describe(recording->state()), "recording");

    // Aims at the same device while the first session is still recording, so it must fail without
    // disturbing it.
    const auto second = session();
    start(*second);
    EXPECT_EQ(describe(second->state()),
              "failed: " + RecordingError(RecordingError::SimulatorRecordingResourceBusy{}).message().toStdString());

    // The movie lasts as long as the recording ran.
    runEventsFor(1200);
    stop(*recording);
    ASSERT_EQ(describe(recording->state()), "ready");
    const auto& artifact = recording->state().as<SimulatorRecordingSession::State::Ready>()->artifact;
    EXPECT_EQ(QSize(artifact.pixelWidth, artifact.pixelHeight), QSize(64, 48));
    // The recording ran for at least 1.2 s. The bound is lower to allow for frames lost at the
    // start and the end.
    EXPECT_GT(artifact.duration, 0.8);
    // Both sessions share the folder, so a single file also shows that the refused one left
    // nothing there.
    EXPECT_EQ(movies().size(), 1);
}

TEST_F(StandinRecording, EachFaultEndsInItsFailureAndLeavesNoMovieOrChildBehind)
{
    {
        // Each block limits its fault and its session to itself, so the next one starts with only
        // its own fault set.
        ScopedVariable fault("SIMCTL_STANDIN_FAULT_IO_RECORDVIDEO", "note-exit");
        const auto noted = session();
        start(*noted);
        EXPECT_EQ(describe(noted->state()), "failed: launchFailed(Error: The device's display could not be captured.)");
    }
    {
        ScopedVariable fault("SIMCTL_STANDIN_FAULT_IO_RECORDVIDEO", "never-starts");
        // The child never reports a start, so the handshake limit decides the outcome. One second
        // keeps the test short.
        const auto silent = session(1.0);
        start(*silent);
        EXPECT_EQ(describe(silent->state()), "failed: The simulator didn't confirm the recording started.");
    }
    {
        ScopedVariable fault("SIMCTL_STANDIN_FAULT_IO_RECORDVIDEO", "ignore-sigint");
        // Only the stop limit is shortened. The start must still succeed, since the fault shows
        // when the child is asked to stop.
        const auto stubborn = session(30, 1.0);
        start(*stubborn);
        ASSERT_EQ(describe(stubborn->state()), "recording");
        stop(*stubborn);
        EXPECT_EQ(describe(stubborn->state()), "failed: The simulator didn't finish stopping the recording.");
    }
    EXPECT_TRUE(movies().isEmpty());

    // Once every child above is gone (cancelled children are killed 2 s after SIGTERM), the
    // device's recording lock is free again.
    WAIT_UNTIL(std::ranges::all_of(launcher.children, [](const auto& child) { return isGone(child->pid()); }));
    const auto again = session();
    start(*again);
    EXPECT_EQ(describe(again->state()), "recording") << "a recording could not start after the faults";
    // A failed expectation above does not end the test, so stopping depends on the state. A
    // running recording must be finished before `TearDown` waits for its tasks.
    if (again->state().is<SimulatorRecordingSession::State::Recording>())
        stop(*again);
}

#endif

} // namespace
} // namespace quorvel
