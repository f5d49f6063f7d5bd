/*
 * Keeps the values the docked toolbar is drawn from and tells listeners when they change. A change
 * of style, pinned tools or visible tools is followed by layoutChanged. The methods that add,
 * remove, move or drop a tool build a new list and hand it to setQuickActions or setVisibleTools,
 * so cleaning and signals sit in one place. A column drag is a run of updateToolDrag calls closed
 * by endToolDrag or cancelToolDrag. dynamicIslandGeometry derives the shape afresh on each call
 * from the morph, the cell count and the column height.
 */
#include "toolbar/EdgeToolbarState.h"

#include "toolbar/QuickActionTools.h"
#include "toolbar/ToolbarLayoutStore.h"

#include "platform/Observed.h"

#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace quorvel {

// Members initialize in their declared order, which puts m_removalScheduler after the morph, the
// transition and m_reduceMotion. The scheduler may therefore be moved from there, and no earlier.
EdgeToolbarState::EdgeToolbarState(EdgeToolbarPresentation preferredStyle, const QList<EdgeTool>& quickActions,
                                   const QList<EdgeTool>& visibleTools, ToolbarScheduler scheduler,
                                   std::function<bool()> reduceMotion, QObject* parent)
    : QObject(parent), m_preferredStyle(isAvailable(preferredStyle) ? preferredStyle : fallbackEdgeToolbarPresentation),
      m_quickActions(sanitizedQuickActionTools(quickActions)),
      m_visibleTools(ToolbarLayoutStore::normalized(visibleTools)), m_morph(scheduler),
      m_quickActionTransition(scheduler), m_reduceMotion(reduceMotion ? std::move(reduceMotion) : reduceMotionOf(DesktopSettings::system())),
      m_removalScheduler(std::move(scheduler))
{ }

EdgeToolbarState::~EdgeToolbarState()
{
    // The delayed removal steps test a QPointer and then call into the state, so destruction on
    // another thread could slip in between the two.
    Q_ASSERT(QThread::currentThread() == thread());
}

std::function<bool()> EdgeToolbarState::reduceMotionOf(std::shared_ptr<DesktopSettings> settings)
{
    // The closure shares ownership of the settings, so they live as long as the reader does. Null
    // settings count as motion not reduced.
    return [settings = std::move(settings)] { return settings && settings->reducesMotion(); };
}

// Observable fields

void EdgeToolbarState::setPreferredStyle(EdgeToolbarPresentation value)
{
    if (setObserved(this, m_preferredStyle, value, &EdgeToolbarState::preferredStyleChanged))
        emit layoutChanged();
}

void EdgeToolbarState::setQuickActions(const QList<EdgeTool>& list)
{
    // Direct writes keep the invariant too: no repeats, at most six.
    if (setObserved(this, m_quickActions, sanitizedQuickActionTools(list), &EdgeToolbarState::quickActionsChanged))
        emit layoutChanged();
}

void EdgeToolbarState::setQuickActionCapacity(int value)
{
    // At least one cell must remain, because displayedQuickActions gives the last cell to the
    // overflow entry. A value of 0 becomes 1.
    setObserved(this, m_quickActionCapacity, std::clamp(value, 1, quickActionToolsLimit),
                &EdgeToolbarState::quickActionCapacityChanged);
}

void EdgeToolbarState::setDynamicIslandPlacement(DynamicIslandGeometry::Placement value)
{
    setObserved(this, m_dynamicIslandPlacement, value, &EdgeToolbarState::dynamicIslandPlacementChanged);
}

void EdgeToolbarState::updatePlacement(EdgeToolbarPlacement placement)
{
    setObserved(this, m_placement, placement, &EdgeToolbarState::placementChanged);
}

void EdgeToolbarState::setDraggedTool(std::optional<EdgeTool> value)
{
    setObserved(this, m_draggedTool, value, &EdgeToolbarState::draggedToolChanged);
}

void EdgeToolbarState::setToolDragIsOverToolbar(bool value)
{
    setObserved(this, m_toolDragIsOverToolbar, value, &EdgeToolbarState::toolDragIsOverToolbarChanged);
}

void EdgeToolbarState::setRemovalDrag(std::optional<QuickActionRemovalDrag> value)
{
    setObserved(this, m_removalDrag, std::move(value), &EdgeToolbarState::removalDragChanged);
}

void EdgeToolbarState::setRemovalGhost(std::optional<QuickActionRemovalGhost> value)
{
    setObserved(this, m_removalGhost, std::move(value), &EdgeToolbarState::removalGhostChanged);
}

void EdgeToolbarState::setHeldQuickActionCount(std::optional<int> value)
{
    setObserved(this, m_heldQuickActionCount, value, &EdgeToolbarState::heldQuickActionCountChanged);
}

// Visible tools

QList<EdgeTool> EdgeToolbarState::hiddenTools() const
{
    // The result follows the order of allEdgeTools, not the order in which tools were hidden.
    QList<EdgeTool> hidden;
    for (EdgeTool tool : allEdgeTools) {
        if (!m_visibleTools.contains(tool))
            hidden << tool;
    }
    return hidden;
}

void EdgeToolbarState::assignVisibleTools(const QList<EdgeTool>& tools)
{
    const QList<EdgeTool> normalized = ToolbarLayoutStore::normalized(tools);
    if (m_visibleTools == normalized)
        return;
    m_visibleTools = normalized;
    // The revision is current before anyone hears of the change.
    ++m_toolLayoutRevision;
    emit visibleToolsChanged();
    emit layoutChanged();
}

void EdgeToolbarState::setVisibleTools(const QList<EdgeTool>& tools)
{
    const QList<EdgeTool> normalized = ToolbarLayoutStore::normalized(tools);
    if (m_visibleTools == normalized)
        return;
    // visibleToolsChanged and layoutChanged go out in this call, so a listener that saves on
    // visibleToolsEdited already finds the new list and revision.
    assignVisibleTools(normalized);
    emit visibleToolsEdited();
}

void EdgeToolbarState::setTool(EdgeTool tool, bool visible)
{
    if (!visible) {
        if (tool == EdgeTool::settings)
            return;
        QList<EdgeTool> remaining = m_visibleTools;
        remaining.removeAll(tool);
        setVisibleTools(remaining);
        return;
    }
    setVisibleTools(ToolbarLayoutStore::inserting(tool, m_visibleTools));
}

namespace {

// Swaps the tool with its neighbour at the offset; nullopt when the tool is absent or the
// neighbour lies outside the list.
std::optional<QList<EdgeTool>> swapped(QList<EdgeTool> list, EdgeTool tool, int offset)
{
    const qsizetype index = list.indexOf(tool);
    if (index < 0)
        return std::nullopt;
    const qsizetype target = index + offset;
    if (target < 0 || target >= list.size())
        return std::nullopt;
    // The list is a copy, so the member is untouched until the setter compares and stores it.
    // Moving b by 1 in a, b, c gives a, c, b; moving c by 1 aims at index 3 and gives nullopt.
    list.swapItemsAt(index, target);
    return list;
}

} // namespace

void EdgeToolbarState::moveTool(EdgeTool tool, int offset)
{
    if (auto moved = swapped(m_visibleTools, tool, offset))
        setVisibleTools(*moved);
}

// Pinned tools

bool EdgeToolbarState::addQuickAction(EdgeTool tool)
{
    if (dropVerdict(tool) != QuickActionDropVerdict::accept)
        return false;
    setQuickActions(m_quickActions + QList<EdgeTool>{tool});
    return true;
}

void EdgeToolbarState::removeQuickAction(EdgeTool tool)
{
    QList<EdgeTool> remaining = m_quickActions;
    remaining.removeAll(tool);
    setQuickActions(remaining);
}

void EdgeToolbarState::moveQuickAction(EdgeTool tool, int offset)
{
    if (auto moved = swapped(m_quickActions, tool, offset))
        setQuickActions(*moved);
}

// A tool dragged out of the column

void EdgeToolbarState::updateToolDrag(EdgeTool tool, bool isOverToolbar)
{
    setDraggedTool(tool);
    setToolDragIsOverToolbar(isOverToolbar);
}

bool EdgeToolbarState::endToolDrag(EdgeTool tool, bool dropped)
{
    // The drag ends before the list grows. Otherwise the drop preview and the newly pinned tool
    // could count as two cells at once. This also clears the drag when the drop is refused.
    cancelToolDrag();
    if (!dropped || dropVerdict(tool) != QuickActionDropVerdict::accept)
        return false;
    setQuickActions(m_quickActions + QList<EdgeTool>{tool});
    // Counts successful drops only; addQuickAction pins a tool without raising it.
    ++m_quickActionConfirmations;
    emit quickActionConfirmationsChanged();
    return true;
}

void EdgeToolbarState::cancelToolDrag()
{
    // The preview needs both a dragged tool and the over-toolbar flag, so clearing the tool first
    // already ends it.
    setDraggedTool(std::nullopt);
    setToolDragIsOverToolbar(false);
}

bool EdgeToolbarState::hasQuickActionContent() const
{
    return !m_quickActions.isEmpty() || dropPreviewShown();
}

// Geometry

DynamicIslandGeometry EdgeToolbarState::dynamicIslandGeometry(Size size) const
{
    const bool expanded = m_morph.hostExpanded();
    const int displayed = displayedQuickActionCount();
    DynamicIslandGeometry geometry;
    geometry.bounds = Rect(0, 0, size.width, size.height);
    // An expanded island reserves one cell even with nothing to display; a collapsed one may
    // reserve none.
    geometry.reservedCells = expanded ? std::max(displayed, 1) : displayed;
    geometry.placement = m_dynamicIslandPlacement;
    geometry.hubEdge = hubEdge(m_placement);
    // The expanded height follows the tool column, rounded up to a whole point and never under 32:
    // a column of 200.3 gives 201, an unmeasured one of 0 gives 32.
    geometry.islandHeight = expanded ? std::max(32.0, std::ceil(m_toolColumnHeight)) : 32.0;
    return geometry;
}

} // namespace quorvel

#include "moc_EdgeToolbarState.cpp"
