// The Console's model over the real selection and a stream service with scripted log children:
// starting and its refusals, the stream's states, the 4000 caps and the byte budget, the app
// filter's retained list, the visible entries, and the text that Copy Visible and Export hold.
#include "ConsoleTestSupport.h"

#include "tools/console/ConsoleExportService.h"
#include "tools/console/ConsoleLogsViewModel.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

namespace quorvel {
namespace {

using namespace test;
using Entries = SimulatorLogStreamService::Entries;
using Terminated = SimulatorLogStreamService::Terminated;

using quorvel::test::demo::phone;
const QString tablet = demo::pad;
using quorvel::test::demo::notes;
using quorvel::test::demo::shop;
// The last component of the path that chooseWithApps lists for Notes. The filter matches on this
// folder name, not on the whole path.
const QString notesFolder = QStringLiteral("Notes.app");
// Runs from the same bundle path that chooseWithApps lists, so an entry with this path counts as
// coming from Notes.
const QString notesBinary = QStringLiteral("/data/Containers/Bundle/Application/1A2B/Notes.app/Notes");

// The model runs over a real selection, app discovery and stream service; only the simulator's
// answers and the log children are scripted. Each layer is built on the one before: processes,
// then service, then model.
class ConsoleModel : public ::testing::Test, public SelectionFixture {
protected:
    ScopedVariable xcrun{"QUORVEL_XCRUN", "/opt/test/xcrun"};
    FakeLogProcesses processes;
    std::unique_ptr<SimulatorLogStreamService> service;
    std::unique_ptr<ConsoleLogsViewModel> model;

    void SetUp() override
    {
        // Both simulators are booted before the launch and the refresh, so each test can select
        // either and find it in the booted list.
        boot(phone, "iPhone 15");
        boot(tablet, "iPad Air");
        launch();
        refreshDevices();
        // 20 ms is the service's tick. Tests that wait for a number of ticks, such as the 80 ms
        // after a stop, depend on this value.
        service = std::make_unique<SimulatorLogStreamService>(processes.runner(), std::chrono::milliseconds(20));
        model = std::make_unique<ConsoleLogsViewModel>(*selection, *appDiscovery, *service);
    }
    void TearDown() override
    {
        // The model was built on the service, so it has to go first; the other order would leave
        // it with a service that no longer exists.
        model.reset();
        service.reset();
    }

    // Selects the simulator and waits for its app list, with Notes in a bundle folder and Shop without one.
    void chooseWithApps(const QString& udid)
    {
        // The answer is queued before the selection, because selecting is what leads to the app
        // list being loaded. Shop has an empty name and a folder that ends in .bundle, which the
        // folder test needs.
        simulator.answers["listapps"].push_back(appListing({
            {notes, "Notes", "/data/Containers/Bundle/Application/1A2B/Notes.app"},
            {shop, "", "/data/Containers/Bundle/Application/3C4D/Shop.bundle"},
        }));
        selection->selectSimulator(udid);
        // A failed ASSERT returns only from this helper, not from the test that called it, so the
        // test goes on and may report further failures after this one.
        ASSERT_TRUE(runEventsUntil([&] { return appDiscovery->loadedForUDID() == udid; }));
    }

    // Goes through the real start, so a scripted child exists afterwards. Tests that need only the
    // state call setState(Streaming) instead, which starts no child.
    void startStreaming()
    {
        selection->selectSimulator(phone);
        model->start();
        // No events are run between start and this check: a start that succeeds is already
        // Streaming when it returns.
        ASSERT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Streaming{}));
    }

    // Messages after the app, level and search filters, in list order, so one comparison checks
    // both what is shown and its order.
    QStringList visibleMessages() const { return messagesOf(model->visibleEntries()); }
};

TEST_F(ConsoleModel, startStreamsTheSelectedBootedSimulatorFromAnEmptyList)
{
    selection->selectSimulator(tablet);
    // Left over from an earlier stream, so that the empty list below proves that start cleared it.
    model->setEntries(makeEntries(3, "old "));
    model->start();
    EXPECT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Streaming{}));
    ASSERT_EQ(processes.made.size(), 1u);
    // The UDID is the third argument. value() gives an empty string when there are fewer, so a
    // shorter command fails the comparison instead of reading out of range.
    EXPECT_EQ(processes.last().arguments.value(2), tablet);
    EXPECT_TRUE(model->entries().isEmpty());
    ASSERT_TRUE(model->streamedDevice());
    EXPECT_EQ(model->streamedDevice()->udid, tablet);
    EXPECT_EQ(model->streamedDevice()->runtimeDisplayName, "iOS 17.5");
    EXPECT_TRUE(model->isStreamRunning());
    EXPECT_TRUE(model->hasRunningStream());

    // Started again while streaming or paused: nothing happens.
    model->start();
    // Only the state changes here; the first child keeps running. A start that did not look at the
    // state would make a second one, and the count below would be 2.
    model->setState(ConsoleStreamState::Paused{});
    model->start();
    EXPECT_EQ(processes.made.size(), 1u);
    EXPECT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Paused{}));
}

TEST_F(ConsoleModel, startRefusesWithoutABootedSelectedSimulatorAndKeepsTheEntries)
{
    // Set once and counted after both refusals: a start that is refused before it reaches the
    // service must not cost the user the lines on screen.
    model->setEntries(makeEntries(3));
    selection->selectSimulator(std::nullopt);
    model->start();
    EXPECT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Failed{ConsoleError(ConsoleError::NoSimulatorSelected{})}));
    EXPECT_EQ(model->state().as<ConsoleStreamState::Failed>()->error.message(), "Select a simulator first.");

    selection->selectSimulator(phone);
    shutDown(phone);
    refreshDevices();
    // The selection stays on the phone after it shuts down. Without this the next start would fail
    // with NoSimulatorSelected and the test would not reach the second refusal.
    ASSERT_EQ(selection->selectedSimulatorUDID(), phone);
    EXPECT_FALSE(model->selectedBootedDevice());
    model->start();
    EXPECT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Failed{ConsoleError(ConsoleError::SimulatorNotBooted{})}));
    EXPECT_EQ(model->state().as<ConsoleStreamState::Failed>()->error.message(),
              "The selected simulator is no longer booted.");
    EXPECT_EQ(model->entries().size(), 3);
    EXPECT_TRUE(processes.made.empty());
    EXPECT_FALSE(model->streamedDevice());
}

TEST_F(ConsoleModel, aFilterAppMissingFromThisSimulatorsListIsClearedAndTheNextStartStreamsEverything)
{
    // The list must be loaded for the very simulator being started. Only then does an app's
    // absence from it count as proof that the app has gone.
    chooseWithApps(phone);
    model->setSelectedAppFilterBundleID("com.example.Gone");
    model->setEntries(makeEntries(2));
    model->start();
    EXPECT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Failed{ConsoleError(ConsoleError::StaleAppSelection{})}));
    EXPECT_EQ(model->state().as<ConsoleStreamState::Failed>()->error.message(),
              "The selected app is no longer installed on this simulator.");
    // The refusal clears the filter as well as failing, so the user isn't stuck: the second start
    // below has no stale app left to refuse and goes through.
    EXPECT_FALSE(model->selectedAppFilterBundleID());
    EXPECT_EQ(model->entries().size(), 2);
    EXPECT_TRUE(processes.made.empty());

    model->start();
    EXPECT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Streaming{}));
}

TEST_F(ConsoleModel, aListLoadedForAnotherSimulatorCannotTellThatTheFilterAppHasGone)
{
    chooseWithApps(tablet);
    model->setSelectedAppFilterBundleID("com.example.Gone");
    // Has to come before the selection. Otherwise the phone's list could be answered and the
    // loaded list would no longer be the tablet's.
    simulator.deferred.insert("listapps"); // the phone's list never arrives
    selection->selectSimulator(phone);
    ASSERT_EQ(appDiscovery->loadedForUDID(), tablet);
    model->start();
    EXPECT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Streaming{}));
    // The filter is kept although no app can be found for it, since the tablet's list says nothing
    // about the phone. The same ID is refused and cleared once the phone's own list is loaded.
    EXPECT_EQ(model->selectedAppFilterBundleID(), "com.example.Gone");
    EXPECT_FALSE(model->selectedFilterApp());
}

TEST_F(ConsoleModel, aStartTheServiceRefusesFailsWithItsErrorAndLeavesEmptyLists)
{
    selection->selectSimulator(phone);
    model->setEntries(makeEntries(2));
    // Makes the next launch fail, so the model passes its own checks and the refusal comes from
    // the service.
    processes.nextFailure = ProcessRunnerError(ProcessRunnerError::ExecutableNotFound{"/opt/test/xcrun"});
    model->start();
    const auto* failed = model->state().as<ConsoleStreamState::Failed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(std::holds_alternative<ConsoleError::ProcessLaunchFailed>(failed->error.value));
    EXPECT_EQ(failed->error.message(), "Couldn't start the log stream.");
    // Unlike the refusals for a missing or shut-down simulator, this one comes after the lists
    // were emptied, so the two old entries are gone. The streamed device has been set by then too
    // and stays set.
    EXPECT_TRUE(model->entries().isEmpty());
    ASSERT_TRUE(model->streamedDevice());
    EXPECT_FALSE(model->hasRunningStream());
}

TEST_F(ConsoleModel, batchesAreTakenWhileStartingOrStreamingAndLostWhilePaused)
{
    struct Case {
        ConsoleStreamState before;
        ConsoleStreamState after;
        qsizetype taken;
    };
    const std::vector<Case> cases{
        {ConsoleStreamState::Starting{}, ConsoleStreamState::Streaming{}, 2},
        {ConsoleStreamState::Streaming{}, ConsoleStreamState::Streaming{}, 2},
        {ConsoleStreamState::Paused{}, ConsoleStreamState::Paused{}, 0},
        {ConsoleStreamState::Stopped{}, ConsoleStreamState::Stopped{}, 0},
        {ConsoleStreamState::Idle{}, ConsoleStreamState::Idle{}, 0},
        {ConsoleStreamState::Failed{ConsoleError(ConsoleError::ProcessExited{0, false})},
         ConsoleStreamState::Failed{ConsoleError(ConsoleError::ProcessExited{0, false})}, 0},
    };
    // The list is emptied before each state is set, so the size afterwards counts this batch
    // alone. Starting is the one state that a batch changes: the first lines show that the stream
    // is live.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.name().toStdString());
        model->setEntries({});
        model->setState(c.before);
        model->handleStreamEvent(Entries{makeEntries(2)});
        EXPECT_EQ(model->state(), c.after);
        EXPECT_EQ(model->entries().size(), c.taken);
    }

    // After Resume only what arrives from then on shows.
    model->setEntries({});
    model->setState(ConsoleStreamState::Streaming{});
    // Calls appendBatch directly rather than through an event, which shows that the paused state
    // drops lines there too. They are not held back for Resume.
    model->appendBatch({makeEntry({.message = "before"})});
    model->setState(ConsoleStreamState::Paused{});
    model->appendBatch({makeEntry({.message = "while paused"})});
    model->setState(ConsoleStreamState::Streaming{});
    model->appendBatch({makeEntry({.message = "after"})});
    EXPECT_EQ(visibleMessages(), (QStringList{"before", "after"}));
}

TEST_F(ConsoleModel, theEndOfTheStreamBecomesTheState)
{
    startStreaming();
    // An intentional end leaves the state alone because whoever stopped the stream sets it. Were
    // it handled here too, a late end could overwrite a newer state.
    model->handleStreamEvent(Terminated{.intentional = true, .error = std::nullopt});
    EXPECT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Streaming{})); // the stopper sets it
    model->handleStreamEvent(Terminated{.intentional = false, .error = std::nullopt});
    EXPECT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Stopped{}));

    // A child that ends by itself, through the service: its last lines first, then the failure.
    service->stop();
    // The events above were handed to the model by hand, so the first child was still running
    // until the service was stopped. The state is Stopped by now, which lets start make the second
    // child.
    model->start();
    ASSERT_EQ(processes.made.size(), 2u);
    processes.last().write(eventLine("last words"));
    // Ends the child straight after the write, before any event is run, so the line is still
    // waiting when the end arrives and must be delivered ahead of it.
    processes.last().end(exited(0));
    ASSERT_TRUE(runEventsUntil([&] { return model->state().is<ConsoleStreamState::Failed>(); }));
    // Exit status 0 is a failure as well: a log stream is meant to run until it is stopped, so an
    // end that nobody asked for is reported whatever its status.
    EXPECT_EQ(model->state(),
              ConsoleStreamState(ConsoleStreamState::Failed{ConsoleError(ConsoleError::ProcessExited{0, false})}));
    EXPECT_EQ(model->state().as<ConsoleStreamState::Failed>()->error.message(), "The log stream stopped unexpectedly.");
    EXPECT_EQ(visibleMessages(), QStringList{"last words"});
    EXPECT_FALSE(model->hasRunningStream());
}

TEST_F(ConsoleModel, stopEndsTheChildAndNothingItStillSendsArrives)
{
    startStreaming();
    // A shared pointer of its own keeps the child at hand for the checks and for the end that is
    // scripted after the stop.
    const std::shared_ptr<FakeLogProcess> child = processes.made.back();
    // No events run between this write and the stop, so the line is still on its way when the
    // stream ends.
    child->write(eventLine("pending"));
    model->stopStream();
    EXPECT_EQ(child->stops, 1);
    EXPECT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Stopped{}));
    EXPECT_FALSE(model->hasRunningStream());
    // The child's end comes back only after the model is already Stopped. It must not turn that
    // state into Failed.
    child->end(cancelled());
    WAIT_UNTIL(!child->isAwaited()); // its end has come back
    runEventsFor(80); // four of the service's ticks: what was pending at the stop never comes
    EXPECT_TRUE(model->entries().isEmpty());
    EXPECT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Stopped{}));
}

TEST_F(ConsoleModel, eachListKeepsItsNewest4000InOneRemoval)
{
    chooseWithApps(phone);
    model->setSelectedAppFilterBundleID(notes);
    model->setState(ConsoleStreamState::Streaming{});
    model->appendBatch(makeEntries(3995));
    int changes = 0;
    // Connected after the first batch, so only the second is counted. Adding ten and removing five
    // must reach the views as one change, not two.
    QObject::connect(model.get(), &ConsoleLogsViewModel::entriesChanged, [&] { ++changes; });
    model->appendBatch(makeEntries(10, "new "));
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(model->entries().size(), 4000);
    EXPECT_EQ(model->entries().front().message, "line 5");
    EXPECT_EQ(model->entries().back().message, "new 9");

    QList<SimulatorLogEntry> appBatch;
    // Three more than the cap, all from Notes, so app 0 to app 2 drop out of the retained list,
    // which is capped separately from the general one.
    for (int i = 0; i < 4003; ++i)
        appBatch << makeEntry({.message = "app " + QString::number(i), .path = notesBinary});
    model->appendBatch(appBatch);
    ASSERT_EQ(model->retainedAppEntries().size(), 4000);
    EXPECT_EQ(model->retainedAppEntries().front().message, "app 3");
}

TEST_F(ConsoleModel, hugeLinesAreKeptCutAndEachListsTextStaysWithinItsBudget)
{
    constexpr qsizetype budget = 32 * 1024 * 1024;
    chooseWithApps(phone);
    model->setSelectedAppFilterBundleID(notes);
    model->setState(ConsoleStreamState::Streaming{});

    // Lines the framer cut at 1,000,000 bytes: each is kept as its first 16 Ki characters and
    // the marker, message and raw line still one text.
    for (int i = 0; i < 40; ++i) {
        // 400 lines in all, far below the 4000 cap. Cut to 16 Ki characters at two bytes each they
        // take about 12.5 MiB, so neither limit removes one and all 400 must still be there.
        QList<SimulatorLogEntry> batch;
        for (int j = 0; j < 10; ++j) {
            // The letters run from a to j within each batch, so the newest kept line must start
            // with j.
            SimulatorLogEntry line = cutLine(QChar(u'a' + j));
            line.processImagePath = notesBinary;
            batch << line;
        }
        model->appendBatch(batch);
    }
    ASSERT_EQ(model->entries().size(), 400);
    for (const SimulatorLogEntry& entry : model->entries()) {
        ASSERT_EQ(entry.message.size(), 16 * 1024 + truncationMarker.size());
        ASSERT_TRUE(entry.message.endsWith(truncationMarker));
        // Compares the addresses of the characters, not the characters. Cutting message and raw
        // line separately would give equal texts in two buffers and double the memory for each
        // line.
        ASSERT_EQ(entry.raw.constData(), entry.message.constData());
    }
    EXPECT_TRUE(model->entries().back().message.startsWith(u'j'));
    EXPECT_EQ(model->retainedAppEntries().size(), 400);

    // Events whose message and raw line are each just short of the cut: the oldest go by bytes,
    // in both lists, and what stays is the newest, in order.
    QList<SimulatorLogEntry> fed;
    for (int i = 0; i < 1000; ++i) {
        // 16,000 characters, and at most 16,003 in the numbered raw line, stay under the cut at
        // 16,384. An event then holds about 64,000 bytes, so some 520 fit in 32 MiB, and 1000
        // events pass the byte budget long before the count cap.
        SimulatorLogEntry event = makeEntry({.message = QString(16'000, u'm'), .path = notesBinary});
        event.raw = QString::number(i) + QString(16'000, u'r');
        fed << event;
        if (fed.size() % 50 == 0)
            model->appendBatch(fed.mid(fed.size() - 50));
    }
    for (const QList<SimulatorLogEntry>* list : {&model->entries(), &model->retainedAppEntries()}) {
        EXPECT_LE(textBytes(*list), budget);
        // The lower bound catches trimming that goes too far: a list cut to a handful of entries
        // would also pass the upper one.
        EXPECT_GT(textBytes(*list), budget * 3 / 4);
        ASSERT_FALSE(list->isEmpty());
        // The kept entries must equal the tail of what was fed, of the same length. This fails if
        // one is missing, out of order or left over from the cut lines above.
        EXPECT_EQ(*list, fed.mid(fed.size() - list->size()));
    }

    model->setEntries({});
    model->setRetainedAppEntries({});
    EXPECT_EQ(textBytes(model->entries()) + textBytes(model->retainedAppEntries()), 0);
}

TEST_F(ConsoleModel, aFloodOfHugeLinesWaitsForItsBatchAlreadyCut)
{
    QUORVEL_SKIP_WITHOUT_RESIDENT_MEMORY();
    startStreaming();
    const std::string huge = std::string(1'000'000, 'x') + truncationMarker.toStdString();
    // Taken once the stream is running, so that its start-up is not counted as part of the flood.
    const qint64 before = residentBytes();
    // Faster than the flush interval: all of it waits in the hand-over to the main thread.
    for (int i = 0; i < 300; ++i)
        processes.last().write(huge);
    // Measured before any event is run, while all 300 lines still wait. Uncut they would hold at
    // least 300 MB; cut to 16 Ki characters they need about 10 MB, well under the 64 MiB allowed
    // below.
    const qint64 waiting = residentBytes() - before;
    ASSERT_TRUE(runEventsUntil([&] { return model->entries().size() == 300; }));
    EXPECT_LT(waiting, 64 * 1024 * 1024);
    EXPECT_EQ(model->entries().back().message.size(), 16 * 1024 + truncationMarker.size());
}

TEST_F(ConsoleModel, aLongStreamDoesNotGrowTheListsStorage)
{
    chooseWithApps(phone);
    model->setSelectedAppFilterBundleID(notes);
    model->setState(ConsoleStreamState::Streaming{});
    QList<SimulatorLogEntry> batch;
    for (int i = 0; i < 1000; ++i)
        batch << makeEntry({.message = "app " + QString::number(i), .path = notesBinary});
    // Like the panel, hold what was shown until the next batch.
    QList<SimulatorLogEntry> shown;
    QList<SimulatorLogEntry> shownForTheApp;
    for (int i = 0; i < 300; ++i) {
        model->appendBatch(batch);
        // These copies share the model's storage, so the next batch has to change a list that
        // somebody else still holds. Growth could creep in there and would not show if nothing
        // held the lists.
        shown = model->entries();
        shownForTheApp = model->retainedAppEntries();
    }
    EXPECT_EQ(model->entries().size(), 4000);
    // 300,000 lines have passed through by now. Room for the cap and one batch, 5000 entries, is
    // all that is needed, so a larger capacity means that trimmed entries still take up space.
    EXPECT_LE(model->entries().capacity(), 4000 + batch.size());
    EXPECT_LE(model->retainedAppEntries().capacity(), 4000 + batch.size());
}

TEST_F(ConsoleModel, theAppFiltersHistoryOutlastsTheGeneralList)
{
    chooseWithApps(phone);
    model->setState(ConsoleStreamState::Streaming{});
    // Arrives before a filter is set, so the Notes line is in the general list only. It has to be
    // carried over when the retained list is first built.
    model->appendBatch({makeEntry({.message = "before the filter", .path = notesBinary}),
                        makeEntry({.message = "springboard", .path = "/System/SpringBoard"})});
    model->setSelectedAppFilterBundleID(notes);
    ASSERT_EQ(model->filterAppBundleFolder(), notesFolder);
    // Until the next batch the filter scans the general list.
    EXPECT_EQ(visibleMessages(), QStringList{"before the filter"});

    model->appendBatch({makeEntry({.message = "app 1", .path = notesBinary})});
    EXPECT_EQ(model->retainedAppFolder(), notesFolder);
    EXPECT_EQ(messagesOf(model->retainedAppEntries()), (QStringList{"before the filter", "app 1"}));
    // These 4000 push both Notes lines out of the general list. They can still be seen only
    // because the filtered view now reads the retained list.
    model->appendBatch(makeEntries(4000, "other "));
    EXPECT_EQ(model->entries().size(), 4000);
    EXPECT_EQ(visibleMessages(), (QStringList{"before the filter", "app 1"}));

    // Another filter: the retained list is rebuilt from the general one at the next batch.
    model->setSelectedAppFilterBundleID(std::nullopt);
    // Clearing the filter shows the general list at once, while the retained list keeps its old
    // content until a batch arrives.
    EXPECT_EQ(model->visibleEntries().size(), 4000);
    model->appendBatch({makeEntry({.message = "after"})});
    EXPECT_FALSE(model->retainedAppFolder());
    EXPECT_TRUE(model->retainedAppEntries().isEmpty());
}

TEST_F(ConsoleModel, theFilterAppNeedsABundleFolderEndingInDotApp)
{
    chooseWithApps(phone);
    model->setSelectedAppFilterBundleID(shop);
    // The app itself is found; only its folder, Shop.bundle, is unusable. The two are checked
    // separately, so that a missing folder isn't mistaken for a missing app.
    ASSERT_TRUE(model->selectedFilterApp());
    EXPECT_FALSE(model->filterAppBundleFolder());
    model->setState(ConsoleStreamState::Streaming{});
    model->appendBatch(makeEntries(3));
    EXPECT_EQ(model->visibleEntries().size(), 3); // no folder: no app filtering

    // Notes is in the list that was loaded, so an empty result below can come only from the
    // missing selection.
    selection->selectSimulator(std::nullopt);
    model->setSelectedAppFilterBundleID(notes);
    EXPECT_FALSE(model->selectedFilterApp()); // no simulator selected
}

TEST_F(ConsoleModel, theAppFolderMustBeAWholePathComponent)
{
    struct Case {
        const char* name;
        std::optional<QString> path;
        bool shown;
    };
    // The folder name needs a slash on both sides. MyNotes.app/ contains the text Notes.app/ but
    // has no slash before it, and a path that ends in Notes.app has none after it, so neither is
    // inside the folder.
    const std::vector<Case> cases{
        {"the app's executable", notesBinary, true},
        {"a plug-in inside it", "/data/Bundle/Notes.app/PlugIns/Share.appex/Share", true},
        {"ending in the folder", "/data/Bundle/Notes.app", false},
        {"a longer folder name", "/data/Bundle/MyNotes.app/MyNotes", false},
        {"no path", std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConsoleLogsViewModel::liesInFolder(makeEntry({.message = "m", .path = c.path}), notesFolder), c.shown)
            << c.name;
}

TEST_F(ConsoleModel, levelsHideOnlyEntriesThatHaveOne)
{
    model->setState(ConsoleStreamState::Streaming{});
    model->appendBatch({makeEntry({.message = "debug", .level = SimulatorLogLevel::debug}),
                        makeEntry({.message = "plain", .level = std::nullopt}),
                        makeEntry({.message = "fault", .level = SimulatorLogLevel::fault})});
    // Levels start enabled, so the first toggle hides one. The loop below relies on that too: it
    // switches off the remaining levels and ends with an empty set.
    model->toggleLevel(SimulatorLogLevel::debug);
    EXPECT_EQ(visibleMessages(), (QStringList{"plain", "fault"}));
    for (const SimulatorLogLevel level : allSimulatorLogLevels)
        if (level != SimulatorLogLevel::debug)
            model->toggleLevel(level);
    EXPECT_TRUE(model->enabledLevels().empty());
    // With every level off, an entry without a level still shows, since there is no switch that
    // could bring it back.
    EXPECT_EQ(visibleMessages(), QStringList{"plain"});
    // The hidden entry was never removed, so it returns to its old place ahead of the plain one.
    model->toggleLevel(SimulatorLogLevel::debug);
    EXPECT_EQ(visibleMessages(), (QStringList{"debug", "plain"}));
}

TEST_F(ConsoleModel, searchIgnoresCaseAndLooksAtTheMessageProcessNameSubsystemAndCategory)
{
    model->setState(ConsoleStreamState::Streaming{});
    // Each entry can be found through a different field, and the one-letter messages keep the
    // message from matching by accident.
    model->appendBatch({
        makeEntry({.message = "Sync finished", .path = "/usr/libexec/syncd"}),
        makeEntry({.message = "a", .path = "/Applications/Weather.app/Weather"}),
        makeEntry({.message = "b", .path = "/usr/bin/x", .subsystem = "com.example.network"}),
        makeEntry({.message = "c", .path = "/usr/bin/x", .category = "Networking"}),
        makeEntry({.message = "d", .path = "/usr/libexec/hidden/x"}),
    });
    struct Case {
        QString search;
        QStringList shown;
    };
    const std::vector<Case> cases{
        {"", {"Sync finished", "a", "b", "c", "d"}},
        {"SYNC", {"Sync finished"}},
        {"weather", {"a"}}, // the process name
        {"network", {"b", "c"}},
        {"hidden", {}}, // directories of the path are not searched
        {" ", {"Sync finished"}}, // a blank is a real search
    };
    for (const Case& c : cases) {
        // Filters the entries already held: no new batch is needed for a changed search to take
        // effect.
        model->setSearchText(c.search);
        EXPECT_EQ(visibleMessages(), c.shown) << '"' << c.search.toStdString() << '"';
    }
}

TEST_F(ConsoleModel, theStreamedDeviceIsGoneOnlyWhileActive)
{
    startStreaming();
    const QList<SimulatorDevice> booted = discovery->bootedDevices();
    EXPECT_FALSE(model->isStreamedDeviceGone(booted));
    // All devices, not just the booted ones, so the phone is still present but shut down. Finding
    // the UDID is not enough; the device's state has to count as well.
    QList<SimulatorDevice> shutDownPhone = discovery->devices();
    for (SimulatorDevice& device : shutDownPhone)
        if (device.udid == phone)
            device.state = SimulatorState::shutdown;
    EXPECT_TRUE(model->isStreamedDeviceGone(shutDownPhone));
    // Missing from the list altogether counts as gone too.
    EXPECT_TRUE(model->isStreamedDeviceGone({}));
    model->setState(ConsoleStreamState::Stopped{});
    // The same empty list gives the opposite answer once the stream has stopped: there is nothing
    // left to end.
    EXPECT_FALSE(model->isStreamedDeviceGone({}));
}

TEST(ConsoleExportText, oneLinePerEntryWithPlaceholders)
{
    // Built as local time and turned into milliseconds since the epoch below, so the expected
    // 14:03:07.250 holds in whatever time zone the test runs.
    const QDateTime local(QDate(2024, 6, 3), QTime(14, 3, 7, 250));
    SimulatorLogEntry full = makeEntry({.message = "ok", .level = SimulatorLogLevel::error,
                                        .path = "/usr/libexec/foo",
                                        .timestamp = LogTimestamp(std::chrono::milliseconds(local.toMSecsSinceEpoch()))});
    const SimulatorLogEntry bare = makeEntry({.message = "two\nlines", .level = std::nullopt, .path = std::nullopt});
    EXPECT_EQ(ConsoleExportService::text({}), "");
    EXPECT_EQ(ConsoleExportService::text({full}), "14:03:07.250 ERROR foo: ok");
    // Entries are joined by a newline with none after the last. A message's own line break is kept
    // as it is, so this entry takes two lines of the text.
    EXPECT_EQ(ConsoleExportService::text({full, bare}), "14:03:07.250 ERROR foo: ok\n--:--:--.--- - -: two\nlines");
}

TEST_F(ConsoleModel, exportWritesWhatIsVisibleAndReportsAFailureWithoutTouchingTheStream)
{
    startStreaming();
    model->appendBatch({makeEntry({.message = "shown", .level = SimulatorLogLevel::info}),
                        makeEntry({.message = "hidden", .level = SimulatorLogLevel::debug})});
    model->toggleLevel(SimulatorLogLevel::debug);
    const QString path = folder.filePath("Quorvel-Console.txt");
    // Longer than the export, so a write that did not first empty the file would leave the old
    // ending behind.
    writeFile(path, "older contents that are longer");
    ASSERT_TRUE(model->exportTo(path));
    EXPECT_EQ(readFile(path), "--:--:--.--- INFO testd: shown");

    model->setSearchText("nothing matches");
    // An empty view is not an error: the export succeeds and replaces the file with an empty one.
    ASSERT_TRUE(model->exportTo(path));
    EXPECT_EQ(readFile(path), "");

    // The folder does not exist, so the file can't be written. The error comes back as the result
    // and is not put into the state, where Failed would make a running stream look ended.
    const auto failed = model->exportTo(folder.filePath("missing/folder/Quorvel-Console.txt"));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(std::holds_alternative<ConsoleError::ExportFailed>(failed.error().value));
    EXPECT_EQ(failed.error().message(), "Export failed.");
    EXPECT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Streaming{}));
    EXPECT_TRUE(model->hasRunningStream());
}

} // namespace
} // namespace quorvel
