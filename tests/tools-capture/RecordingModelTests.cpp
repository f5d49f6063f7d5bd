// The screen recording model: the gate, the timer, saving, copying and quitting, over a scripted
// child and clock.
#include "CaptureTestSupport.h"

#include "tools/capture/RecordingQuitPrompt.h"
#include "tools/capture/ScreenRecordingViewModel.h"

#include "ConfirmationTestSupport.h"

#include "platform/StandardFolders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

namespace quorvel {
namespace {

using namespace test;
using State = SimulatorRecordingSession::State;

// Tests build on each other's helpers: record() starts a recording and waits until it runs or has
// failed, stop() ends it as the panel does, and recordReady() joins the two and insists on a
// finished movie. The launcher plays the child process and the clock moves by hand, so a test
// decides when a start is confirmed, when a child ends and how much time has passed. The gate and
// the pasteboard belong to the fixture and not to the model, so tests can read them directly, take
// a hold as another tool would, and replace the model while both stay.
struct RecordingModelFixture : SelectionFixture, ::testing::Test {
    ManualClock clock;
    ScriptedLauncher launcher;
    SimulatorMutationGate gate;
    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    // Declared after the clock, the launcher and the gate it is built on, so it is destroyed
    // before them.
    std::unique_ptr<ScreenRecordingViewModel> model;

    void SetUp() override
    {
        boot("A", "iPhone 15");
        boot("B", "iPad");
        // C is listed as shut down, which gives the refusal test a simulator that can be selected
        // but not recorded.
        simulator.devices.append({"C", "iPhone SE", "Shutdown"});
        launch();
        refreshDevices();
        // Saves without a chosen place are expected under this path, so it is set before the model
        // and its destination store are built.
        defaults->setString("Quorvel.Recording.destinationPath", folder.filePath("saved"));
        model = std::make_unique<ScreenRecordingViewModel>(*selection, service(folder.filePath("recordings")),
                                                           RecordingExportService{},
                                                           RecordingDestinationStore{defaults.get()}, gate, pasteboard);
    }
    void TearDown() override
    {
        // The model goes first, so the check below is about tasks that outlive it: a start or stop
        // still waiting on a child or the clock after its model is gone fails the test.
        model.reset();
        EXPECT_TRUE(finishRecordingTasks(launcher, clock)) << "a recording task still waits";
    }

    // An empty optional makes the service choose a temporary folder of its own, which it may then
    // remove; a folder passed in stays the caller's. The quit test needs the first kind, the
    // others use the second. The short poll interval lets a change to the child or the manual
    // clock be noticed soon.
    SimulatorRecordingService service(std::optional<QString> folder)
    {
        return SimulatorRecordingService({.runner = launcher.launcher(),
                                          .temporaryDirectory = std::move(folder),
                                          .now = clock.function(),
                                          .pollInterval = std::chrono::milliseconds(2)});
    }

    std::string state() const { return model->session() ? describe(model->session()->state()) : "no session"; }
    // Both ends of a start count: a confirmed one stays active and reads "recording", a failed one
    // is no longer active. Waiting for "recording" alone would run into the time limit on each
    // failed start.
    bool settled() const { return !model->isRecordingActive() || state() == "recording"; }

    // Record, with the child confirming the start unless told otherwise.
    void record(const QString& udid = "A", bool confirms = true)
    {
        selection->selectSimulator(udid);
        // The hook has to be in place before startRecording(), which launches the child before it
        // returns. For the same reason tests can use launcher.last() straight after a start.
        launcher.onLaunch = [confirms](ScriptedChild& child) {
            if (confirms)
                child.standardError = "Recording started\n";
            else
                child.exit(1);
        };
        auto starting = model->startRecording();
        // A fatal assertion leaves just this helper, not the test that called it. A caller that
        // cannot go on without a recording wraps the call in ASSERT_NO_FATAL_FAILURE, as the quit
        // cases do.
        ASSERT_TRUE(runEventsUntil([&] { return settled(); })) << state();
    }
    // The running child finishes its movie (or leaves none) once interrupted.
    void finishesWhenInterrupted(bool leavesMovie = true)
    {
        // Needs a launched child, so it comes after record(). The path is read now and copied into
        // the hook, which runs later and must still write this child's movie even if another
        // launch has followed.
        const QString path = launcher.moviePath();
        launcher.last().onInterrupt = [path, leavesMovie](ScriptedChild& c) {
            if (leavesMovie)
                QFile::copy(sampleMovie(), path);
            // The exit comes after the copy, because the end of the child is what lets the stop go
            // on to look at the movie.
            c.exit(0);
        };
    }
    // Stop as the panel does: the recording's stop, then the model's side.
    void stop(bool leavesMovie = true)
    {
        // Set before the stop is asked for, since session->stop() sends the interrupt before it
        // returns and a hook set later would miss it.
        finishesWhenInterrupted(leavesMovie);
        auto session = model->session();
        auto stopping = session->stop();
        ASSERT_TRUE(runEventsUntil([&] { return !model->isRecordingActive(); })) << state();
        // The session was stopped directly, without going through the model, so the model is told
        // separately that the activity is over. After this call the tests expect the simulator's
        // hold to be gone and the timer to be off.
        model->finishRecordingActivity();
    }
    // Needs a sample movie: without one nothing is copied to the movie path and the recording
    // cannot end as "ready". Tests that call this skip themselves first when sampleMovie() is
    // empty.
    void recordReady()
    {
        record();
        stop();
        ASSERT_EQ(state(), "ready");
    }
};

TEST_F(RecordingModelFixture, RecordHoldsTheGateUntilTheActivityEndsAndRefusesWhatItCannotRecord)
{
    // Counts changes of the session. The count is taken again after the first recording and
    // compared at the end, which shows that a refused start does not replace the session even for
    // a moment.
    QSignalSpy sessions(model.get(), &ScreenRecordingViewModel::sessionChanged);
    record();
    EXPECT_EQ(state(), "recording");
    EXPECT_EQ(gate.holders().value("A"), "ScreenRecording");
    // The arguments are simctl, io, the simulator, recordVideo, the codec and the path, so index 4
    // is the codec.
    EXPECT_EQ(launcher.launches.back().value(4), "--codec=hevc");
    EXPECT_EQ(model->session()->target(), (RecordingTarget{"A", "iPhone 15"}));

    auto again = model->startRecording(); // while recording: nothing, no error
    EXPECT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(model->operationError(), std::nullopt);

    if (!sampleMovie().isEmpty()) {
        stop();
        EXPECT_TRUE(gate.holders().isEmpty());
        EXPECT_FALSE(model->isElapsedTimerRunning());
    }
    // Held as a pointer, so the comparison in the loop is about the same session object and not
    // about an equal state.
    const auto kept = model->session();
    const int assignments = sessions.count();

    const struct {
        const char* name;
        std::function<void()> prepare;
        RecordingError expected;
    } refusals[] = {
        {"no selection", [&] { selection->selectSimulator(std::nullopt); }, RecordingError::NoSimulatorSelected{}},
        {"not booted", [&] { selection->selectSimulator("C"); }, RecordingError::SimulatorNotBooted{}},
        {"another tool holds the simulator",
         [&] {
             // This hold is never released, so its case has to stay last: a case for A added after
             // it would meet the same refusal. It also relies on the first recording having given
             // A back.
             selection->selectSimulator("A");
             gate.acquire("A", "Apps");
         },
         RecordingError::RecordingAlreadyInProgress{}},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        // Cleared before each case, so an error left by the case before cannot satisfy the
        // expectation of this one.
        model->setOperationError(std::nullopt);
        c.prepare();
        await(model->startRecording());
        EXPECT_EQ(model->operationError(), c.expected);
        EXPECT_EQ(model->session(), kept) << "the old recording stays";
    }
    EXPECT_EQ(gate.holders().value("A"), "Apps") << "the other tool's hold is untouched";
    EXPECT_EQ(sessions.count(), assignments);
}

TEST_F(RecordingModelFixture, AFailedStartReleasesTheGateItTookWhateverIsSelectedNow)
{
    // The child exits without writing anything, so there is no line to quote and the failure
    // carries the general text.
    record("A", false);
    EXPECT_EQ(state(), "failed: launchFailed(simctl exited unexpectedly)");
    EXPECT_TRUE(gate.holders().isEmpty());
    EXPECT_FALSE(model->isElapsedTimerRunning());
    EXPECT_EQ(model->sessionFailure(), RecordingError(RecordingError::LaunchFailed{"simctl exited unexpectedly"}));
    EXPECT_EQ(model->operationError(), std::nullopt) << "a recording's failure is its state";

    // The selection moves to B while A's start waits; B's own holder must survive A's failure.
    selection->selectSimulator("A");
    // Drops the hook that record() left, which would end the new child at launch. This start has
    // to stay open while the selection moves to B.
    launcher.onLaunch = {};
    auto starting = model->startRecording();
    selection->selectSimulator("B");
    gate.acquire("B", "Apps");
    launcher.last().exit(1);
    ASSERT_TRUE(runEventsUntil([&] { return !model->isRecordingActive(); }));
    // The release must go by the simulator the recording was started for. Going by the current
    // selection would leave A held and could take away the hold that Apps has on B.
    EXPECT_FALSE(gate.isHeld("A"));
    EXPECT_EQ(gate.holders().value("B"), "Apps");
}

TEST_F(RecordingModelFixture, AStartThatADiscardAndANewRecordingOvertookLeavesTheNewGateAlone)
{
    selection->selectSimulator("A");
    // No launch hook is set yet, so this child neither confirms nor exits and the start is still
    // waiting when the discard arrives.
    auto first = model->startRecording();
    // Kept by name, since launcher.last() means the second child once record() has run.
    ScriptedChild& firstChild = launcher.last();
    auto firstSession = model->session();
    auto discarding = firstSession->discard();
    // Gives A back, so that the second recording can take it. From here on the first start has
    // nothing left to release.
    model->finishRecordingActivity();
    record("A"); // a second recording of the same simulator
    ASSERT_EQ(state(), "recording");
    firstChild.exit(1); // the first start's late outcome
    // The checks below mean something only once the first start has run to its end; before that,
    // its late release could still be to come.
    WAIT_UNTIL(first.isReady());
    // Both recordings hold the same simulator under the same name, so neither tells them apart. A
    // late release that compared only those two would free A under the running recording and stop
    // its timer.
    EXPECT_EQ(gate.holders().value("A"), "ScreenRecording") << "still held for the running recording";
    EXPECT_TRUE(model->isElapsedTimerRunning());
}

TEST_F(RecordingModelFixture, TheElapsedTimeGrowsWhileRecordingAndKeepsItsLastValueAfterTheStop)
{
    if (sampleMovie().isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    record();
    EXPECT_TRUE(model->isElapsedTimerRunning());
    EXPECT_EQ(model->elapsedDisplay(), 0);
    // The display moves with the timer and not with the clock, so each advance is followed by a
    // wait. The values are totals since the start: 0.4, then 0.4 + 1.2 = 1.6.
    clock.advance(0.4);
    WAIT_UNTIL(model->elapsedDisplay() == 0.4);
    clock.advance(1.2);
    WAIT_UNTIL(model->elapsedDisplay() == 1.6);
    stop();
    // The clock now stands 6.6 seconds after the start, so a display that still followed it would
    // leave 1.6.
    clock.advance(5);
    // Two of the timer's periods: a tick it still owed would show the new time.
    runEventsFor(2 * ScreenRecordingViewModel::elapsedInterval);
    EXPECT_EQ(model->elapsedDisplay(), 1.6);
    EXPECT_FALSE(model->isElapsedTimerRunning());
}

TEST_F(RecordingModelFixture, SavingCopyingAndRecordingAgain)
{
    if (sampleMovie().isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    // With no recording made yet, a save gives no URL and a copy leaves the pasteboard alone.
    EXPECT_EQ(await(model->saveRecording()), std::nullopt);
    model->copyRecordingToClipboard();
    EXPECT_EQ(model->operationError(), std::nullopt) << "nothing ready: no error";
    EXPECT_TRUE(pasteboard->fileURLs.isEmpty());

    recordReady();
    // Copied, because recording again clears the model's artifact while the path of its movie is
    // still needed to check that the file is gone.
    const RecordingArtifact artifact = *model->artifact();
    const auto first = await(model->saveRecording());
    const auto second = await(model->saveRecording());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->toLocalFile(), folder.filePath("saved/iPhone 15 - 2025-03-02 14.05.09.mov"));
    // Both saves build their name from the same artifact, so the second one meets the first file
    // and gets " 2" before the suffix instead of replacing it.
    EXPECT_EQ(second->toLocalFile(), folder.filePath("saved/iPhone 15 - 2025-03-02 14.05.09 2.mov"));
    EXPECT_EQ(model->savedURL(), second);

    model->copyRecordingToClipboard();
    EXPECT_EQ(pasteboard->fileURLs, QList<QUrl>{artifact.temporaryURL}) << "the temporary movie, even after a save";
    pasteboard->refuses = true;
    model->copyRecordingToClipboard();
    EXPECT_EQ(model->operationError(), RecordingError(RecordingError::ClipboardFailed{}));

    // A URL passed in takes the place of the destination folder and the generated name, and is
    // returned as it was given.
    const QUrl chosen = QUrl::fromLocalFile(folder.filePath("chosen.mov"));
    EXPECT_EQ(await(model->saveRecording(chosen)), chosen);
    EXPECT_EQ(model->savedURL(), chosen);
    EXPECT_EQ(await(model->saveRecording(QUrl::fromLocalFile(folder.filePath("no/such/folder.mov")))), std::nullopt);
    // Only the start of the text is compared, as the rest is a detail of the failed write. The
    // error held until now was ClipboardFailed, so a match also shows that the save replaced it.
    EXPECT_TRUE(describe(*model->operationError()).starts_with("saveFailed("));

    // Record Again: the unsaved temporary movie goes, saved copies stay, the saved URL is cleared.
    launcher.onLaunch = [](ScriptedChild& child) {
        child.standardError = "Recording started\n";
    };
    auto again = model->recordAgain();
    ASSERT_TRUE(runEventsUntil([&] { return state() == "recording"; }));
    EXPECT_FALSE(QFile::exists(artifact.temporaryURL.toLocalFile()));
    EXPECT_TRUE(QFile::exists(first->toLocalFile()));
    EXPECT_EQ(model->savedURL(), std::nullopt);
    EXPECT_EQ(model->artifact(), std::nullopt);
}

TEST_F(RecordingModelFixture, StartingANewRecordingDeletesAReadyUnsavedMovie)
{
    if (sampleMovie().isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    recordReady();
    // Read before the next start, after which the model no longer holds this artifact.
    const QString movie = model->artifact()->temporaryURL.toLocalFile();
    // Another simulator than the one the ready movie came from, so the deletion cannot depend on
    // recording the same device again.
    record("B");
    EXPECT_EQ(state(), "recording");
    EXPECT_FALSE(QFile::exists(movie));
}

TEST_F(RecordingModelFixture, QuittingStopsOrCancelsAndRemovesTheFolderOnlyWhenNothingRuns)
{
    TempDir tmp;
    // Set before the service is built, so that the folder it picks for itself lies inside this
    // test's own directory.
    ScopedVariable tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
    model = std::make_unique<ScreenRecordingViewModel>(*selection, service(std::nullopt), RecordingExportService{},
                                                       RecordingDestinationStore{defaults.get()}, gate, pasteboard);
    const QString owned = model->service().temporaryDirectory();

    // Starting: the child is cancelled and the folder stays.
    selection->selectSimulator("A");
    // Without a hook the child stays silent and the recording is caught while still starting. That
    // state is ended by a cancel, as there is no movie worth waiting for.
    launcher.onLaunch = {};
    auto starting = model->startRecording();
    model->stopForTermination();
    // Runs after stopForTermination(), when the child has been told to end but the recording is
    // still active. Removing the folder now would take it from under a process that may still
    // write there.
    model->cleanUpForTermination();
    EXPECT_EQ(launcher.last().cancels, 1);
    EXPECT_TRUE(QFileInfo(owned).isDir());
    ASSERT_TRUE(runEventsUntil([&] { return !model->isRecordingActive(); }));

    // Recording: SIGINT through the recording's own stop, which waits for the movie; the folder
    // stays.
    model->finishRecordingActivity();
    record();
    // The child takes the interrupt but does not exit, which holds the recording in "stopping" for
    // the checks below. One interrupt and no cancel show that the child is left to complete its
    // movie.
    launcher.last().onInterrupt = {};
    model->stopForTermination();
    model->cleanUpForTermination();
    EXPECT_EQ(launcher.last().interrupts, 1);
    EXPECT_EQ(launcher.last().cancels, 0);
    EXPECT_EQ(state(), "stopping");
    EXPECT_TRUE(QFileInfo(owned).isDir());

    // Ready and unsaved: the folder and the movie go.
    if (sampleMovie().isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    launcher.last().exit(0);
    // Gives A back while the old model is still there to do it. The gate outlives the model, and a
    // hold left on it would refuse the next recording of A.
    model->finishRecordingActivity();
    model = std::make_unique<ScreenRecordingViewModel>(*selection, service(std::nullopt), RecordingExportService{},
                                                       RecordingDestinationStore{defaults.get()}, gate, pasteboard);
    recordReady();
    const QString movie = model->artifact()->temporaryURL.toLocalFile();
    model->stopForTermination();
    model->cleanUpForTermination();
    EXPECT_FALSE(QFile::exists(movie));
    EXPECT_FALSE(QFile::exists(model->service().temporaryDirectory()));
}

// The prompt before a person quits, shown now; null when none shows.
QMessageBox* shownQuitPrompt(const char* name = "recordingQuitPrompt")
{
    // Visibility is checked as well as the name, so a box that has closed but is not yet deleted
    // does not count as shown.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && box->objectName() == name)
            return box;
    return nullptr;
}

QPushButton* buttonTitled(QMessageBox& box, const QString& title)
{
    // Titles must match exactly, including the ellipsis character. The result is null when no
    // button has the title.
    for (QAbstractButton* button : box.buttons())
        if (button->text() == title)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// A quit asked for while a recording runs, or with a finished one never saved, asks what becomes
// of it, and does what the answer says; the keyboard alone answers too.
TEST_F(RecordingModelFixture, QuittingAsksWhatBecomesOfARecordingThatWouldBeLost)
{
    if (sampleMovie().isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    const QString stopAndSave = QStringLiteral("Stop and Save\u2026");
    const QString save = QStringLiteral("Save\u2026");
    enum class Take { none, running, finished, saved };
    // How the prompt is answered: a click on a button, Return on the button the keyboard is on
    // (the one it opens on, or Tab's), or Escape.
    enum class By { click, returnKey, escape };
    const struct {
        const char* name;
        Take take;
        By by;
        QString button; // clicked, or Tab's place for Return; "" asks nothing
        // The answer to whether the program may quit, which is separate from the state afterwards.
        // "recording: Discard" gives true and still ends in "recording": the prompt lets the quit
        // go on and leaves the recording itself untouched.
        bool quits;
        int savedMovies;
        std::string after;
    } cases[] = {
        {"nothing recorded", Take::none, By::click, "", true, 0, "no session"},
        {"a saved recording", Take::saved, By::click, "", true, 1, "ready"},
        {"recording: Stop and Save", Take::running, By::click, stopAndSave, true, 1, "ready"},
        {"recording: Return as it opens", Take::running, By::returnKey, "", true, 1, "ready"},
        {"recording: Discard", Take::running, By::click, "Discard", true, 0, "recording"},
        {"recording: Cancel", Take::running, By::click, "Cancel", false, 0, "recording"},
        {"recording: Tab to Cancel, Return", Take::running, By::returnKey, "Cancel", false, 0, "recording"},
        {"recording: Escape", Take::running, By::escape, "", false, 0, "recording"},
        {"finished: Save", Take::finished, By::click, save, true, 1, "ready"},
        {"finished: Discard", Take::finished, By::click, "Discard", true, 0, "ready"},
        {"finished: Cancel", Take::finished, By::click, "Cancel", false, 0, "ready"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case saves in a folder named after it, so the count of movies starts at zero and a
        // save from an earlier case cannot add to it.
        const QString saved = folder.filePath(QStringLiteral("saved-") + QString::fromLatin1(c.name));
        defaults->setString("Quorvel.Recording.destinationPath", saved);
        model = std::make_unique<ScreenRecordingViewModel>(*selection, service(folder.filePath("recordings")),
                                                           RecordingExportService{},
                                                           RecordingDestinationStore{defaults.get()}, gate, pasteboard);
        if (c.take == Take::running) {
            ASSERT_NO_FATAL_FAILURE(record());
            // The hook is set before the prompt is shown, because Stop and Save interrupts the
            // child from inside the prompt's own answer.
            finishesWhenInterrupted();
        } else if (c.take != Take::none) {
            ASSERT_NO_FATAL_FAILURE(recordReady());
        }
        if (c.take == Take::saved) {
            ASSERT_TRUE(await(model->saveRecording()));
        }

        QList<QWidget*> opened;
        auto asking = askBeforeQuitting(*model, [&opened](QWidget* window) { opened << window; });
        // A prompt is expected in every case except a click with no button. With Return, an empty
        // title means the button the prompt opens on; with Escape, the title is not used.
        if (!c.button.isEmpty() || c.by != By::click) {
            QMessageBox* box = nullptr;
            ASSERT_TRUE(runEventsUntil([&] { return (box = shownQuitPrompt()) != nullptr; })) << "no prompt";
            EXPECT_EQ(opened, QList<QWidget*>{box}) << "the keyboard comes back once it closes";
            const QString saving = c.take == Take::running ? stopAndSave : save;
            EXPECT_EQ(defaultButtonTitle(*box), saving);
            EXPECT_EQ(box->escapeButton(), buttonTitled(*box, "Cancel"));
            QPushButton* discard = buttonTitled(*box, "Discard");
            ASSERT_TRUE(discard);
            // In Qt, Return goes to the default button, and a focused button with autoDefault
            // takes that role. With both flags off, Return does not discard a movie even when the
            // focus is on Discard.
            EXPECT_FALSE(discard->isDefault() || discard->autoDefault());
            if (c.take == Take::running) {
                EXPECT_EQ(box->text(), "A screen recording of iPhone 15 is running.");
                EXPECT_EQ(box->informativeText(),
                          "Stop and Save\u2026 saves the movie in " + saved
                              + " before Quorvel quits. Discard quits without it.");
            } else {
                EXPECT_EQ(box->text(), "The screen recording of iPhone 15 has not been saved.");
            }
            if (c.by == By::click) {
                QPushButton* button = buttonTitled(*box, c.button);
                ASSERT_TRUE(button) << c.button.toStdString();
                button->click();
            } else if (c.by == By::returnKey) {
                EXPECT_EQ(pressReturn(*box, c.button), c.button.isEmpty() ? saving : c.button);
            } else {
                // Sent straight to the box, so the case does not depend on which window the
                // platform has made active.
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(box, &escape);
            }
        } else {
            EXPECT_EQ(shownQuitPrompt(), nullptr) << "nothing would be lost";
        }
        EXPECT_EQ(await(std::move(asking)), c.quits);
        EXPECT_EQ(shownQuitPrompt(), nullptr);
        EXPECT_EQ(QDir(saved).entryList({"*.mov"}, QDir::Files).size(), c.savedMovies);
        EXPECT_EQ(state(), c.after);
        // Cancel and Discard leave a running recording as it was. It has to end here, or its hold
        // on A would refuse the next case.
        if (model->isRecordingActive())
            stop(); // the next case records on the same device
        // Covers the cases stopped through the prompt, which skip the stop() above; those that
        // went through stop() have made this call already.
        model->finishRecordingActivity();
    }
}

// A save that fails is told where the quit was asked for, once, and the program stays with the
// movie kept for another try.
TEST_F(RecordingModelFixture, QuittingStaysWhenStopAndSaveFails)
{
    if (sampleMovie().isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    const QString taken = folder.filePath("taken");
    // A plain file sits at the configured path, so it cannot serve as the save folder. Recording
    // and stopping still work, and just the save fails.
    writeFile(taken, "a file where the save folder should be");
    defaults->setString("Quorvel.Recording.destinationPath", taken);
    record();
    finishesWhenInterrupted();
    auto asking = askBeforeQuitting(*model, {});
    QMessageBox* box = nullptr;
    ASSERT_TRUE(runEventsUntil([&] { return (box = shownQuitPrompt()) != nullptr; }));
    buttonTitled(*box, QStringLiteral("Stop and Save\u2026"))->click();
    QMessageBox* failure = nullptr;
    // The failure has a box with a name of its own, so this wait cannot be satisfied by the first
    // prompt while that one is closing.
    ASSERT_TRUE(runEventsUntil([&] { return (failure = shownQuitPrompt("recordingQuitFailure")) != nullptr; }));
    EXPECT_EQ(failure->text(), "The screen recording could not be saved, so Quorvel did not quit.");
    EXPECT_EQ(failure->informativeText(), RecordingError(RecordingError::DestinationUnavailable{}).message());
    EXPECT_EQ(model->operationError(), std::nullopt) << "told once, here";
    failure->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(await(std::move(asking)));
    EXPECT_EQ(state(), "ready");
    // The temporary file is now the sole copy of the movie, so a failed save must not delete it.
    EXPECT_TRUE(QFileInfo::exists(model->artifact()->temporaryURL.toLocalFile()));
}

} // namespace
} // namespace quorvel
