/*
 * Checks how the detector finds a Device Hub shown inside an Xcode window, and how it picks the
 * window of a process nearest to a given frame. The detector reaches the system through callbacks,
 * one listing processes for a bundle identifier and one listing the windows of a process.
 * ScriptedApplications answers both from plain members that a test fills in first.
 */
#include "AttachmentTestSupport.h"

#include "attachment/DeviceHubDetector.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvel {
namespace {

using Info = DeviceHubDetector::AXWindowInfo;

struct ScriptedApplications {
    std::vector<std::int32_t> xcodes;
    // A process without an entry and an entry holding nullopt give the detector the same answer,
    // "cannot be read". An empty vector would instead be a readable list with no windows.
    std::map<std::int32_t, std::optional<std::vector<Info>>> windows;
    std::vector<QString> askedFor;

    // The callbacks capture this, so the script must outlive the detector and must not be moved
    // while the detector is in use.
    DeviceHubDetector detector()
    {
        return DeviceHubDetector(
            [this](const QString& bundleID) {
                askedFor.push_back(bundleID);
                return xcodes;
            },
            [this](std::int32_t pid) { return windows.count(pid) ? windows.at(pid) : std::nullopt; }, test::flip);
    }
};

struct TitleCase {
    const char* title;
    bool isHub;
};

class DeviceHubTitleTest : public testing::TestWithParam<TitleCase> { };

TEST_P(DeviceHubTitleTest, RecognisesTheHubByItsTitle)
{
    ScriptedApplications apps;
    apps.xcodes = {400};
    apps.windows[400] = std::vector{Info{5, QString::fromUtf8(GetParam().title), Rect(10, 20, 800, 600)}};
    const auto target = apps.detector().embeddedHubTarget();
    EXPECT_EQ(target.has_value(), GetParam().isHub);
    // One query, for Xcode alone, whether or not the title matches.
    EXPECT_EQ(apps.askedFor, (std::vector<QString>{"com.apple.dt.Xcode"}));
}

// "Device Hub" may stand anywhere in the title and in any case, but the space is required. This is
// stricter than the owner name rule of classifyWindow, which also accepts "DeviceHub".
INSTANTIATE_TEST_SUITE_P(Titles, DeviceHubTitleTest,
                         testing::Values(TitleCase{"Devices and Simulators", false},
                                         TitleCase{"Device Hub — iPhone 15", true},
                                         TitleCase{"DEVICE HUB — IPHONE 15", true},
                                         TitleCase{"MyApp — Device Hub", true}, TitleCase{"DeviceHub", false},
                                         TitleCase{"", false}));

TEST(DeviceHubDetector, BuildsTheEmbeddedTargetInTheMacSpace)
{
    ScriptedApplications apps;
    apps.xcodes = {400};
    apps.windows[400] = std::vector{Info{5, "Device Hub", Rect(10, 20, 800, 600)}};
    // The target carries 0 rather than the element number 5, and its frame is already flipped.
    EXPECT_EQ(apps.detector().embeddedHubTarget(),
              (AttachmentTarget{AttachmentTargetKind::deviceHub, 400, 0, "Xcode", test::flip(Rect(10, 20, 800, 600))}));
}

TEST(DeviceHubDetector, SkipsWindowsWithoutFrameAndApplicationsWithoutWindows)
{
    ScriptedApplications apps;
    apps.xcodes = {401, 402, 403};
    apps.windows[401] = std::nullopt; // its windows cannot be read
    // A missing frame or title skips that window only, and the search goes on to the third one.
    // Process 403 would match too, but 402 comes first in the list.
    apps.windows[402] = std::vector{Info{1, "Device Hub", std::nullopt}, Info{2, std::nullopt, Rect(0, 0, 500, 500)},
                                    Info{3, "Device Hub — iPad", Rect(50, 60, 700, 500)}};
    apps.windows[403] = std::vector{Info{4, "Device Hub", Rect(0, 0, 900, 900)}};
    const auto target = apps.detector().embeddedHubTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->ownerPID, 402);
    EXPECT_EQ(target->frame, test::flip(Rect(50, 60, 700, 500)));
}

TEST(DeviceHubDetector, NothingWithoutXcode)
{
    ScriptedApplications apps;
    EXPECT_FALSE(apps.detector().embeddedHubTarget());
}

TEST(DeviceHubDetector, NearestWindowByOriginWithTheEarlierOneOnATie)
{
    ScriptedApplications apps;
    apps.windows[200] = std::vector{Info{1, "no frame", std::nullopt}, Info{2, "a", Rect(110, 100, 10, 10)},
                                    Info{3, "b", Rect(90, 100, 900, 900)}, Info{4, "c", Rect(300, 300, 400, 800)}};
    const DeviceHubDetector detector = apps.detector();
    // Windows 2 and 3 both start 10 points away, so the earlier one wins. Size plays no part:
    // window 4 has exactly the wanted 400 by 800 but starts 200 points off on each axis.
    EXPECT_EQ(detector.window(200, Rect(100, 100, 400, 800))->element, 2u);
    EXPECT_EQ(detector.window(200, Rect(290, 310, 1, 1))->element, 4u);
    EXPECT_FALSE(detector.window(999, Rect(0, 0, 1, 1)));
    apps.windows[201] = std::vector{Info{1, "no frame", std::nullopt}};
    EXPECT_FALSE(apps.detector().window(201, Rect(0, 0, 1, 1)));
}

} // namespace
} // namespace quorvel
