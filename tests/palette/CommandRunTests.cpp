/*
 * Lists palette commands from a context, runs one by its id and compares the reported result with
 * what the tool models, the scripted simctl and the open tool show afterwards. Many tests list
 * first, change the environment and then run the old entry, because an entry can outlive the facts
 * it was listed from and must look them up again when it runs. Scenarios and workspaces are
 * reached through links, which the tests replace with recording fakes.
 */
#include "PaletteTestSupport.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;

// Runs catalogue commands against the real tool models over a scripted simctl.
class CommandRunTest : public ::testing::Test {
protected:
    PaletteEnvironment environment;

    void SetUp() override { environment.bootAndSelect({"com.example.notes"}); }

    QList<CommandEntry> entries() const { return CommandCatalog::entries(environment.context()); }
    // Takes the list as an argument so that a test can run an entry listed before the environment
    // changed. An unknown id is reported as a test failure and yields a default result, so the
    // caller carries on.
    CommandExecutionResult run(const QList<CommandEntry>& list, const QString& id)
    {
        for (const CommandEntry& entry : list)
            if (entry.action.id.raw == id)
                return await(entry.run(environment));
        ADD_FAILURE() << "no entry " << id.toStdString();
        return {};
    }
    // Lists and runs in one go, so the entry is built from the environment as it is now.
    CommandExecutionResult run(const QString& id) { return run(entries(), id); }
    QStringList simctlCalls(const QString& verb) const
    {
        QStringList lines;
        // Argument 0 is the word simctl and argument 1 the verb. value(1) gives an empty string
        // when a call has fewer arguments, where indexing would be out of range.
        for (const auto& call : environment.simulator.calls)
            if (call.arguments.value(1) == verb)
                lines << call.arguments.join(' ');
        return lines;
    }
    void removeNotes()
    {
        // Emptying the scripted device is not enough by itself: the refresh on the next line
        // carries the change into the selection.
        environment.simulator.appsByUDID[udidA] = {};
        // The qualified name is needed because the environment's selection() function hides the
        // base member of the same name.
        await(environment.SelectionFixture::selection->refreshApps(udidA));
    }
};

TEST_F(CommandRunTest, NavigationTogglesTheToolAndAlwaysReportsItOpened)
{
    EXPECT_EQ(run("navigation.apps"), CommandExecutionResult::openedTool(EdgeTool::apps));
    EXPECT_EQ(environment.expanded, EdgeTool::apps);
    // This second run closes the tool and still gives the same answer: the result names the tool
    // the command is about, not the state it ends in.
    EXPECT_EQ(run("navigation.apps"), CommandExecutionResult::openedTool(EdgeTool::apps));
    EXPECT_EQ(environment.expanded, std::nullopt);
}

TEST_F(CommandRunTest, LaunchAndTerminateDriveTheAppsModel)
{
    // No answer was scripted for this launch, and it succeeds, so a test scripts an answer when it
    // wants another outcome.
    EXPECT_EQ(run("app.launch:com.example.notes"), CommandExecutionResult::completed());
    EXPECT_EQ(simctlCalls("launch"), QStringList{"simctl launch " + udidA + " com.example.notes"});

    // Not running: the model leaves information, not a failure.
    environment.simulator.answers["terminate"].push_back(exitWith(3));
    EXPECT_EQ(run("app.terminate:com.example.notes"), CommandExecutionResult::completed());

    // A launch that exits with 4 is a failure carrying the message for the user, unlike the
    // terminate above, whose exit with 3 still counts as completed.
    environment.simulator.answers["launch"].push_back(exitWith(4));
    EXPECT_EQ(run("app.launch:com.example.notes"),
              CommandExecutionResult::failed(
                  "Couldn't launch com.example.notes. It may not be installed or may not be launchable."));
}

TEST_F(CommandRunTest, AnAppUninstalledSinceListingIsRefusedAndNotTouched)
{
    // Taken while the app is still installed, so each entry has to notice at run time that it has
    // gone.
    const QList<CommandEntry> listed = entries();
    removeNotes();
    for (const QString id : {"app.launch:com.example.notes", "files.openSandbox:com.example.notes",
                             "testing.resetAppData:com.example.notes"})
        EXPECT_EQ(run(listed, id), CommandExecutionResult::unavailable("com.example.notes is no longer installed."));
    EXPECT_TRUE(simctlCalls("launch").isEmpty());
    // The reset command opens a tool when it goes ahead, so an empty list shows that the refusal
    // came before that step.
    EXPECT_TRUE(environment.toggles.empty());
}

TEST_F(CommandRunTest, OpenSandboxHandsTheContainerToTheSandboxTool)
{
    QString opened;
    // The callback writes to a local variable, which is fine because run() awaits the command
    // before the test reads it or returns.
    environment.apps->setOpenInSandbox([&](const QString& bundleIdentifier) { opened = bundleIdentifier; });
    // Makes the app's container a real folder under the scripted root, with one level for the
    // device and one for the app.
    QDir().mkpath(environment.simulator.containerRoot + "/" + udidA + "/com.example.notes");
    EXPECT_EQ(run("files.inspectData:com.example.notes"), CommandExecutionResult::openedTool(EdgeTool::sandbox));
    EXPECT_EQ(opened, "com.example.notes");
}

TEST_F(CommandRunTest, AppearanceAndLocationReportTheModelsFailure)
{
    EXPECT_EQ(run("simulator.appearance.dark"), CommandExecutionResult::completed());
    EXPECT_TRUE(simctlCalls("ui").contains("simctl ui " + udidA + " appearance dark"));

    environment.simulator.answers["location"].push_back(exitWith(1, {}, "boom"));
    const CommandExecutionResult cleared = run("simulator.location.clear");
    ASSERT_TRUE(cleared.is<CommandExecutionResult::Failed>());
    // The expected reason is read from the location model instead of being spelled out, which pins
    // that the command passes the model's message on unchanged.
    EXPECT_EQ(cleared.as<CommandExecutionResult::Failed>()->reason,
              std::get<LocationOperationState::Failure>(environment.location->state().value).error.message());
}

TEST_F(CommandRunTest, APresetIsSetAsItIsNowAndADeletedOneIsRefused)
{
    ASSERT_TRUE(environment.location->savePreset(std::nullopt, "Home", "52.5", "13.4"));
    const QList<CommandEntry> listed = entries();
    const LocationPreset home = environment.location->presets().front();
    const QString id = "simulator.location.preset:" + CommandCatalog::uuidKey(home.id);

    // Saving under an existing id edits that preset, so the listed entry still matches by id while
    // the coordinates it was listed with are out of date.
    ASSERT_TRUE(environment.location->savePreset(home.id, "Home", "48.1", "11.5"));
    EXPECT_EQ(run(listed, id), CommandExecutionResult::completed());
    // These are the edited coordinates; 52.5,13.4 here would mean that the entry had used values
    // from the time of listing.
    EXPECT_EQ(simctlCalls("location").last(), "simctl location " + udidA + " set 48.1,11.5");

    // Serves as a marker: a refused run that still filled in coordinates would overwrite it.
    environment.location->setLatitudeInput("1");
    environment.location->deletePreset(home.id);
    EXPECT_EQ(run(listed, id), CommandExecutionResult::unavailable("This preset no longer exists."));
    EXPECT_EQ(environment.location->latitudeInput(), "1");
}

TEST_F(CommandRunTest, ADeepLinkFavouriteOpensItsCurrentURL)
{
    ASSERT_TRUE(environment.deepLinks->favoriteStore().add("myapp://inbox", std::nullopt));
    // The store and the model hold the favourites separately, so a change to the store counts for
    // the model after its list is handed over. The removal below needs the same second step.
    environment.deepLinks->setFavorites(environment.deepLinks->favoriteStore().load());
    const DeepLinkFavorite favorite = environment.deepLinks->favorites().front();
    const QList<CommandEntry> listed = entries();
    const QString id = "development.deepLink:" + CommandCatalog::uuidKey(favorite.id);

    EXPECT_EQ(run(listed, id), CommandExecutionResult::completed());
    EXPECT_EQ(environment.deepLinks->urlInput(), "myapp://inbox");
    EXPECT_EQ(simctlCalls("openurl"), QStringList{"simctl openurl " + udidA + " myapp://inbox"});

    environment.deepLinks->favoriteStore().remove(favorite.id);
    environment.deepLinks->setFavorites(environment.deepLinks->favoriteStore().load());
    EXPECT_EQ(run(listed, id), CommandExecutionResult::unavailable("This favorite no longer exists."));
}

TEST_F(CommandRunTest, SendPushReplacesThePayloadAndNeedsTheAppStillInstalled)
{
    // The push entry's id names a template and no app, so the target is the selected app, which
    // has to be chosen first.
    environment.SelectionFixture::selection->selectApp(QStringLiteral("com.example.notes"));
    const QList<CommandEntry> listed = entries();
    // Starts from something other than the template, so that the comparison after the run proves a
    // replacement.
    environment.push->setPayloadInput("{}");
    const CommandExecutionResult sent = run(listed, "development.push:Badge");
    EXPECT_EQ(environment.push->payloadInput(), PushCommands::payload(PushCommands::PushTemplate::badge));
    EXPECT_EQ(simctlCalls("push").size(), 1);
    EXPECT_EQ(sent, CommandExecutionResult::completed());

    removeNotes();
    EXPECT_EQ(run(listed, "development.push:Badge"),
              CommandExecutionResult::unavailable("The selected app is no longer installed."));
}

TEST_F(CommandRunTest, ResetAppDataOpensTheAppDataToolEvenWhenItIsTheOpenOne)
{
    // Toggling the tool that is already open would shut it, as the navigation test shows, so this
    // command has to check before it toggles.
    environment.expanded = EdgeTool::appData;
    const CommandExecutionResult result = run("testing.resetAppData:com.example.notes");
    // Opened, not toggled shut: the confirmation it asks for is on screen.
    EXPECT_EQ(environment.expanded, EdgeTool::appData);
    EXPECT_EQ(environment.SelectionFixture::selection->selectedBundleIdentifier(), "com.example.notes");
    EXPECT_EQ(result, CommandExecutionResult::requiresConfirmation(EdgeTool::appData));
    EXPECT_TRUE(environment.appData->pendingPlan().has_value());
    EXPECT_TRUE(simctlCalls("uninstall").isEmpty()); // nothing is removed before the confirmation

    // From here the tool starts closed and the same command has to open it. The plan left by the
    // first run is cleared as well, so the second run does not begin with one pending.
    environment.expanded = std::nullopt;
    environment.appData->setPendingPlan(std::nullopt);
    EXPECT_EQ(run("testing.resetAppData:com.example.notes"),
              CommandExecutionResult::requiresConfirmation(EdgeTool::appData));
    EXPECT_EQ(environment.expanded, EdgeTool::appData);
}

TEST_F(CommandRunTest, StopRecordingWithoutASessionStillOpensTheRecordingTool)
{
    // The environment has no recording session, so the context is changed by hand to get the stop
    // entry listed. Running it then resembles a recording that ended while the palette was open.
    CommandContext context = environment.context();
    context.recording = CommandRecordingAvailability::active;
    EXPECT_EQ(run(CommandCatalog::entries(context), "recording.stop"),
              CommandExecutionResult::openedTool(EdgeTool::recording));
    EXPECT_EQ(environment.toggles, std::vector<EdgeTool>{EdgeTool::recording});
}

// One run of each kind of quick-input command, each over a fresh environment: simulator A
// selected and the profile "Work" with an email value and a phone field without one.
TEST(QuickInputCommandRunTable, OneRowPerCase)
{
    // arrange changes the environment between listing and running, while activeTool goes into the
    // context used for listing. Keeping them apart lets a row describe a palette whose idea of the
    // open tool is out of date.
    struct Row {
        const char* name;
        const char* id;
        std::function<void(PaletteEnvironment&)> arrange; // after listing
        std::optional<EdgeTool> activeTool; // when the palette opened
        CommandExecutionResult expected;
        std::vector<EdgeTool> toggles;
        QByteArray clipboardOfA;
    };
    // Copies through the model and not through a command, so the clear row begins with a value to
    // clear and no toggle recorded. ASSERT_TRUE needs a function returning void, which this lambda
    // is.
    const auto copyEmail = [](PaletteEnvironment& e) {
        ASSERT_TRUE(await(e.quickInputModel->copyField(QuickInputFieldKind::email)).is<QuickInputOutcome::Copied>());
    };
    // For a copy that works, the tool known at listing decides the result and the tool open now
    // decides the toggle. In the third row nothing was open at listing but Quick Input is open by
    // the time of the run, so the command reports an opened tool and toggles nothing. Where a copy
    // or clear fails, no tool is opened.
    const std::vector<Row> rows{
        {"copy from another tool opens Quick Input",
         "quickInput.copy.email",
         {},
         EdgeTool::apps,
         CommandExecutionResult::openedTool(EdgeTool::quickInput),
         {EdgeTool::quickInput},
         "dev@example.com"},
        {"copy while Quick Input is open leaves it open",
         "quickInput.copy.email",
         [](PaletteEnvironment& e) { e.expanded = EdgeTool::quickInput; },
         EdgeTool::quickInput,
         CommandExecutionResult::completed(),
         {},
         "dev@example.com"},
        {"copy never toggles shut a panel opened meanwhile",
         "quickInput.copy.email",
         [](PaletteEnvironment& e) { e.expanded = EdgeTool::quickInput; },
         std::nullopt,
         CommandExecutionResult::openedTool(EdgeTool::quickInput),
         {},
         "dev@example.com"},
        {"copy of a field without a value",
         "quickInput.copy.phone",
         {},
         std::nullopt,
         CommandExecutionResult::failed("No phone configured"),
         {},
         {}},
        {"copy after the profile was unselected",
         "quickInput.copy.email",
         [](PaletteEnvironment& e) { e.quickInputModel->selectProfile(std::nullopt); },
         std::nullopt,
         CommandExecutionResult::failed("No Quick Input profile selected"),
         {},
         {}},
        {"copy that simctl refuses",
         "quickInput.copy.email",
         [](PaletteEnvironment& e) { e.clipboards.failing.insert("pbcopy"); },
         std::nullopt,
         CommandExecutionResult::failed("Couldn't copy to iPhone 15: boom"),
         {},
         {}},
        {"clear of a copied value",
         "quickInput.clearClipboard",
         copyEmail,
         std::nullopt,
         CommandExecutionResult::openedTool(EdgeTool::quickInput),
         {EdgeTool::quickInput},
         ""},
        {"clear with nothing copied",
         "quickInput.clearClipboard",
         {},
         std::nullopt,
         CommandExecutionResult::failed("Nothing Quorvel copied is waiting to be cleared"),
         {},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so toggles, clipboards and the last outcome do not carry over
        // from the row before.
        PaletteEnvironment environment;
        environment.bootAndSelect();
        const QuickInputProfile work{
            QUuid::createUuid(),
            "Work",
            {QuickInputField({.id = QUuid::createUuid(),
                              .kind = QuickInputFieldKind::email,
                              .label = "Email",
                              .plainValue = QStringLiteral("dev@example.com")}),
             QuickInputField({.id = QUuid::createUuid(), .kind = QuickInputFieldKind::phone, .label = "Phone"})}};
        environment.quickInputModel->setProfiles({work});
        environment.quickInputModel->selectProfile(work.id);
        // Listing comes before arrange, so the entry has to cope with whatever arrange changes.
        const QList<CommandEntry> listed = CommandCatalog::entries(environment.context(row.activeTool));
        if (row.arrange)
            row.arrange(environment);
        const auto entry =
            std::ranges::find_if(listed, [&](const CommandEntry& e) { return e.action.id.raw == row.id; });
        // A missing entry ends the whole table, not just this row, because the iterator is
        // dereferenced next.
        ASSERT_NE(entry, listed.end());
        EXPECT_EQ(await(entry->run(environment)), row.expected);
        EXPECT_EQ(environment.toggles, row.toggles);
        // value() gives an empty array for a device without a recorded clipboard, which is what
        // the failing rows expect.
        EXPECT_EQ(environment.clipboards.byUDID.value(udidA), row.clipboardOfA);
        // The panel shows what the command did.
        if (const auto* failed = row.expected.as<CommandExecutionResult::Failed>()) {
            // The outcome is checked for presence before it is dereferenced; its message must
            // equal the reason given to the palette, so both places tell the user the same thing.
            ASSERT_TRUE(environment.quickInputModel->outcome());
            EXPECT_EQ(environment.quickInputModel->outcome()->message(), failed->reason);
        }
    }
}

// Offers the list a test fills in and notes which ids were started. Runs are not simulated, so
// started tells what was requested, not what finished.
class FakeScenarios : public ScenarioCommandsLink {
public:
    QList<ScenarioCommandSummary> scenarios;
    QList<QUuid> started;
    QList<ScenarioCommandSummary> commandScenarios() const override { return scenarios; }
    void runScenario(const QUuid& id) override { started << id; }
};

TEST_F(CommandRunTest, RunScenarioOpensTheToolAndStartsTheRunWithoutWaiting)
{
    FakeScenarios scenarios;
    scenarios.scenarios = {{QUuid::createUuid(), "Fresh start", true}};
    // The environment holds a pointer to the local fake, so clearing its list below is seen by the
    // entry that was already listed.
    environment.scenarios = &scenarios;
    const QList<CommandEntry> listed = entries();
    const QString id = "testing.scenario.run:" + CommandCatalog::uuidKey(scenarios.scenarios[0].id);
    EXPECT_EQ(run(listed, id), CommandExecutionResult::openedTool(EdgeTool::scenarios));
    EXPECT_EQ(scenarios.started, QList<QUuid>{scenarios.scenarios[0].id});
    scenarios.scenarios.clear();
    EXPECT_EQ(run(listed, id), CommandExecutionResult::unavailable("This scenario no longer exists."));
    // Still the one start from the first run: the refused command did not reach runScenario().
    EXPECT_EQ(scenarios.started.size(), 1);
}

// Replies to each open request with the answer a test has set and counts the requests, so refusals
// made before the link is used can be told from failures it reports.
class FakeWorkspaces : public WorkspaceCommandsLink {
public:
    QList<WorkspaceCommandSummary> workspaces;
    // Empty means that the link gave no result at all, which is different from a result whose
    // didOpen is false.
    std::optional<WorkspaceCommandOpenResult> answer;
    int opened = 0;
    QList<WorkspaceCommandSummary> commandWorkspaces() const override { return workspaces; }
    QCoro::Task<std::optional<WorkspaceCommandOpenResult>> openWorkspace(QUuid, CommandEnvironmentProviding&) override
    {
        ++opened;
        // Finishes without suspending, so awaiting the command needs no further events from this
        // fake.
        co_return answer;
    }
};

TEST_F(CommandRunTest, OpenWorkspaceReportsTheRestore)
{
    FakeWorkspaces workspaces;
    workspaces.workspaces = {{QUuid::createUuid(), "Morning", "iPhone 15 · Notes"}};
    environment.workspaces = &workspaces;
    const QList<CommandEntry> listed = entries();
    const QString id = "workspace.open:" + CommandCatalog::uuidKey(workspaces.workspaces[0].id);

    // The answer is still empty here, so the command falls back to a general message without a
    // specific reason.
    EXPECT_EQ(run(listed, id), CommandExecutionResult::failed("Couldn't open this Workspace."));
    workspaces.answer =
        WorkspaceCommandOpenResult{.didOpen = true, .blockingReason = {}, .targetTool = EdgeTool::console};
    EXPECT_EQ(run(listed, id), CommandExecutionResult::openedTool(EdgeTool::console));
    // The workspace opened but named no tool to show, so the command reports the workspaces tool
    // instead.
    workspaces.answer = WorkspaceCommandOpenResult{.didOpen = true, .blockingReason = {}, .targetTool = {}};
    EXPECT_EQ(run(listed, id), CommandExecutionResult::openedTool(EdgeTool::workspaces));
    // A blocked restore becomes a failure whose text is made from the blocking reason: the count 3
    // and the name iPhone 15 both appear in the message.
    workspaces.answer = WorkspaceCommandOpenResult{
        .didOpen = false,
        .blockingReason = WorkspaceBlockingReason{WorkspaceBlockingReason::AmbiguousSimulator{"iPhone 15", 3}},
        .targetTool = {}};
    EXPECT_EQ(run(listed, id),
              CommandExecutionResult::failed("3 Simulators match “iPhone 15”. Open the Workspace to choose one."));

    workspaces.workspaces.clear();
    EXPECT_EQ(run(listed, id), CommandExecutionResult::unavailable("This Workspace no longer exists."));
    // Four runs reached the link: those with no answer, with the console, without a target tool
    // and with a blocking reason. The deleted workspace was refused before the link was asked to
    // open it.
    EXPECT_EQ(workspaces.opened, 4);
    // The link itself can be gone by the time an entry runs, so the entry has to check for null
    // then and not rely on having been listed.
    environment.workspaces = nullptr;
    EXPECT_EQ(run(listed, id), CommandExecutionResult::failed("Workspaces are unavailable in this context."));
}

} // namespace
} // namespace quorvel
