#pragma once

#include "app/AppPersistence.h"
#include "attachment/AttachmentTracking.h"
#include "attachment/ScreenArea.h"
#include "panels/EdgePanelEnvironment.h"
#include "panels/ToolPanelPlacement.h"
#include "panels/ToolPanelPlacementStore.h"
#include "palette/CommandEnvironmentProviding.h"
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
#include "tools/AppDataModelLink.h"
#include "tools/AppsModelLink.h"
#include "tools/CaptureModelLinks.h"
#include "tools/ConsoleModelLink.h"
#include "tools/ScreenshotSessionsLink.h"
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
// together and holds the panel state. Main thread only; built once at launch. A tool model that
// nothing needs at launch is built when it is first asked for, so that launching stays light.
//
// Subsystems whose libraries are not built yet are absent here (null), never stood in for.
// The command palette's commands reach the application through it: its selection, toggleTool and
// tool-model accessors are CommandEnvironmentProviding's.
class AppEnvironment : public QObject,
                       public ToolbarEnvironment,
                       public EdgePanelEnvironment,
                       public WorkspaceEnvironmentProviding {
    Q_OBJECT
public:
    // What the caller may supply; each absent one is built by the environment, or stays absent
    // while its library does not exist.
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
        std::unique_ptr<AppsModelLink> apps;
        std::unique_ptr<AppDataModelLink> appData;
        std::unique_ptr<ConsoleModelLink> consoleLogs;
        std::unique_ptr<ScreenshotStudioLink> screenshotStudio;
        std::unique_ptr<ScreenRecordingLink> screenRecording;
        std::unique_ptr<ScreenshotSessionsLink> screenshotSessions;
        // Used unchanged when given: then no recordings folder of the environment's own is made.
        std::optional<SimulatorRecordingService> recordingService;
    };

    explicit AppEnvironment(AppPersistence persistence, Options options = {}, QObject* parent = nullptr);
    ~AppEnvironment() override;

    // Services and models.
    const AppPersistence& persistence() const { return m_persistence; }
    const SimctlRunner& defaultRun() const override { return m_run; }
    AttachmentTracking* attachmentTracker() const { return m_attachmentTracker.get(); }
    SimulatorDiscoveryService& simulatorDiscovery() const override { return *m_simulatorDiscovery; }
    SimulatorAppDiscoveryService& simulatorAppDiscovery() const { return *m_simulatorAppDiscovery; }
    SharedTargetSelection& selection() const override { return *m_selection; }
    FileBridgeViewModel& files() const;
    SandboxBrowserViewModel& sandboxBrowser() const;
    // The Location tool's point mode; its routes model is reached through it.
    LocationSimulatorViewModel& locationSimulator() const;
    AppsModelLink* apps() const { return m_apps.get(); }
    // The Apps tool's model when the environment built it; absent when a test supplied the link.
    AppsViewModel* appsModel() const { return m_appsModel; }
    AppDataModelLink* appData() const { return m_appData.get(); }
    // The App Data tool's model when the environment built it; absent when a test supplied the link.
    AppDataResetViewModel* appDataModel() const { return m_appDataModel; }
    // The Scenarios tool's model; the palette and workspaces read its library.
    ScenariosViewModel& scenarios() const override { return *m_scenarios; }
    // The palette lists and runs the stored scenarios through the Scenarios tool's model.
    ScenarioCommandsLink* scenarioCommands() const override;
    // The Workspaces tool's model, which the palette reaches as its workspace link.
    WorkspacesViewModel& workspaces() const { return *m_workspaces; }
    WorkspaceCommandsLink* workspaceCommands() const override;
    ConsoleModelLink* consoleLogs() const { return m_consoleLogs.get(); }
    // The Console tool's model and its stream service; absent when a test supplied the link.
    ConsoleLogsViewModel* consoleLogsModel() const { return m_consoleLogsModel; }
    SimulatorLogStreamService* consoleLogStream() const { return m_consoleLogStream.get(); }
    ScreenshotStudioLink* screenshotStudio() const { return m_screenshotStudio.get(); }
    ScreenRecordingLink* screenRecording() const { return m_screenRecording.get(); }
    // The capture tools' models; absent when a test put fakes in their place.
    ScreenshotStudioViewModel* screenshotStudioModel() const { return m_screenshotStudioModel; }
    ScreenRecordingViewModel* screenRecordingModel() const { return m_screenRecordingModel; }
    ScreenshotSessionsLink* screenshotSessions() const { return m_screenshotSessions.get(); }
    // The screenshot-session controller; absent when a test put a fake in its place.
    ScreenshotSessionController* screenshotSessionController() const { return m_screenshotSessionController; }
    // The Open URL tool's model, which the command palette also drives.
    DeepLinkLauncherViewModel& deepLinkLauncher() const;
    SimulatorControlsViewModel& simulatorControls() const;
    // The Quick Input tool's model, which the command palette also drives.
    QuickInputViewModel& quickInput() const override { return *m_quickInput; }
    PushSenderViewModel& pushSender() const;
    PrivacyPermissionsViewModel& privacyPermissions() const;
    UserDefaultsViewModel& userDefaults() const;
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
    QWidget* makeToolView(EdgeTool tool, QWidget* parent) const override;
    // An opened workspace's dashboard of live tool views.
    QWidget* makeWorkspaceDashboardView(const WorkspaceDashboardPresentation& presentation,
                                        QWidget* parent) const override;
    // The two telemetry panes, over the program's own controllers; none for others.
    QWidget* makeSettingsPane(SettingsPane pane, QWidget* parent) const override;
    // A tool's view is made by the factory its library registers here.
    using ToolViewFactory = std::function<QWidget*(QWidget* parent)>;
    void registerToolView(EdgeTool tool, ToolViewFactory factory);

    // Panel state.
    bool isCollapsed() const { return m_isCollapsed; }
    std::optional<EdgeTool> expandedTool() const override { return m_expandedTool; }
    const std::optional<WorkspaceDashboardPresentation>& workspaceDashboard() const override
    {
        return m_workspaceDashboard;
    }
    bool isManuallyHidden() const { return m_isManuallyHidden; }
    const ToolPanelPlacement& toolPanelPlacement() const { return m_toolPanelPlacement; }
    const ToolPanelPlacementStore& toolPanelPlacementStore() const { return *m_toolPanelPlacementStore; }
    bool toolPanelKeepsToolbarCollapsed() const override { return m_toolPanelKeepsToolbarCollapsed; }
    bool isToolPanelDetached() const override { return m_toolPanelPlacement.isDetached(); }
    const std::optional<AttachmentTarget>& lastRefreshTarget() const { return m_lastRefreshTarget; }
    EdgePanelMode panelMode() const override;
    bool isToolPresented(EdgeTool tool) const;
    // The panel state with the attachment, as one value: recomputed after every panel operation
    // and every change of the tracker's state or of the docking window's frame, and announced
    // (edgePanelStateChanged) when it differs.
    const EdgePanelState& edgePanelState() const override { return m_edgePanelState; }
    void observeEdgePanelState(QObject* context, std::function<void()> onChange) override;

    // Installed by the application delegate.
    void setAttachedWindowFrames(std::function<QList<QRectF>()> frames) { m_attachedWindowFrames = std::move(frames); }

    // Start and stop.
    void start();
    void shutdown();

    // Panel operations.
    void toggleTool(EdgeTool tool) override;
    void showTool(EdgeTool tool) override;
    void closeTool() override;
    void toggleCollapsed() override;
    void toggleManuallyHidden();
    void showWorkspaceDashboard(const WorkspaceDashboardPresentation& presentation) override;
    void closeWorkspaceDashboard() override;
    // frame: the tool panel's frame in the Mac's screen space.
    void detachToolPanel(const Rect& frame) override;
    void reattachToolPanel() override;
    void openExternalURL(const QUrl& url) override;
    void addDroppedFiles(const QList<QUrl>& urls) override;
    // The toolbar's views follow the panel state through this.
    void observePanelState(QObject* context, std::function<void()> onChange) override;
    void openSandbox(const QString& bundleIdentifier);
    void showScreenshotSessionGallery();
    void appsDidChange();
    // A file was dropped on a tool tile: keep the docking window while Quorvel takes the focus.
    void refreshAttachment();

signals:
    void expandedToolChanged();
    void toolPanelKeepsToolbarCollapsedChanged();
    void edgePanelStateChanged();

private:
    void setExpandedTool(std::optional<EdgeTool> value);
    void setToolPanelKeepsToolbarCollapsed(bool value);

    void toolSelectionDidChange(bool consoleWasVisible);
    void refreshAttachmentAfterPanelChange();
    void attachmentTargetDidChange();
    void stopConsoleStream();
    void publishEdgePanelState();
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
    // Built when first asked for.
    mutable std::unique_ptr<FileBridgeViewModel> m_files;
    mutable std::unique_ptr<SandboxBrowserViewModel> m_sandboxBrowser;
    std::unique_ptr<ScreenshotStudioLink> m_screenshotStudio;
    std::unique_ptr<ScreenshotSessionsLink> m_screenshotSessions;
    ScreenshotSessionController* m_screenshotSessionController = nullptr; // m_screenshotSessions, when it is ours
    std::unique_ptr<ScreenshotSessionMode> m_screenshotSessionMode; // the Screenshots tool's Session mode, on ours
    // Built when first asked for.
    mutable std::unique_ptr<DeepLinkLauncherViewModel> m_deepLinkLauncher;
    mutable std::unique_ptr<SimulatorControlsViewModel> m_simulatorControls;
    mutable std::unique_ptr<PushSenderViewModel> m_pushSender;
    mutable std::unique_ptr<PrivacyPermissionsViewModel> m_privacyPermissions;
    mutable std::unique_ptr<LocationSimulatorViewModel> m_locationSimulator;
    std::unique_ptr<SimulatorLogStreamService> m_consoleLogStream; // outlives the console's model
    std::unique_ptr<ConsoleModelLink> m_consoleLogs;
    ConsoleLogsViewModel* m_consoleLogsModel = nullptr; // m_consoleLogs, when it is ours
    std::unique_ptr<SimulatorMutationGate> m_mutationGate;
    std::unique_ptr<AppsModelLink> m_apps;
    AppsViewModel* m_appsModel = nullptr;
    std::unique_ptr<AppDataModelLink> m_appData;
    AppDataResetViewModel* m_appDataModel = nullptr;
    std::unique_ptr<SimulatorMutationGate> m_scenarioRunGate; // taken only by scenario runs
    std::unique_ptr<ScenariosViewModel> m_scenarios;
    std::unique_ptr<WorkspacesViewModel> m_workspaces;
    std::unique_ptr<ScreenRecordingLink> m_screenRecording;
    // Built when first asked for; ends before the gate and selection it holds.
    mutable std::unique_ptr<UserDefaultsViewModel> m_userDefaults;
    ScreenshotStudioViewModel* m_screenshotStudioModel = nullptr; // m_screenshotStudio, when it is ours
    ScreenRecordingViewModel* m_screenRecordingModel = nullptr; // m_screenRecording, when it is ours
    std::unique_ptr<QuickInputViewModel> m_quickInput;
    std::shared_ptr<ExternalURLOpening> m_externalURLOpener;
    std::shared_ptr<AnalyticsControlling> m_analytics;
    std::shared_ptr<CrashReportControlling> m_crashReports;
    std::function<std::vector<ScreenArea>()> m_screens;
    std::optional<ToolPanelPlacementStore> m_toolPanelPlacementStore;
    std::unique_ptr<ScreenshotSessionGalleryLink> m_screenshotSessionGallery;
    std::optional<ToolbarStyleStore> m_toolbarStyleStore;
    std::optional<ToolbarLayoutStore> m_toolbarLayoutStore;
    std::unique_ptr<EdgeToolbarState> m_toolbarState;
    std::unique_ptr<CommandPaletteViewModel> m_commandPalette;

    bool m_isCollapsed = false;
    std::optional<EdgeTool> m_expandedTool;
    std::optional<WorkspaceDashboardPresentation> m_workspaceDashboard;
    bool m_isManuallyHidden = false;
    ToolPanelPlacement m_toolPanelPlacement;
    bool m_toolPanelKeepsToolbarCollapsed = false;
    std::optional<AttachmentTarget> m_lastRefreshTarget;
    std::function<QList<QRectF>()> m_attachedWindowFrames;
    EdgePanelState m_edgePanelState;
    QMetaObject::Connection m_externalDropObserver;
    std::map<EdgeTool, ToolViewFactory> m_toolViews;
};

} // namespace quorvel
