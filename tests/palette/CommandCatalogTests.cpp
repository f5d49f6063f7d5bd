#include "PaletteTestSupport.h"

#include "ui-kit/SymbolTable.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;

const QStringList navigationIds{"navigation.files",     "navigation.sandbox",      "navigation.apps",
                                "navigation.appData",   "navigation.userDefaults", "navigation.screenshot",
                                "navigation.recording", "navigation.openURL",      "navigation.push",
                                "navigation.location",  "navigation.privacy",      "navigation.quickInput",
                                "navigation.scenarios", "navigation.controls",     "navigation.console",
                                "navigation.settings",  "navigation.workspaces"};
const QStringList quickInputIds{"quickInput.copy.email", "quickInput.copy.username", "quickInput.copy.password",
                                "quickInput.copy.phone", "quickInput.copy.otp",      "quickInput.clearClipboard"};

const CommandEntry* find(const QList<CommandEntry>& entries, const QString& id)
{
    for (const CommandEntry& entry : entries)
        if (entry.action.id.raw == id)
            return &entry;
    return nullptr;
}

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

CommandContext bootedContext()
{
    CommandContext context;
    context.selectedSimulatorUDID = udidA;
    context.selectedSimulatorName = "iPhone 15";
    context.isSimulatorBooted = true;
    context.hasAppsTool = context.hasAppDataTool = context.hasScreenshotTool = context.hasRecordingTool = true;
    return context;
}

LocationPreset preset(const char* label, double latitude, double longitude)
{
    return LocationPreset{QUuid::createUuid(), label, *SimulatedLocation::make(latitude, longitude)};
}

TEST(CommandCatalogTest, AnEmptySnapshotGivesNavigationSimulatorAndQuickInputCommandsUnbound)
{
    CommandContext context;
    context.hasScreenshotTool = context.hasRecordingTool = true;
    const QList<CommandEntry> entries = CommandCatalog::entries(context);
    const QStringList simulatorIds{"simulator.screenshot", "recording.start", "simulator.appearance.dark",
                                   "simulator.appearance.light", "simulator.location.clear"};
    EXPECT_EQ(idsOf(entries), navigationIds + simulatorIds + quickInputIds);
    for (const CommandEntry& entry : entries) {
        EXPECT_EQ(entry.boundSimulatorUDID, std::nullopt) << entry.action.id.raw.toStdString();
        if (entry.action.category == CommandCategory::simulator) {
            EXPECT_EQ(entry.action.availability, CommandAvailability::unavailable("No booted simulator selected."));
        }
        // Every row can draw its symbol.
        EXPECT_TRUE(SymbolTable::glyph(entry.action.symbolName)) << entry.action.symbolName.toStdString();
    }
    EXPECT_EQ(find(entries, "navigation.openURL")->action.title, "Open Open URL");
    EXPECT_EQ(find(entries, "navigation.userDefaults")->action.aliases,
              (QStringList{"defaults", "preferences", "prefs", "plist"}));
    EXPECT_EQ(find(entries, "navigation.recording")->action.subtitle, std::nullopt);
}

TEST(CommandCatalogTest, BindsEverythingButNavigationWorkspacesAndStoppingARecording)
{
    class Workspaces : public WorkspaceCommandsLink {
    public:
        QList<WorkspaceCommandSummary> commandWorkspaces() const override { return {}; }
        QCoro::Task<std::optional<WorkspaceCommandOpenResult>> openWorkspace(QUuid,
                                                                             CommandEnvironmentProviding&) override
        {
            co_return std::nullopt;
        }
    };
    CommandContext context = bootedContext();
    context.recording = CommandRecordingAvailability::active;
    context.installedApps = {app("com.example.notes", "Notes")};
    context.workspaces = {{QUuid::createUuid(), "Morning", ""}};
    context.hasWorkspacesTool = true;
    const QList<CommandEntry> entries = CommandCatalog::entries(context);
    int bound = 0;
    for (const CommandEntry& entry : entries) {
        const bool unbound = entry.action.category == CommandCategory::navigation
            || entry.action.id.raw == "recording.stop" || entry.action.id.raw == "quickInput.clearClipboard";
        EXPECT_EQ(entry.boundSimulatorUDID, unbound ? std::nullopt : std::optional(udidA))
            << entry.action.id.raw.toStdString();
        bound += !unbound;
    }
    EXPECT_GT(bound, 8);
    ASSERT_TRUE(find(entries, "recording.stop"));
    EXPECT_FALSE(find(entries, "recording.start"));
    EXPECT_EQ(find(entries, "recording.stop")->action.availability, CommandAvailability::available());
    EXPECT_EQ(find(entries, "navigation.recording")->action.subtitle, "Recording in progress");
    const CommandEntry* workspace =
        find(entries, "workspace.open:" + CommandCatalog::uuidKey(context.workspaces[0].id));
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->action.subtitle, std::nullopt);
    EXPECT_EQ(workspace->action.title, "Open Workspace — Morning");
}

TEST(CommandCatalogTest, SimulatorSectionListsPresetsAfterClearInTheirOrder)
{
    CommandContext context = bootedContext();
    context.locationPresets = {preset("Home", 1, 2), preset("Office", 3, 4), preset("Gym", 5, 6)};
    const QList<CommandEntry> entries = CommandCatalog::simulatorEntries(context);
    QStringList titles;
    for (const CommandEntry& entry : entries)
        titles << entry.action.title;
    EXPECT_EQ(titles,
              (QStringList{"Take Screenshot", "Start Screen Recording", "Dark Appearance", "Light Appearance",
                           "Clear Location", "Set Location — Home", "Set Location — Office", "Set Location — Gym"}));
    EXPECT_EQ(entries[5].action.id.raw,
              "simulator.location.preset:" + context.locationPresets[0].id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(entries[2].action.aliases, QStringList{"dark"});
    EXPECT_EQ(entries[5].action.subtitle, "iPhone 15");
}

TEST(CommandCatalogTest, AppAndFileSectionsKeepEachAppsEntriesTogether)
{
    CommandContext context = bootedContext();
    context.installedApps = {app("com.example.a", "Alpha"), app("com.example.b", "")};
    EXPECT_EQ(idsOf(CommandCatalog::appEntries(context)),
              (QStringList{"app.launch:com.example.a", "app.terminate:com.example.a", "app.launch:com.example.b",
                           "app.terminate:com.example.b"}));
    const QList<CommandEntry> files = CommandCatalog::fileEntries(context);
    EXPECT_EQ(idsOf(files),
              (QStringList{"files.openSandbox:com.example.a", "files.inspectData:com.example.a",
                           "files.openSandbox:com.example.b", "files.inspectData:com.example.b"}));
    EXPECT_EQ(files[2].action.title, "Open Sandbox — com.example.b"); // an empty name gives way to the id
    EXPECT_EQ(files[3].action.subtitle, "Choose a file in Sandbox to inspect");

    context.isSimulatorBooted = false;
    EXPECT_TRUE(CommandCatalog::appEntries(context).isEmpty());
    EXPECT_TRUE(CommandCatalog::fileEntries(context).isEmpty());
}

TEST(CommandCatalogTest, PushEntriesNeedABootedSimulatorAndAnInstalledApp)
{
    CommandContext context = bootedContext();
    EXPECT_TRUE(PushCommands::entries(context).isEmpty());
    context.pushTargetIsInstalled = true;
    context.selectedApp = app("com.example.notes", "Notes");
    const QList<CommandEntry> entries = PushCommands::entries(context);
    EXPECT_EQ(idsOf(entries),
              (QStringList{"development.push:Basic Alert", "development.push:Badge",
                           "development.push:Silent / Background"}));
    EXPECT_EQ(entries[0].action.subtitle, "Notes");
    EXPECT_EQ(PushCommands::payload(PushCommands::PushTemplate::basicAlert).toUtf8().size(), 123);
    EXPECT_EQ(PushCommands::payload(PushCommands::PushTemplate::badge).toUtf8().size(), 33);
    EXPECT_EQ(PushCommands::payload(PushCommands::PushTemplate::silentBackground).toUtf8().size(), 45);
    context.isSimulatorBooted = false;
    EXPECT_TRUE(PushCommands::entries(context).isEmpty());
}

TEST(CommandCatalogTest, DeepLinksAreListedUnavailableWithoutABootedSimulator)
{
    CommandContext context;
    context.deepLinkFavorites = {{QUuid::createUuid(), "myapp://inbox", std::nullopt},
                                 {QUuid::createUuid(), "myapp://x", QStringLiteral("Inbox")}};
    const QList<CommandEntry> entries = CommandCatalog::deepLinkEntries(context);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].action.title, "Open Deep Link — myapp://inbox");
    EXPECT_EQ(entries[1].action.title, "Open Deep Link — Inbox");
    EXPECT_EQ(entries[1].action.availability, CommandAvailability::unavailable("No booted simulator selected."));
}

TEST(CommandCatalogTest, ResetEntriesOnlyForRemovableUserAppsAndMarkedDestructive)
{
    CommandContext context = bootedContext();
    context.installedApps = {app("com.example.a"), app("com.apple.system", "Maps", SimulatorAppKind::system),
                             app("com.example.locked", "Locked", SimulatorAppKind::user, false),
                             app("com.example.b", "B", SimulatorAppKind::user, true)};
    const QList<CommandEntry> entries = CommandCatalog::resetAppDataEntries(context);
    EXPECT_EQ(idsOf(entries),
              (QStringList{"testing.resetAppData:com.example.a", "testing.resetAppData:com.example.b"}));
    EXPECT_TRUE(entries[0].action.isDestructive);
}

TEST(CommandCatalogTest, ScenarioEntriesAreDestructiveWhenAStepResetsAppData)
{
    CommandContext context;
    context.hasScenariosTool = true;
    context.scenarios = {{QUuid::createUuid(), "Fresh start", true}, {QUuid::createUuid(), "Dark mode", false}};
    const QList<CommandEntry> entries = CommandCatalog::scenarioEntries(context);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].action.isDestructive);
    EXPECT_FALSE(entries[1].action.isDestructive);
    EXPECT_EQ(entries[1].action.title, "Run Scenario — Dark mode");
    EXPECT_EQ(entries[1].action.availability, CommandAvailability::available());
    context.hasScenariosTool = false;
    EXPECT_TRUE(CommandCatalog::scenarioEntries(context).isEmpty());
}

TEST(CommandCatalogTest, QuickInputCopiesThenClearWithTheirWordsAndAliases)
{
    CommandContext context = bootedContext();
    context.quickInput.profileName = "Work";
    const QList<CommandEntry> entries = CommandCatalog::quickInputEntries(context);
    EXPECT_EQ(idsOf(entries), quickInputIds);
    QStringList titles;
    for (const CommandEntry& entry : entries) {
        titles << entry.action.title;
        EXPECT_EQ(entry.action.category, CommandCategory::testing);
        EXPECT_FALSE(entry.action.isDestructive);
    }
    EXPECT_EQ(titles,
              (QStringList{"Copy Email", "Copy Username", "Copy Password", "Copy Phone", "Copy OTP",
                           "Clear Simulator Clipboard"}));
    EXPECT_EQ(entries[0].action.aliases, (QStringList{"quick input", "paste", "clipboard"}));
    EXPECT_EQ(entries[4].action.aliases, (QStringList{"quick input", "paste", "clipboard", "code", "one-time"}));
    EXPECT_EQ(entries[5].action.aliases, (QStringList{"quick input", "pasteboard"}));
    EXPECT_EQ(entries[2].action.symbolName, "key");

    // The profile and the simulator, whichever are known; the clear entry names neither.
    EXPECT_EQ(entries[0].action.subtitle, "Work \u00B7 iPhone 15");
    EXPECT_EQ(entries[5].action.subtitle, std::nullopt);
    context.selectedSimulatorName.reset();
    EXPECT_EQ(CommandCatalog::quickInputEntries(context)[0].action.subtitle, "Work");
    context.quickInput.profileName.reset();
    EXPECT_EQ(CommandCatalog::quickInputEntries(context)[0].action.subtitle, std::nullopt);

    // The clear entry follows whether something copied waits, whatever is selected.
    CommandContext empty;
    EXPECT_EQ(CommandCatalog::quickInputEntries(empty)[5].action.availability,
              CommandAvailability::unavailable("Nothing Quorvel copied is waiting to be cleared"));
    empty.quickInput.canClear = true;
    EXPECT_EQ(CommandCatalog::quickInputEntries(empty)[5].action.availability, CommandAvailability::available());
}

TEST(CommandCatalogTest, ACopyIsRefusedForTheFirstReasonThatApplies)
{
    using Kind = QuickInputFieldKind;
    struct Row {
        const char* name;
        std::function<void(CommandContext&)> arrange;
        Kind kind;
        CommandAvailability expected;
    };
    // Each row starts from simulator A booted and the profile "Work", whose snapshot knows email
    // (available) and phone (not configured).
    const std::vector<Row> rows{
        {"no simulator, profile or not",
         [](CommandContext& c) {
             c = CommandContext{};
             c.quickInput.profileName = "Work";
         },
         Kind::email, CommandAvailability::unavailable("No Simulator selected")},
        {"simulator not booted",
         [](CommandContext& c) {
             c.isSimulatorBooted = false;
             c.selectedSimulatorName.reset();
         },
         Kind::email, CommandAvailability::unavailable("Selected Simulator unavailable")},
        {"no profile", [](CommandContext& c) { c.quickInput.profileName.reset(); }, Kind::email,
         CommandAvailability::unavailable("No Quick Input profile selected")},
        {"the tool's own answer", [](CommandContext&) {}, Kind::phone,
         CommandAvailability::unavailable("No phone configured")},
        {"available", [](CommandContext&) {}, Kind::email, CommandAvailability::available()},
        {"a kind the snapshot leaves out", [](CommandContext&) {}, Kind::otp,
         CommandAvailability::unavailable("No otp field in this profile")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandContext context = bootedContext();
        context.quickInput.profileName = "Work";
        context.quickInput.availability = {{Kind::email, CommandAvailability::available()},
                                           {Kind::phone, CommandAvailability::unavailable("No phone configured")}};
        row.arrange(context);
        const QString id = "quickInput.copy." + rawValue(row.kind);
        const QList<CommandEntry> entries = CommandCatalog::quickInputEntries(context);
        const CommandEntry* entry = find(entries, id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->action.availability, row.expected);
    }
}

TEST(CommandCatalogTest, WorkspaceRefusalsAreWordedForTheUser)
{
    using R = WorkspaceBlockingReason;
    EXPECT_EQ(R::paletteMessage(R{R::AmbiguousSimulator{"iPhone 15", 3}}),
              "3 Simulators match “iPhone 15”. Open the Workspace to choose one.");
    EXPECT_EQ(R::paletteMessage(R{R::ConflictingOperation{"A reset is running."}}), "A reset is running.");
    EXPECT_EQ(R::paletteMessage(R{R::MissingSimulator{}}), "No matching Simulator could be found.");
    EXPECT_EQ(R::paletteMessage(std::nullopt), "This Workspace couldn't be opened.");
}

} // namespace
} // namespace quorvel
