/*
 * Runs the panel transition on a clock that moves only when a test steps it, and checks what the
 * transition signals and when. TransitionRig turns the signals into one list of timed strings, so
 * a single comparison covers both order and time. A test begins a kind, advances with runNext() or
 * runAll(), and may clear the list first to isolate the effect of one later call.
 */
#include "ManualScheduler.h"

#include "toolbar/QuickActionPanelTransition.h"

#include "Printers.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel {
namespace {

using TransitionKind = QuickActionPanelTransition::Kind;
using Stage = QuickActionPanelTransition::Stage;

const Rect cell(10, 300, 40, 40);
const Rect islandRect(10, 260, 40, 200);
const Rect panel(60, 100, 320, 500);

// A transition on a manual clock recording stages, shell, content and surface changes as
// "<ms>:<event>".
struct TransitionRig {
    test::ManualScheduler clock;
    // Declared after the clock because its initializer calls clock.scheduler(), and members are
    // built in declaration order.
    QuickActionPanelTransition transition{clock.scheduler()};
    QStringList events;

    TransitionRig()
    {
        QObject::connect(&transition, &QuickActionPanelTransition::stageChanged,
                         [this] { record("stage" + QString::number(int(transition.stage()))); });
        QObject::connect(&transition, &QuickActionPanelTransition::shellVisibleChanged,
                         [this] { record(transition.shellVisible() ? "shell+" : "shell-"); });
        QObject::connect(&transition, &QuickActionPanelTransition::surfaceChanged,
                         [this](bool on) { record(on ? "surface+" : "surface-"); });
        // A trailing ~ marks a change signalled as animated, so "reveal~" and "reveal" are
        // different events.
        QObject::connect(&transition, &QuickActionPanelTransition::contentRevealedChanged, [this](bool animated) {
            record(QString(transition.contentRevealed() ? "reveal" : "hide") + (animated ? "~" : ""));
        });
    }
    // Times are rounded to whole milliseconds: the first step of 1/60 s is 16.67 ms and reads 17.
    void record(const QString& what) { events << QString::number(std::lround(clock.now() * 1000)) + ":" + what; }

    void begin(TransitionKind kind, std::optional<Rect> withIsland = islandRect)
    {
        switch (kind) {
        case TransitionKind::opening:
            transition.beginOpening(EdgeTool::console, cell, withIsland, panel);
            break;
        case TransitionKind::handoff:
            transition.beginHandoff(EdgeTool::console, cell, withIsland, panel);
            break;
        case TransitionKind::closing:
            transition.beginClosing(EdgeTool::console, cell, withIsland, panel);
            break;
        }
    }
};

TEST(QuickActionPanelTransition, TimelinesOfEachKind)
{
    struct Case {
        TransitionKind kind;
        QStringList events;
        std::vector<double> delays;
    };
    // The event times are running sums of the delays: for the opening, 16.67 + 100 + 140 + 100 ms
    // gives 17, 117, 257 and 357. Events that share a time must still come in the listed order.
    const std::vector<Case> cases{
        {TransitionKind::opening,
         {"0:shell+", "0:surface+", "0:hide", "17:stage1", "117:stage2", "257:stage3", "257:reveal~", "257:shell-",
          "357:stage0", "357:surface-"},
         {1.0 / 60, 0.1, 0.14, 0.1}},
        {TransitionKind::handoff,
         {"0:shell+", "0:surface+", "17:stage1", "97:shell-", "177:stage0", "177:surface-"},
         {1.0 / 60, 0.08, 0.08}},
        {TransitionKind::closing,
         {"0:stage3", "0:shell+", "0:surface+", "17:stage2", "117:stage1", "197:stage0", "277:shell-", "277:surface-"},
         {1.0 / 60, 0.1, 0.08, 0.08}},
    };
    for (const auto& c : cases) {
        TransitionRig rig;
        rig.begin(c.kind);
        EXPECT_EQ(rig.transition.kind(), c.kind);
        rig.clock.runAll();
        EXPECT_EQ(rig.events, c.events) << int(c.kind);
        ASSERT_EQ(rig.clock.delays().size(), c.delays.size()) << int(c.kind);
        for (std::size_t i = 0; i < c.delays.size(); ++i)
            EXPECT_DOUBLE_EQ(rig.clock.delays()[i], c.delays[i]);
        // Back to idle.
        EXPECT_FALSE(rig.transition.kind());
        EXPECT_EQ(rig.transition.stage(), Stage::source);
        EXPECT_FALSE(rig.transition.shellVisible());
        EXPECT_TRUE(rig.transition.contentRevealed());
    }
}

TEST(QuickActionPanelTransition, CancelIdleChangesNothing)
{
    TransitionRig rig;
    rig.transition.cancel();
    EXPECT_TRUE(rig.events.isEmpty());
    EXPECT_EQ(rig.transition.generation(), 0u);
}

TEST(QuickActionPanelTransition, CancelDuringOpeningRevealsAtOnceAndDropsSteps)
{
    TransitionRig rig;
    rig.begin(TransitionKind::opening);
    rig.clock.runNext(); // stretched
    rig.events.clear();
    rig.transition.cancel();
    // Everything happens at 17, the time of the cancel, and "reveal" has no ~: the content returns
    // without animation.
    EXPECT_EQ(rig.events, (QStringList{"17:reveal", "17:shell-", "17:stage0", "17:surface-"}));
    rig.clock.runAll();
    EXPECT_EQ(rig.events.size(), 4) << "the steps still scheduled do nothing";
}

TEST(QuickActionPanelTransition, BeginWhileRunningReplacesThePlan)
{
    TransitionRig rig;
    rig.begin(TransitionKind::closing);
    rig.clock.runNext(); // formed
    rig.events.clear();
    rig.begin(TransitionKind::opening);
    // No second surface callback; the stage jumps to the opening's start.
    EXPECT_EQ(rig.events, (QStringList{"17:stage0", "17:hide"}));
    rig.clock.runAll();
    EXPECT_EQ(rig.events.count("17:surface+"), 0);
    // The opening takes 356.67 ms from its start at 16.67, so it ends at 373; steps left from the
    // closing neither add events after that nor move it.
    EXPECT_EQ(rig.events.last(), QStringLiteral("373:surface-"));
}

TEST(QuickActionPanelTransition, ClosingKeepsHiddenContentHiddenUntilItFinishes)
{
    TransitionRig rig;
    rig.begin(TransitionKind::opening);
    rig.clock.runNext(); // stretched, content hidden
    rig.events.clear();
    rig.begin(TransitionKind::closing);
    EXPECT_FALSE(rig.transition.contentRevealed());
    rig.clock.runAll();
    // The closing lasts 276.67 ms from 16.67, hence 293. The filter also proves that content is
    // revealed just once, at the very end.
    EXPECT_EQ(rig.events.filter("reveal"), (QStringList{"293:reveal"})) << rig.events.join(' ').toStdString();
}

TEST(QuickActionPanelTransition, FramesAndAnimations)
{
    TransitionRig rig;
    // Without an island the cell's own rectangle serves as the source island.
    rig.begin(TransitionKind::opening, std::nullopt);
    EXPECT_EQ(rig.transition.sourceIsland(), cell);
    EXPECT_EQ(rig.transition.sourceFrame(), cell);
    EXPECT_EQ(rig.transition.panelFrame(), panel);
    EXPECT_EQ(rig.transition.sourceTool(), EdgeTool::console);

    struct Case {
        int steps;
        std::optional<ToolbarAnimation> animation;
    };
    // Each entry runs one more step before it reads the animation, so the entries describe the
    // opening after its first, second and third step.
    for (const auto& c : {Case{1, ToolbarAnimation::easeOut(0.1)}, Case{1, ToolbarAnimation::spring(0.16, 0.92)},
                          Case{1, ToolbarAnimation::easeOut(0.1)}}) {
        for (int i = 0; i < c.steps; ++i)
            rig.clock.runNext();
        ASSERT_TRUE(rig.transition.animation(false));
        EXPECT_EQ(rig.transition.animation(false)->curve, c.animation->curve);
        EXPECT_NEAR(rig.transition.animation(false)->duration, c.animation->duration, 1e-12);
        EXPECT_FALSE(rig.transition.animation(true)) << "reduce motion";
    }
    rig.begin(TransitionKind::closing);
    // Read before the clock moves: the closing has replaced the unfinished opening and already
    // reports its first animation.
    EXPECT_EQ(rig.transition.animation(false), ToolbarAnimation::easeIn(0.08));
    rig.transition.cancel();
    EXPECT_FALSE(rig.transition.animation(false)) << "idle";
}

} // namespace
} // namespace quorvel
