#pragma once

#include "selection/TargetContext.h"
#include "toolbar/EdgePanelMode.h"
#include "toolbar/EdgeTool.h"
#include "toolbar/ToolPanelOpening.h"
#include "toolbar/WorkspaceDashboardPresentation.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace quorvel {

class EdgeToolbarState;
class SharedTargetSelection;
class SimulatorDiscoveryService;
class ToolbarLayoutStore;
class ToolbarStyleStore;

// What the toolbar's views and the tool panel's content read and call of the application's
// environment. The environment implements it; the libraries above the toolbar (the tools,
// telemetry, workspaces) reach the views through its factories. Main thread only.
class ToolbarEnvironment : public ToolPanelOpening {
public:
    // The settings panes that come from libraries above the toolbar; application holds the program's
    // own commands where no status item offers them.
    enum class SettingsPane { analytics, crashReports, application };

    virtual EdgeToolbarState& toolbarState() const = 0;
    virtual const ToolbarLayoutStore& toolbarLayoutStore() const = 0;
    virtual const ToolbarStyleStore& toolbarStyleStore() const = 0;
    virtual SimulatorDiscoveryService& simulatorDiscovery() const = 0;
    virtual SharedTargetSelection& selection() const = 0;

    virtual EdgePanelMode panelMode() const = 0;
    virtual bool toolPanelKeepsToolbarCollapsed() const = 0;
    virtual const std::optional<WorkspaceDashboardPresentation>& workspaceDashboard() const = 0;
    virtual bool isToolPanelDetached() const = 0;

    virtual void toggleCollapsed() = 0;
    virtual void reattachToolPanel() = 0;
    // Leaves an open workspace dashboard; the Workspaces tool stays open on its list.
    virtual void closeWorkspaceDashboard() = 0;
    virtual void openExternalURL(const QUrl& url) = 0;
    // Files dropped on the Files tile, for the Files tool's list.
    virtual void addDroppedFiles(const QList<QUrl>& urls) = 0;

    // Calls onChange after any change of what panelMode, toolPanelKeepsToolbarCollapsed,
    // workspaceDashboard or isToolPanelDetached answer, for as long as context lives.
    virtual void observePanelState(QObject* context, std::function<void()> onChange) = 0;

    // The view of a tool, from the factory its library registered; none while that tool is not
    // built.
    virtual QWidget* makeToolView(EdgeTool tool, QWidget* parent) const = 0;
    virtual QWidget* makeWorkspaceDashboardView(const WorkspaceDashboardPresentation& presentation,
                                                QWidget* parent) const
    {
        (void)presentation;
        (void)parent;
        return nullptr;
    }
    virtual QWidget* makeSettingsPane(SettingsPane pane, QWidget* parent) const
    {
        (void)pane;
        (void)parent;
        return nullptr;
    }
    // The Apps tool's app picker, for the views that let the user choose the target app; none
    // while that tool is not built.
    virtual AppPickerFactory appPickerFactory() const { return {}; }
};

} // namespace quorvel
