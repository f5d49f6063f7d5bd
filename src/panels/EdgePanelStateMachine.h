#pragma once

#include "attachment/AttachmentTracking.h"
#include "attachment/ScreenArea.h"
#include "panels/EdgePanelState.h"
#include "panels/ToolPanelPlacement.h"
#include "panels/ToolPanelPlacementStore.h"
#include "toolbar/EdgePanelMode.h"
#include "toolbar/EdgeTool.h"
#include "toolbar/WorkspaceDashboardPresentation.h"

#include <QObject>

#include <array>
#include <cstdint>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

// Which panel is open, whether the toolbar is collapsed or hidden and where the tool panel
// stands, with the operations that change it. Every operation republishes the state with the
// attachment as one value (edgePanelStateChanged, when it differs). Main thread only.
class EdgePanelStateMachine : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // A tool that was presented (its panel or a dashboard card) no longer is.
        std::function<void(EdgeTool tool)> toolHidden;
        // The open tool after a change of selection, for usage counts.
        std::function<void(EdgeTool tool)> toolOpened;
    };

    // tracker: absent where nothing docks (then the panel is hidden); it outlives this.
    EdgePanelStateMachine(AttachmentTracking* tracker, ToolPanelPlacementStore placementStore,
                          std::function<std::vector<ScreenArea>()> screens, Hooks hooks, QObject* parent = nullptr);

    bool isCollapsed() const { return m_isCollapsed; }
    std::optional<EdgeTool> expandedTool() const { return m_expandedTool; }
    const std::optional<WorkspaceDashboardPresentation>& workspaceDashboard() const { return m_workspaceDashboard; }
    bool isManuallyHidden() const { return m_isManuallyHidden; }
    const ToolPanelPlacement& toolPanelPlacement() const { return m_toolPanelPlacement; }
    const ToolPanelPlacementStore& toolPanelPlacementStore() const { return m_toolPanelPlacementStore; }
    bool toolPanelKeepsToolbarCollapsed() const { return m_toolPanelKeepsToolbarCollapsed; }
    EdgePanelMode panelMode() const;
    bool isToolPresented(EdgeTool tool) const;
    const EdgePanelState& edgePanelState() const { return m_edgePanelState; }

    void toggleTool(EdgeTool tool);
    void showTool(EdgeTool tool);
    void closeTool();
    void toggleCollapsed();
    void toggleManuallyHidden();
    void showWorkspaceDashboard(const WorkspaceDashboardPresentation& presentation);
    void closeWorkspaceDashboard();
    // frame: the tool panel's frame in the Mac's screen space.
    void detachToolPanel(const Rect& frame);
    void reattachToolPanel();
    // A file was dropped on a tool tile: keep the docking window while Quorvel takes the focus.
    void refreshAttachment();
    // Recomputes the published state; the tracker's changes come through here.
    void publishEdgePanelState();
    // The views show the mode, the open tool, the dashboard and where the tool panel stands; a
    // moving window changes none of them, so onChange skips those changes.
    void observePanelState(QObject* context, std::function<void()> onChange);

signals:
    void expandedToolChanged();
    void toolPanelKeepsToolbarCollapsedChanged();
    void edgePanelStateChanged();

private:
    using Presented = std::array<bool, allEdgeTools.size()>;
    Presented presentedTools() const;
    void setExpandedTool(std::optional<EdgeTool> value);
    void setToolPanelKeepsToolbarCollapsed(bool value);
    void toolSelectionDidChange(const Presented& wasPresented);
    void refreshAttachmentAfterPanelChange();

    AttachmentTracking* m_tracker;
    ToolPanelPlacementStore m_toolPanelPlacementStore;
    std::function<std::vector<ScreenArea>()> m_screens;
    Hooks m_hooks;
    bool m_isCollapsed = false;
    std::optional<EdgeTool> m_expandedTool;
    std::optional<WorkspaceDashboardPresentation> m_workspaceDashboard;
    bool m_isManuallyHidden = false;
    ToolPanelPlacement m_toolPanelPlacement;
    bool m_toolPanelKeepsToolbarCollapsed = false;
    std::uint64_t m_userToolOpenings = 0;
    EdgePanelState m_edgePanelState;
};

} // namespace quorvel
