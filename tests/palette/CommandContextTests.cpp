/*
 * Puts a test environment into a chosen state, takes a CommandContext from it and checks both its
 * fields and the entries the catalogue builds from it. Order matters in these tests: a context is
 * a snapshot, so a change to the selection, devices, profiles or presets shows only in a context
 * taken afterwards. The catalogue is called with the context alone, so its entries are asked for
 * again with each new one.
 */
#include "PaletteTestSupport.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;

TEST(CommandContextTest, TakesTheSelectedBootedSimulatorAndItsApps)
{
    PaletteEnvironment environment;
    environment.bootAndSelect({"com.example.notes", "com.example.maps"});
    environment.SelectionFixture::selection->selectApp(QStringLiteral("com.example.notes"));
    const CommandContext context = environment.context(EdgeTool::apps);
    EXPECT_EQ(context.selectedSimulatorUDID, udidA);
    EXPECT_EQ(context.selectedSimulatorName, "iPhone 15");
    EXPECT_TRUE(context.isSimulatorBooted);
    EXPECT_EQ(context.selectedBundleIdentifier, "com.example.notes");
    ASSERT_TRUE(context.selectedApp);
    EXPECT_EQ(context.selectedApp->bundleIdentifier, "com.example.notes");
    EXPECT_TRUE(context.pushTargetIsInstalled);
    EXPECT_EQ(context.activeTool, EdgeTool::apps);
    EXPECT_EQ(context.installedApps.size(), 2);
    EXPECT_EQ(context.recording, CommandRecordingAvailability::idle);
    // Each tool there listed its commands as it stood.
    const QStringList ids = idsOf(CommandCatalog::entries(context));
    for (const char* id : {"app.launch:com.example.notes", "files.openSandbox:com.example.notes",
                           "testing.resetAppData:com.example.notes", "simulator.screenshot", "recording.start",
                           "development.push:Badge", "quickInput.copy.email"})
        EXPECT_TRUE(ids.contains(id)) << id;
    const auto copyEmail = [](const CommandContext& c) {
        for (const CommandEntry& entry : CommandCatalog::entries(c))
            if (entry.action.id.raw == "quickInput.copy.email")
                return entry.action;
        // A command that is not listed gives a default-made action, so the helper itself reports
        // nothing; the comparisons after it have to notice.
        return CommandAction{};
    };
    EXPECT_EQ(copyEmail(context).availability, CommandAvailability::unavailable("No Quick Input profile selected"));
    environment.quickInputModel->createProfile();
    // A fresh context is needed here: the one above was taken before the profile existed.
    const CommandAction withProfile = copyEmail(environment.context());
    const QuickInputCommandSnapshot snapshot = environment.quickInputModel->commandSnapshot();
    ASSERT_TRUE(snapshot.profileName);
    EXPECT_EQ(withProfile.subtitle, *snapshot.profileName + " \u00B7 iPhone 15");
    EXPECT_EQ(withProfile.availability, snapshot.availability.value(QuickInputFieldKind::email));

    // Not the first booted device: the selected one.
    environment.SelectionFixture::selection->selectSimulator(udidB);
    EXPECT_EQ(environment.context().selectedSimulatorName, "iPad Air");
}

TEST(CommandContextTest, AShutDownOrMissingSelectionIsNotBooted)
{
    PaletteEnvironment environment;
    environment.bootAndSelect();
    environment.shutDown(udidA);
    environment.refreshDevices();
    CommandContext context = environment.context();
    // The selection outlives the shutdown: the identifier stays udidA while the name and the
    // booted flag are lost, so an identifier alone does not prove a booted device.
    EXPECT_EQ(context.selectedSimulatorUDID, udidA);
    EXPECT_EQ(context.selectedSimulatorName, std::nullopt);
    EXPECT_FALSE(context.isSimulatorBooted);

    environment.SelectionFixture::selection->selectSimulator(std::nullopt);
    context = environment.context();
    EXPECT_EQ(context.selectedSimulatorName, std::nullopt);
    EXPECT_FALSE(context.isSimulatorBooted);
}

TEST(CommandContextTest, IsACopyThatLaterChangesDoNotReach)
{
    PaletteEnvironment environment;
    environment.bootAndSelect();
    const CommandContext context = environment.context();
    // Saved after the context was taken, so the old context must still list no preset and a new
    // one exactly one. The assertion ends the test if saving fails, as the counts would then say
    // nothing about copying.
    ASSERT_TRUE(environment.location->savePreset(std::nullopt, "Home", "52.5", "13.4").has_value());
    const auto presets = [](const CommandContext& c) {
        return std::ranges::count_if(CommandCatalog::entries(c), [](const CommandEntry& entry) {
            return entry.action.id.raw.startsWith("simulator.location.preset:");
        });
    };
    EXPECT_EQ(presets(context), 0);
    EXPECT_EQ(presets(environment.context()), 1);
}

} // namespace
} // namespace quorvel
