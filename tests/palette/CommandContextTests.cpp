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
    EXPECT_TRUE(context.hasAppsTool && context.hasAppDataTool && context.hasScreenshotTool && context.hasRecordingTool);
    EXPECT_FALSE(context.hasScenariosTool || context.hasWorkspacesTool);
    EXPECT_EQ(context.quickInput, QuickInputCommandSnapshot::empty());
    environment.quickInputModel->createProfile();
    EXPECT_EQ(environment.context().quickInput, environment.quickInputModel->commandSnapshot());
    EXPECT_TRUE(environment.context().quickInput.profileName);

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
    ASSERT_TRUE(environment.location->savePreset(std::nullopt, "Home", "52.5", "13.4").has_value());
    EXPECT_TRUE(context.locationPresets.isEmpty());
    EXPECT_EQ(environment.context().locationPresets.size(), 1);
}

} // namespace
} // namespace quorvel
