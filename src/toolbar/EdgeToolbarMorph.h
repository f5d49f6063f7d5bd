#pragma once

#include "toolbar/ToolbarAnimation.h"
#include "toolbar/ToolbarScheduler.h"

#include <QList>
#include <QObject>

#include <cstdint>
#include <optional>

namespace quorvel {

// The change of the toolbar's outline between its collapsed and expanded shape, as a plan of timed
// phases. hostExpanded turns true before an opening plan's first step and false only after a
// closing plan's last, so the hosting panel keeps its expanded size for the whole animation.
// Main thread only.
class EdgeToolbarMorph : public QObject {
    Q_OBJECT
public:
    enum class Kind { sidebar, dynamicIsland, splitIsland };
    enum class Phase { collapsed = 0, stretching = 1, splitting = 2, expanded = 3 };
    using Scheduler = ToolbarScheduler;

    explicit EdgeToolbarMorph(Scheduler scheduler = Scheduler::live(), QObject* parent = nullptr);

    Phase visual() const { return m_visual; }
    bool hostExpanded() const { return m_hostExpanded; }
    bool isOpening() const { return m_isOpening; }
    std::optional<Kind> kind() const { return m_kind; }
    std::optional<bool> targetOpen() const { return m_targetOpen; }
    const QList<Phase>& pending() const { return m_pending; }
    std::uint64_t generation() const { return m_generation; }
    bool isTransitioning() const { return m_isTransitioning; }

    // Starts, changes or cancels a plan towards the given end state (open: the expanded shape).
    void transition(std::optional<Kind> kind, bool open, bool animated, bool reduceMotion);
    // Ends any plan at once in the given end state.
    void jump(bool open);
    // Applies the next pending phase and schedules the following step, or ends the plan.
    void advance();
    // The spring for the current step; none under reduced motion or without a kind.
    std::optional<ToolbarAnimation> animation(bool reduceMotion) const;

    static QList<Phase> plan(Kind kind);
    // The wait after a phase has been applied, until the next step.
    static double stepDelay(Kind kind, bool opening, Phase applied);
    static constexpr double firstStepDelay = 1.0 / 60.0;

signals:
    void visualChanged();
    void hostExpandedChanged();
    // A plan has run to its end; the edge panel controller lays its panels out again.
    void planEnded();

private:
    void setVisual(Phase value);
    void setHostExpanded(bool value);
    void scheduleAdvance(double delay);

    Phase m_visual = Phase::collapsed;
    bool m_hostExpanded = false;
    bool m_isOpening = false;
    std::optional<Kind> m_kind;
    std::optional<bool> m_targetOpen;
    QList<Phase> m_pending;
    std::uint64_t m_generation = 0;
    bool m_isTransitioning = false;
    Scheduler m_scheduler;
};

} // namespace quorvel
