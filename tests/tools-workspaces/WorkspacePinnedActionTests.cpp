/*
 * Checks how pinned command ids become titles and reasons for not being available. A table runs
 * the two functions that work without a catalogue, first with an empty context and then with a
 * booted, named simulator. The last test passes ids and catalogue entries together: a pin with an
 * entry takes its title and availability from it, and one without falls back to what its id and
 * the context yield.
 */
#include "tools/workspaces/WorkspacePinnedAction.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

// Passing no name gives a state that the table does not cover: booted, but with nothing to call
// the simulator.
CommandContext bootedOn(std::optional<QString> name)
{
    CommandContext context;
    context.isSimulatorBooted = true;
    context.selectedSimulatorName = std::move(name);
    return context;
}

struct PinCase {
    const char* name;
    // The text before the first colon picks the kind of command and all the rest is its entity, so
    // "files.inspectData:a:b" has the entity "a:b".
    QString raw;
    QString title;
    QString reasonNotBooted; // nothing selected
    QString reasonBooted; // a booted "iPhone 15" selected
};

class PinnedIDs : public ::testing::TestWithParam<PinCase> { };

TEST_P(PinnedIDs, TitleAndReasonFromTheIdAlone)
{
    const PinCase& c = GetParam();
    EXPECT_EQ(WorkspacePinnedAction::fallbackTitle(c.raw), c.title);
    EXPECT_EQ(WorkspacePinnedAction::missingReason(c.raw, CommandContext{}), c.reasonNotBooted);
    EXPECT_EQ(WorkspacePinnedAction::missingReason(c.raw, bootedOn("iPhone 15")), c.reasonBooted);
}

const QString selectBooted = QStringLiteral("Select a booted Simulator.");
// Contains the name that the parameterised test passes to bootedOn(); the two have to change
// together.
const QString notInstalledNote = QStringLiteral("Not installed on iPhone 15.");
const QString gone = QStringLiteral("No longer exists.");
const QString general = QStringLiteral("Not available right now.");

// App commands ask for a booted simulator first and report a missing app only once there is one.
// Commands for deleted items give the same reason in both contexts, as booting would not bring the
// item back. An id that is not recognised, or has nothing after its colon, is its own title:
// "app.launch:" stays "app.launch:", yet still gets the reasons of an app command.
INSTANTIATE_TEST_SUITE_P(
    Ids, PinnedIDs,
    ::testing::Values(
        PinCase{"launch", "app.launch:com.example.Shop", "Launch com.example.Shop", selectBooted, notInstalledNote},
        PinCase{"terminate", "app.terminate:com.example.Shop", "Terminate com.example.Shop", selectBooted,
                notInstalledNote},
        PinCase{"sandbox", "files.openSandbox:com.example.Shop", "Open Sandbox \u2014 com.example.Shop", selectBooted,
                notInstalledNote},
        PinCase{"inspect", "files.inspectData:a:b", "Inspect Data \u2014 a:b", selectBooted, notInstalledNote},
        PinCase{"reset", "testing.resetAppData:com.example.Shop", "Reset App Data \u2014 com.example.Shop",
                selectBooted, notInstalledNote},
        PinCase{"push", "development.push:basicAlert", "Send Push \u2014 basicAlert", selectBooted,
                "The push target app isn't installed."},
        PinCase{"deepLink", "development.deepLink:ABC", "Open Deep Link \u2014 deleted favorite", gone, gone},
        PinCase{"preset", "simulator.location.preset:ABC", "Set Location \u2014 deleted preset", gone, gone},
        PinCase{"scenario", "testing.scenario.run:ABC", "Run Scenario \u2014 deleted scenario", gone, gone},
        PinCase{"workspace", "workspace.open:ABC", "Open Workspace \u2014 deleted Workspace", gone, gone},
        PinCase{"otherWithEntity", "future.thing:x", "future.thing:x", general, general},
        PinCase{"launchWithoutEntity", "app.launch:", "app.launch:", selectBooted, notInstalledNote},
        PinCase{"screenshot", "simulator.screenshot", "Take Screenshot", general, general},
        PinCase{"recordingStart", "recording.start", "Start Screen Recording", general, general},
        PinCase{"recordingStop", "recording.stop", "Stop Screen Recording", general, general},
        PinCase{"clearLocation", "simulator.location.clear", "Clear Location", general, general},
        PinCase{"navigation", "navigation.appData", "Open App Data & Reset", general, general},
        PinCase{"navigationUnknown", "navigation.Console", "navigation.Console", general, general},
        PinCase{"dark", "simulator.appearance.dark", "Dark Appearance", general, general},
        PinCase{"sepia", "simulator.appearance.sepia", "simulator.appearance.sepia", general, general},
        PinCase{"empty", "", "", general, general}),
    [](const ::testing::TestParamInfo<PinCase>& info) { return std::string(info.param.name); });

TEST(PinnedIDs, BootedButNamelessSimulatorAsksForABootedOne)
{
    // "Not installed on" needs a name to end with, so without one the reason is the same as with
    // nothing booted.
    EXPECT_EQ(WorkspacePinnedAction::missingReason("app.launch:x", bootedOn(std::nullopt)), selectBooted);
}

// Leaving out the availability makes a command that can run, as the screenshot pin below shows.
CommandEntry entry(const QString& id, const QString& title, CommandAvailability availability = {})
{
    CommandEntry made;
    made.action.id = {id};
    made.action.title = title;
    made.action.availability = availability;
    return made;
}

TEST(WorkspacePinnedActions, MatchTheCatalogueInPinnedOrder)
{
    // Two entries share the screenshot id to show that the first one in the catalogue wins.
    const QList<CommandEntry> entries{
        entry("simulator.screenshot", "Take Screenshot"),
        entry("recording.stop", "Stop Screen Recording", CommandAvailability::unavailable("Nothing is recording.")),
        entry("simulator.screenshot", "Second of the same id"),
    };
    // Covers an unavailable command, an available one, an id without an entry, and a repeat of the
    // second.
    const QList<CommandActionID> ids{
        {"recording.stop"}, {"simulator.screenshot"}, {"app.launch:x"}, {"simulator.screenshot"}};
    const QList<WorkspacePinnedAction> pins = WorkspacePinnedAction::catalog(ids, entries, CommandContext{});
    // One pin comes out for each id, in the order of the ids: the repeat is not dropped, nor is
    // the id without an entry.
    ASSERT_EQ(pins.size(), 4);

    // Being in the catalogue is not enough to run: the entry's own reason is passed on and blocks
    // the pin.
    EXPECT_TRUE(pins[0].entry);
    EXPECT_EQ(pins[0].unavailableReason, QStringLiteral("Nothing is recording."));
    EXPECT_FALSE(pins[0].canRun());

    EXPECT_EQ(pins[1].title, QStringLiteral("Take Screenshot"));
    EXPECT_FALSE(pins[1].unavailableReason);
    EXPECT_TRUE(pins[1].canRun());
    EXPECT_EQ(pins[3].title, QStringLiteral("Take Screenshot"));

    // No entry matches "app.launch:x", so the title comes from the id, and the empty context, with
    // nothing booted, decides the reason.
    EXPECT_FALSE(pins[2].entry);
    EXPECT_EQ(pins[2].title, QStringLiteral("Launch x"));
    EXPECT_EQ(pins[2].unavailableReason, selectBooted);
}

} // namespace
} // namespace quorvel::test
