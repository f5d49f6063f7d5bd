#pragma once

#include "app/AppPersistence.h"
#include "attachment/AttachmentTracking.h"
#include "attachment/ScreenArea.h"
#include "panels/EdgePanelEnvironment.h"
#include "panels/EdgePanelStateMachine.h"
#include "panels/ToolRegistry.h"
#include "panels/ToolPanelPlacement.h"
#include "panels/ToolPanelPlacementStore.h"
#include "tools/CommandEntry.h"
#include "tools/CommandEnvironmentProviding.h"
#include "platform/ExternalURLOpening.h"
#include "selection/SharedTargetSelection.h"
#include "telemetry/TelemetryLinks.h"
#include "toolbar/EdgePanelMode.h"
#include "toolbar/EdgeTool.h"
#include "toolbar/EdgeToolbarState.h"
#include "toolbar/ToolbarEnvironment.h"
#include "toolbar/ToolbarLayoutStore.h"
#include "toolbar/ToolbarStyleStore.h"
#include "toolbar/WorkspaceDashboardPresentation.h"
#include "tools/ScreenshotSessionsLink.h"
#include "tools/ToolServices.h"
#include "tools/push-privacy/PrivacyPermissionsViewModel.h"
#include "tools/push-privacy/PushSenderViewModel.h"
#include "tools/capture/SimulatorRecordingService.h"
#include "tools/workspaces/WorkspaceEnvironmentProviding.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorAppIconCache.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "simulator/SimulatorMutationGate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quorvel {

class AppDataResetViewModel;
class ScenariosViewModel;
class AppsViewModel;
class CommandPaletteViewModel;
class ConsoleLogsViewModel;
class SimulatorLogStreamService;
class DeepLinkLauncherViewModel;
class FileBridgeViewModel;
struct SandboxInspection;
class SimulatorControlsViewModel;
class ScreenRecordingViewModel;
class ScreenshotStudioViewModel;
class ScreenshotSessionController;
class ScreenshotSessionMode;
class SandboxBrowserViewModel;
class LocationSimulatorViewModel;
class QuickInputViewModel;
class UserDefaultsViewModel;
class WorkspacesViewModel;

// The application's root object: it builds and owns the services and tool models, wires them
// together and owns the panel state machine. Main thread only; built once at launch. A tool model
// that nothing needs at launch is built when it is first asked for, so that launching stays light.
//
// The command palette's commands reach the application through it: its selection, toggleTool and
// the registry the tools added their commands to are CommandEnvironmentProviding's.
class AppEnvironment : public QObject,
                       public ToolbarEnvironment,
                       public EdgePanelEnvironment,
                       public WorkspaceEnvironmentProviding {
    Q_OBJECT
public:
    // What the caller may supply; each absent one is built by the environment.
    struct Options {
        std::unique_ptr<AttachmentTracking> attachmentTracker;
        std::unique_ptr<SimulatorDiscoveryService> simulatorDiscovery;
        std::shared_ptr<ExternalURLOpening> externalURLOpener;
        std::shared_ptr<AnalyticsControlling> analytics;
        std::shared_ptr<CrashReportControlling> crashReports;

        // Tests replace the child-process runner and supply the models of other libraries.
        std::optional<SimctlRunner> run;
        std::unique_ptr<SharedTargetSelection> selection;
        // The screens a detached tool panel is placed on; ScreenArea::current when absent.
        std::function<std::vector<ScreenArea>()> screens;
        // The toolbar's delayed steps and reduced-motion setting; the live ones when absent.
        std::optional<ToolbarScheduler> toolbarScheduler;
        std::function<bool()> reduceMotion;
        // The desktop's settings (animations, colour scheme); the desktop's own when absent.
        std::shared_ptr<DesktopSettings> desktopSettings;
        std::unique_ptr<ScreenshotSessionsLink> screenshotSessions;
        // Called once every tool has registered: a test's stand-ins replace tools' entries here.
        std::function<void(ToolRegistry& tools, const ToolServices& services)> standInTools;
        // Used unchanged when given: then no recordings folder of the environment's own is made.
        std::optional<SimulatorRecordingService> recordingService;
        // The tools register (and build their launch models) once the toolbar started by start()
        // has drawn its first frame, or when first asked for before that: the toolbar reaches the
        // screen without waiting for them.
        bool toolsAfterToolbarFrame = false;
    };

    explicit AppEnvironment(AppPersistence persistence);
    AppEnvironment(AppPersistence persistence, Options options, QObject* parent = nullptr);
    ~AppEnvironment() override;

    // Services and models.
    const AppPersistence& persistence() const { return m_persistence; }
    const SimctlRunner& defaultRun() const override { return m_run; }
    AttachmentTracking* attachmentTracker() const { return m_attachmentTracker.get(); }
    const std::shared_ptr<DesktopSettings>& desktopSettings() const { return m_desktopSettings; }
    SimulatorDiscoveryService& simulatorDiscovery() const override { return *m_simulatorDiscovery; }
    SimulatorAppDiscoveryService& simulatorAppDiscovery() const { return *m_simulatorAppDiscovery; }
    SharedTargetSelection& selection() const override { return *m_selection; }
    // The shared services every tool registered with.
    const ToolServices& toolServices() const
    {
        registry();
        return *m_toolServices;
    }
    // Every tool's model, view and steps.
    const ToolRegistry& tools() const { return registry(); }
    // The tools' models, built when first asked for unless built at launch; a model is absent when
    // a test put a stand-in in the tool's place.
    FileBridgeViewModel& files() const { return *registry().model<FileBridgeViewModel>(EdgeTool::files); }
    SandboxBrowserViewModel& sandboxBrowser() const
    {
        return *registry().model<SandboxBrowserViewModel>(EdgeTool::sandbox);
    }
    // The Location tool's point mode; its routes model is reached through it.
    LocationSimulatorViewModel& locationSimulator() const override
    {
        return *registry().model<LocationSimulatorViewModel>(EdgeTool::location);
    }
    AppsViewModel* appsModel() const { return registry().model<AppsViewModel>(EdgeTool::apps); }
    AppDataResetViewModel* appDataModel() const { return registry().model<AppDataResetViewModel>(EdgeTool::appData); }
    // The Scenarios tool's model; the palette and workspaces read its library.
    ScenariosViewModel& scenarios() const override
    {
        return *registry().model<ScenariosViewModel>(EdgeTool::scenarios);
    }
    // The Workspaces tool's model, which the palette reaches as its workspace link.
    WorkspacesViewModel& workspaces() const { return *registry().model<WorkspacesViewModel>(EdgeTool::workspaces); }
    const ToolRegistry* toolRegistry() const override { return &registry(); }
    bool isRecordingActive() const override;
    ConsoleLogsViewModel* consoleLogsModel() const { return registry().model<ConsoleLogsViewModel>(EdgeTool::console); }
    ScreenshotStudioViewModel* screenshotStudioModel() const
    {
        return registry().model<ScreenshotStudioViewModel>(EdgeTool::screenshot);
    }
    ScreenRecordingViewModel* screenRecordingModel() const
    {
        return registry().model<ScreenRecordingViewModel>(EdgeTool::recording);
    }
    ScreenshotSessionsLink* screenshotSessions() const { return m_screenshotSessions.get(); }
    // The screenshot-session controller; absent when a test put a fake in its place.
    ScreenshotSessionController* screenshotSessionController() const { return m_screenshotSessionController; }
    // The Open URL tool's model, which the command palette also drives.
    DeepLinkLauncherViewModel& deepLinkLauncher() const
    {
        return *registry().model<DeepLinkLauncherViewModel>(EdgeTool::openURL);
    }
    SimulatorControlsViewModel& simulatorControls() const override
    {
        return *registry().model<SimulatorControlsViewModel>(EdgeTool::controls);
    }
    // The Quick Input tool's model, which the command palette also drives.
    QuickInputViewModel& quickInput() const { return *registry().model<QuickInputViewModel>(EdgeTool::quickInput); }
    PushSenderViewModel& pushSender() const { return *registry().model<PushSenderViewModel>(EdgeTool::push); }
    PrivacyPermissionsViewModel& privacyPermissions() const
    {
        return *registry().model<PrivacyPermissionsViewModel>(EdgeTool::privacy);
    }
    UserDefaultsViewModel& userDefaults() const
    {
        return *registry().model<UserDefaultsViewModel>(EdgeTool::userDefaults);
    }
    SimulatorAppIconCache& appIcons() const { return *m_appIcons; }
    // The command palette's state, kept for the life of the process.
    CommandPaletteViewModel& commandPalette() const { return *m_commandPalette; }
    SimulatorMutationGate& mutationGate() const { return *m_mutationGate; }
    ExternalURLOpening& externalURLOpener() const { return *m_externalURLOpener; }
    const std::shared_ptr<AnalyticsControlling>& analytics() const { return m_analytics; }
    const std::shared_ptr<CrashReportControlling>& crashReports() const { return m_crashReports; }
    UserDefaults& galleryDefaults() const { return *m_persistence.defaults; }
    ScreenshotSessionGalleryLink* screenshotSessionGallery() const { return m_screenshotSessionGallery.get(); }
    EdgeToolbarState& toolbarState() const override { return *m_toolbarState; }
    const ToolbarLayoutStore& toolbarLayoutStore() const override { return *m_toolbarLayoutStore; }
    const ToolbarStyleStore& toolbarStyleStore() const override { return *m_toolbarStyleStore; }
    // The panel controllers reach the views' environment through this.
    ToolbarEnvironment& toolbarEnvironment() override { return *this; }
    // Makes the Apps tool's app picker over the shared selection.
    AppPickerFactory appPickerFactory() const override;
    QWidget* makeToolView(EdgeTool tool, QWidget* parent) const override { return registry().makeView(tool, parent); }
    // An opened workspace's dashboard of live tool views.
    QWidget* makeWorkspaceDashboardView(const WorkspaceDashboardPresentation& presentation,
                                        QWidget* parent) const override;
    // The two telemetry panes, over the program's own controllers; none for others.
    QWidget* makeSettingsPane(SettingsPane pane, QWidget* parent) const override;
    // The program's own commands (About, updates, quit), from the application delegate: the palette
    // lists what `commands` gives, and the Settings panel shows the pane `makePane` makes (none
    // where it makes none).
    void setApplicationCommands(ToolCommandSource commands, std::function<QWidget*(QWidget* parent)> makePane);

    // Panel state, kept by the panel state machine.
    EdgePanelStateMachine& panels() const { return *m_panels; }
    bool isCollapsed() const { return m_panels->isCollapsed(); }
    std::optional<EdgeTool> expandedTool() const override { return m_panels->expandedTool(); }
    const std::optional<WorkspaceDashboardPresentation>& workspaceDashboard() const override
    {
        return m_panels->workspaceDashboard();
    }
    bool isManuallyHidden() const { return m_panels->isManuallyHidden(); }
    const ToolPanelPlacement& toolPanelPlacement() const { return m_panels->toolPanelPlacement(); }
    const ToolPanelPlacementStore& toolPanelPlacementStore() const { return m_panels->toolPanelPlacementStore(); }
    bool toolPanelKeepsToolbarCollapsed() const override { return m_panels->toolPanelKeepsToolbarCollapsed(); }
    bool isToolPanelDetached() const override { return m_panels->toolPanelPlacement().isDetached(); }
    const std::optional<AttachmentTarget>& lastRefreshTarget() const { return m_lastRefreshTarget; }
    EdgePanelMode panelMode() const override { return m_panels->panelMode(); }
    bool isToolPresented(EdgeTool tool) const { return m_panels->isToolPresented(tool); }
    // The panel state with the attachment, as one value: recomputed after every panel operation
    // and every change of the tracker's state or of the docking window's frame, and announced
    // (edgePanelStateChanged) when it differs.
    const EdgePanelState& edgePanelState() const override { return m_panels->edgePanelState(); }
    void observeEdgePanelState(QObject* context, std::function<void()> onChange) override;

    // Installed by the application delegate.
    void setAttachedWindowFrames(std::function<QList<QRectF>()> frames) { m_attachedWindowFrames = std::move(frames); }
    // Runs a step once the toolbar being shown has drawn its first frame; without it, steps run at once.
    void setAfterToolbarFrame(std::function<void(std::function<void()>)> afterFrame)
    {
        m_afterToolbarFrame = std::move(afterFrame);
    }

    // Start and stop.
    void start();
    // A person asked to quit: the tools that would lose work ask first, in windows they hand to
    // `opened`. Whether quitting may go on.
    QCoro::Task<bool> askBeforeQuit(ToolRegistry::OpenedWindow opened)
    {
        return m_tools.askBeforeQuit(std::move(opened));
    }
    void shutdown();

    // Panel operations.
    void toggleTool(EdgeTool tool) override { m_panels->toggleTool(tool); }
    void showTool(EdgeTool tool) override { m_panels->showTool(tool); }
    void closeTool() override { m_panels->closeTool(); }
    void toggleCollapsed() override { m_panels->toggleCollapsed(); }
    void toggleManuallyHidden() { m_panels->toggleManuallyHidden(); }
    void showWorkspaceDashboard(const WorkspaceDashboardPresentation& presentation) override
    {
        m_panels->showWorkspaceDashboard(presentation);
    }
    void closeWorkspaceDashboard() override { m_panels->closeWorkspaceDashboard(); }
    // frame: the tool panel's frame in the Mac's screen space.
    void detachToolPanel(const Rect& frame) override { m_panels->detachToolPanel(frame); }
    void reattachToolPanel() override { m_panels->reattachToolPanel(); }
    void openExternalURL(const QUrl& url) override;
    void addDroppedFiles(const QList<QUrl>& urls) override;
    // The toolbar's views follow the panel state through this.
    void observePanelState(QObject* context, std::function<void()> onChange) override
    {
        m_panels->observePanelState(context, std::move(onChange));
    }
    void openSandbox(const QString& bundleIdentifier);
    void showScreenshotSessionGallery();
    void appsDidChange();
    // A file was dropped on a tool tile: keep the docking window while Quorvel takes the focus.
    void refreshAttachment() { m_panels->refreshAttachment(); }

signals:
    void expandedToolChanged();
    void toolPanelKeepsToolbarCollapsedChanged();
    void edgePanelStateChanged();

private:
    void attachmentTargetDidChange();
    struct ToolOptions {
        std::function<void(ToolRegistry& tools, const ToolServices& services)> standInTools;
        std::optional<SimulatorRecordingService> recordingService;
    };
    void registerTools(ToolOptions options);
    // The registry with every tool in it, registering them now if they are still to come.
    const ToolRegistry& registry() const;
    // Runs the step once the toolbar has drawn its first frame, or at once without the hook.
    void afterToolbarFrame(std::function<void()> step);
    void refreshDiscoveryInBackground();
    // The data inspector's sheet for a file the Sandbox browser lists.
    QWidget* makeDataInspectorView(const SandboxInspection& file, QWidget* sheet) const;

    AppPersistence m_persistence;
    SimctlRunner m_run;
    std::unique_ptr<SimulatorAppDiscoveryService> m_simulatorAppDiscovery;
    std::unique_ptr<SimulatorAppIconCache> m_appIcons;
    std::unique_ptr<AttachmentTracking> m_attachmentTracker;
    std::unique_ptr<SimulatorDiscoveryService> m_simulatorDiscovery;
    std::unique_ptr<SharedTargetSelection> m_selection;
    std::unique_ptr<ScreenshotSessionsLink> m_screenshotSessions;
    ScreenshotSessionController* m_screenshotSessionController = nullptr; // m_screenshotSessions, when it is ours
    std::unique_ptr<ScreenshotSessionMode> m_screenshotSessionMode; // the Screenshots tool's Session mode, on ours
    std::unique_ptr<SimulatorMutationGate> m_mutationGate;
    std::shared_ptr<ExternalURLOpening> m_externalURLOpener;
    std::shared_ptr<AnalyticsControlling> m_analytics;
    std::shared_ptr<CrashReportControlling> m_crashReports;
    std::unique_ptr<ScreenshotSessionGalleryLink> m_screenshotSessionGallery;
    std::optional<ToolbarStyleStore> m_toolbarStyleStore;
    std::optional<ToolbarLayoutStore> m_toolbarLayoutStore;
    std::shared_ptr<DesktopSettings> m_desktopSettings;
    std::unique_ptr<EdgeToolbarState> m_toolbarState;
    std::unique_ptr<CommandPaletteViewModel> m_commandPalette;
    // The tools end before the services they hold.
    std::unique_ptr<ToolServices> m_toolServices;
    ToolRegistry m_tools;
    std::optional<ToolOptions> m_toolsToRegister;

    std::unique_ptr<EdgePanelStateMachine> m_panels;
    std::optional<AttachmentTarget> m_lastRefreshTarget;
    std::function<QList<QRectF>()> m_attachedWindowFrames;
    std::function<void(std::function<void()>)> m_afterToolbarFrame;
    std::function<QWidget*(QWidget* parent)> m_makeApplicationPane;
    QMetaObject::Connection m_externalDropObserver;
};

} // namespace quorvel
