/*
 * Measures how much of a window remains visible behind the windows stacked in front of it, in
 * three layers. uncoveredArea works on bare rectangles, visibleFraction first chooses which
 * windows of a front-to-back list count as covers, and makeMeaningfulVisibilityTest turns the
 * share into a yes or no for a classified window. The helpers cover, target and candidate build
 * matching input around one window of 100 by 100.
 */
#include "AttachmentTestSupport.h"

#include "attachment/WindowOcclusion.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

constexpr std::uint32_t targetID = 1;
constexpr std::int32_t targetOwner = 200;
constexpr std::int32_t other = 900;

StackedWindow cover(Rect frame, std::int32_t owner = other, int layer = 0, double alpha = 1.0)
{
    // Numbers start at 100, so a cover never shares a number with another cover or with the
    // target, which is 1.
    static std::uint32_t next = 100;
    return {next++, owner, layer, alpha, frame};
}

StackedWindow target(Rect frame = Rect(0, 0, 100, 100))
{
    return {targetID, targetOwner, 0, 1.0, frame};
}

// Covers are clipped to the target and merged before they are subtracted. In the third case the
// two equal squares and the one inside them take away 2500 once, leaving 7500. In the L shape the
// strips cover 2000 + 2000 - 400 = 3600, leaving 6400.
TEST(UncoveredArea, CountsOverlappingCoversOnce)
{
    const Rect t(0, 0, 100, 100);
    EXPECT_DOUBLE_EQ(uncoveredArea(t, {}), 10000);
    EXPECT_DOUBLE_EQ(uncoveredArea(t, {Rect(0, 0, 50, 100)}), 5000);
    EXPECT_DOUBLE_EQ(uncoveredArea(t, {Rect(0, 0, 50, 50), Rect(0, 0, 50, 50), Rect(25, 25, 25, 25)}), 7500);
    EXPECT_DOUBLE_EQ(uncoveredArea(t, {Rect(-50, -50, 300, 300)}), 0);
    // Covers that only touch the target or lie outside it change nothing.
    EXPECT_DOUBLE_EQ(uncoveredArea(t, {Rect(100, 0, 50, 100), Rect(500, 500, 10, 10)}), 10000);
    // An L-shaped union: two strips overlapping in a corner.
    EXPECT_DOUBLE_EQ(uncoveredArea(t, {Rect(0, 0, 100, 20), Rect(0, 0, 20, 100)}), 80 * 80);
}

struct FractionCase {
    const char* name;
    std::vector<StackedWindow> stacked;
    // Empty means that the target is not in the list, which differs from 0.0, a listed target with
    // nothing visible.
    std::optional<double> expected;
};

class VisibleFractionTest : public testing::TestWithParam<FractionCase> { };

TEST_P(VisibleFractionTest, MeasuresTheShareNotCoveredByWindowsInFront)
{
    const auto fraction = visibleFraction(targetID, GetParam().stacked, {test::ownPID, targetOwner});
    // Must come first and end the test on a mismatch, since expected is dereferenced below.
    ASSERT_EQ(fraction.has_value(), GetParam().expected.has_value());
    if (fraction) {
        EXPECT_DOUBLE_EQ(*fraction, *GetParam().expected);
    }
}

// Only windows listed before the target can cover it. A target without area yields 0 instead of a
// division by zero.
INSTANTIATE_TEST_SUITE_P(
    Covers, VisibleFractionTest,
    testing::Values(
        FractionCase{"EmptyList", {}, std::nullopt},
        FractionCase{"NotInList", {cover(Rect(0, 0, 10, 10))}, std::nullopt},
        FractionCase{"Uncovered", {target()}, 1.0},
        FractionCase{"LeftHalfCovered", {cover(Rect(0, 0, 50, 100)), target()}, 0.5},
        FractionCase{"SameQuarterTwice", {cover(Rect(0, 0, 50, 50)), cover(Rect(0, 0, 50, 50)), target()}, 0.75},
        FractionCase{"WindowsBehindDoNotCover", {target(), cover(Rect(0, 0, 100, 100))}, 1.0},
        FractionCase{"NearlyTransparentDoesNotCover", {cover(Rect(0, 0, 100, 100), other, 0, 0.04), target()}, 1.0},
        FractionCase{"FloatingLayerDoesNotCover", {cover(Rect(0, 0, 100, 100), other, 25), target()}, 1.0},
        FractionCase{"OurOwnPanelDoesNotCover", {cover(Rect(0, 0, 100, 100), test::ownPID), target()}, 1.0},
        FractionCase{"TargetsOwnWindowsDoNotCover", {cover(Rect(0, 0, 100, 100), targetOwner), target()}, 1.0},
        FractionCase{"ZeroWidthTarget", {target(Rect(0, 0, 0, 100))}, 0.0}),
    [](const testing::TestParamInfo<FractionCase>& info) { return std::string(info.param.name); });

ClassifiedWindow candidate()
{
    return {{targetID, targetOwner, "Simulator", simulatorBundleID, Rect(0, 0, 100, 100), 0, 1.0, true},
            AttachmentTargetKind::simulatorDisplay};
}

TEST(MeaningfulVisibility, NeedsATenthOfTheWindow)
{
    const auto test = [](std::vector<StackedWindow> stacked) {
        return makeMeaningfulVisibilityTest([stacked] { return std::optional(stacked); }, 100)(candidate());
    };
    // The limit is inclusive: 9000 of 10000 covered leaves exactly a tenth, while 9010 leaves
    // 0.099 and fails.
    EXPECT_TRUE(test({cover(Rect(0, 0, 90, 100)), target()})); // exactly 90 % covered
    EXPECT_FALSE(test({cover(Rect(0, 0, 90.1, 100)), target()})); // 90.1 % covered
    EXPECT_FALSE(test({target(Rect(0, 0, 0, 100))}));
    EXPECT_FALSE(test({cover(Rect(0, 0, 10, 10))})); // readable list without the window
}

TEST(MeaningfulVisibility, CountsEveryWindowVisibleWhenTheListCannotBeRead)
{
    // An unreadable list counts as visible, the opposite of a readable list that lacks the window.
    EXPECT_TRUE(
        makeMeaningfulVisibilityTest([] { return std::optional<std::vector<StackedWindow>>(); }, 100)(candidate()));
}

TEST(MeaningfulVisibility, ReadsTheStackedListOnceAndOnlyWhenAsked)
{
    int reads = 0;
    const auto read = [&reads] {
        ++reads;
        return std::optional(std::vector{target()});
    };
    {
        // Created and destroyed without a call, to show that building the test reads nothing.
        const VisibilityTest unused = makeMeaningfulVisibilityTest(read, 100);
    }
    EXPECT_EQ(reads, 0);
    const VisibilityTest visible = makeMeaningfulVisibilityTest(read, 100);
    EXPECT_TRUE(visible(candidate()));
    EXPECT_TRUE(visible(candidate()));
    // The second call reuses the first reading, so a test object kept for longer would answer from
    // an old stacking order.
    EXPECT_EQ(reads, 1);
}

} // namespace
} // namespace quorvel
