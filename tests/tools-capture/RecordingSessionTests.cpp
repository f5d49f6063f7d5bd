// One recording's state machine over a scripted child and clock: the start handshake, the graceful
// stop, validation and discarding.
#include "CaptureTestSupport.h"

#include "tools/capture/CaptureFolders.h"
#include "tools/capture/SimulatorRecordingSession.h"

#include "platform/StandardFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace quorvel {
namespace {

using namespace test;
using State = SimulatorRecordingSession::State;

// What a finished child leaves at the movie path when it is interrupted.
void leaveMovieOnInterrupt(ScriptedChild& child, const QString& path, int status = 0)
{
    // The path is captured by value, as the hook runs after this function has returned. The copy
    // comes before the exit, since the stop looks for the movie once the child has ended.
    // QFile::copy does not replace an existing file, so the path must be free.
    child.onInterrupt = [path, status](ScriptedChild& c) {
        QFile::copy(sampleMovie(), path);
        c.exit(status);
    };
}

// Drives a single session without a model or a gate. start() and stop() ask the session for the
// step and then run events until settle() sees a state that can last, so a test can compare
// describe() right after them. A test that needs the moment in between calls session->start() or
// session->stop() itself, acts on the child or the clock, and settles afterwards.
class SessionFixture : public ::testing::Test {
protected:
    TempDir dir;
    ManualClock clock;
    ScriptedLauncher launcher;
    std::shared_ptr<SimulatorRecordingSession> session;

    // A subfolder and not the test's directory itself, so that a test can remove it or put a file
    // in its place.
    QString folder() const { return dir.filePath("recordings"); }

    SimulatorRecordingService service()
    {
        return SimulatorRecordingService({.runner = launcher.launcher(),
                                          .temporaryDirectory = folder(),
                                          .now = clock.function(),
                                          .pollInterval = std::chrono::milliseconds(2)});
    }

    void SetUp() override
    {
        // Tests call SetUp() again to get a new session, because a session starts once. The
        // launcher, the clock and the folder carry over, so launch counts go on from the earlier
        // part.
        session = std::make_shared<SimulatorRecordingSession>(RecordingTarget{"UDID-1", "iPhone 15"},
                                                              RecordingConfiguration{RecordingCodec::hevc}, service());
    }
    void TearDown() override
    {
        // The session is dropped first, so that what is checked is whether its tasks come to an
        // end without it.
        session.reset();
        EXPECT_TRUE(finishRecordingTasks(launcher, clock)) << "a recording task still waits";
    }

    bool settled() const
    {
        const State& s = session->state();
        // Idle, Recording, Ready and Failed stay as they are until something is asked of the
        // session. The three states named here move on by themselves once the child or the clock
        // does.
        return !(s.is<State::Starting>() || s.is<State::Stopping>() || s.is<State::Finalizing>());
    }
    void settle()
    {
        ASSERT_TRUE(runEventsUntil([&] { return settled(); })) << describe(session->state());
    }

    // Starts, lets `script` act on the running child and clock, and waits for the outcome.
    void start(const std::function<void(ScriptedChild&)>& script = {})
    {
        auto starting = session->start();
        // The child is launched inside session->start(), so the script acts on it before any
        // events run. When the launch itself is refused there is no child, and launcher.last()
        // would have nothing to return.
        if (script && !launcher.children.empty())
            script(launcher.last());
        settle();
    }
    void confirm()
    {
        start([](ScriptedChild& child) { child.standardError = "Recording started\n"; });
        ASSERT_EQ(describe(session->state()), "recording");
    }
    void leaveMovie(ScriptedChild& child, int status = 0)
    {
        // Takes the path of the latest launch, so it is called after confirm() and before the
        // stop.
        leaveMovieOnInterrupt(child, launcher.moviePath(), status);
    }
    void stop()
    {
        // Also usable when nothing runs: the state is settled already and the wait ends at once.
        auto stopping = session->stop();
        settle();
    }
    bool movieExists() const { return QFile::exists(launcher.moviePath()); }
};

// The two hooks differ in when they act. The first runs during the launch, so the session's first
// look already finds its effect; the second runs after start() has returned, while the session is
// waiting. Either may be empty.
struct HandshakeCase {
    const char* name;
    std::function<void(ScriptedChild&)> atLaunch; // before the first look
    std::function<void(ScriptedChild&, ManualClock&)> whileStarting;
    std::string expected;
};

// gtest prints a parameter with this operator; without it a failure would show the bytes of the
// struct instead of the name of the case.
std::ostream& operator<<(std::ostream& out, const HandshakeCase& c)
{
    return out << c.name;
}

class Handshake : public SessionFixture, public ::testing::WithParamInterface<HandshakeCase> { };

TEST_P(Handshake, DecidesTheStartFromStandardErrorTheExitAndTheClock)
{
    const HandshakeCase& c = GetParam();
    launcher.onLaunch = [&](ScriptedChild& child) {
        // Written in each case, so the check that a failed start leaves no movie has a file to
        // find and is not met merely because none was ever made.
        writeFile(launcher.moviePath(), "partial"); // what a child may have begun
        if (c.atLaunch)
            c.atLaunch(child);
    };
    start([&](ScriptedChild& child) {
        if (c.whileStarting)
            c.whileStarting(child, clock);
    });
    EXPECT_EQ(describe(session->state()), c.expected);
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0],
              QStringList({"simctl", "io", "UDID-1", "recordVideo", "--codec=hevc", launcher.moviePath()}));
    // The expected text decides which set of rules applies. A started recording keeps its child,
    // its file and its URL; a failed one must have let go of all three.
    const bool started = c.expected == "recording";
    // The cancel is expected even when the child has ended by itself: "silentExit" exits at launch
    // and is still cancelled once.
    EXPECT_EQ(launcher.last().cancels, started ? 0 : 1) << "a failed start cancels its child";
    EXPECT_EQ(movieExists(), started) << "a failed start deletes its movie";
    EXPECT_EQ(session->temporaryURL().has_value(), started);
    EXPECT_EQ(session->process() != nullptr, started);
    if (started) {
        EXPECT_EQ(session->state().as<State::Recording>()->elapsedSince, session->startedAt());
        // The recording counts from its confirmation and not from the launch. In
        // "markerJustBeforeTheDeadline" the clock moves 14.9 seconds before the marker appears,
        // and startedAt has to be that later time.
        EXPECT_EQ(session->startedAt(), clock.now);
    }
}

// Built from the error's own message, so the case below checks which error is chosen and does not
// repeat its wording.
const std::string busy = RecordingError(RecordingError::SimulatorRecordingResourceBusy{}).message().toStdString();

INSTANTIATE_TEST_SUITE_P(
    Cases, Handshake,
    ::testing::Values(HandshakeCase{"markerWhileRunning",
                                    {},
                                    [](ScriptedChild& child, ManualClock&) {
                                        // The marker is on the second line, so finding it must not
                                        // depend on its being the first thing written.
                                        child.standardError = "Note: display ready\nRecording started\n";
                                    },
                                    "recording"},
                      HandshakeCase{"markerInAChildThatHasEndedAlready",
                                    [](ScriptedChild& child) {
                                        // The marker outweighs the exit: a child that confirmed
                                        // and then ended counts as started, and its end is left
                                        // for the stop to deal with.
                                        child.standardError = "Recording started\n";
                                        child.exit(0);
                                    },
                                    {},
                                    "recording"},
                      HandshakeCase{"markerJustBeforeTheDeadline",
                                    {},
                                    [](ScriptedChild& child, ManualClock& clock) {
                                        // 14.9 seconds is still inside the limit, while
                                        // "silentChildTimesOut" shows that at exactly 15 the start
                                        // fails. The marker also lacks a newline here, so an
                                        // unfinished line has to be read too.
                                        clock.advance(14.9);
                                        child.standardError = "Recording started";
                                    },
                                    "recording"},
                      HandshakeCase{"busyText",
                                    [](ScriptedChild& child) {
                                        // This text has an error of its own. Under the general
                                        // rule its first line would be quoted as a launchFailed.
                                        child.standardError =
                                            "An error was encountered processing the command (domain=NSPOSIXErr"
                                            "orDomain, code=16):\nHost recording is already in progress\n";
                                        child.exit(16);
                                    },
                                    {},
                                    "failed: " + busy},
                      HandshakeCase{"noteLinesAreSkipped",
                                    [](ScriptedChild& child) {
                                        // The failure quotes the first line that says something:
                                        // the Note line is passed over and the Error line is
                                        // taken.
                                        child.standardError =
                                            "Note: The recording is written when the display is ready.\n"
                                            "Error: The device's display could not be captured.\n";
                                        child.exit(1);
                                    },
                                    {},
                                    "failed: launchFailed(Error: The device's display could not be captured.)"},
                      HandshakeCase{"blankLinesAreSkippedAndTheLineIsKeptAsItIs",
                                    [](ScriptedChild& child) {
                                        // Trimming serves to find blank lines and does not change
                                        // the line that is reported. The empty line, the one of
                                        // spaces and a tab, and the Note are skipped, and the
                                        // fourth keeps its two leading spaces and its trailing
                                        // tab.
                                        child.standardError = "\n \t \nNote: x\n  indented failure\t\n";
                                        child.exit(1);
                                    },
                                    {},
                                    "failed: launchFailed(  indented failure\t)"},
                      HandshakeCase{"silentExit",
                                    [](ScriptedChild& child) { child.exit(1); },
                                    {},
                                    "failed: launchFailed(simctl exited unexpectedly)"},
                      HandshakeCase{"aLongLineIsCutTo200Characters",
                                    [](ScriptedChild& child) {
                                        // 300 characters are written and 200 are expected, with
                                        // nothing added to mark the cut.
                                        child.standardError = QByteArray(300, 'x') + "\n";
                                        child.exit(1);
                                    },
                                    {},
                                    "failed: launchFailed(" + std::string(200, 'x') + ")"},
                      HandshakeCase{"waitingFails",
                                    [](ScriptedChild& child) {
                                        // Here the wait for the child breaks down, rather than the
                                        // child ending with a status, so the message comes from
                                        // the runner's error and not from standard error.
                                        child.end(std::unexpected(
                                            ProcessRunnerError(ProcessRunnerError::IoFailure{"broken pipe"})));
                                    },
                                    {},
                                    "failed: launchFailed(Failed to read process output: broken pipe)"},
                      HandshakeCase{"silentChildTimesOut",
                                    {},
                                    [](ScriptedChild&, ManualClock& clock) { clock.advance(15); },
                                    "failed: The simulator didn't confirm the recording started."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionFixture, AStartThatCannotLaunchOrPrepareItsFolderFails)
{
    launcher.failure = ProcessRunnerError(ProcessRunnerError::ExecutableNotFound{"/usr/bin/xcrun"});
    start();
    EXPECT_EQ(describe(session->state()), "failed: launchFailed(Executable not found at /usr/bin/xcrun.)");
    EXPECT_EQ(session->temporaryURL(), std::nullopt);

    // The first start had prepared this folder, so it is removed to let a plain file take its
    // path.
    QDir(folder()).removeRecursively();
    writeFile(folder(), "in the way");
    SetUp();
    start();
    EXPECT_EQ(describe(session->state()), "failed: Couldn't prepare a temporary location for the recording.");
    // The one launch counted is the refused one from the first part. A session that launched
    // before checking its folder would make it two.
    EXPECT_EQ(launcher.launches.size(), 1u) << "nothing launched";
    const auto* failed = session->state().as<SimulatorRecordingSession::State::Failed>();
    ASSERT_TRUE(failed);
    // The message is the same for each folder problem; the detail is where the path and the reason
    // are found.
    EXPECT_EQ(failed->error.detail(), "“" + folder() + "” is not a folder.");

    // The program's own temporary folder, named with what is wrong with it.
    const QString unusable = dir.filePath("tmp");
    writeFile(unusable, "a file where the temporary folder goes");
    ScopedVariable tmp("TMPDIR", QFile::encodeName(unusable));
    // Made after TMPDIR is set and without a folder of its own, so the service has to derive one
    // from the variable.
    session = std::make_shared<SimulatorRecordingSession>(
        RecordingTarget{"UDID-1", "iPhone 15"}, RecordingConfiguration{RecordingCodec::hevc},
        SimulatorRecordingService({.runner = launcher.launcher(), .now = clock.function()}));
    start();
    // Fetched anew, because the earlier pointer led into the state of the session that was just
    // replaced.
    failed = session->state().as<SimulatorRecordingSession::State::Failed>();
    ASSERT_TRUE(failed);
    // A path below a plain file cannot be looked up, which the system reports as ENOTDIR. The
    // expected text is put together from strerror() and the user's number, so it holds on another
    // machine or under another account.
    EXPECT_EQ(failed->error.detail(), QStringLiteral("The folder “%1/quorvel-%2” could not be checked: %3.")
                                          .arg(unusable)
                                          .arg(::getuid())
                                          .arg(QString::fromLocal8Bit(std::strerror(ENOTDIR))));
    EXPECT_EQ(launcher.launches.size(), 1u) << "nothing launched";
}

TEST_F(SessionFixture, OperationsOutsideTheirStatesChangeNothing)
{
    stop();
    EXPECT_EQ(describe(session->state()), "idle");
    confirm();
    // The second start is asked of a session that is already recording; it must neither launch
    // another child nor disturb the first.
    start();
    EXPECT_EQ(launcher.launches.size(), 1u) << "a session starts once";
    EXPECT_EQ(describe(session->state()), "recording");
}

TEST_F(SessionFixture, DiscardWhileStartingReturnsToIdleAndTheLateOutcomeIsIgnored)
{
    auto starting = session->start();
    ASSERT_EQ(describe(session->state()), "starting");
    ScriptedChild& child = launcher.last();
    const QString movie = launcher.moviePath();
    // Stands for what the child has begun to write. The path is known only after the launch, so
    // the file is made here and not before the start.
    writeFile(movie, "partial");
    auto discarding = session->discard();
    // No events have run since the discard was asked for, so the return to idle, the cancel and
    // the deletion all happen within the call itself.
    EXPECT_EQ(describe(session->state()), "idle");
    EXPECT_EQ(child.cancels, 1);
    EXPECT_FALSE(QFile::exists(movie));
    EXPECT_EQ(session->startGeneration(), 2);

    // The cancelled child ends; the start's outcome does not count.
    WAIT_UNTIL(starting.isReady());
    // Looked at again now that the start has run to its end. An outcome that still counted would
    // show here as a failed state.
    EXPECT_EQ(describe(session->state()), "idle");
    EXPECT_EQ(session->process(), nullptr);
}

// The script sets up what the child will do when interrupted, and whileStopping acts once the
// interrupt has been sent. cancels is how often the child must be ended by force, which is once
// for a child that outlasts the time limit and otherwise zero.
struct StopCase {
    const char* name;
    std::function<void(ScriptedChild&, const QString& moviePath)> script; // before Stop
    std::function<void(ScriptedChild&, ManualClock&)> whileStopping;
    std::string expected;
    bool movieKept;
    int cancels;
};

std::ostream& operator<<(std::ostream& out, const StopCase& c)
{
    return out << c.name;
}

class GracefulStop : public SessionFixture, public ::testing::WithParamInterface<StopCase> { };

TEST_P(GracefulStop, InterruptsWaitsAndValidates)
{
    if (sampleMovie().isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    const StopCase& c = GetParam();
    confirm();
    ScriptedChild& child = launcher.last();
    // Has to come before the stop, because the interrupt goes out within session->stop(), as the
    // count two lines on shows before any events have run.
    c.script(child, launcher.moviePath());
    auto stopping = session->stop();
    EXPECT_EQ(child.interrupts, 1);
    if (c.whileStopping)
        c.whileStopping(child, clock);
    settle();
    EXPECT_EQ(describe(session->state()), c.expected);
    EXPECT_EQ(movieExists(), c.movieKept);
    // The URL and the file go together: after a failed stop neither may be left, so no one is
    // handed a path to a deleted movie.
    EXPECT_EQ(session->temporaryURL().has_value(), c.movieKept);
    EXPECT_EQ(session->process(), nullptr);
    EXPECT_EQ(child.cancels, c.cancels);
}

// The movie decides the outcome and the exit status does not: a child that exits with 2 but leaves
// a valid movie still ends as "ready". Where no movie exists or the time runs out, the recording
// fails instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, GracefulStop,
    ::testing::Values(
        StopCase{"aValidMovie",
                 [](ScriptedChild& child, const QString& path) { leaveMovieOnInterrupt(child, path); },
                 {},
                 "ready",
                 true,
                 0},
        StopCase{"aValidMovieAfterANonZeroExit",
                 [](ScriptedChild& child, const QString& path) { leaveMovieOnInterrupt(child, path, 2); },
                 {},
                 "ready",
                 true,
                 0},
        StopCase{
            "noMovie", [](ScriptedChild&, const QString&) {}, {}, "failed: The recording wasn't created.", false, 0},
        StopCase{"notAMovie",
                 [](ScriptedChild& child, const QString& path) {
                     // A file is there, so this case passes the point where "noMovie" fails and is
                     // turned down when the file is opened as a movie. The rejected file is then
                     // deleted.
                     child.onInterrupt = [path](ScriptedChild& c) {
                         writeFile(path, "moov? no.");
                         c.exit(0);
                     };
                 },
                 {},
                 "failed: invalidMovie(Invalid data found when processing input)",
                 false,
                 0},
        StopCase{"childIgnoresSigint", [](ScriptedChild& child, const QString&) { child.onInterrupt = {}; },
                 [](ScriptedChild&, ManualClock& clock) { clock.advance(15); },
                 "failed: The simulator didn't finish stopping the recording.", false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionFixture, AReadyRecordingDescribesItsMovie)
{
    if (sampleMovie().isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    confirm();
    // Taken before the clock moves on, to tell the time of the confirmation from that of the stop.
    const QDateTime confirmed = clock.now;
    leaveMovie(launcher.last());
    // Three seconds pass on the clock while the sample lasts about one. The duration expected
    // below is near 1.0, so it has to be read from the movie and not worked out from the clock.
    clock.advance(3);
    stop();
    const auto* ready = session->state().as<State::Ready>();
    ASSERT_TRUE(ready) << describe(session->state());
    const RecordingArtifact& artifact = ready->artifact;
    EXPECT_FALSE(artifact.id.isNull());
    EXPECT_EQ(artifact.target, (RecordingTarget{"UDID-1", "iPhone 15"}));
    EXPECT_EQ(artifact.configuration.codec, RecordingCodec::hevc);
    EXPECT_EQ(artifact.startedAt, confirmed);
    EXPECT_EQ(artifact.temporaryURL.toLocalFile(), launcher.moviePath());
    EXPECT_EQ(artifact.pixelWidth, 64);
    EXPECT_EQ(artifact.pixelHeight, 48);
    EXPECT_NEAR(artifact.duration, 1.0, 0.15);
    // The movie is a plain copy of the sample, so the sizes must agree to the byte.
    EXPECT_EQ(artifact.fileSize, QFileInfo(sampleMovie()).size());
    EXPECT_EQ(session->temporaryURL(), artifact.temporaryURL);
}

TEST_F(SessionFixture, DiscardDropsTheMovieFromEveryLaterState)
{
    if (sampleMovie().isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    // Recording: stopped, validated, dropped.
    confirm();
    leaveMovie(launcher.last());
    {
        // A discard during a recording goes through the whole stop first, so it needs the
        // interrupt hook and a wait, unlike the discards of a ready or a failed recording below.
        auto discarding = session->discard();
        settle();
    }
    EXPECT_EQ(describe(session->state()), "idle");
    EXPECT_FALSE(movieExists());

    // Ready: the movie goes.
    SetUp();
    confirm();
    leaveMovie(launcher.last());
    stop();
    ASSERT_EQ(describe(session->state()), "ready");
    auto discarding = session->discard();
    EXPECT_EQ(describe(session->state()), "idle");
    EXPECT_FALSE(movieExists());

    // Stopping: the running stop ends first, then its movie is dropped.
    SetUp();
    confirm();
    ScriptedChild& child = launcher.last();
    // The child ignores the interrupt, which keeps the stop open long enough for the discard to
    // arrive in the middle of it.
    child.onInterrupt = {};
    auto stopping = session->stop();
    auto late = session->discard();
    EXPECT_EQ(describe(session->state()), "stopping");
    // The movie and the exit are supplied by hand after the discard was asked for. The stop
    // therefore succeeds with a valid movie, and only the pending discard can turn "ready" into
    // "idle".
    QFile::copy(sampleMovie(), launcher.moviePath());
    child.exit(0);
    settle();
    EXPECT_EQ(describe(session->state()), "idle");
    EXPECT_FALSE(movieExists());
    // The discard joined the stop already under way; a second interrupt would reach a child that
    // is still completing its file.
    EXPECT_EQ(child.interrupts, 1);

    // Failed: back to idle.
    SetUp();
    start([](ScriptedChild& c) { c.exit(1); });
    auto dropping = session->discard();
    EXPECT_EQ(describe(session->state()), "idle");
}

TEST(RecordingFolders, EmptyingAFolderKeepsItAndLeavesMissingOnesAlone)
{
    TempDir dir;
    // A missing folder is left missing: emptying it must not create it.
    removeContentsOfDirectory(dir.filePath("missing"));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
    writeFile(dir.filePath("f/a.mov"), "a");
    // A hidden file, a nested folder and, further down, a link are the entries that a simple
    // listing or deletion of files would pass over.
    writeFile(dir.filePath("f/.b"), "b");
    writeFile(dir.filePath("f/c/d.mov"), "d");
    writeFile(dir.filePath("outside/keep.mov"), "k");
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("outside")).constData(),
                        QFile::encodeName(dir.filePath("f/link")).constData()),
              0);
    removeContentsOfDirectory(dir.filePath("f"));
    // Hidden and System are asked for explicitly, because AllEntries alone leaves out dot files
    // and broken links, and the folder could then look empty when it is not.
    EXPECT_EQ(QDir(dir.filePath("f")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_TRUE(QFile::exists(dir.filePath("outside/keep.mov"))) << "a link is removed, not followed";
}

TEST(RecordingServiceFolders, EachRunGetsAFolderOfItsOwnAndTimeOutsAreChecked)
{
    TempDir dir;
    // Keeps the folders that the services choose inside this test's directory, so it is set before
    // either service is built.
    ScopedVariable tmp("TMPDIR", QFile::encodeName(dir.path()));
    const SimulatorRecordingService first({});
    const SimulatorRecordingService second({});
    EXPECT_TRUE(first.ownsTemporaryDirectory());
    // Both services live in one process, so the folder has to differ for each service and not just
    // for each process. Otherwise removing one would delete the other's recordings.
    EXPECT_NE(first.temporaryDirectory(), second.temporaryDirectory());
    EXPECT_TRUE(first.temporaryDirectory().startsWith(*StandardFolders::temporaryRoot() + "/Recordings/"));
    EXPECT_FALSE(QFile::exists(first.temporaryDirectory())) << "not made before the first recording";
    ASSERT_TRUE(first.prepareTemporaryDirectory());
    // Removal goes by ownership: this service chose its folder and takes it away, while the one
    // below was given its folder and must leave it.
    first.removeTemporaryDirectory();
    EXPECT_FALSE(QFile::exists(first.temporaryDirectory()));

    const SimulatorRecordingService given({.temporaryDirectory = dir.filePath("given")});
    ASSERT_TRUE(given.prepareTemporaryDirectory());
    given.removeTemporaryDirectory();
    EXPECT_TRUE(QFileInfo(dir.filePath("given")).isDir()) << "a folder handed in is not removed";

    // Values that cannot serve as a time limit fall back to 15 seconds. NaN is the awkward one,
    // since it compares false with every number and would slip past a test written as "less than
    // zero".
    for (const double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        const SimulatorRecordingService odd({.stopTimeout = bad});
        EXPECT_EQ(odd.stopTimeout(), 15.0);
    }
    // Zero is a valid limit and is kept, so the fallback must not treat it as a value that was
    // left out.
    EXPECT_EQ(SimulatorRecordingService({.stopTimeout = 0}).stopTimeout(), 0.0);
}

} // namespace
} // namespace quorvel
