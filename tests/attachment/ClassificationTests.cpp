/*
 * Pins down which windows count as attachment targets, then the value types used around that
 * decision. A table of snapshots goes one by one through classifyWindow, and a list test checks
 * that classifyWindows drops rejected windows and keeps the order of the others. The remaining
 * tests cover the flip between top-left and bottom-left coordinates, the raw strings of the target
 * kinds and the equality of attachment states. The window helper's defaults pass the size, layer
 * and alpha rules, so a case changes just the property it examines.
 */
#include "AttachmentTestSupport.h"

#include "attachment/CocoaFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvel {
namespace {

struct ClassificationCase {
    // Becomes the last part of the generated test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    WindowSnapshot snapshot;
    // Empty means that the window is rejected.
    std::optional<AttachmentTargetKind> expected;
};

WindowSnapshot window(QString ownerName, std::optional<QString> bundleID, Rect frame = Rect(0, 0, 400, 300),
                      int layer = 0, double alpha = 1.0)
{
    // Each snapshot is window 7 of process 42 until a test changes it, so a test that must tell
    // windows apart by number has to set windowID itself.
    return {7, 42, std::move(ownerName), std::move(bundleID), frame, layer, alpha, true};
}

class ClassifyWindowTest : public testing::TestWithParam<ClassificationCase> { };

TEST_P(ClassifyWindowTest, RecognisesOnlyDockingWindows)
{
    EXPECT_EQ(classifyWindow(GetParam().snapshot), GetParam().expected);
}

const auto sim = AttachmentTargetKind::simulatorDisplay;
const auto hub = AttachmentTargetKind::deviceHub;

// Limits are tested from both sides: alpha 0.05 passes and 0.0499 fails, 150 by 100 passes while a
// width of 149.9 or a height of 99.9 fails. NaN compares false with everything, so the rule must
// accept on "alpha is at least the limit"; rejecting on "alpha is below it" would let NaN through.
// A bundle identifier outranks the name: "Whatever" with the hub's identifier is a hub, and
// "Simulator" with a foreign one is nothing. The name decides only when there is no identifier.
INSTANTIATE_TEST_SUITE_P(
    Rules, ClassifyWindowTest,
    testing::Values(
        ClassificationCase{"SimulatorByBundle", window("Simulator", simulatorBundleID), sim},
        ClassificationCase{"HubByBundle", window("Whatever", deviceHubBundleID), hub},
        ClassificationCase{"FloatingPanelOfSimulator", window("Simulator", simulatorBundleID, Rect(0, 0, 400, 300), 3),
                           std::nullopt},
        ClassificationCase{"AlphaAtThreshold", window("Simulator", simulatorBundleID, Rect(0, 0, 400, 300), 0, 0.05),
                           sim},
        ClassificationCase{"AlphaBelowThreshold",
                           window("Simulator", simulatorBundleID, Rect(0, 0, 400, 300), 0, 0.0499), std::nullopt},
        ClassificationCase{
            "AlphaNotANumber",
            window("Simulator", simulatorBundleID, Rect(0, 0, 400, 300), 0, std::numeric_limits<double>::quiet_NaN()),
            std::nullopt},
        ClassificationCase{"SmallestSize", window("Simulator", simulatorBundleID, Rect(0, 0, 150, 100)), sim},
        ClassificationCase{"TooNarrow", window("Simulator", simulatorBundleID, Rect(0, 0, 149.9, 300)), std::nullopt},
        ClassificationCase{"TooLow", window("Simulator", simulatorBundleID, Rect(0, 0, 300, 99.9)), std::nullopt},
        ClassificationCase{"NegativeExtentCountsByMagnitude",
                           window("Simulator", simulatorBundleID, Rect(400, 300, -400, -300)), sim},
        ClassificationCase{"KnownNameOtherBundle", window("Simulator", QStringLiteral("com.example.other")),
                           std::nullopt},
        ClassificationCase{"XcodeItselfIsNoTarget", window("Xcode", xcodeBundleID), std::nullopt},
        ClassificationCase{"HubNameWithoutBundle", window("DeviceHub", std::nullopt), hub},
        ClassificationCase{"HubNameWithSpaceWithoutBundle", window("Device Hub", std::nullopt), hub},
        ClassificationCase{"SimulatorNameWithoutBundle", window("Simulator", std::nullopt), sim},
        ClassificationCase{"NamesAreCaseSensitive", window("simulator", std::nullopt), std::nullopt},
        ClassificationCase{"UnknownNameWithoutBundle", window("Finder", std::nullopt), std::nullopt}),
    [](const testing::TestParamInfo<ClassificationCase>& info) { return std::string(info.param.name); });

TEST(ClassifyWindows, KeepsListOrderAndDropsTheRest)
{
    const WindowSnapshot a = window("Simulator", simulatorBundleID);
    WindowSnapshot b = window("Finder", QStringLiteral("com.apple.finder"));
    WindowSnapshot c = window("Device Hub", deviceHubBundleID);
    c.windowID = 9;
    const auto classified = classifyWindows({a, b, c});
    // An assertion that ends the test, because the indexing below needs both elements.
    ASSERT_EQ(classified.size(), 2u);
    EXPECT_EQ(classified[0], (ClassifiedWindow{a, sim}));
    EXPECT_EQ(classified[1], (ClassifiedWindow{c, hub}));
}

// The new y is screen height minus y minus rectangle height: 1117 - 50 - 800 = 267. The same
// formula undoes itself, 1117 - 267 - 800 = 50, so one function serves both directions. Without a
// screen height the rectangle comes back unchanged.
TEST(CocoaFrame, FlipsByThePrimaryScreenHeightBothWays)
{
    const Rect quartz(100, 50, 400, 800);
    const Rect cocoa = cocoaFrame(quartz, 1117.0);
    EXPECT_EQ(cocoa, Rect(100, 267, 400, 800));
    EXPECT_EQ(cocoaFrame(cocoa, 1117.0), quartz);
    EXPECT_EQ(cocoaFrame(quartz, std::nullopt), quartz);
}

TEST(CocoaFrame, QtGlobalRectanglesConvertThroughTheFirstScreen)
{
    const auto height = primaryScreenHeight();
    ASSERT_TRUE(height);
    const QRectF qt(10, 20, 300, 200);
    const Rect cocoa = cocoaFrame(qt);
    EXPECT_EQ(cocoa, Rect(10, *height - 20 - 200, 300, 200));
    EXPECT_EQ(qtGlobalRect(cocoa), qt);
}

TEST(AttachmentTargetKind, RawValuesRoundTripAndRefuseOthers)
{
    for (const auto kind : {hub, sim})
        EXPECT_EQ(attachmentTargetKindFromRawValue(rawValue(kind)), kind);
    // The round trip above would still pass if a string changed in both directions at once, so the
    // exact spellings are checked too.
    EXPECT_EQ(rawValue(hub), "deviceHub");
    EXPECT_EQ(rawValue(sim), "simulatorDisplay");
    EXPECT_EQ(attachmentTargetKindFromRawValue("DeviceHub"), std::nullopt);
    EXPECT_EQ(attachmentTargetKindFromRawValue(""), std::nullopt);
}

TEST(AttachmentState, StartsHiddenWithoutTargetAndComparesFramesAsRectangles)
{
    EXPECT_EQ(AttachmentState(), AttachmentState::hidden(AttachmentHideReason::noTarget));
    const AttachmentTarget target{sim, 1, 2, "Simulator", Rect(0, 0, 10, 10)};
    AttachmentTarget flipped = target;
    flipped.frame = Rect(10, 10, -10, -10); // the same rectangle, written from the other corner
    EXPECT_EQ(AttachmentState::attached(target, AttachmentAttachReason::activeTarget),
              AttachmentState::attached(flipped, AttachmentAttachReason::activeTarget));
    // The reason is part of the equality, even when the target is identical.
    EXPECT_NE(AttachmentState::attached(target, AttachmentAttachReason::activeTarget),
              AttachmentState::attached(target, AttachmentAttachReason::hubFallback));
}

} // namespace
} // namespace quorvel
