// The Quick Actions rules of EdgeToolbarState: drop verdicts, cell counts, clicks and the removal
// of a pinned tool by dragging its cell out of the island.

#include "toolbar/EdgeToolbarState.h"

#include "toolbar/QuickActionTools.h"
#include "toolbar/ToolPanelOpening.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {
// More pinned tools than this count as full: the last cell is the one being added.
constexpr qsizetype pinLimit = quickActionToolsLimit - 1;
} // namespace

EdgeToolbarState::QuickActionDropVerdict EdgeToolbarState::dropVerdict(EdgeTool tool) const
{
    // Tested before the limit, so a tool that is already pinned reports duplicate even when the
    // list is full.
    if (m_quickActions.contains(tool))
        return QuickActionDropVerdict::duplicate;
    if (m_quickActions.size() > pinLimit)
        return QuickActionDropVerdict::full;
    return QuickActionDropVerdict::accept;
}

bool EdgeToolbarState::showsAddQuickActionCell() const
{
    // The add cell needs a free place both in the list and in the island: with four pinned tools
    // and a capacity of 4 it stays away.
    return m_morph.hostExpanded() && m_quickActions.size() <= pinLimit && m_quickActions.size() < m_quickActionCapacity;
}

int EdgeToolbarState::displayedQuickActionCount() const
{
    const int wanted = int(m_quickActions.size()) + (showsAddQuickActionCell() ? 1 : 0);
    const int count = std::min(m_quickActionCapacity, wanted);
    // A held count can only raise the result. With a capacity of 4 and three pinned tools, an
    // expanded island shows four cells, the add cell included; a held count of 5 makes it five.
    return m_heldQuickActionCount ? std::max(count, *m_heldQuickActionCount) : count;
}

bool EdgeToolbarState::dropPreviewShown() const
{
    return showsAddQuickActionCell() && m_toolDragIsOverToolbar && m_draggedTool
        && dropVerdict(*m_draggedTool) == QuickActionDropVerdict::accept;
}

int EdgeToolbarState::quickActionSlotCount() const
{
    // The preview requires fewer pinned tools than the capacity, so its extra slot never pushes
    // the count past the capacity. Only the pinned tools themselves can do that.
    return int(m_quickActions.size()) + (dropPreviewShown() ? 1 : 0);
}

bool EdgeToolbarState::showsQuickActionOverflow() const
{
    return m_morph.hostExpanded() && m_quickActions.size() <= pinLimit
        && m_quickActionCapacity < quickActionSlotCount();
}

// With a capacity of 4 and five pinned tools this returns the first three and leaves the fourth
// cell to the overflow entry. With a capacity of 1 it returns none.
QList<EdgeTool> EdgeToolbarState::displayedQuickActions() const
{
    // The last cell carries the overflow entry of the remaining tools.
    if (m_quickActionCapacity < quickActionSlotCount())
        return m_quickActions.first(std::max(0, m_quickActionCapacity - 1));
    return m_quickActions;
}

std::optional<int> EdgeToolbarState::quickActionCellIndex(EdgeTool tool) const
{
    // The search covers the displayed tools only, so a pinned tool behind the overflow entry has
    // no cell index.
    const qsizetype index = displayedQuickActions().indexOf(tool);
    if (index < 0)
        return std::nullopt;
    // The drop hint takes the first row while it shows.
    return int(index) + (dropPreviewShown() ? 1 : 0);
}

QList<EdgeTool> EdgeToolbarState::addableQuickActionTools() const
{
    QList<EdgeTool> tools;
    for (EdgeTool tool : allEdgeTools) {
        if (dropVerdict(tool) == QuickActionDropVerdict::accept)
            tools << tool;
    }
    return tools;
}

QString EdgeToolbarState::quickActionCountText() const
{
    return QString::number(m_quickActions.size()) + QStringLiteral(" of ") + QString::number(quickActionToolsLimit);
}

bool EdgeToolbarState::shouldHandleQuickActionClick(EdgeTool tool)
{
    const bool dragOfThisTool = m_removalDrag && m_removalDrag->tool == tool;
    if (m_clickSuppressedTool != tool && !dragOfThisTool)
        return true;
    // While any drag-out is running the click is refused but the mark stays, so the click that
    // follows the drag is still caught.
    if (m_removalDrag)
        return false;
    // The one click that ends a drag-out is swallowed.
    m_clickSuppressedTool.reset();
    return false;
}

void EdgeToolbarState::activateQuickAction(EdgeTool tool, ToolPanelOpening& environment)
{
    if (!m_quickActions.contains(tool))
        return;
    if (environment.expandedTool() == tool)
        environment.closeTool();
    else
        environment.showTool(tool);
}

double EdgeToolbarState::distance(Point point, Rect rect)
{
    // Each axis contributes only the overshoot beyond the nearer side, or 0 between the sides. A
    // point 3 to the right of and 4 below the rectangle is 5 away.
    const double dx = std::max({rect.minX() - point.x, 0.0, point.x - rect.maxX()});
    const double dy = std::max({rect.minY() - point.y, 0.0, point.y - rect.maxY()});
    return std::sqrt(dx * dx + dy * dy);
}

void EdgeToolbarState::updateRemovalDrag(EdgeTool tool, Point location, Rect island)
{
    if (m_abandonedRemovalTool == tool)
        return;
    if (!m_removalDrag) {
        if (!m_quickActions.contains(tool))
            return;
        // Set with the first update, before any threshold is crossed, so even a short drag that
        // removes nothing does not open the tool.
        m_clickSuppressedTool = tool;
        const bool removing = distance(location, island) > removalThreshold;
        setRemovalDrag(QuickActionRemovalDrag{tool, m_quickActions, island, location, removing});
        setRemovalGhost(QuickActionRemovalGhost{tool, location, removing, false});
        return;
    }
    if (m_removalDrag->tool != tool)
        return;
    if (!(m_removalDrag->island == island) || m_removalDrag->actions != m_quickActions) {
        // The island moved or the pinned list changed under the drag: give it up until it ends.
        abandonRemovalDrag();
        return;
    }
    const double d = distance(location, island);
    // Two thresholds stop the state from flickering at the border. Removal starts beyond 24 and
    // holds until the distance is 14 or less, so a pointer that goes from 25 back to 18 is still
    // removing.
    const bool removing = m_removalDrag->isRemoving ? d > removalHoldThreshold : d > removalThreshold;
    QuickActionRemovalDrag drag = *m_removalDrag;
    drag.location = location;
    drag.isRemoving = removing;
    setRemovalDrag(drag);
    setRemovalGhost(QuickActionRemovalGhost{tool, location, removing, false});
}

bool EdgeToolbarState::endRemovalDrag(EdgeTool tool, Point location, Rect island)
{
    if (m_abandonedRemovalTool == tool || !m_removalDrag || m_removalDrag->tool != tool)
        return false;
    // A copy, because the next line clears the drag while its list, island and removing flag are
    // still needed.
    const QuickActionRemovalDrag drag = *m_removalDrag;
    setRemovalDrag(std::nullopt);
    if (!m_quickActions.contains(tool)) {
        setRemovalGhost(std::nullopt);
        return false;
    }
    if (m_quickActions == drag.actions && island == drag.island) {
        const double d = distance(location, island);
        // The release point is judged again with the same two thresholds: at 18 the tool goes if
        // the drag was removing, and stays if it was not.
        if ((drag.isRemoving && d > removalHoldThreshold) || (!drag.isRemoving && d > removalThreshold)) {
            removeDraggedQuickAction(tool, location);
            return true;
        }
    }
    setRemovalGhost(std::nullopt);
    return false;
}

// The cell count is held before the tool leaves the list, since removeQuickAction emits
// layoutChanged at once and the island would be measured too small. The ghost is dismissed after
// 0.16 and the count released after 0.3. With reduced motion there is no ghost, no hold and no
// timer.
void EdgeToolbarState::removeDraggedQuickAction(EdgeTool tool, Point location)
{
    const std::uint64_t generation = ++m_removalGeneration;
    const bool reduce = reduceMotion();
    if (m_quickActionTransition.sourceTool() == tool)
        m_quickActionTransition.cancel();
    if (reduce) {
        setRemovalGhost(std::nullopt);
    } else {
        // The island keeps its cells until the count is released.
        setHeldQuickActionCount(displayedQuickActionCount());
        setRemovalGhost(QuickActionRemovalGhost{tool, location, true, true});
    }
    if (m_clickSuppressedTool == tool)
        m_clickSuppressedTool.reset();
    removeQuickAction(tool);
    if (reduce)
        return;

    QPointer<EdgeToolbarState> self(this);
    m_removalScheduler.schedule(ghostDismissalDelay, [self, tool] {
        if (self)
            self->finishRemovalGhost(tool);
    });
    m_removalScheduler.schedule(heldCountReleaseDelay, [self, generation] {
        if (self)
            self->releaseHeldQuickActionCount(generation);
    });
}

void EdgeToolbarState::finishRemovalGhost(EdgeTool tool)
{
    // A new drag may have replaced the ghost since the timer was set. Its ghost is not dismissing,
    // so it is left alone.
    if (m_removalGhost && m_removalGhost->isDismissing && m_removalGhost->tool == tool)
        setRemovalGhost(std::nullopt);
}

void EdgeToolbarState::releaseHeldQuickActionCount(std::uint64_t generation)
{
    // Each removal raises the generation, so an older timer does nothing. If a second tool is
    // removed 0.1 after the first, the cells stay until the second timer fires.
    if (m_removalGeneration != generation || !m_heldQuickActionCount)
        return;
    if (m_removalDrag) {
        // Another drag-out is running: keep the cells until it ends.
        QPointer<EdgeToolbarState> self(this);
        m_removalScheduler.schedule(heldCountRecheckDelay, [self, generation] {
            if (self)
                self->releaseHeldQuickActionCount(generation);
        });
        return;
    }
    setHeldQuickActionCount(std::nullopt);
    // The displayed count can drop here without any change to the pinned list, so the new
    // measuring has to be asked for.
    emit layoutChanged();
}

void EdgeToolbarState::abandonRemovalDrag()
{
    if (!m_removalDrag)
        return;
    // Remembering the tool keeps later updates of the same gesture from starting a fresh drag;
    // finishRemovalGesture or resetRemovalInteraction clears it.
    m_abandonedRemovalTool = m_removalDrag->tool;
    setRemovalDrag(std::nullopt);
    setRemovalGhost(std::nullopt);
}

void EdgeToolbarState::finishRemovalGesture(EdgeTool tool)
{
    if (m_abandonedRemovalTool == tool)
        m_abandonedRemovalTool.reset();
    if (m_removalDrag && m_removalDrag->tool == tool) {
        setRemovalDrag(std::nullopt);
        setRemovalGhost(std::nullopt);
    }
    if (m_clickSuppressedTool == tool) {
        // The release is scheduled rather than done at once, so a click delivered right after the
        // gesture still finds the mark.
        QPointer<EdgeToolbarState> self(this);
        m_removalScheduler.schedule(0, [self, tool] {
            if (self)
                self->releaseClickSuppression(tool);
        });
    }
}

void EdgeToolbarState::releaseClickSuppression(EdgeTool tool)
{
    if (m_clickSuppressedTool != tool)
        return;
    // The same tool may be dragged again before this step runs; that new drag still needs its
    // mark.
    if (m_removalDrag && m_removalDrag->tool == tool)
        return;
    m_clickSuppressedTool.reset();
}

void EdgeToolbarState::resetRemovalInteraction()
{
    m_abandonedRemovalTool.reset();
    m_clickSuppressedTool.reset();
    // The ghost is cleared only with a running drag. A ghost already being dismissed is left to
    // its timer.
    if (m_removalDrag) {
        setRemovalDrag(std::nullopt);
        setRemovalGhost(std::nullopt);
    }
}

} // namespace quorvel
