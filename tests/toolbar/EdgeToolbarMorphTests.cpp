/*
 * Drives the toolbar's opening and closing plans on a manual clock, so that each delay and each
 * visible change can be compared exactly. A request either jumps straight to its end state or
 * starts a plan of delayed steps. The rig turns the morph's signals into timestamped text, and
 * tests run the clock's steps one by one or all together. Replaced plans leave their steps in the
 * clock, so several tests run those as well and expect no effect.
 */
#include "ManualScheduler.h"

#include "toolbar/EdgeToolbarMorph.h"

#include "Printers.h"
#include <QString>

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel {
namespace {

using Kind = EdgeToolbarMorph::Kind;
using Phase = EdgeToolbarMorph::Phase;

QString phaseName(Phase phase)
{
    switch (phase) {
    case Phase::collapsed:
        return QStringLiteral("collapsed");
    case Phase::stretching:
        return QStringLiteral("stretching");
    case Phase::splitting:
        return QStringLiteral("splitting");
    case Phase::expanded:
        return QStringLiteral("expanded");
    }
    return {};
}

// A morph on a manual clock that records every visible change as "<ms>:<event>".
struct MorphRig {
    // Declared before the morph because the morph's initializer takes its scheduler; being
    // destroyed in reverse order, the morph also goes first.
    test::ManualScheduler clock;
    EdgeToolbarMorph morph{clock.scheduler()};
    QStringList events;
    // Counts planEnded signals, so a jump, which runs no plan, leaves it unchanged.
    int hostChanges = 0;

    MorphRig()
    {
        QObject::connect(&morph, &EdgeToolbarMorph::visualChanged, [this] { record(phaseName(morph.visual())); });
        QObject::connect(&morph, &EdgeToolbarMorph::hostExpandedChanged,
                         [this] { record(morph.hostExpanded() ? "host+" : "host-"); });
        QObject::connect(&morph, &EdgeToolbarMorph::planEnded, [this] {
            ++hostChanges;
            record("end");
        });
    }

    // Rounds the clock's total time, not each delay: 1/60 s is 16.67 ms and shows as 17, and 0.15
    // s later 166.67 shows as 167.
    void record(const QString& what) { events << QString::number(std::lround(clock.now() * 1000)) + ":" + what; }

    // Puts the morph at rest in the given state of the kind, then forgets what that recorded.
    void settle(Kind kind, bool open)
    {
        // This may jump or start a real plan, depending on what the morph did before. Running the
        // clock dry covers both, and the clearing afterwards lets a test see its own events and
        // delays alone.
        morph.transition(kind, open, true, false);
        clock.runAll();
        events.clear();
        clock.clearDelays();
        hostChanges = 0;
    }
};

// Inherits the rig so that test bodies can use its members directly. GoogleTest builds a fresh
// fixture for each test, so no state carries over.
class MorphFixture : public ::testing::Test, protected MorphRig { };

TEST(EdgeToolbarMorph, TimelinesOfEveryKindAndDirection)
{
    // An opening grows the host at 0 and applies its first phase 1/60 s later. A closing applies
    // its first phase at once and shrinks the host last, together with the end. The final delay of
    // each list leads to "end" and applies no phase: the split closing waits 0.14 and 0.11 to
    // reach collapsed at 250, then 0.21 to end at 460.
    struct Case {
        Kind kind;
        bool open;
        QStringList events;
        std::vector<double> delays;
    };
    const std::vector<Case> cases{
        {Kind::splitIsland,
         true,
         {"0:host+", "17:stretching", "167:splitting", "297:expanded", "637:end"},
         {1.0 / 60, 0.15, 0.13, 0.34}},
        {Kind::splitIsland,
         false,
         {"0:splitting", "140:stretching", "250:collapsed", "460:host-", "460:end"},
         {0.14, 0.11, 0.21}},
        {Kind::dynamicIsland, true, {"0:host+", "17:expanded", "417:end"}, {1.0 / 60, 0.4}},
        {Kind::dynamicIsland, false, {"0:collapsed", "350:host-", "350:end"}, {0.35}},
        {Kind::sidebar, true, {"0:host+", "17:expanded", "277:end"}, {1.0 / 60, 0.26}},
        {Kind::sidebar, false, {"0:collapsed", "270:host-", "270:end"}, {0.27}},
    };
    for (const auto& c : cases) {
        MorphRig rig;
        // The first call after construction jumps, whatever animated says.
        rig.morph.transition(c.kind, !c.open, true, false);
        EXPECT_EQ(rig.clock.pendingCount(), 0u);
        EXPECT_EQ(rig.hostChanges, 0);
        rig.events.clear();

        rig.morph.transition(c.kind, c.open, true, false);
        EXPECT_TRUE(rig.morph.isTransitioning());
        EXPECT_TRUE(rig.morph.hostExpanded()) << "the host keeps its expanded size while a plan runs";
        rig.clock.runAll();

        EXPECT_EQ(rig.events, c.events) << int(c.kind) << " open " << c.open;
        // Must stop the test on a mismatch, as the loop below indexes both lists with one counter.
        ASSERT_EQ(rig.clock.delays().size(), c.delays.size());
        for (std::size_t i = 0; i < c.delays.size(); ++i)
            EXPECT_DOUBLE_EQ(rig.clock.delays()[i], c.delays[i]);
        EXPECT_FALSE(rig.morph.isTransitioning());
        EXPECT_EQ(rig.morph.hostExpanded(), c.open);
        EXPECT_EQ(rig.hostChanges, 1);
    }
}

TEST_F(MorphFixture, RepeatedRequestWhileRunningSchedulesNothing)
{
    settle(Kind::splitIsland, false);
    morph.transition(Kind::splitIsland, true, true, false);
    const auto generation = morph.generation();
    clock.runNext(); // stretching
    // The log of delays grows with each scheduled step, so an unchanged size proves that the
    // repeated request added none, and the equal generation that the running plan was not
    // replaced.
    const std::size_t scheduled = clock.delays().size();
    morph.transition(Kind::splitIsland, true, true, false);
    EXPECT_EQ(clock.delays().size(), scheduled);
    EXPECT_EQ(morph.generation(), generation);
    clock.runAll();
    EXPECT_EQ(events, (QStringList{"0:host+", "17:stretching", "167:splitting", "297:expanded", "637:end"}));
}

TEST_F(MorphFixture, UnanimatedOrReducedMotionJumpsWithoutHostChange)
{
    // The two ways to get a jump: animation switched off, or animation on with reduced motion. In
    // the second pass the morph is still open, so settle first plays a whole closing.
    for (auto [animated, reduce] : {std::pair{false, false}, std::pair{true, true}}) {
        settle(Kind::splitIsland, false);
        morph.transition(Kind::splitIsland, true, animated, reduce);
        EXPECT_EQ(morph.visual(), Phase::expanded);
        EXPECT_TRUE(morph.hostExpanded());
        EXPECT_TRUE(morph.isOpening());
        EXPECT_EQ(clock.pendingCount(), 0u);
        EXPECT_EQ(hostChanges, 0);
    }
}

TEST_F(MorphFixture, KindChangesAndResets)
{
    // A change of kind while open jumps to the new kind's expanded shape.
    settle(Kind::dynamicIsland, true);
    // The request is animated, but no plan between two kinds is run, so nothing is pending and no
    // end is reported.
    morph.transition(Kind::splitIsland, true, true, false);
    EXPECT_EQ(morph.kind(), Kind::splitIsland);
    EXPECT_EQ(morph.visual(), Phase::expanded);
    EXPECT_EQ(clock.pendingCount(), 0u);
    EXPECT_EQ(hostChanges, 0);

    // No kind: a full reset, without host change.
    const auto generation = morph.generation();
    // The open argument is true, yet without a kind the target still ends up closed.
    morph.transition(std::nullopt, true, true, false);
    EXPECT_EQ(morph.generation(), generation + 1);
    EXPECT_FALSE(morph.kind());
    EXPECT_FALSE(morph.hostExpanded());
    EXPECT_EQ(morph.visual(), Phase::collapsed);
    EXPECT_FALSE(morph.targetOpen());
    EXPECT_EQ(hostChanges, 0);

    // Already reset: only the target is forgotten; the generation stays.
    morph.transition(std::nullopt, false, true, false);
    EXPECT_EQ(morph.generation(), generation + 1);
}

// Reversing at 167 ms in splitting skips the closing's own splitting step and applies stretching
// at once. The closing delays follow: 0.11 s to collapsed at 277 and 0.21 s to the end at 487. The
// opening's step due at 297 falls in between and must leave no event.
TEST_F(MorphFixture, ReversalMidwayTakesOverFromCurrentPhase)
{
    settle(Kind::splitIsland, false);
    morph.transition(Kind::splitIsland, true, true, false);
    clock.runNext(); // stretching
    clock.runNext(); // splitting
    ASSERT_EQ(morph.visual(), Phase::splitting);
    events.clear();

    morph.transition(Kind::splitIsland, false, true, false);
    EXPECT_EQ(morph.visual(), Phase::stretching);
    EXPECT_EQ(morph.pending(), (QList<Phase>{Phase::collapsed}));
    EXPECT_TRUE(morph.hostExpanded());
    clock.runAll(); // the opening's stale step runs too, and does nothing
    EXPECT_EQ(events, (QStringList{"167:stretching", "277:collapsed", "487:host-", "487:end"}));
    EXPECT_EQ(hostChanges, 1);
}

TEST_F(MorphFixture, PlansWithNothingToApplyEndOnTheirFirstStep)
{
    // Closing before an opening's first step: nothing lies before collapsed, so it ends at once.
    settle(Kind::splitIsland, false);
    morph.transition(Kind::splitIsland, true, true, false);
    morph.transition(Kind::splitIsland, false, true, false);
    EXPECT_FALSE(morph.hostExpanded());
    EXPECT_EQ(hostChanges, 1);
    clock.runAll();
    EXPECT_EQ(hostChanges, 1) << "the superseded opening step does nothing";

    // Opening while already expanded ends on the first step, 1/60 s later.
    settle(Kind::dynamicIsland, false);
    // Opens without a plan and without a delay, so the delays checked at the end come from the
    // following transition alone.
    morph.jump(true);
    morph.transition(Kind::dynamicIsland, true, true, false);
    EXPECT_EQ(hostChanges, 0);
    clock.runAll();
    EXPECT_EQ(hostChanges, 1);
    EXPECT_EQ(clock.delays(), (std::vector<double>{1.0 / 60}));
}

TEST(EdgeToolbarMorph, AnimationFollowsKindDirectionAndPhase)
{
    test::ManualScheduler clock;
    EdgeToolbarMorph morph{clock.scheduler()};
    EXPECT_FALSE(morph.animation(false)) << "no kind yet";

    morph.transition(Kind::splitIsland, false, true, false);
    morph.transition(Kind::splitIsland, true, true, false);
    // Runs just the first step, which leaves the morph in stretching while it is opening.
    clock.runNext();
    EXPECT_EQ(morph.animation(false), ToolbarAnimation::spring(0.16, 1.0)); // stretching, opening
    clock.runAll();
    EXPECT_EQ(morph.animation(false), ToolbarAnimation::spring(0.34, 0.86)); // expanded, opening
    morph.transition(Kind::splitIsland, false, true, false);
    // A closing applies splitting immediately, so no clock step is needed before reading its
    // spring.
    EXPECT_EQ(morph.animation(false), ToolbarAnimation::spring(0.16, 1.0)); // splitting, closing

    // Passing true to animation yields none for each kind, even though the morph is open and has a
    // spring to offer.
    for (Kind kind : {Kind::sidebar, Kind::dynamicIsland, Kind::splitIsland}) {
        morph.transition(kind, true, false, false);
        EXPECT_FALSE(morph.animation(true));
        EXPECT_TRUE(morph.animation(false));
    }
    morph.transition(Kind::dynamicIsland, true, false, false);
    // The first number equals the last delay of this kind's opening, 0.4 s, just as 0.34 does for
    // the split island.
    EXPECT_EQ(morph.animation(false), ToolbarAnimation::spring(0.4, 0.82));
}

// The clock lives outside the block, so the one scheduled step outlives the morph. No expectation
// follows the run: a step that still used the morph would be undefined behaviour, noticed at best
// as a crash or a sanitizer report.
TEST(EdgeToolbarMorph, StepsOfADestroyedMorphDoNothing)
{
    test::ManualScheduler clock;
    {
        EdgeToolbarMorph morph{clock.scheduler()};
        morph.transition(Kind::splitIsland, false, true, false);
        morph.transition(Kind::splitIsland, true, true, false);
    }
    EXPECT_EQ(clock.pendingCount(), 1u);
    clock.runAll();
}

} // namespace
} // namespace quorvel
