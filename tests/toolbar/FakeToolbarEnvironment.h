/*
 * Gives toolbar tests an environment whose simulator devices, time and panel state are all set by
 * the test. Scripted simctl output feeds the discovery services, which feed the target selection,
 * while the toolbar state runs on the manual scheduler and writes its edits to a defaults file in
 * a temporary folder. Panel operations log a string in `calls`, change the plain fields that
 * `panelMode()` derives its answer from, then emit `panelStateChanged` to observers. A test that
 * writes those fields directly has to call `changed()` itself, or observers hear nothing.
 */
#pragma once

#include "ManualScheduler.h"
#include "TestSupport.h"

#include "platform/UserDefaults.h"
#include "selection/TargetSelection.h"
#include "simulator/SimctlClient.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "toolbar/EdgeToolbarState.h"
#include "toolbar/QuickActionTools.h"
#include "toolbar/ToolbarEnvironment.h"

#include <QCoroSignal>
#include "toolbar/ToolbarLayoutStore.h"
#include "toolbar/ToolbarStyleStore.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace quorvel::test {

// A scripted simctl that lists the devices the test sets, or fails the listing.
struct FakeDeviceList {
    struct Device {
        QString udid;
        QString name;
        QString state = QStringLiteral("Booted");
    };
    QList<Device> devices;
    std::optional<QByteArray> failure; // the listing exits 1 with this on stderr
    bool held = false; // listings wait for release()
    // Exists only for its `objectNameChanged` signal, which suspended listings await; the name
    // itself is never read.
    QObject latch;

    void release()
    {
        // Cleared before the name change, so a listing that starts while the waiting ones resume
        // does not suspend in turn.
        held = false;
        latch.setObjectName(QStringLiteral("released"));
    }

    // Puts all devices under a single runtime key, with a comma before each entry but the first;
    // no devices gives an empty array. Values are pasted in without escaping, so a name or udid
    // must not contain quotes or backslashes.
    QByteArray json() const
    {
        QByteArray entries;
        for (const Device& device : devices) {
            if (!entries.isEmpty())
                entries += ',';
            entries += "{\"udid\":\"" + device.udid.toUtf8() + "\",\"name\":\"" + device.name.toUtf8()
                + "\",\"state\":\"" + device.state.toUtf8() + "\",\"isAvailable\":true}";
        }
        return "{\"devices\":{\"com.apple.CoreSimulator.SimRuntime.iOS-17-5\":[" + entries + "]}}";
    }

    SimctlRunner closure()
    {
        // The runner holds a pointer to this list, so the list must stay in place and outlive
        // every service given the closure. The request is taken by value because the coroutine may
        // suspend: its own copy keeps the `arguments` reference valid after the wait.
        return [this](ProcessRequest request, std::stop_token) -> QCoro::Task<ProcessRunner::Result> {
            const QStringList& arguments = request.arguments;
            // `value(1)` yields an empty string when there are fewer than two arguments, so a
            // short command falls through to the empty success at the end.
            if (arguments.value(1) == QLatin1String("list")) {
                if (held)
                    co_await qCoro(&latch, &QObject::objectNameChanged);
                // Read after the wait, as are the devices, so a test can hold a listing, change
                // its outcome and then release it.
                if (failure)
                    co_return ProcessRunner::Output{{}, *failure, 1, false};
                co_return ProcessRunner::Output{json(), {}, 0, false};
            }
            co_return ProcessRunner::Output{{}, {}, 0, false};
        };
    }
};

// The environment as the toolbar's views see it, over a defaults file of its own, a scripted
// device list, the real Files model and a toolbar state on a manual scheduler. Panel operations
// change the panel state the way the application's environment does, and are recorded.
class FakeToolbarEnvironment : public QObject, public ToolbarEnvironment {
    Q_OBJECT
public:
    explicit FakeToolbarEnvironment(EdgeToolbarPresentation style = EdgeToolbarPresentation::splitIsland,
                                    QList<EdgeTool> quickActions = {},
                                    QList<EdgeTool> visibleTools = QList<EdgeTool>(allEdgeTools.begin(),
                                                                                   allEdgeTools.end()))
    {
        // The order matters: the stores and the selection dereference `defaults`, and the
        // selection also needs both discovery services, so each must exist before the next line
        // uses it.
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("Quorvel.plist")));
        layoutStore.emplace(*defaults);
        styleStore.emplace(*defaults);
        discovery = std::make_unique<SimulatorDiscoveryService>(SimctlClient{deviceList.closure()});
        appDiscovery = std::make_unique<SimulatorAppDiscoveryService>(deviceList.closure());
        targetSelection =
            std::make_unique<TargetSelection>(*discovery, *appDiscovery, SimulatorSelectionStore{defaults.get()});
        // Style and tools come from the arguments, not from the stores. The reduce-motion closure
        // reads the field on every call, so a test can flip it after construction.
        state = std::make_unique<EdgeToolbarState>(style, quickActions, visibleTools, scheduler.scheduler(),
                                                   [this] { return reduceMotion; });
        // Both handlers are connected after the state is built, so they save later edits but not
        // the initial values. They use `this` without a context object; the connections end with
        // the state, which is their sender.
        QObject::connect(state.get(), &EdgeToolbarState::quickActionsChanged,
                         [this] { saveQuickActionTools(state->quickActions(), *defaults); });
        QObject::connect(state.get(), &EdgeToolbarState::visibleToolsEdited,
                         [this] { layoutStore->save(state->visibleTools()); });
    }

    // Lists the scripted devices and lets the selection settle.
    void refreshDevices()
    {
        // The listing has to finish first, because the selection is reconciled against the devices
        // it found.
        await(discovery->refresh());
        targetSelection->reconcileSimulatorSelection();
    }

    // Moves the toolbar's morph to its end state at once.
    void setExpanded(bool open)
    {
        // Acts on the morph only. The similarly named `expanded` field holds the open tool and is
        // not touched, and no panel change is announced. Any preferred style other than the split
        // island uses the dynamic island's morph.
        const auto kind = state->preferredStyle() == EdgeToolbarPresentation::splitIsland
            ? EdgeToolbarMorph::Kind::splitIsland
            : EdgeToolbarMorph::Kind::dynamicIsland;
        state->morph().transition(kind, open, false, false);
    }

    // ToolbarEnvironment.
    EdgeToolbarState& toolbarState() const override { return *state; }
    const ToolbarLayoutStore& toolbarLayoutStore() const override { return *layoutStore; }
    const ToolbarStyleStore& toolbarStyleStore() const override { return *styleStore; }
    SimulatorDiscoveryService& simulatorDiscovery() const override { return *discovery; }
    SharedTargetSelection& selection() const override { return *targetSelection; }
    void addDroppedFiles(const QList<QUrl>& urls) override { droppedOnFiles += urls; }

    // Precedence is hidden, then no open tool, then a tool shown beside a collapsed toolbar, then
    // the tool itself. For example, `showTool(x)` on a collapsed toolbar leaves this at
    // `CollapsedToolbar` although `expandedTool()` returns x, whereas `toggleTool(x)` gives
    // `Tool{x}`. `detached` has no influence here.
    EdgePanelMode panelMode() const override
    {
        if (hidden)
            return EdgePanelMode::Hidden{};
        if (!expanded)
            return collapsed ? EdgePanelMode(EdgePanelMode::CollapsedToolbar{})
                             : EdgePanelMode(EdgePanelMode::ExpandedToolbar{});
        if (collapsed && keepsCollapsed)
            return EdgePanelMode::CollapsedToolbar{};
        return EdgePanelMode::Tool{*expanded};
    }
    bool toolPanelKeepsToolbarCollapsed() const override { return keepsCollapsed; }
    const std::optional<WorkspaceDashboardPresentation>& workspaceDashboard() const override { return dashboard; }
    bool isToolPanelDetached() const override { return detached; }

    std::optional<EdgeTool> expandedTool() const override { return expanded; }
    void toggleTool(EdgeTool tool) override
    {
        calls << QStringLiteral("toggleTool:") + rawValue(tool);
        keepsCollapsed = false;
        // An empty optional equals no tool, so this opens the tool when nothing is open, replaces
        // a different one, and closes the same one.
        expanded = expanded == tool ? std::nullopt : std::optional(tool);
        changed();
    }
    void showTool(EdgeTool tool) override
    {
        calls << QStringLiteral("showTool:") + rawValue(tool);
        // Showing the open tool again is logged but changes nothing and emits no signal.
        if (expanded == tool)
            return;
        // Remembers whether the toolbar was collapsed when the tool appeared, which is what lets
        // `panelMode()` go on reporting it collapsed.
        keepsCollapsed = collapsed;
        expanded = tool;
        changed();
    }
    // Leaves `collapsed` alone, so the mode falls back to whichever toolbar form was there before.
    // The change is announced even if no tool was open.
    void closeTool() override
    {
        calls << QStringLiteral("closeTool");
        keepsCollapsed = false;
        expanded.reset();
        changed();
    }
    void toggleCollapsed() override
    {
        calls << QStringLiteral("toggleCollapsed");
        // With a tool beside a collapsed toolbar, the toolbar opens and the tool stays, so the
        // mode goes from `CollapsedToolbar` to `Tool`. In every other case the tool is closed and
        // `collapsed` flips: an open tool with `collapsed` false ends as `CollapsedToolbar`.
        if (collapsed && keepsCollapsed && expanded) {
            keepsCollapsed = false;
            collapsed = false;
        } else {
            keepsCollapsed = false;
            expanded.reset();
            collapsed = !collapsed;
        }
        changed();
    }
    void reattachToolPanel() override
    {
        calls << QStringLiteral("reattachToolPanel");
        detached = false;
        changed();
    }
    void closeWorkspaceDashboard() override
    {
        calls << QStringLiteral("closeWorkspaceDashboard");
        dashboard.reset();
        changed();
    }
    // Only recorded, so no browser opens during a test; it goes to its own list and not to
    // `calls`.
    void openExternalURL(const QUrl& url) override { openedURLs << url; }
    void observePanelState(QObject* context, std::function<void()> onChange) override
    {
        // Tied to `context`, so the callback stops when that object is destroyed.
        connect(this, &FakeToolbarEnvironment::panelStateChanged, context, std::move(onChange));
    }
    // Returns null unless the test has listed the tool in `toolViews`. The view belongs to
    // `parent`, and its object name lets a test find it.
    QWidget* makeToolView(EdgeTool tool, QWidget* parent) const override
    {
        if (!toolViews.contains(tool))
            return nullptr;
        auto* view = new QWidget(parent);
        view->setObjectName(QStringLiteral("toolView:") + rawValue(tool));
        return view;
    }
    QWidget* makeSettingsPane(SettingsPane pane, QWidget* parent) const override
    {
        // Panes are off by default, so callers get null until the test sets `settingsPanes`.
        if (!settingsPanes)
            return nullptr;
        auto* view = new QWidget(parent);
        switch (pane) {
        case SettingsPane::analytics: view->setObjectName(QStringLiteral("analyticsPane")); break;
        case SettingsPane::crashReports: view->setObjectName(QStringLiteral("crashReportsPane")); break;
        case SettingsPane::application: view->setObjectName(QStringLiteral("applicationPane")); break;
        }
        return view;
    }

    // Announces a change made by the test to the panel-state fields below.
    void changed() { emit panelStateChanged(); }

    // Members are destroyed in reverse order, so the folder outlasts the defaults file kept in it,
    // and the device list outlasts the services that run its closure.
    TempDir folder;
    ManualScheduler scheduler;
    FakeDeviceList deviceList;
    std::unique_ptr<UserDefaults> defaults;
    std::optional<ToolbarLayoutStore> layoutStore;
    std::optional<ToolbarStyleStore> styleStore;
    std::unique_ptr<SimulatorDiscoveryService> discovery;
    std::unique_ptr<SimulatorAppDiscoveryService> appDiscovery;
    std::unique_ptr<TargetSelection> targetSelection;
    QList<QUrl> droppedOnFiles;
    std::unique_ptr<EdgeToolbarState> state;
    bool reduceMotion = true;

    bool hidden = false;
    bool collapsed = false;
    // Has meaning only while a tool is open; every operation here that closes the tool also clears
    // it.
    bool keepsCollapsed = false;
    std::optional<EdgeTool> expanded;
    bool detached = false;
    std::optional<WorkspaceDashboardPresentation> dashboard;
    QList<EdgeTool> toolViews;
    bool settingsPanes = false;

    // Panel operations in call order, with the tool's raw value after a colon where there is one.
    QStringList calls;
    QList<QUrl> openedURLs;

signals:
    void panelStateChanged();
};

} // namespace quorvel::test
