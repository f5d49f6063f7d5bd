/*
 * Feeds timed frame readings to the geometry follower, and altered window descriptions to the
 * reader that produces such readings. The follower reports whether a frame is new, unchanged or
 * lost, and switches between tracking and idle as the window moves or rests. The reader yields a
 * frame only for a window that is on screen and still belongs to the expected process.
 */
#include "AttachmentTestSupport.h"

#include "attachment/AttachmentGeometryFollower.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using Follower = AttachmentGeometryFollower;
const Rect A(100, 100, 400, 800);
const Rect B(120, 100, 400, 800);

// One call of observe: its two inputs, the outcome it must return and the mode it must leave
// behind. The steps share one follower, so their order matters.
struct Step {
    std::optional<Rect> reading;
    double time;
    Follower::Outcome outcome;
    Follower::Mode mode;
};

TEST(AttachmentGeometryFollower, FollowsABurstAndSettlesAfterAStillPeriod)
{
    const auto idle = Follower::Mode::idle;
    const auto tracking = Follower::Mode::tracking;
    // Times are binary fractions so that the differences are exact.
    const std::vector<Step> steps{
        {A, 1.0, Follower::Apply{A}, tracking}, // no last frame: always applied
        {A, 1.0625, Follower::Unchanged{}, tracking}, {B, 1.125, Follower::Apply{B}, tracking},
        {B, 1.25, Follower::Unchanged{}, tracking},   {B, 1.375, Follower::Unchanged{}, tracking}, // 0.25 s still
        {B, 1.4375, Follower::Unchanged{}, idle}, // 0.3125 s still
        {B, 1.5, Follower::Unchanged{}, idle},        {std::nullopt, 1.5625, Follower::Lost{}, idle},
        {B, 1.625, Follower::Unchanged{}, idle}, // the last frame survives a loss
        {A, 1.6875, Follower::Apply{A}, tracking}, // a new burst
        {std::nullopt, 1.75, Follower::Lost{}, idle},
    };
    Follower follower;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(follower.observe(steps[i].reading, steps[i].time), steps[i].outcome);
        EXPECT_EQ(follower.mode, steps[i].mode);
    }
    // The loss at 1.75 ends the tracking but leaves the last frame and the time of its change as
    // they were at 1.6875.
    EXPECT_EQ(follower.lastFrame, A);
    EXPECT_DOUBLE_EQ(follower.lastChange, 1.6875);
}

TEST(CGWindowGeometryReader, LosesWindowsThatAreGoneHiddenOrReused)
{
    std::optional<WindowListEntry> description;
    // Captured by reference, so each change to description below shows in the next reading.
    const CGWindowGeometryReader reader([&description](std::uint32_t) { return description; });
    WindowListEntry shown;
    shown.windowNumber = 5;
    shown.ownerPID = 200;
    shown.bounds = A;
    shown.isOnScreen = true;

    description = shown;
    EXPECT_EQ(reader.geometry(5, 200), A);
    EXPECT_FALSE(reader.geometry(5, 201)); // the number now belongs to another process

    description->isOnScreen = false; // minimised
    EXPECT_FALSE(reader.geometry(5, 200));
    // An unknown on-screen state counts as off screen.
    description->isOnScreen.reset();
    EXPECT_FALSE(reader.geometry(5, 200));

    // Restored before each removal, so that one missing field alone causes the loss.
    description = shown;
    description->bounds.reset();
    EXPECT_FALSE(reader.geometry(5, 200));
    description = shown;
    description->ownerPID.reset();
    EXPECT_FALSE(reader.geometry(5, 200));
    description.reset(); // closed
    EXPECT_FALSE(reader.geometry(5, 200));
}

} // namespace
} // namespace quorvel
