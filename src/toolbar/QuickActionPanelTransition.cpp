/*
 * Runs the stages of the panel morph as a small state machine driven by the scheduler. A begin
 * call stores the frames, sets the first stage and shows the shell; advance then takes one stage
 * at a time from a plan and schedules itself again until the plan is empty, when finish or
 * finishHandoff ends the run. Starting or cancelling a run raises the generation, and scheduled
 * steps that carry an older number do nothing.
 */
#include "toolbar/QuickActionPanelTransition.h"

#include "platform/Observed.h"

#include <QPointer>

namespace quorvel {

QuickActionPanelTransition::QuickActionPanelTransition(ToolbarScheduler scheduler, QObject* parent)
    : QObject(parent), m_scheduler(std::move(scheduler))
{ }

// One table gives both the wait before the next step and the length passed to the animation, which
// keeps them in step. An opening takes 1/60 + 0.1 + 0.14 + 0.1, about 0.36 seconds, before finish.
double QuickActionPanelTransition::holdTime(Kind kind, Stage stage)
{
    switch (kind) {
    case Kind::opening:
        return stage == Stage::formed ? 0.14 : 0.1;
    case Kind::handoff:
        return 0.08;
    case Kind::closing:
        return stage == Stage::formed ? 0.1 : 0.08;
    }
    return 0;
}

void QuickActionPanelTransition::beginOpening(EdgeTool tool, Rect sourceFrame, std::optional<Rect> sourceIsland,
                                              Rect panelFrame)
{
    begin(Kind::opening, tool, sourceFrame, sourceIsland, panelFrame);
}

void QuickActionPanelTransition::beginHandoff(EdgeTool tool, Rect sourceFrame, std::optional<Rect> sourceIsland,
                                              Rect panelFrame)
{
    begin(Kind::handoff, tool, sourceFrame, sourceIsland, panelFrame);
}

void QuickActionPanelTransition::beginClosing(EdgeTool tool, Rect sourceFrame, std::optional<Rect> sourceIsland,
                                              Rect panelFrame)
{
    begin(Kind::closing, tool, sourceFrame, sourceIsland, panelFrame);
}

void QuickActionPanelTransition::begin(Kind kind, EdgeTool tool, Rect sourceFrame, std::optional<Rect> sourceIsland,
                                       Rect panelFrame)
{
    // Raised before anything else, so that pending steps of a run being replaced no longer match.
    const std::uint64_t generation = ++m_generation;
    const std::optional<Kind> previous = m_kind;
    m_kind = kind;
    m_sourceTool = tool;
    setSourceFrame(sourceFrame);
    setSourceIsland(sourceIsland.value_or(sourceFrame));
    setPanelFrame(panelFrame);
    // A closing starts at the panel end and walks back to the cell; the other two start at the
    // cell.
    setStage(kind == Kind::closing ? Stage::settled : Stage::source);
    setShellVisible(true);
    // Replacing a running transition leaves the surface shown, so the signal goes out just when
    // starting from idle, to pair with the one in finish.
    if (!previous)
        emit surfaceChanged(true);

    switch (kind) {
    case Kind::opening:
        // Hides the real content while the shell grows; advance reveals it at the settled stage.
        setContentRevealed(false, false);
        scheduleAdvance(firstStepDelay, generation, {Stage::stretched, Stage::formed, Stage::settled},
                        Completion::finish);
        break;
    case Kind::handoff:
        setContentRevealed(true, false);
        scheduleAdvance(firstStepDelay, generation, {Stage::stretched}, Completion::finishHandoff);
        break;
    case Kind::closing:
        // The reveal flag is left as found, so a closing that interrupts an opening before it
        // settles keeps the content hidden until finish.
        scheduleAdvance(firstStepDelay, generation, {Stage::formed, Stage::stretched, Stage::source},
                        Completion::finish);
        break;
    }
}

void QuickActionPanelTransition::scheduleAdvance(double delay, std::uint64_t generation, QList<Stage> plan,
                                                 Completion completion)
{
    QPointer<QuickActionPanelTransition> self(this);
    m_scheduler.schedule(delay, [self, generation, plan = std::move(plan), completion] {
        if (self)
            self->advance(generation, plan, completion);
    });
}

void QuickActionPanelTransition::advance(std::uint64_t generation, QList<Stage> plan, Completion completion)
{
    // finish clears the kind without raising the generation, so both are tested; the code below
    // dereferences m_kind.
    if (generation != m_generation || !m_kind)
        return;
    if (plan.isEmpty()) {
        if (completion == Completion::finish)
            finish();
        else
            finishHandoff();
        return;
    }
    const Stage stage = plan.takeFirst();
    setStage(stage);
    // The real content takes over from the shell here, one hold before finish. A closing also has
    // the settled stage, but sets it in begin and not through its plan.
    if (*m_kind == Kind::opening && stage == Stage::settled) {
        setContentRevealed(true, true);
        setShellVisible(false);
    }
    // An empty plan is scheduled too, so that the last stage gets its hold before completion.
    scheduleAdvance(holdTime(*m_kind, stage), generation, std::move(plan), completion);
}

void QuickActionPanelTransition::finish()
{
    const bool wasRunning = m_kind.has_value();
    setContentRevealed(true, false);
    // Cleared before the shell and stage are reset, so a listener that asks animation() during
    // those signals gets none and the return to the source stage is not animated.
    m_kind.reset();
    setShellVisible(false);
    setStage(Stage::source);
    if (wasRunning)
        emit surfaceChanged(false);
}

// Hides the shell but keeps the kind set for another 0.08 seconds, which delays
// surfaceChanged(false). A begin or cancel in that time voids the scheduled finish.
void QuickActionPanelTransition::finishHandoff()
{
    setShellVisible(false);
    const std::uint64_t generation = m_generation;
    QPointer<QuickActionPanelTransition> self(this);
    m_scheduler.schedule(handoffFinishDelay, [self, generation] {
        if (self && self->m_generation == generation)
            self->finish();
    });
}

void QuickActionPanelTransition::cancel()
{
    // Idle with the content shown is already the resting state, so there is nothing to undo or
    // signal.
    if (!m_kind && m_contentRevealed)
        return;
    ++m_generation;
    finish();
}

std::optional<ToolbarAnimation> QuickActionPanelTransition::animation(bool reduceMotion) const
{
    if (reduceMotion || !m_kind)
        return std::nullopt;
    const double hold = holdTime(*m_kind, m_stage);
    switch (*m_kind) {
    case Kind::opening:
        // The spring gets 0.14 + 0.02 = 0.16 here, slightly more than the stage's hold.
        if (m_stage == Stage::formed)
            return ToolbarAnimation::spring(hold + 0.02, 0.92);
        return ToolbarAnimation::easeOut(hold);
    case Kind::handoff:
        return ToolbarAnimation::easeOut(hold);
    case Kind::closing:
        return ToolbarAnimation::easeIn(hold);
    }
    return std::nullopt;
}

void QuickActionPanelTransition::setContentRevealed(bool revealed, bool animated)
{
    // The finish after an opening asks for an unanimated reveal, but the content was already
    // revealed at the settled stage, so no second signal follows the animated one.
    if (m_contentRevealed == revealed)
        return;
    m_contentRevealed = revealed;
    emit contentRevealedChanged(animated);
}

void QuickActionPanelTransition::setStage(Stage value)
{
    setObserved(this, m_stage, value, &QuickActionPanelTransition::stageChanged);
}

void QuickActionPanelTransition::setShellVisible(bool value)
{
    setObserved(this, m_shellVisible, value, &QuickActionPanelTransition::shellVisibleChanged);
}

void QuickActionPanelTransition::setSourceFrame(Rect value)
{
    setObserved(this, m_sourceFrame, value, &QuickActionPanelTransition::sourceFrameChanged);
}

void QuickActionPanelTransition::setSourceIsland(Rect value)
{
    setObserved(this, m_sourceIsland, value, &QuickActionPanelTransition::sourceIslandChanged);
}

void QuickActionPanelTransition::setPanelFrame(Rect value)
{
    setObserved(this, m_panelFrame, value, &QuickActionPanelTransition::panelFrameChanged);
}

} // namespace quorvel

#include "moc_QuickActionPanelTransition.cpp"
