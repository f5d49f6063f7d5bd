/*
 * Checks which commands the palette lists, in what order, with what words, and whether each can
 * run. Some tests take the whole catalog from a PaletteEnvironment, which supplies the context of
 * a launched application. The others call one tool's listing function with a context made by hand,
 * so a single field can be changed between two calls. Ids are mostly compared as complete ordered
 * lists, so an added, missing or moved command fails. Several tests then reach entries by index,
 * relying on the order just checked.
 */
#include "PaletteTestSupport.h"

#include "ui-kit/SymbolTable.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;

// The order is part of the expectation: the tests compare these 17 ids with the start of the
// catalog, or with all of it when the context is empty.
const QStringList navigationIds{"navigation.files",     "navigation.sandbox",      "navigation.apps",
                                "navigation.appData",   "navigation.userDefaults", "navigation.screenshot",
                                "navigation.recording", "navigation.openURL",      "navigation.push",
                                "navigation.location",  "navigation.privacy",      "navigation.quickInput",
                                "navigation.scenarios", "navigation.controls",     "navigation.console",
                                "navigation.settings",  "navigation.workspaces"};
// Five copies, then the clear command. Tests below use the positions directly: 0 is email, 2
// password, 4 the one-time code and 5 the clear command.
const QStringList quickInputIds{"quickInput.copy.email", "quickInput.copy.username", "quickInput.copy.password",
                                "quickInput.copy.phone", "quickInput.copy.otp",      "quickInput.clearClipboard"};

// Returns the first entry with this id, or null when there is none. The pointer leads into the
// list passed in, so that list must outlive it and stay unchanged; callers keep the entries in a
// local variable for this reason.
const CommandEntry* find(const QList<CommandEntry>& entries, const QString& id)
{
    for (const CommandEntry& entry : entries)
        if (entry.action.id.raw == id)
            return &entry;
    return nullptr;
}

// By default a user app with no name and nothing said about removal. An unset removable is not the
// same as false: the reset test below expects the first to be listed and the second to be left
// out.
SimulatorApp app(QString bundleIdentifier, std::optional<QString> name = std::nullopt,
                 SimulatorAppKind kind = SimulatorAppKind::user, std::optional<bool> removable = std::nullopt)
{
    SimulatorApp made;
    made.bundleIdentifier = std::move(bundleIdentifier);
    made.displayName = std::move(name);
    made.kind = kind;
    made.isRemovable = removable;
    return made;
}

// Simulator A booted and selected, with nothing else of the application: what the tools' own
// listing functions are given.
SharedCommandContext bootedContext()
{
    // The app fields stay at their defaults, so a test that needs installed apps or a push target
    // adds them itself.
    SharedCommandContext context;
    context.selectedSimulatorUDID = udidA;
    context.selectedSimulatorName = "iPhone 15";
    context.isSimulatorBooted = true;
    return context;
}

QStringList titlesOf(const QList<CommandEntry>& entries)
{
    QStringList titles;
    for (const CommandEntry& entry : entries)
        titles << entry.action.title;
    return titles;
}

TEST(CommandCatalogTest, AnEmptySnapshotGivesNavigationSimulatorAndQuickInputCommandsUnbound)
{
    // Every tool there, nothing selected.
    PaletteEnvironment environment;
    // Launching without bootAndSelect is what leaves each entry below with no simulator to be
    // bound to.
    environment.launch();
    const QList<CommandEntry> entries = CommandCatalog::entries(environment.context());
    const QStringList simulatorIds{"simulator.screenshot", "recording.start", "simulator.appearance.dark",
                                   "simulator.appearance.light", "simulator.location.clear"};
    // The sections follow one another without gaps: 17 navigation, 5 simulator and 6 quick input
    // ids, 28 in all. A command from any other section would break the match.
    EXPECT_EQ(idsOf(entries), navigationIds + simulatorIds + quickInputIds);
    for (const CommandEntry& entry : entries) {
        EXPECT_EQ(entry.boundSimulatorUDID, std::nullopt) << entry.action.id.raw.toStdString();
        // Simulator commands stay in the list when they can't run and carry the reason, so a user
        // can still find them.
        if (entry.action.category == CommandCategory::simulator) {
            EXPECT_EQ(entry.action.availability, CommandAvailability::unavailable("No booted simulator selected."));
        }
        // Every row can draw its symbol.
        EXPECT_TRUE(SymbolTable::glyph(entry.action.symbolName)) << entry.action.symbolName.toStdString();
    }
    // The doubled word is the expected title, so wording that avoids it would fail here.
    EXPECT_EQ(find(entries, "navigation.openURL")->action.title, "Open Open URL");
    EXPECT_EQ(find(entries, "navigation.userDefaults")->action.aliases,
              (QStringList{"defaults", "preferences", "prefs", "plist"}));
    // The subtitle is there only to report a recording; the next test sees it filled in while one
    // is active.
    EXPECT_EQ(find(entries, "navigation.recording")->action.subtitle, std::nullopt);

    // Without a registry only the palette's own commands are listed.
    EXPECT_EQ(idsOf(CommandCatalog::entries(CommandContext::empty())), navigationIds);
}

TEST(CommandCatalogTest, BindsEverythingButNavigationWorkspacesAndStoppingARecording)
{
    // The object is declared before the environment, which is given its address below. Locals are
    // destroyed in reverse order, so it outlives the environment.
    class Workspaces : public WorkspaceCommandsLink {
    public:
        QList<WorkspaceCommandSummary> stored{{QUuid::createUuid(), "Morning", ""}};
        QList<WorkspaceCommandSummary> commandWorkspaces() const override { return stored; }
        QCoro::Task<std::optional<WorkspaceCommandOpenResult>> openWorkspace(QUuid,
                                                                             CommandEnvironmentProviding&) override
        {
            // Listing commands opens no workspace, so this body only has to satisfy the interface;
            // co_return makes it a coroutine, as the return type requires.
            co_return std::nullopt;
        }
    } workspaces;
    PaletteEnvironment environment;
    environment.workspaces = &workspaces;
    environment.bootAndSelect({"com.example.notes"});
    CommandContext context = environment.context();
    // The state is set in the copied context, so no recording has to be started to see the stop
    // command take the place of the start command.
    context.recording = CommandRecordingAvailability::active;
    const QList<CommandEntry> entries = CommandCatalog::entries(context);
    int bound = 0;
    for (const CommandEntry& entry : entries) {
        // Workspace entries have no clause of their own: they count as unbound here only through
        // the navigation category.
        const bool unbound = entry.action.category == CommandCategory::navigation
            || entry.action.id.raw == "recording.stop" || entry.action.id.raw == "quickInput.clearClipboard";
        // A bound entry must carry the simulator that was selected when the list was made; an
        // unbound one must carry none, not merely a different one.
        EXPECT_EQ(entry.boundSimulatorUDID, unbound ? std::nullopt : std::optional(udidA))
            << entry.action.id.raw.toStdString();
        bound += !unbound;
    }
    // Keeps the loop from passing on a list with hardly anything to bind. The four simulator
    // commands other than recording and the five copies already make 9.
    EXPECT_GT(bound, 8);
    // ASSERT ends the test here if the entry is missing, before the null pointer is followed
    // below.
    ASSERT_TRUE(find(entries, "recording.stop"));
    EXPECT_FALSE(find(entries, "recording.start"));
    EXPECT_EQ(find(entries, "recording.stop")->action.availability, CommandAvailability::available());
    EXPECT_EQ(find(entries, "navigation.recording")->action.subtitle, "Recording in progress");
    // The id is built with the catalog's own uuidKey, so the test does not depend on how that
    // function writes a UUID.
    const CommandEntry* workspace = find(entries, "workspace.open:" + CommandCatalog::uuidKey(workspaces.stored[0].id));
    ASSERT_TRUE(workspace);
    // The stored summary ends in an empty string, and the entry has no subtitle at all, not a
    // blank one.
    EXPECT_EQ(workspace->action.subtitle, std::nullopt);
    EXPECT_EQ(workspace->action.title, "Open Workspace — Morning");
}

TEST(CommandCatalogTest, SimulatorSectionListsPresetsAfterClearInTheirOrder)
{
    PaletteEnvironment environment;
    environment.bootAndSelect();
    // The labels are deliberately out of alphabetical order: sorting would put Gym first, so the
    // titles below show that the saved order is kept.
    for (const auto& [label, latitude] : {std::pair{"Home", "1"}, std::pair{"Office", "3"}, std::pair{"Gym", "5"}})
        ASSERT_TRUE(environment.location->savePreset(std::nullopt, label, latitude, "2").has_value());
    QList<CommandEntry> entries;
    for (const CommandEntry& entry : CommandCatalog::entries(environment.context()))
        if (entry.action.category == CommandCategory::simulator)
            entries << entry;
    // Filtering keeps the catalog's order, so from here indexes count within the simulator
    // section: 2 is the dark appearance and 5 the first preset.
    EXPECT_EQ(titlesOf(entries),
              (QStringList{"Take Screenshot", "Start Screen Recording", "Dark Appearance", "Light Appearance",
                           "Clear Location", "Set Location — Home", "Set Location — Office", "Set Location — Gym"}));
    // The id comes from the preset's UUID, in upper case and without braces, and not from its
    // label, so two presets with the same label would still have different ids.
    EXPECT_EQ(entries[5].action.id.raw,
              "simulator.location.preset:"
                  + environment.location->presets()[0].id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(entries[2].action.aliases, QStringList{"dark"});
    EXPECT_EQ(entries[5].action.subtitle, "iPhone 15");
}

TEST(CommandCatalogTest, AppAndFileSectionsKeepEachAppsEntriesTogether)
{
    SharedCommandContext context = bootedContext();
    // The second app's name is present but empty, which is a different case from no name; the
    // title check below depends on it.
    context.installedApps = {app("com.example.a", "Alpha"), app("com.example.b", "")};
    EXPECT_EQ(idsOf(AppsCommands::appEntries(context, {})),
              (QStringList{"app.launch:com.example.a", "app.terminate:com.example.a", "app.launch:com.example.b",
                           "app.terminate:com.example.b"}));
    const QList<CommandEntry> files = AppsCommands::fileEntries(context, {});
    EXPECT_EQ(idsOf(files),
              (QStringList{"files.openSandbox:com.example.a", "files.inspectData:com.example.a",
                           "files.openSandbox:com.example.b", "files.inspectData:com.example.b"}));
    EXPECT_EQ(files[2].action.title, "Open Sandbox — com.example.b"); // an empty name gives way to the id
    EXPECT_EQ(files[3].action.subtitle, "Choose a file in Sandbox to inspect");

    // Only the boot flag changes, so it alone empties both lists. App and file commands disappear
    // without a booted simulator, while deep links stay listed as unavailable.
    context.isSimulatorBooted = false;
    EXPECT_TRUE(AppsCommands::appEntries(context, {}).isEmpty());
    EXPECT_TRUE(AppsCommands::fileEntries(context, {}).isEmpty());
}

TEST(CommandCatalogTest, PushEntriesNeedABootedSimulatorAndAnInstalledApp)
{
    SharedCommandContext context = bootedContext();
    // A booted simulator is not enough: with no push target installed, nothing is listed.
    EXPECT_TRUE(PushCommands::entries(context, {}).isEmpty());
    context.pushTargetIsInstalled = true;
    context.selectedApp = app("com.example.notes", "Notes");
    const QList<CommandEntry> entries = PushCommands::entries(context, {});
    EXPECT_EQ(idsOf(entries),
              (QStringList{"development.push:Basic Alert", "development.push:Badge",
                           "development.push:Silent / Background"}));
    EXPECT_EQ(entries[0].action.subtitle, "Notes");
    // The sizes are in UTF-8 bytes, so adding or dropping even a space in a template's text fails
    // here.
    EXPECT_EQ(PushCommands::payload(PushCommands::PushTemplate::basicAlert).toUtf8().size(), 123);
    EXPECT_EQ(PushCommands::payload(PushCommands::PushTemplate::badge).toUtf8().size(), 33);
    EXPECT_EQ(PushCommands::payload(PushCommands::PushTemplate::silentBackground).toUtf8().size(), 45);
    context.isSimulatorBooted = false;
    EXPECT_TRUE(PushCommands::entries(context, {}).isEmpty());
}

TEST(CommandCatalogTest, DeepLinksAreListedUnavailableWithoutABootedSimulator)
{
    // The first favorite has no label, so its title falls back to the URL; the second shows its
    // label in place of the URL.
    const QList<DeepLinkFavorite> favorites{{QUuid::createUuid(), "myapp://inbox", std::nullopt},
                                            {QUuid::createUuid(), "myapp://x", QStringLiteral("Inbox")}};
    const QList<CommandEntry> entries = DeepLinkCommands::entries(SharedCommandContext{}, favorites, {});
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].action.title, "Open Deep Link — myapp://inbox");
    EXPECT_EQ(entries[1].action.title, "Open Deep Link — Inbox");
    EXPECT_EQ(entries[1].action.availability, CommandAvailability::unavailable("No booted simulator selected."));
}

TEST(CommandCatalogTest, ResetEntriesOnlyForRemovableUserAppsAndMarkedDestructive)
{
    SharedCommandContext context = bootedContext();
    // Four apps, one for each outcome: a says nothing about removal and is listed, Maps is a
    // system app and is left out, Locked is a user app marked not removable and is left out, and b
    // is marked removable and is listed.
    context.installedApps = {app("com.example.a"), app("com.apple.system", "Maps", SimulatorAppKind::system),
                             app("com.example.locked", "Locked", SimulatorAppKind::user, false),
                             app("com.example.b", "B", SimulatorAppKind::user, true)};
    const QList<CommandEntry> entries = AppDataCommands::entries(context, {});
    EXPECT_EQ(idsOf(entries),
              (QStringList{"testing.resetAppData:com.example.a", "testing.resetAppData:com.example.b"}));
    EXPECT_TRUE(entries[0].action.isDestructive);
}

TEST(CommandCatalogTest, ScenarioEntriesAreDestructiveWhenAStepResetsAppData)
{
    // The last value says whether a step resets app data, and the destructive mark must follow it:
    // true for the first scenario, false for the second.
    const QList<ScenarioCommandSummary> scenarios{{QUuid::createUuid(), "Fresh start", true},
                                                  {QUuid::createUuid(), "Dark mode", false}};
    const QList<CommandEntry> entries = ScenarioCommands::entries(SharedCommandContext{}, scenarios, {});
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].action.isDestructive);
    EXPECT_FALSE(entries[1].action.isDestructive);
    EXPECT_EQ(entries[1].action.title, "Run Scenario — Dark mode");
    // The context is empty, yet the scenario is available: unlike a deep link, it is not refused
    // for want of a selected simulator.
    EXPECT_EQ(entries[1].action.availability, CommandAvailability::available());
    // Without the tool's model nothing is listed.
    PaletteEnvironment environment;
    // With a simulator booted and selected, the absence of scenario entries can't be put down to a
    // missing simulator.
    environment.bootAndSelect();
    for (const CommandEntry& entry : CommandCatalog::entries(environment.context()))
        EXPECT_FALSE(entry.action.id.raw.startsWith("testing.scenario.run:"));
}

TEST(CommandCatalogTest, QuickInputCopiesThenClearWithTheirWordsAndAliases)
{
    SharedCommandContext context = bootedContext();
    QuickInputCommandSnapshot snapshot;
    snapshot.profileName = "Work";
    const QList<CommandEntry> entries = QuickInputCommands::entries(context, snapshot, {});
    // The snapshot names a profile but gives no availability for any field, and all six entries
    // are still listed: what the profile holds affects whether a copy can run, not whether it
    // appears.
    EXPECT_EQ(idsOf(entries), quickInputIds);
    for (const CommandEntry& entry : entries) {
        EXPECT_EQ(entry.action.category, CommandCategory::testing);
        EXPECT_FALSE(entry.action.isDestructive);
    }
    EXPECT_EQ(titlesOf(entries),
              (QStringList{"Copy Email", "Copy Username", "Copy Password", "Copy Phone", "Copy OTP",
                           "Clear Simulator Clipboard"}));
    EXPECT_EQ(entries[0].action.aliases, (QStringList{"quick input", "paste", "clipboard"}));
    // The code entry adds two words of its own after the three that the email entry has.
    EXPECT_EQ(entries[4].action.aliases, (QStringList{"quick input", "paste", "clipboard", "code", "one-time"}));
    EXPECT_EQ(entries[5].action.aliases, (QStringList{"quick input", "pasteboard"}));
    EXPECT_EQ(entries[2].action.symbolName, "key");

    // The profile and the simulator, whichever are known; the clear entry names neither.
    EXPECT_EQ(entries[0].action.subtitle, "Work \u00B7 iPhone 15");
    EXPECT_EQ(entries[5].action.subtitle, std::nullopt);
    // Taking away the simulator's name and then the profile leads from "Work · iPhone 15" to
    // "Work" to no subtitle, so the separator appears only between two known parts.
    context.selectedSimulatorName.reset();
    EXPECT_EQ(QuickInputCommands::entries(context, snapshot, {})[0].action.subtitle, "Work");
    snapshot.profileName.reset();
    EXPECT_EQ(QuickInputCommands::entries(context, snapshot, {})[0].action.subtitle, std::nullopt);

    // The clear entry follows whether something copied waits, whatever is selected.
    QuickInputCommandSnapshot empty;
    EXPECT_EQ(QuickInputCommands::entries({}, empty, {})[5].action.availability,
              CommandAvailability::unavailable("Nothing Quorvel copied is waiting to be cleared"));
    // This flag is the only change between the two calls, and the context stays empty in both.
    empty.canClear = true;
    EXPECT_EQ(QuickInputCommands::entries({}, empty, {})[5].action.availability, CommandAvailability::available());
}

TEST(CommandCatalogTest, ACopyIsRefusedForTheFirstReasonThatApplies)
{
    using Kind = QuickInputFieldKind;
    // One refusal case: arrange spoils the usable starting state, and expected is the answer for
    // the field named by kind. The rows run in order of precedence: simulator, boot state,
    // profile, then the field itself.
    struct Row {
        const char* name;
        std::function<void(SharedCommandContext&, QuickInputCommandSnapshot&)> arrange;
        Kind kind;
        CommandAvailability expected;
    };
    // Each row starts from simulator A booted and the profile "Work", whose snapshot knows email
    // (available) and phone (not configured).
    const std::vector<Row> rows{
        {"no simulator, profile or not",
         [](SharedCommandContext& c, QuickInputCommandSnapshot& s) {
             // Replacing both values also drops the email availability, but the profile is put
             // back, so the missing simulator must be the reason given.
             c = SharedCommandContext{};
             s = QuickInputCommandSnapshot{};
             s.profileName = "Work";
         },
         Kind::email, CommandAvailability::unavailable("No Simulator selected")},
        {"simulator not booted",
         [](SharedCommandContext& c, QuickInputCommandSnapshot&) {
             // The simulator's UDID stays set, which separates "selected but not booted" from
             // "none selected".
             c.isSimulatorBooted = false;
             c.selectedSimulatorName.reset();
         },
         Kind::email, CommandAvailability::unavailable("Selected Simulator unavailable")},
        {"no profile", [](SharedCommandContext&, QuickInputCommandSnapshot& s) { s.profileName.reset(); }, Kind::email,
         CommandAvailability::unavailable("No Quick Input profile selected")},
        {"the tool's own answer", [](SharedCommandContext&, QuickInputCommandSnapshot&) {}, Kind::phone,
         CommandAvailability::unavailable("No phone configured")},
        {"available", [](SharedCommandContext&, QuickInputCommandSnapshot&) {}, Kind::email,
         CommandAvailability::available()},
        {"a kind the snapshot leaves out", [](SharedCommandContext&, QuickInputCommandSnapshot&) {}, Kind::otp,
         CommandAvailability::unavailable("No otp field in this profile")},
    };
    for (const Row& row : rows) {
        // Adds the row's name to a failure message, since the rows share the same check lines.
        SCOPED_TRACE(row.name);
        SharedCommandContext context = bootedContext();
        QuickInputCommandSnapshot snapshot;
        snapshot.profileName = "Work";
        snapshot.availability = {{Kind::email, CommandAvailability::available()},
                                 {Kind::phone, CommandAvailability::unavailable("No phone configured")}};
        // Must come after the defaults are filled in: the first row replaces the context and the
        // snapshot whole, and setting the defaults later would undo that.
        row.arrange(context, snapshot);
        const QString id = "quickInput.copy." + rawValue(row.kind);
        const QList<CommandEntry> entries = QuickInputCommands::entries(context, snapshot, {});
        const CommandEntry* entry = find(entries, id);
        // A missing entry ends the whole test, so the rows after it are not tried.
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->action.availability, row.expected);
    }
}

TEST(CommandCatalogTest, WorkspaceRefusalsAreWordedForTheUser)
{
    using R = WorkspaceBlockingReason;
    // The count and the name both go into the sentence, so the user learns how many simulators
    // match and which name they share.
    EXPECT_EQ(R::paletteMessage(R{R::AmbiguousSimulator{"iPhone 15", 3}}),
              "3 Simulators match “iPhone 15”. Open the Workspace to choose one.");
    // A conflict brings its own sentence, which is passed on unchanged.
    EXPECT_EQ(R::paletteMessage(R{R::ConflictingOperation{"A reset is running."}}), "A reset is running.");
    EXPECT_EQ(R::paletteMessage(R{R::MissingSimulator{}}), "No matching Simulator could be found.");
    // With no reason given, the user still gets a general sentence and not an empty message.
    EXPECT_EQ(R::paletteMessage(std::nullopt), "This Workspace couldn't be opened.");
}

} // namespace
} // namespace quorvel
