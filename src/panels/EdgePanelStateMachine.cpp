/*
 * Keeps the open tool, the dashboard, the collapsed and hidden flags and the tool panel's
 * placement, and derives the published state from them and the tracker. Operations that change the
 * selection share one order: record which tools are presented, change the fields, let
 * toolSelectionDidChange settle the dashboard and call the hooks, then publish. Where the tracker
 * must learn whether a tool is open, that happens just before publishing, so the published value
 * reads the tracker afterwards. The hooks therefore run while edgePanelState still holds the
 * earlier value.
 */
#include "panels/EdgePanelStateMachine.h"

#include "platform/Observed.h"

namespace quorvel {

// Nothing is published here: edgePanelState keeps its default, hidden, until the first
// publishEdgePanelState. The screens are read through m_screens because the parameter has been
// moved from.
EdgePanelStateMachine::EdgePanelStateMachine(AttachmentTracking* tracker, ToolPanelPlacementStore placementStore,
                                             std::function<std::vector<ScreenArea>()> screens, Hooks hooks,
                                             QObject* parent)
    : QObject(parent), m_tracker(tracker), m_toolPanelPlacementStore(std::move(placementStore)),
      m_screens(std::move(screens)), m_hooks(std::move(hooks))
{
    // A detached tool panel comes back where it was when its display is still there.
    m_toolPanelPlacement = ToolPanelPlacement::restored(m_toolPanelPlacementStore.load(), m_screens());
}

// MARK: observed fields

void EdgePanelStateMachine::setExpandedTool(std::optional<EdgeTool> value)
{
    setObserved(this, m_expandedTool, value, &EdgePanelStateMachine::expandedToolChanged);
}

void EdgePanelStateMachine::setToolPanelKeepsToolbarCollapsed(bool value)
{
    setObserved(this, m_toolPanelKeepsToolbarCollapsed, value,
                &EdgePanelStateMachine::toolPanelKeepsToolbarCollapsedChanged);
}

void EdgePanelStateMachine::publishEdgePanelState()
{
    // One local copy serves both the target lookup and the published value; the target pointer is
    // last used before the copy is moved away.
    AttachmentState attachment = m_tracker ? m_tracker->state() : AttachmentState();
    std::optional<Rect> targetFrame;
    if (const AttachmentTarget* target = attachment.target())
        targetFrame = m_tracker->liveTargetFrame().value_or(target->frame);
    setObserved(this, m_edgePanelState,
                EdgePanelState{
                    .mode = panelMode(),
                    .attachment = std::move(attachment),
                    .targetFrame = targetFrame,
                    .expandedTool = m_expandedTool,
                    .workspaceDashboard = m_workspaceDashboard,
                    .toolPanelPlacement = m_toolPanelPlacement,
                    .toolPanelKeepsToolbarCollapsed = m_toolPanelKeepsToolbarCollapsed,
                    .isManuallyHidden = m_isManuallyHidden,
                    .userToolOpenings = m_userToolOpenings,
                },
                &EdgePanelStateMachine::edgePanelStateChanged);
}

void EdgePanelStateMachine::observePanelState(QObject* context, std::function<void()> onChange)
{
    // Each observer carries its own last reported state, starting from the one current at
    // subscription. Qt drops the connection when context is destroyed.
    connect(this, &EdgePanelStateMachine::edgePanelStateChanged, context,
            [this, onChange = std::move(onChange), seen = m_edgePanelState]() mutable {
                if (m_edgePanelState.equalsApartFromTargetFrame(seen))
                    return;
                // Stored before the call, so that a publish made from inside onChange is compared
                // with the new state.
                seen = m_edgePanelState;
                onChange();
            });
}

// MARK: reading the state

EdgePanelMode EdgePanelStateMachine::panelMode() const
{
    // The checks run in order of precedence: hiding by hand beats everything, then a missing
    // attachment, and only then do the tool and the collapsed flag count.
    if (m_isManuallyHidden)
        return EdgePanelMode::Hidden{};
    if (!m_tracker || !m_tracker->state().isAttached())
        return EdgePanelMode::Hidden{};
    if (!m_expandedTool)
        return m_isCollapsed ? EdgePanelMode(EdgePanelMode::CollapsedToolbar{})
                             : EdgePanelMode(EdgePanelMode::ExpandedToolbar{});
    // On a collapsed toolbar a tool opened by showTool sets the flag and gives CollapsedToolbar;
    // one opened by toggleTool clears it and gives Tool. The open tool is published in
    // expandedTool either way.
    if (m_isCollapsed && m_toolPanelKeepsToolbarCollapsed)
        return EdgePanelMode::CollapsedToolbar{};
    return EdgePanelMode::Tool{*m_expandedTool};
}

bool EdgePanelStateMachine::isToolPresented(EdgeTool tool) const
{
    return quorvel::isToolPresented(tool, m_expandedTool, m_workspaceDashboard);
}

EdgePanelStateMachine::Presented EdgePanelStateMachine::presentedTools() const
{
    Presented presented{};
    // The enum value is the array index, so the values must run from 0 to one less than the number
    // of tools.
    for (EdgeTool tool : allEdgeTools)
        presented[static_cast<size_t>(tool)] = isToolPresented(tool);
    return presented;
}

// MARK: operations

void EdgePanelStateMachine::toggleTool(EdgeTool tool)
{
    setToolPanelKeepsToolbarCollapsed(false);
    // Must be taken before the selection changes, or toolSelectionDidChange could not tell which
    // tools left the screen.
    const Presented wasPresented = presentedTools();
    setExpandedTool(m_expandedTool == tool ? std::nullopt : std::optional<EdgeTool>(tool));
    // Closing by a second toggle does not count as an opening.
    if (m_expandedTool)
        ++m_userToolOpenings;
    toolSelectionDidChange(wasPresented);
    refreshAttachmentAfterPanelChange();
    publishEdgePanelState();
}

void EdgePanelStateMachine::showTool(EdgeTool tool)
{
    // Asking for the tool already open changes nothing: no opening is counted, no hook runs and
    // the collapsed flag stays.
    if (m_expandedTool == tool)
        return;
    const Presented wasPresented = presentedTools();
    setToolPanelKeepsToolbarCollapsed(m_isCollapsed);
    setExpandedTool(tool);
    ++m_userToolOpenings;
    toolSelectionDidChange(wasPresented);
    refreshAttachmentAfterPanelChange();
    publishEdgePanelState();
}

void EdgePanelStateMachine::closeTool()
{
    setToolPanelKeepsToolbarCollapsed(false);
    const Presented wasPresented = presentedTools();
    setExpandedTool(std::nullopt);
    toolSelectionDidChange(wasPresented);
    refreshAttachmentAfterPanelChange();
    publishEdgePanelState();
}

void EdgePanelStateMachine::toggleCollapsed()
{
    // The selection stays the same here, so neither the hooks nor the tracker need to hear of it.
    // In the other cases below, an open tool is closed and the toolbar flips.
    if (m_isCollapsed && m_toolPanelKeepsToolbarCollapsed && m_expandedTool) {
        // The toolbar expands beside the panel that stays open.
        setToolPanelKeepsToolbarCollapsed(false);
        m_isCollapsed = false;
        publishEdgePanelState();
        return;
    }
    setToolPanelKeepsToolbarCollapsed(false);
    const Presented wasPresented = presentedTools();
    setExpandedTool(std::nullopt);
    toolSelectionDidChange(wasPresented);
    m_isCollapsed = !m_isCollapsed;
    refreshAttachmentAfterPanelChange();
    publishEdgePanelState();
}

void EdgePanelStateMachine::toggleManuallyHidden()
{
    // Only this flag flips; the open tool and the collapsed state survive, so showing again
    // returns to them.
    m_isManuallyHidden = !m_isManuallyHidden;
    publishEdgePanelState();
}

void EdgePanelStateMachine::showWorkspaceDashboard(const WorkspaceDashboardPresentation& presentation)
{
    setToolPanelKeepsToolbarCollapsed(false);
    const Presented wasPresented = presentedTools();
    setExpandedTool(EdgeTool::workspaces);
    // A presentation without tools is stored as none, which leaves the plain workspaces tool open.
    m_workspaceDashboard =
        presentation.tools.isEmpty() ? std::nullopt : std::optional<WorkspaceDashboardPresentation>(presentation);
    ++m_userToolOpenings;
    toolSelectionDidChange(wasPresented);
    refreshAttachmentAfterPanelChange();
    publishEdgePanelState();
}

void EdgePanelStateMachine::closeWorkspaceDashboard()
{
    if (!m_workspaceDashboard)
        return;
    const Presented wasPresented = presentedTools();
    // The workspaces tool stays selected, so the tracker's retention does not change and needs no
    // update.
    m_workspaceDashboard.reset();
    toolSelectionDidChange(wasPresented);
    publishEdgePanelState();
}

void EdgePanelStateMachine::toolSelectionDidChange(const Presented& wasPresented)
{
    // A dashboard exists only while workspaces is the open tool. It has to go before the
    // comparison below, since isToolPresented reads it: closing the tool then reports the
    // dashboard's tools as hidden too.
    if (m_expandedTool != EdgeTool::workspaces)
        m_workspaceDashboard.reset();
    // A tool that leaves the screen is told; moving between its panel and a dashboard showing it
    // is no leaving.
    if (m_hooks.toolHidden) {
        for (EdgeTool tool : allEdgeTools)
            if (wasPresented[static_cast<size_t>(tool)] && !isToolPresented(tool))
                m_hooks.toolHidden(tool);
    }
    if (m_expandedTool && m_hooks.toolOpened)
        m_hooks.toolOpened(*m_expandedTool);
}

void EdgePanelStateMachine::refreshAttachmentAfterPanelChange()
{
    if (!m_tracker)
        return;
    const bool retains = m_expandedTool.has_value();
    // Compared before the setter overwrites the old value. Switching from one tool to another
    // keeps retention on and causes no refresh; opening the first or closing the last does, if the
    // tracker has started.
    const bool changed = m_tracker->retainsTargetForOpenTool() != retains;
    m_tracker->setRetainsTargetForOpenTool(retains);
    if (changed && m_tracker->isStarted())
        m_tracker->refresh();
}

void EdgePanelStateMachine::refreshAttachment()
{
    if (!m_tracker)
        return;
    // Only the step from off to on refreshes, so repeated drops while the flag is set cost
    // nothing.
    const bool wasRetaining = m_tracker->retainsTargetAfterExternalDrop();
    m_tracker->setRetainsTargetAfterExternalDrop(true);
    if (!wasRetaining && m_tracker->isStarted())
        m_tracker->refresh();
}

void EdgePanelStateMachine::detachToolPanel(const Rect& frame)
{
    // The Mac's space: y grows upwards, so the top edge is the maximum y.
    const ToolPanelPlacement::Detached detached{Point{frame.minX(), frame.maxY()}, frame.height()};
    // Only the top left corner and the height are compared and kept: a frame at (100, 200) sized
    // 300 by 400 becomes the point (100, 600) with height 400. A change of width alone that keeps
    // this corner is ignored.
    if (const auto* current = m_toolPanelPlacement.as<ToolPanelPlacement::Detached>(); current && *current == detached)
        return;
    m_toolPanelPlacement = detached;
    // Without a relative form (no screen under it) nothing is kept for the next launch.
    m_toolPanelPlacementStore.save(PersistedToolPanelPlacement::make(m_toolPanelPlacement, m_screens()));
    // The panel has moved already: the controller lays nothing out for this change.
    publishEdgePanelState();
}

void EdgePanelStateMachine::reattachToolPanel()
{
    if (!m_toolPanelPlacement.isDetached())
        return;
    m_toolPanelPlacement = ToolPanelPlacement::Attached{};
    // Replaces the stored place with none; otherwise the constructor would load the old detached
    // one at the next launch.
    m_toolPanelPlacementStore.save(std::nullopt);
    publishEdgePanelState();
}

} // namespace quorvel

#include "moc_EdgePanelStateMachine.cpp"
