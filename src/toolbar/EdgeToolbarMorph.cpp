/*
 * Moves an outline between collapsed and expanded through a list of phases, one scheduled call at
 * a time. transition() either does nothing, jumps to the end state or fills the pending list;
 * advance() then applies one phase per call and ends the plan on the call after the last. Starting
 * or cancelling a plan raises a generation number, which turns calls left from an older plan into
 * no-ops.
 */
#include "toolbar/EdgeToolbarMorph.h"

#include "platform/Observed.h"

#include <QPointer>

#include <algorithm>

namespace quorvel {

EdgeToolbarMorph::EdgeToolbarMorph(Scheduler scheduler, QObject* parent)
    : QObject(parent), m_scheduler(std::move(scheduler))
{ }

// Listed in opening order with rising values; transition() walks it backwards to close and
// compares the values to skip phases.
QList<EdgeToolbarMorph::Phase> EdgeToolbarMorph::plan(Kind kind)
{
    if (kind == Kind::splitIsland)
        return {Phase::collapsed, Phase::stretching, Phase::splitting, Phase::expanded};
    return {Phase::collapsed, Phase::expanded};
}

double EdgeToolbarMorph::stepDelay(Kind kind, bool opening, Phase applied)
{
    switch (kind) {
    case Kind::sidebar:
        return opening ? 0.26 : 0.27;
    case Kind::dynamicIsland:
        return opening ? 0.4 : 0.35;
    case Kind::splitIsland:
        if (applied == Phase::stretching)
            return opening ? 0.15 : 0.11;
        if (applied == Phase::splitting)
            return opening ? 0.13 : 0.14;
        return opening ? 0.34 : 0.21;
    }
    return 0;
}

void EdgeToolbarMorph::transition(std::optional<Kind> kind, bool open, bool animated, bool reduceMotion)
{
    if (!kind) {
        if (!m_kind && !m_hostExpanded && m_visual == Phase::collapsed) {
            m_targetOpen.reset();
            return;
        }
        m_kind.reset();
        // Makes a step that is still scheduled do nothing when it fires.
        ++m_generation;
        m_pending.clear();
        m_isTransitioning = false;
        m_isOpening = false;
        setVisual(Phase::collapsed);
        setHostExpanded(false);
        m_targetOpen.reset();
        return;
    }
    if (kind != m_kind) {
        // A change of kind is never animated.
        m_kind = kind;
        m_targetOpen = open;
        jump(open);
        return;
    }
    // A repeated request for the same end lets a running plan go on instead of restarting it.
    if (m_targetOpen == open)
        return;
    m_targetOpen = open;
    if (!animated || reduceMotion) {
        jump(open);
        return;
    }
    ++m_generation;
    m_isTransitioning = true;
    m_isOpening = open;

    const QList<Phase> phases = plan(*m_kind);
    m_pending.clear();
    if (open) {
        for (Phase phase : phases) {
            // Takes only what lies beyond the shown phase, so a plan reversed halfway goes on from
            // there: opening again from splitting leaves just expanded.
            if (phase > m_visual)
                m_pending.append(phase);
        }
        // The host grows first, and the first phase follows after a short wait. Closing needs no
        // such wait and applies its first phase within this call.
        setHostExpanded(true);
        scheduleAdvance(firstStepDelay);
    } else {
        for (auto it = phases.rbegin(); it != phases.rend(); ++it) {
            if (*it < m_visual)
                m_pending.append(*it);
        }
        advance();
    }
}

// Reports the changed values but not planEnded(), which belongs to plans that run through
// advance().
void EdgeToolbarMorph::jump(bool open)
{
    ++m_generation;
    m_pending.clear();
    m_isTransitioning = false;
    m_isOpening = open;
    setVisual(open ? Phase::expanded : Phase::collapsed);
    setHostExpanded(open);
}

void EdgeToolbarMorph::advance()
{
    if (!m_kind)
        return;
    if (!m_pending.isEmpty()) {
        const Phase applied = m_pending.takeFirst();
        setVisual(applied);
        scheduleAdvance(stepDelay(*m_kind, m_isOpening, applied));
        return;
    }
    m_isTransitioning = false;
    // An unset target does not equal false, so the host shrinks only when the plan was a closing
    // one.
    if (m_targetOpen == false)
        setHostExpanded(false);
    emit planEnded();
}

void EdgeToolbarMorph::scheduleAdvance(double delay)
{
    // Scheduled calls are not cancelled but outdated: each carries the number of its plan and runs
    // only if that is still current. The guarded pointer covers a morph destroyed in the meantime.
    const std::uint64_t generation = m_generation;
    QPointer<EdgeToolbarMorph> self(this);
    m_scheduler.schedule(delay, [self, generation] {
        if (self && self->m_generation == generation)
            self->advance();
    });
}

std::optional<ToolbarAnimation> EdgeToolbarMorph::animation(bool reduceMotion) const
{
    if (reduceMotion || !m_kind)
        return std::nullopt;
    const bool opening = m_isOpening;
    switch (*m_kind) {
    case Kind::sidebar:
        return opening ? ToolbarAnimation::spring(0.26, 1.0) : ToolbarAnimation::spring(0.22, 1.0);
    case Kind::dynamicIsland:
        return opening ? ToolbarAnimation::spring(0.4, 0.82) : ToolbarAnimation::spring(0.3, 1.0);
    case Kind::splitIsland:
        // Only here does the spring depend on the phase, so ask for it after the new phase is set;
        // for the other kinds the direction decides.
        switch (m_visual) {
        case Phase::stretching:
            return opening ? ToolbarAnimation::spring(0.16, 1.0) : ToolbarAnimation::spring(0.12, 1.0);
        case Phase::splitting:
            return opening ? ToolbarAnimation::spring(0.14, 1.0) : ToolbarAnimation::spring(0.16, 1.0);
        case Phase::collapsed:
        case Phase::expanded:
            return opening ? ToolbarAnimation::spring(0.34, 0.86) : ToolbarAnimation::spring(0.16, 1.0);
        }
    }
    return std::nullopt;
}

void EdgeToolbarMorph::setVisual(Phase value)
{
    setObserved(this, m_visual, value, &EdgeToolbarMorph::visualChanged);
}

void EdgeToolbarMorph::setHostExpanded(bool value)
{
    setObserved(this, m_hostExpanded, value, &EdgeToolbarMorph::hostExpandedChanged);
}

} // namespace quorvel

#include "moc_EdgeToolbarMorph.cpp"
