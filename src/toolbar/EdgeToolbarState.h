#pragma once

#include "platform/DesktopSettings.h"
#include "platform/Geometry.h"
#include "toolbar/DynamicIslandGeometry.h"
#include "toolbar/EdgeTool.h"
#include "toolbar/EdgeToolbarMorph.h"
#include "toolbar/EdgeToolbarPlacement.h"
#include "toolbar/EdgeToolbarPresentation.h"
#include "toolbar/QuickActionPanelTransition.h"
#include "toolbar/QuickActionTools.h"
#include "toolbar/ToolbarScheduler.h"

#include <QList>
#include <QObject>

#include <QString>
#include <algorithm>

#include <cstdint>
#include <functional>
#include <optional>

namespace quorvel {

class ToolPanelOpening;

// The one observable description of the docked toolbar: the preferred presentation, the tools of
// the column, the pinned Quick Actions and how many cells fit, a tool dragged out of the column,
// the side the toolbar stands on, and a Quick Actions cell being dragged out for removal. It owns
// the shape morph and the Quick Actions panel transition. It never writes a store: its owner saves
// on quickActionsChanged and visibleToolsEdited. Setters skip equal values. Main thread only.
class EdgeToolbarState : public QObject {
    Q_OBJECT
public:
    enum class QuickActionDropVerdict { accept, full, duplicate };

    struct QuickActionRemovalDrag {
        EdgeTool tool;
        QList<EdgeTool> actions; // the pinned list when the drag began
        Rect island; // the island's frame when the drag began, in the pointer's space
        Point location;
        bool isRemoving = false;
        bool operator==(const QuickActionRemovalDrag&) const = default;
    };

    struct QuickActionRemovalGhost {
        EdgeTool tool;
        Point location;
        bool isRemoving = false;
        bool isDismissing = false;
        bool operator==(const QuickActionRemovalGhost&) const = default;
    };

    static constexpr double removalThreshold = 24;
    static constexpr double removalHoldThreshold = 14;
    static constexpr double ghostDismissalDelay = 0.16;
    static constexpr double heldCountReleaseDelay = 0.3;
    static constexpr double heldCountRecheckDelay = 0.1;

    // The values are cleaned as the stores do: an unavailable style falls back, the Quick Actions
    // are sanitized and the visible tools normalized. The scheduler drives the morph, the panel
    // transition and the removal steps.
    EdgeToolbarState(EdgeToolbarPresentation preferredStyle, const QList<EdgeTool>& quickActions,
                     const QList<EdgeTool>& visibleTools, ToolbarScheduler scheduler = ToolbarScheduler::live(),
                     std::function<bool()> reduceMotion = {}, QObject* parent = nullptr);
    ~EdgeToolbarState() override;

    // The reduced-motion setting of the desktop's settings, read afresh at each decision; without a
    // reader the state reads the desktop's own.
    static std::function<bool()> reduceMotionOf(std::shared_ptr<DesktopSettings> settings);

    // Observable fields.
    EdgeToolbarPresentation preferredStyle() const { return m_preferredStyle; }
    void setPreferredStyle(EdgeToolbarPresentation value);
    const QList<EdgeTool>& quickActions() const { return m_quickActions; }
    // Direct assignment; the change rules apply (quickActionsChanged, then layoutChanged).
    void setQuickActions(const QList<EdgeTool>& value);
    int quickActionCapacity() const { return m_quickActionCapacity; }
    void setQuickActionCapacity(int value);
    DynamicIslandGeometry::Placement dynamicIslandPlacement() const { return m_dynamicIslandPlacement; }
    void setDynamicIslandPlacement(DynamicIslandGeometry::Placement value);
    const QList<EdgeTool>& visibleTools() const { return m_visibleTools; }
    std::uint64_t toolLayoutRevision() const { return m_toolLayoutRevision; }
    double toolColumnHeight() const { return m_toolColumnHeight; }
    void setToolColumnHeight(double value) { m_toolColumnHeight = value; }
    std::uint64_t quickActionConfirmations() const { return m_quickActionConfirmations; }
    std::optional<EdgeTool> draggedTool() const { return m_draggedTool; }
    bool toolDragIsOverToolbar() const { return m_toolDragIsOverToolbar; }
    EdgeToolbarPlacement placement() const { return m_placement; }
    const std::optional<QuickActionRemovalDrag>& removalDrag() const { return m_removalDrag; }
    const std::optional<QuickActionRemovalGhost>& removalGhost() const { return m_removalGhost; }
    std::optional<EdgeTool> abandonedRemovalTool() const { return m_abandonedRemovalTool; }
    std::optional<EdgeTool> clickSuppressedTool() const { return m_clickSuppressedTool; }
    std::optional<int> heldQuickActionCount() const { return m_heldQuickActionCount; }
    std::uint64_t removalGeneration() const { return m_removalGeneration; }

    EdgeToolbarMorph& morph() { return m_morph; }
    const EdgeToolbarMorph& morph() const { return m_morph; }
    QuickActionPanelTransition& quickActionTransition() { return m_quickActionTransition; }
    bool reduceMotion() const { return m_reduceMotion(); }

    // Visible tools.
    QList<EdgeTool> hiddenTools() const;
    // Normalizes; when the result differs, stores it and reports it as the user's edit.
    void setVisibleTools(const QList<EdgeTool>& tools);
    // Normalizes and stores without reporting (Restore Defaults leaves the stored layout absent).
    void assignVisibleTools(const QList<EdgeTool>& tools);
    // Hiding Settings does nothing.
    void setTool(EdgeTool tool, bool visible);
    void moveTool(EdgeTool tool, int offset);

    // Pinned tools.
    bool addQuickAction(EdgeTool tool);
    void removeQuickAction(EdgeTool tool);
    void moveQuickAction(EdgeTool tool, int offset);

    // A tool dragged out of the column.
    void updateToolDrag(EdgeTool tool, bool isOverToolbar);
    bool endToolDrag(EdgeTool tool, bool dropped);
    void cancelToolDrag();
    bool hasQuickActionContent() const;

    // Placement and geometry.
    void updatePlacement(EdgeToolbarPlacement placement);
    DynamicIslandGeometry dynamicIslandGeometry(Size size) const;

    // The Quick Actions cells.
    QuickActionDropVerdict dropVerdict(EdgeTool tool) const;
    bool showsAddQuickActionCell() const;
    int displayedQuickActionCount() const;
    int quickActionSlotCount() const;
    // The Quick Actions cells an island shows: its slots, at most its capacity.
    int shownQuickActionSlotCount() const { return std::min(m_quickActionCapacity, quickActionSlotCount()); }
    bool isMorphExpanded() const { return m_morph.visual() == EdgeToolbarMorph::Phase::expanded; }
    bool showsQuickActionOverflow() const;
    QList<EdgeTool> displayedQuickActions() const;
    std::optional<int> quickActionCellIndex(EdgeTool tool) const;
    QList<EdgeTool> addableQuickActionTools() const;
    QString quickActionCountText() const;

    // Clicks on a cell.
    bool shouldHandleQuickActionClick(EdgeTool tool);
    void activateQuickAction(EdgeTool tool, ToolPanelOpening& environment);

    // Removal by dragging a cell out of the island; location and island share one space.
    void updateRemovalDrag(EdgeTool tool, Point location, Rect island);
    bool endRemovalDrag(EdgeTool tool, Point location, Rect island);
    void removeDraggedQuickAction(EdgeTool tool, Point location);
    void finishRemovalGesture(EdgeTool tool);
    // Gives up a running drag-out: its later updates and its end change nothing.
    void abandonRemovalDrag();
    void resetRemovalInteraction();

    // The distance from a point to a rectangle; zero inside or on it.
    static double distance(Point point, Rect rect);

signals:
    void preferredStyleChanged();
    void quickActionsChanged();
    void quickActionCapacityChanged();
    void dynamicIslandPlacementChanged();
    void visibleToolsChanged();
    void quickActionConfirmationsChanged();
    void draggedToolChanged();
    void toolDragIsOverToolbarChanged();
    void placementChanged();
    void removalDragChanged();
    void removalGhostChanged();
    void heldQuickActionCountChanged();
    // The user changed the visible tools (setVisibleTools, not assignVisibleTools): the layout is stored.
    void visibleToolsEdited();
    // The style, the Quick Actions or the visible tools changed: the edge panel is measured again.
    void layoutChanged();

private:
    bool dropPreviewShown() const;
    void setDraggedTool(std::optional<EdgeTool> value);
    void setToolDragIsOverToolbar(bool value);
    void setRemovalDrag(std::optional<QuickActionRemovalDrag> value);
    void setRemovalGhost(std::optional<QuickActionRemovalGhost> value);
    void setHeldQuickActionCount(std::optional<int> value);
    void finishRemovalGhost(EdgeTool tool);
    void releaseHeldQuickActionCount(std::uint64_t generation);
    void releaseClickSuppression(EdgeTool tool);

    EdgeToolbarPresentation m_preferredStyle;
    QList<EdgeTool> m_quickActions;
    int m_quickActionCapacity = quickActionToolsLimit;
    DynamicIslandGeometry::Placement m_dynamicIslandPlacement = DynamicIslandGeometry::Placement::stacked;
    QList<EdgeTool> m_visibleTools;
    std::uint64_t m_toolLayoutRevision = 0;
    double m_toolColumnHeight = 0;
    std::uint64_t m_quickActionConfirmations = 0;
    std::optional<EdgeTool> m_draggedTool;
    bool m_toolDragIsOverToolbar = false;
    EdgeToolbarPlacement m_placement = EdgeToolbarPlacement::left;
    EdgeToolbarMorph m_morph;
    QuickActionPanelTransition m_quickActionTransition;
    std::function<bool()> m_reduceMotion;
    std::optional<QuickActionRemovalDrag> m_removalDrag;
    std::optional<QuickActionRemovalGhost> m_removalGhost;
    ToolbarScheduler m_removalScheduler;
    std::optional<EdgeTool> m_abandonedRemovalTool;
    std::optional<EdgeTool> m_clickSuppressedTool;
    std::optional<int> m_heldQuickActionCount;
    std::uint64_t m_removalGeneration = 0;
};

} // namespace quorvel
