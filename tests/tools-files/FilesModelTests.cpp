/*
 * Drives the file transfer view model through user actions and checks the state it shows. The main
 * test plays scripted steps: each acts on a fixture, lets worker threads and queued events settle,
 * then compares a one-line description holding the state, the generation, the transfer in flight
 * and the active one. Simulated imports end only when a step completes them, so a test decides
 * what happens while a transfer runs. The other tests look at single rules, such as when a
 * transfer may start, which app list counts and how dropped files join the list.
 */
#include "FilesTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>
#include <vector>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// One row of a script: act runs first, then the fixture's description must equal expected. Turning
// settle off compares straight after act, which is how the short "validating" state can be seen at
// all.
struct Step {
    const char* event;
    std::function<void(FilesFixture&)> act;
    QString expected;
    // Let staging on worker threads finish and queued progress reports arrive first, so that each
    // transfer's import is asked for in the order the transfers started.
    bool settle = true;
};

// Steps build on each other, so a row's expected text depends on all rows before it. A failed
// comparison is reported and the script goes on, while work that doesn't finish ends it.
void play(FilesFixture& f, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        step.act(f);
        if (step.settle) {
            // Worker threads finish first and events are processed second; the other way round, a
            // report queued by a worker at its end could still be waiting when the state is
            // compared.
            ASSERT_TRUE(finishBackgroundWork());
            processEvents();
        }
        EXPECT_EQ(f.describe(), step.expected) << "after: " << step.event;
    }
}

const auto start = [](FilesFixture& f) {
    f.model->startTransfer();
};
const auto importDone = [](FilesFixture& f) {
    // The import runs simctl once its copy of the photo is staged on a worker thread.
    ASSERT_TRUE(runEventsUntil([&] { return f.simulator.completeNext(QStringLiteral("addmedia")); }));
};
const auto cancel = [](FilesFixture& f) {
    // Guards the dereference below, since there is no active transfer before a start or after an
    // end.
    ASSERT_TRUE(f.model->activeTransfer());
    f.model->activeTransfer()->cancel();
    // A copy being staged on a worker thread ends at its next step.
    ASSERT_TRUE(runEventsUntil([&] { return !f.model->activeTransfer(); }));
};
const auto dismiss = [](FilesFixture& f) {
    // Only the shown state changes. The generation stays the same, as the "dismiss" row expects.
    f.model->setTransferState(FileTransferState{FileTransferState::Idle{}});
};
const auto clear = [](FilesFixture& f) {
    f.model->clearDroppedFiles();
};
auto choose(const char* udid)
{
    // The lambda keeps the pointer, not a copy of the text, so the argument must outlive the step.
    // The string literals used here do.
    return [udid](FilesFixture& f) {
        f.selection->selectSimulator(QString::fromLatin1(udid));
    };
}

} // namespace

// A result is shown only if its transfer's generation is still the current one. Start gives gen=1
// and inflight=1; choosing B raises gen to 2 while T1 goes on, and a start on B makes both 3. When
// the old import then ends, its generation 1 no longer matches, so the progress of T2 stays on
// screen.
TEST(FilesTransfer, ShowsOnlyTheCurrentGenerationsProgressAndResult)
{
    const struct {
        const char* name;
        std::vector<Step> steps;
    } sequences[] = {
        {"a transfer runs and ends",
         {
             {"start", start, "validating gen=1 inflight=1 active=T1", false},
             {"its progress arrives", [](FilesFixture&) {},
              "transferring(Processing 1 of 1: a.png) gen=1 inflight=1 active=T1"},
             {"the import ends; the late Done is dropped", importDone,
              "success(Imported to Photos) gen=1 inflight=- active=-"},
             {"dismiss", dismiss, "idle gen=1 inflight=- active=-"},
             {"start again", start, "transferring(Processing 1 of 1: a.png) gen=2 inflight=2 active=T2"},
         }},
        {"another simulator mid-transfer hides the old one without stopping it",
         {
             {"start", start, "transferring(Processing 1 of 1: a.png) gen=1 inflight=1 active=T1"},
             {"choose B", choose("B"), "idle gen=2 inflight=1 active=T1"},
             {"start on B", start, "transferring(Processing 1 of 1: a.png) gen=3 inflight=3 active=T2"},
             {"the old import ends: nothing of it shows", importDone,
              "transferring(Processing 1 of 1: a.png) gen=3 inflight=3 active=T2"},
             {"the new import ends", importDone, "success(Imported to Photos) gen=3 inflight=- active=-"},
         }},
        {"starting twice, or with nothing to send, does nothing",
         {
             {"start", start, "transferring(Processing 1 of 1: a.png) gen=1 inflight=1 active=T1"},
             {"start while running", start, "transferring(Processing 1 of 1: a.png) gen=1 inflight=1 active=T1"},
             {"done", importDone, "success(Imported to Photos) gen=1 inflight=- active=-"},
             {"the list emptied; start",
              [](FilesFixture& f) {
                  // Emptying the list leaves both the shown success and the generation alone, and
                  // the start that follows is ignored without an error.
                  f.model->setDroppedFiles({});
                  start(f);
              },
              "success(Imported to Photos) gen=1 inflight=- active=-"},
             {"files but no simulator; start",
              [](FilesFixture& f) {
                  f.model->setDroppedFiles({droppedFile("b.png")});
                  // Dropping the simulator raises the generation to 2, yet the finished result
                  // stays visible. Compare the choice of B during a transfer, which resets the
                  // state to idle.
                  f.selection->selectSimulator(std::nullopt);
                  start(f);
              },
              "success(Imported to Photos) gen=2 inflight=- active=-"},
         }},
        {"clear mid-transfer empties the list and the result never shows",
         {
             {"start", start, "transferring(Processing 1 of 1: a.png) gen=1 inflight=1 active=T1"},
             {"clear", clear, "idle gen=2 inflight=1 active=T1"},
             {"the import ends", importDone, "idle gen=2 inflight=- active=-"},
         }},
        {"a refused start shows why and leaves the running bookkeeping alone",
         {
             {"copy without an app",
              [](FilesFixture& f) {
                  // Copying needs an app, unlike the import to Photos. The refusal appears as a
                  // failure, and inflight stays "-" because no transfer was begun.
                  f.model->setSelectedAction(FileBridgeAction::copyToDocuments);
                  f.selection->selectApp(std::nullopt);
                  start(f);
              },
              "failure(Choose an app first.) gen=2 inflight=- active=-"},
             {"an app that B doesn't have",
              [](FilesFixture& f) {
                  choose("B")(f);
                  // Lets what the choice of B has queued arrive before X is selected, so the start
                  // is judged against a settled selection.
                  processEvents();
                  f.selection->selectApp("X");
                  start(f);
              },
              "failure(X isn't installed on this simulator.) gen=5 inflight=- active=-"},
             {"the failure stays through a change of action",
              [](FilesFixture& f) { f.model->setSelectedAction(FileBridgeAction::openDocument); },
              "failure(X isn't installed on this simulator.) gen=5 inflight=- active=-"},
         }},
        {"cancel fails the current item and the rest",
         {
             {"two files; start",
              [](FilesFixture& f) {
                  // Two files show how a cancel is counted: the first is being processed and the
                  // second hasn't begun, and both end up as failed. The state is still "success",
                  // since the transfer ended with a result for each file.
                  f.model->setDroppedFiles({droppedFile("a.png"), droppedFile("b.png")});
                  start(f);
              },
              "transferring(Processing 1 of 2: a.png) gen=1 inflight=1 active=T1"},
             {"cancel", cancel, "success(All 2 files failed) gen=1 inflight=- active=-"},
         }},
    };
    for (const auto& sequence : sequences) {
        // A failed step names only its event, and "start" occurs in several sequences, so the
        // trace adds which one was playing.
        SCOPED_TRACE(sequence.name);
        // A new fixture per sequence makes the generation and the T numbers start over.
        FilesFixture f;
        play(f, sequence.steps);
    }
}

TEST(FilesTransfer, KeepsTheRequestItStartedWith)
{
    FilesFixture f;
    f.model->startTransfer();
    processEvents();
    // More drops and another action reach the list, not the running transfer.
    f.model->setDroppedFiles(QList<DroppedFile>{droppedFile("new.jpg")} + f.model->droppedFiles());
    f.model->setSelectedAction(FileBridgeAction::openDocument);
    // Ends the import only after the list and the action have changed, so a transfer that read
    // them late would report the wrong action or file.
    importDone(f);
    processEvents();
    const auto* success = f.model->transferState().as<FileTransferState::Success>();
    ASSERT_TRUE(success);
    EXPECT_EQ(success->result.action, FileBridgeAction::importToPhotos);
    ASSERT_EQ(success->result.perFile.size(), 1);
    EXPECT_EQ(success->result.perFile[0].file.filename, "a.png");
    // A single run shows that new.jpg, added during the transfer, was not sent along.
    EXPECT_EQ(f.simulator.count(QStringLiteral("addmedia")), 1);
    EXPECT_EQ(f.model->droppedFiles().size(), 2);
    EXPECT_EQ(f.model->droppedFiles().first().filename, "new.jpg");
}

TEST(FilesTransfer, ValidatesWithTheAppListOfTheRequestsSimulatorOnly)
{
    FilesFixture f;
    // Holds back the answer to listapps, so choosing B can't replace the app list that was loaded
    // for A.
    f.simulator.deferred.insert(QStringLiteral("listapps"));
    f.model->setSelectedAction(FileBridgeAction::copyToDocuments);
    // B is chosen with X remembered, while the list still holds A's apps (X among them).
    f.selection->selectionStore().storeBundleIdentifier(QStringLiteral("X"), QStringLiteral("B"));
    f.selection->selectSimulator(QStringLiteral("B"));
    // Makes sure the situation under test really exists: B is selected while the loaded apps are
    // still A's. Without it, the test could pass for another reason.
    ASSERT_EQ(f.selection->appDiscovery().loadedForUDID(), "A");
    // No events are processed before the check below, so the refusal has to be in place when
    // startTransfer returns.
    f.model->startTransfer();
    const auto* failure = f.model->transferState().as<FileTransferState::Failure>();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, FileBridgeError(FileBridgeError::AppNotInstalled{QStringLiteral("X")}));
    // The refusal comes before the container is looked up, so simctl was never asked for one.
    EXPECT_EQ(f.simulator.count(QStringLiteral("get_app_container")), 0);
}

// Each case changes one thing in a fixture that can transfer as it stands, which the first case
// confirms. Opening a document needs no app, while the copy actions do.
TEST(FilesTransfer, CanTransferFollowsListActionTargetAndApp)
{
    const struct {
        const char* name;
        std::function<void(FilesFixture&)> setUp;
        bool expected;
    } cases[] = {
        {"photos, A chosen", [](FilesFixture&) {}, true},
        {"no files", [](FilesFixture& f) { f.model->setDroppedFiles({}); }, false},
        {"local files", [](FilesFixture& f) { f.model->setSelectedAction(FileBridgeAction::localFiles); }, false},
        {"copy with an app", [](FilesFixture& f) { f.model->setSelectedAction(FileBridgeAction::copyToInbox); }, true},
        {"copy without an app",
         [](FilesFixture& f) {
             f.model->setSelectedAction(FileBridgeAction::copyToTemporary);
             f.selection->selectApp(std::nullopt);
         },
         false},
        {"open without an app",
         [](FilesFixture& f) {
             f.model->setSelectedAction(FileBridgeAction::openDocument);
             f.selection->selectApp(std::nullopt);
         },
         true},
        {"two booted, none chosen", [](FilesFixture& f) { f.selection->selectSimulator(std::nullopt); }, false},
        {"one booted, none chosen yet",
         [](FilesFixture& f) {
             f.shutDown("B");
             // Null for receiver and slot removes every connection to this signal. Nothing can
             // then react to the refresh, so the state with one booted simulator and none chosen
             // is kept.
             QObject::disconnect(f.discovery.get(), &SimulatorDiscoveryService::refreshed, nullptr, nullptr);
             f.refreshDevices();
             f.selection->selectSimulator(std::nullopt);
         },
         true},
        {"chosen one not booted",
         [](FilesFixture& f) {
             // A stays selected although it is no longer booted; having a selection is not enough.
             f.shutDown("A");
             f.refreshDevices();
         },
         false},
    };
    for (const auto& c : cases) {
        FilesFixture f;
        c.setUp(f);
        EXPECT_EQ(f.model->canTransfer(), c.expected) << c.name;
    }
}

TEST(FilesTransfer, RevealsTheDestinationFolderOrShowsWhyNot)
{
    const struct {
        const char* name;
        FileBridgeAction action;
        // May be left empty. Calling an empty std::function throws, so the loop tests it first.
        std::function<void(FilesFixture&, const QString& container)> setUp;
        QString expected; // the folder below the container, or the failure's message
    } cases[] = {
        {"Inbox is made with Documents", FileBridgeAction::copyToInbox, {}, "Documents/Inbox"},
        {"tmp", FileBridgeAction::copyToTemporary, {}, "tmp"},
        {"a file named tmp", FileBridgeAction::copyToTemporary,
         [](FilesFixture&, const QString& container) { writeFile(container + "/tmp", "x"); },
         "failure(The destination folder couldn't be created or accessed.)"},
        {"a link where Documents should be", FileBridgeAction::copyToInbox,
         [](FilesFixture& f, const QString& container) {
             // The container has to exist before the link is made, because QFile::link creates no
             // parent folders. The link's target is a real folder, so the refusal is about the
             // link and not about a missing destination.
             QDir().mkpath(container);
             QDir().mkpath(f.folder.filePath("elsewhere"));
             QFile::link(f.folder.filePath("elsewhere"), container + "/Documents");
         },
         "failure(The destination folder couldn't be created or accessed.)"},
        {"the app has no container", FileBridgeAction::copyToDocuments,
         [](FilesFixture& f, const QString&) { f.simulator.answers["get_app_container"].push_back(exitWith(2)); },
         "failure(Couldn't resolve a data container for X.)"},
        {"simctl cannot run", FileBridgeAction::copyToDocuments,
         [](FilesFixture& f, const QString&) {
             // A simctl that can't be launched is told apart from one that runs and exits with an
             // error: here the message carries the runner's own text, while the exit code 2 above
             // reads as a missing container.
             f.simulator.answers["get_app_container"].push_back(
                 std::unexpected(ProcessRunnerError(ProcessRunnerError::LaunchFailed{"no"})));
         },
         "failure(simctl failed: " + ProcessRunnerError(ProcessRunnerError::LaunchFailed{"no"}).message() + ")"},
    };
    for (const auto& c : cases) {
        FilesFixture f;
        const QString container = f.simulator.containerRoot + "/A/X";
        f.model->setSelectedAction(c.action);
        if (c.setUp)
            c.setUp(f, container);
        const auto folder = await(f.model->revealDestination());
        // The prefix of the expected text selects the branch: a failure must return no folder and
        // show its message, while a success must return the path, have made the folder and leave
        // the state idle.
        if (c.expected.startsWith("failure(")) {
            EXPECT_FALSE(folder) << c.name;
            // Cuts the description at " gen=", so only the state is compared and the counters
            // don't matter.
            EXPECT_EQ(f.describe().section(" gen=", 0, 0), c.expected) << c.name;
        } else {
            EXPECT_EQ(folder, container + "/" + c.expected) << c.name;
            EXPECT_TRUE(QFileInfo(container + "/" + c.expected).isDir()) << c.name;
            EXPECT_EQ(f.describe().section(" gen=", 0, 0), "idle") << c.name;
        }
    }

    FilesFixture photos; // nothing to reveal: no run, no change
    EXPECT_FALSE(await(photos.model->revealDestination()));
    EXPECT_EQ(photos.simulator.count(QStringLiteral("get_app_container")), 0);
}

// A new batch goes in front of the older files but keeps its own order, giving one, two, a.png.
// The web address and the missing file are left out without an error.
TEST(FilesTransfer, AddsDroppedItemsNewestFirst)
{
    FilesFixture f;
    writeFile(f.folder.filePath("drop/one.txt"), "1");
    writeFile(f.folder.filePath("drop/two.txt"), "22");
    const QUrl one = QUrl::fromLocalFile(f.folder.filePath("drop/one.txt"));
    const QUrl two = QUrl::fromLocalFile(f.folder.filePath("drop/two.txt"));
    const QUrl gone = QUrl::fromLocalFile(f.folder.filePath("drop/gone.txt"));
    // Kept to show at the end that adding and removing files doesn't touch the generation.
    const int generation = f.model->transferGeneration();

    await(f.model->addDroppedFiles({one, QUrl("https://example.com/x.txt"), gone, two}));
    QStringList names;
    for (const auto& file : f.model->droppedFiles())
        names << file.filename;
    EXPECT_EQ(names, QStringList({"one.txt", "two.txt", "a.png"}));

    // The same path is dropped again and adds a fourth entry; nothing is merged by path.
    await(f.model->addDroppedFiles({one}));
    EXPECT_EQ(f.model->droppedFiles().size(), 4);
    EXPECT_EQ(f.model->droppedFiles()[0].filename, "one.txt");
    EXPECT_NE(f.model->droppedFiles()[0], f.model->droppedFiles()[1]) << "each read is a record of its own";

    int changes = 0;
    // Connected after the successful drops, so it counts only what follows. A drop with no
    // readable file must not announce a change.
    QObject::connect(f.model.get(), &FileBridgeViewModel::droppedFilesChanged, [&] { ++changes; });
    await(f.model->addDroppedFiles({gone}));
    EXPECT_EQ(changes, 0);
    // The first two entries come from the same file, so only the id can say which of them to
    // remove.
    f.model->removeDroppedFile(f.model->droppedFiles()[1].id);
    EXPECT_EQ(f.model->droppedFiles().size(), 3);
    EXPECT_EQ(f.model->transferGeneration(), generation);
    EXPECT_TRUE(f.model->transferState().is<FileTransferState::Idle>());
}
