#include "app/AppEnvironment.h"

#include "ui-kit/AppNotifier.h"

#include "attachment/AttachmentTracker.h"

#include "palette/CommandPaletteViewModel.h"

#include "platform/MacPasteboardAccessing.h"
#include "platform/Observed.h"
#include "platform/UserDefaults.h"
#include "selection/TargetSelection.h"
#include "telemetry/AnalyticsController.h"
#include "telemetry/CrashReportController.h"
#include "telemetry/PrivacyLinks.h"
#include "telemetry/TelemetrySettingsPanes.h"
#include "simulator/SimctlClient.h"
#include "toolbar/QuickActionTools.h"
#include "tools/app-data/AppDataFileOperations.h"
#include "tools/app-data/AppDataResetView.h"
#include "tools/app-data/AppDataResetViewModel.h"
#include "tools/apps/AppPicker.h"
#include "tools/controls/SimulatorControlsView.h"
#include "tools/controls/SimulatorControlsViewModel.h"
#include "tools/apps/AppsView.h"
#include "tools/apps/AppsViewModel.h"
#include "platform/FileManagerReveal.h"
#include "tools/apps/GeneralPasteboard.h"
#include "tools/capture/ScreenRecordingView.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "tools/capture/ScreenshotStudioView.h"
#include "tools/capture/ScreenshotStudioViewModel.h"
#include "tools/console/ConsoleLogsView.h"
#include "tools/console/ConsoleLogsViewModel.h"
#include "tools/console/SimulatorLogStreamService.h"
#include "tools/data-inspector/DataInspectorView.h"
#include "tools/data-inspector/DataInspectorViewModel.h"
#include "tools/deep-links/DeepLinkLauncherView.h"
#include "tools/deep-links/DeepLinkLauncherViewModel.h"
#include "tools/files/FileBridgeView.h"
#include "tools/files/FileBridgeViewModel.h"
#include "tools/push-privacy/PrivacyPermissionsView.h"
#include "tools/push-privacy/PushSenderView.h"
#include "tools/sandbox/SandboxBrowserView.h"
#include "tools/sandbox/SandboxBrowserViewModel.h"
#include "tools/screenshot-sessions/ScreenshotSessionController.h"
#include "tools/screenshot-sessions/ScreenshotSessionPanelMode.h"
#include "tools/screenshot-sessions/SimctlDisplaySource.h"
#include "tools/location/GPXRouteParser.h"
#include "tools/location/LocationSimulatorView.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/quick-input/QuickInputView.h"
#include "tools/quick-input/QuickInputViewModel.h"
#include "platform/KeychainQuickInputSecretStore.h"
#include "tools/scenarios/ScenariosView.h"
#include "tools/scenarios/ScenariosViewModel.h"
#include "tools/user-defaults/UserDefaultsView.h"
#include "tools/user-defaults/UserDefaultsViewModel.h"
#include "tools/workspaces/WorkspaceDashboardView.h"
#include "tools/workspaces/WorkspacesView.h"
#include "tools/workspaces/WorkspacesViewModel.h"

#include <QCoreApplication>

#include <memory>

namespace quorvel {
namespace {

// Without a controller of their own, consent-bound identifiers do not outlive the consent.
void forgetUnconsentedKey(UserDefaults& defaults, const QString& consentKey, const QString& key)
{
    const auto consent = defaults.boolean(consentKey);
    if (!(consent && *consent == std::optional<bool>(true)))
        defaults.remove(key);
}

} // namespace

ScenarioCommandsLink* AppEnvironment::scenarioCommands() const
{
    return m_scenarios.get();
}

// MARK: tools built when first asked for

FileBridgeViewModel& AppEnvironment::files() const
{
    if (!m_files)
        m_files = std::make_unique<FileBridgeViewModel>(*m_selection, FileBridgeService(m_run));
    return *m_files;
}

SandboxBrowserViewModel& AppEnvironment::sandboxBrowser() const
{
    if (!m_sandboxBrowser)
        m_sandboxBrowser = std::make_unique<SandboxBrowserViewModel>(*m_selection, SimulatorContainerService(m_run),
                                                                     SandboxFileSystemService{});
    return *m_sandboxBrowser;
}

DeepLinkLauncherViewModel& AppEnvironment::deepLinkLauncher() const
{
    // The Open URL tool: its recents, then its favourites.
    if (!m_deepLinkLauncher) {
        m_deepLinkLauncher = std::make_unique<DeepLinkLauncherViewModel>(
            *m_selection, DeepLinkLauncherService(m_run), DeepLinkHistoryStore(m_persistence.defaults.get()),
            DeepLinkFavoriteStore(m_persistence.defaults.get()), AppURLSchemeService(m_run));
        m_deepLinkLauncher->setRecents(m_deepLinkLauncher->historyStore().load());
        m_deepLinkLauncher->setFavorites(m_deepLinkLauncher->favoriteStore().load());
    }
    return *m_deepLinkLauncher;
}

SimulatorControlsViewModel& AppEnvironment::simulatorControls() const
{
    if (!m_simulatorControls)
        m_simulatorControls = std::make_unique<SimulatorControlsViewModel>(
            *m_selection, SimulatorControlsService(m_run),
            SimulatorControlsPersistence{.defaults = m_persistence.defaults.get(),
                                         .key = SimulatorControlsPersistence::standardKey()});
    return *m_simulatorControls;
}

PushSenderViewModel& AppEnvironment::pushSender() const
{
    if (!m_pushSender)
        m_pushSender = std::make_unique<PushSenderViewModel>(*m_selection, PushSenderService(m_run),
                                                             PushHistoryStore(*m_persistence.defaults));
    return *m_pushSender;
}

PrivacyPermissionsViewModel& AppEnvironment::privacyPermissions() const
{
    if (!m_privacyPermissions)
        m_privacyPermissions =
            std::make_unique<PrivacyPermissionsViewModel>(*m_selection, SimulatorPrivacyService(m_run));
    return *m_privacyPermissions;
}

LocationSimulatorViewModel& AppEnvironment::locationSimulator() const
{
    // The Location tool: its routes model first, held only by the point-mode model.
    if (!m_locationSimulator) {
        UserDefaults* locationDefaults = m_persistence.defaults.get();
        auto routes = std::make_unique<LocationRoutesViewModel>(
            *m_selection, LocationRouteService(m_run),
            LocationRouteLibrary(LocationPersistence(locationDefaults, LocationRouteLibrary::key),
                                 m_persistence.supportDirectory + QStringLiteral("/Routes")),
            [](const QUrl& url, std::stop_token stop) { return GPXRouteParser::parse(url, stop); });
        std::shared_ptr<MacPasteboardAccessing> pasteboard = m_persistence.macPasteboard;
        m_locationSimulator = std::make_unique<LocationSimulatorViewModel>(
            *m_selection, LocationSimulatorService(m_run),
            LocationHistoryStore(LocationPersistence(locationDefaults, LocationHistoryStore::key)),
            LocationPresetStore(LocationPersistence(locationDefaults, LocationPresetStore::key)),
            [pasteboard](const QString& text) { return pasteboard->writeString(text); }, std::move(routes));
    }
    return *m_locationSimulator;
}

UserDefaultsViewModel& AppEnvironment::userDefaults() const
{
    // The UserDefaults editor: `defaults` gets 20 s, and its changes hold the shared gate.
    if (!m_userDefaults) {
        m_userDefaults = std::make_unique<UserDefaultsViewModel>(
            *m_selection,
            SimulatorUserDefaultsService(m_run),
            UserDefaultsFavoritesStore(*m_persistence.defaults), *m_mutationGate, m_persistence.macPasteboard);
    }
    return *m_userDefaults;
}

AppPickerFactory AppEnvironment::appPickerFactory() const
{
    // The selection lives as long as the environment, and so longer than any view.
    SharedTargetSelection* selection = m_selection.get();
    return [selection](QWidget* parent) -> QWidget* {
        return new AppPicker(*selection, parent);
    };
}

void AppEnvironment::registerToolView(EdgeTool tool, ToolViewFactory factory)
{
    m_toolViews[tool] = std::move(factory);
}

WorkspaceCommandsLink* AppEnvironment::workspaceCommands() const
{
    return m_workspaces.get();
}

QWidget* AppEnvironment::makeToolView(EdgeTool tool, QWidget* parent) const
{
    const auto found = m_toolViews.find(tool);
    return found == m_toolViews.end() ? nullptr : found->second(parent);
}

QWidget* AppEnvironment::makeWorkspaceDashboardView(const WorkspaceDashboardPresentation& presentation,
                                                    QWidget* parent) const
{
    return new WorkspaceDashboardView(presentation, *const_cast<AppEnvironment*>(this), parent);
}

QWidget* AppEnvironment::makeSettingsPane(SettingsPane pane, QWidget* parent) const
{
    const QPointer<const AppEnvironment> self(this);
    auto open = [self](const QUrl& url) {
        if (self)
            const_cast<AppEnvironment*>(self.data())->openExternalURL(url);
    };
    switch (pane) {
    case SettingsPane::analytics:
        if (auto* analytics = dynamic_cast<AnalyticsController*>(m_analytics.get()))
            return new AnalyticsSettings(*analytics, privacyPageURL(), open, parent);
        return nullptr;
    case SettingsPane::crashReports:
        if (auto* crashReports = dynamic_cast<CrashReportController*>(m_crashReports.get()))
            return new CrashReportSettings(*crashReports, crashReportsPrivacyURL(), open, parent);
        return nullptr;
    }
    return nullptr;
}

AppEnvironment::AppEnvironment(AppPersistence persistence, Options options, QObject* parent)
    : QObject(parent), m_persistence(std::move(persistence))
{
    UserDefaults& defaults = *m_persistence.defaults;
    // Every tool that copies shares one desktop pasteboard unless the persistence brings its own.
    if (!m_persistence.macPasteboard)
        m_persistence.macPasteboard = std::make_shared<GeneralMacPasteboard>();
    m_run = options.run ? std::move(*options.run) : makeSimctlRunner();

    m_simulatorAppDiscovery = std::make_unique<SimulatorAppDiscoveryService>(m_run);
    m_appIcons = std::make_unique<SimulatorAppIconCache>();

    m_attachmentTracker =
        options.attachmentTracker ? std::move(options.attachmentTracker) : std::make_unique<AttachmentTracker>();
    m_externalURLOpener =
        options.externalURLOpener ? std::move(options.externalURLOpener) : std::make_shared<WorkspaceURLOpener>();

    m_analytics = std::move(options.analytics);
    if (!m_analytics) {
        forgetUnconsentedKey(defaults, QStringLiteral("Quorvel.Analytics.enabled"),
                             QStringLiteral("Quorvel.Analytics.installationID"));
        // Unavailable: no endpoint, transport or version data, so it never sends; its consent is
        // the stored one.
        m_analytics = std::make_shared<AnalyticsController>(
            AnalyticsController::Parts{.store = AnalyticsSettingsStore(defaults)});
    }
    m_crashReports = std::move(options.crashReports);
    if (!m_crashReports) {
        forgetUnconsentedKey(defaults, QStringLiteral("Quorvel.CrashReports.enabled"),
                             QStringLiteral("Quorvel.CrashReports.enabledAt"));
        // Unavailable: no store, endpoint, transport or builder; it takes no crashes and cannot be
        // turned on, and its consent is the stored one.
        m_crashReports = std::make_shared<CrashReportController>(
            CrashReportController::Parts{.settings = CrashReportSettingsStore(defaults)});
    }

    // A detached tool panel comes back where it was when its display is still there.
    m_screens = options.screens ? std::move(options.screens) : &ScreenArea::current;
    m_toolPanelPlacementStore.emplace(m_persistence.defaults);
    m_toolPanelPlacement = ToolPanelPlacement::restored(m_toolPanelPlacementStore->load(), m_screens());

    // The toolbar: style, then Quick Actions, then layout, each cleaned as it is read.
    m_toolbarStyleStore.emplace(defaults);
    m_toolbarLayoutStore.emplace(defaults);
    const EdgeToolbarPresentation style = m_toolbarStyleStore->load();
    const QList<EdgeTool> quickActions = loadQuickActionTools(defaults);
    const QList<EdgeTool> layout = m_toolbarLayoutStore->load();
    m_toolbarState = std::make_unique<EdgeToolbarState>(
        isAvailable(style) ? style : fallbackEdgeToolbarPresentation, sanitizedQuickActionTools(quickActions),
        ToolbarLayoutStore::normalized(layout), options.toolbarScheduler.value_or(ToolbarScheduler::live()),
        options.reduceMotion ? std::move(options.reduceMotion) : &EdgeToolbarState::systemReduceMotion);

    m_simulatorDiscovery = options.simulatorDiscovery
        ? std::move(options.simulatorDiscovery)
        : std::make_unique<SimulatorDiscoveryService>(SimctlClient{m_run});

    // The shared selection that every tool model receives, then the Files tool over it (its
    // staging root is the private temporary one).
    m_selection = options.selection
        ? std::move(options.selection)
        : std::make_unique<TargetSelection>(*m_simulatorDiscovery, *m_simulatorAppDiscovery,
                                            SimulatorSelectionStore{m_persistence.defaults.get()});
    if (options.screenshotStudio) {
        m_screenshotStudio = std::move(options.screenshotStudio);
    } else {
        auto studio = std::make_unique<ScreenshotStudioViewModel>(*m_selection, ScreenshotCaptureService(m_run),
                                                                  ScreenshotExportService{},
                                                                  ScreenshotDestinationStore{&defaults});
        m_screenshotStudioModel = studio.get();
        m_screenshotStudio = std::move(studio);
    }
    if (options.screenshotSessions) {
        m_screenshotSessions = std::move(options.screenshotSessions);
    } else {
        // Screenshot sessions: the store below the support folder, the display source with the
        // simulator commands' own time-out, then the last session on disk.
        SimulatorDiscoveryService* discovery = m_simulatorDiscovery.get(); // outlives the controller
        auto sessions = std::make_unique<ScreenshotSessionController>(
            *m_selection,
            ScreenshotSessionController::Services{
                .store = {.rootDirectory = m_persistence.supportDirectory + QStringLiteral("/ScreenshotSessions"),
                          .captureLimit = 300,
                          .capacity = &ScreenshotSessionStore::availableCapacity},
                .source = std::make_shared<SimctlDisplaySource>(m_run),
                .clock = std::make_shared<ContinuousScreenshotSessionClock>(),
                .refreshDevices = [discovery] { return discovery->refresh(); },
                .pacing = {.activePeriod = 0.3, .quietPeriod = 1.0, .idlePeriod = 2.0, .longIdlePeriod = 3.0}},
            defaults);
        sessions->setSession(sessions->store().loadLatestSession(SessionDate::now()));
        m_screenshotSessionController = sessions.get();
        m_screenshotSessions = std::move(sessions);
        m_screenshotSessionMode = std::make_unique<ScreenshotSessionPanelMode>(
            *m_screenshotSessionController, ScreenshotSessionPanelView::Options{.openGallery = [this] {
                showScreenshotSessionGallery();
            }});
    }
    // The Console: its stream service (a new log child per start, batches every 0.2 s), then its model.
    m_consoleLogs = std::move(options.consoleLogs);
    if (!m_consoleLogs) {
        m_consoleLogStream = std::make_unique<SimulatorLogStreamService>(
            &SimulatorLogStreamService::makeLogStreamProcess, SimulatorLogStreamService::standardFlushInterval);
        auto console =
            std::make_unique<ConsoleLogsViewModel>(*m_selection, *m_simulatorAppDiscovery, *m_consoleLogStream);
        m_consoleLogsModel = console.get();
        m_consoleLogs = std::move(console);
    }
    m_mutationGate = std::make_unique<SimulatorMutationGate>();
    m_apps = std::move(options.apps);
    if (!m_apps) {
        // After an install or uninstall the shared app list follows. The selection outlives the model.
        const QPointer<SharedTargetSelection> selection(m_selection.get());
        auto apps = std::make_unique<AppsViewModel>(
            *m_selection, SimulatorAppService(m_run), *m_mutationGate,
            AppsViewModel::Callbacks{.onAppsChanged =
                                         [selection] {
                                             if (selection && selection->selectedSimulatorUDID())
                                                 selection->refreshApps();
                                         },
                                     .reveal = &revealInFileManager,
                                     .copy = &copyStringToGeneralPasteboard});
        m_appsModel = apps.get();
        m_apps = std::move(apps);
    }
    m_appData = std::move(options.appData);
    if (!m_appData) {
        // Staging goes below the private temporary root; a run changes the apps the list shows.
        const QPointer<SharedTargetSelection> selection(m_selection.get());
        const AppDataFileOperations& files = AppDataFileOperations::live();
        auto appData = std::make_unique<AppDataResetViewModel>(
            *m_selection, AppDataResetService(SimulatorAppService(m_run), SimulatorPrivacyService(m_run), files),
            SimulatorAppService(m_run), files, *m_mutationGate,
            AppDataResetViewModel::Callbacks{.onAppsChanged =
                                                 [selection] {
                                                     if (selection && selection->selectedSimulatorUDID())
                                                         selection->refreshApps();
                                                 },
                                             .reveal = &revealInFileManager});
        m_appDataModel = appData.get();
        m_appData = std::move(appData);
    }
    // The command palette, with its recent commands in the standard defaults.
    m_commandPalette = std::make_unique<CommandPaletteViewModel>(CommandRecentsStore(m_persistence.defaults.get()));
    // Scenarios: the library file, the preflight, the executor on the default closure with the App
    // Data tool's staging, and the model with a run gate of its own beside the shared one.
    {
        const QString support = m_persistence.supportDirectory;
        ScenarioLibrary library(support + QStringLiteral("/Scenarios/scenarios.json"));
        ScenarioPreflight preflight(
            m_run, SimulatorAppService(m_run),
            LocationRouteLibrary(LocationPersistence(m_persistence.defaults.get(), LocationRouteLibrary::key),
                                 support + QStringLiteral("/Routes")));
        ScenarioExecutor executor(m_run, AppDataFileOperations::live());
        m_scenarioRunGate = std::make_unique<SimulatorMutationGate>();
        m_scenarios = std::make_unique<ScenariosViewModel>(*m_selection, std::move(library), std::move(preflight),
                                                           std::move(executor), *m_scenarioRunGate, *m_mutationGate);
    }
    // Workspaces: the store read from its file at once, then the model that owns it.
    m_workspaces = std::make_unique<WorkspacesViewModel>(
        WorkspaceStore::load(WorkspaceStore::filePath(m_persistence.supportDirectory)));
    if (options.screenRecording) {
        m_screenRecording = std::move(options.screenRecording);
    } else {
        SimulatorRecordingService service =
            options.recordingService ? std::move(*options.recordingService) : SimulatorRecordingService({});
        auto recording = std::make_unique<ScreenRecordingViewModel>(
            *m_selection, std::move(service), RecordingExportService{}, RecordingDestinationStore{&defaults},
            *m_mutationGate, std::make_shared<SystemCapturePasteboard>());
        m_screenRecordingModel = recording.get();
        m_screenRecording = std::move(recording);
    }
    // Quick Input: its secrets in the persistence's Secret Service store, its copies through simctl
    // with a time-out of their own; then the stored profiles and the selection.
    {
        std::shared_ptr<QuickInputSecretStoring> secrets = m_persistence.quickInputSecrets;
        if (!secrets)
            secrets = std::make_shared<KeychainQuickInputSecretStore>(AppPersistence::quickInputSecretService);
        std::shared_ptr<MacPasteboardAccessing> pasteboard = m_persistence.macPasteboard;
        m_quickInput = std::make_unique<QuickInputViewModel>(
            *m_selection, QuickInputStore(m_persistence.defaults.get()), std::move(secrets),
            SimulatorPasteboardService(m_run, SimulatorPasteboardService::liveSleep()),
            std::move(pasteboard));
        m_quickInput->restoreStoredProfiles();
    }

    // Wiring. Callbacks hold the environment and the selection weakly.
    const QPointer<AppEnvironment> self(this);
    {
        const QPointer<SharedTargetSelection> selection(m_selection.get());
        connect(m_simulatorDiscovery.get(), &SimulatorDiscoveryService::refreshed, this, [selection] {
            if (selection)
                selection->reconcileSimulatorSelection();
        });
        // Restores the stored choice before discovery has run.
        m_selection->reconcileSimulatorSelection();
    }
    if (m_screenshotSessions) {
        m_screenshotSessions->setOnSessionEnded([self] {
            if (self)
                self->showScreenshotSessionGallery();
        });
    }
    auto openInSandbox = [self](const QString& bundleIdentifier) {
        if (self)
            self->openSandbox(bundleIdentifier);
    };
    if (m_apps)
        m_apps->setOpenInSandbox(openInSandbox);
    m_externalDropObserver =
        connect(&AppNotifier::shared(), &AppNotifier::receivedExternalDrop, this, &AppEnvironment::refreshAttachment);
    // Every reported change of the pinned tools and of the layout is stored at once.
    const std::shared_ptr<UserDefaults> toolbarDefaults = m_persistence.defaults;
    EdgeToolbarState* toolbarState = m_toolbarState.get();
    connect(toolbarState, &EdgeToolbarState::quickActionsChanged, this,
            [toolbarState, toolbarDefaults] { saveQuickActionTools(toolbarState->quickActions(), *toolbarDefaults); });
    connect(toolbarState, &EdgeToolbarState::visibleToolsEdited, this,
            [toolbarState, store = *m_toolbarLayoutStore] { store.save(toolbarState->visibleTools()); });
    if (m_appData)
        m_appData->setOpenInSandbox(openInSandbox);

    // The panel state follows the tracker: a new state may mean a new docking window.
    if (m_attachmentTracker) {
        connect(m_attachmentTracker.get(), &AttachmentTracking::stateChanged, this,
                &AppEnvironment::attachmentTargetDidChange);
        connect(m_attachmentTracker.get(), &AttachmentTracking::liveTargetFrameChanged, this,
                &AppEnvironment::publishEdgePanelState);
    }
    publishEdgePanelState();

    // The tools' views.
    registerToolView(EdgeTool::files, [this](QWidget* parent) -> QWidget* {
        return new FileBridgeView(files(), {.makeAppPicker = appPickerFactory()}, parent);
    });
    {
        std::shared_ptr<MacPasteboardAccessing> pasteboard = m_persistence.macPasteboard;
        registerToolView(EdgeTool::openURL, [this, pasteboard](QWidget* parent) -> QWidget* {
            return new DeepLinkLauncherView(deepLinkLauncher(), *pasteboard, parent);
        });
    }
    registerToolView(EdgeTool::controls, [this](QWidget* parent) -> QWidget* {
        return new SimulatorControlsView(simulatorControls(), parent);
    });
    if (m_appsModel)
        registerToolView(EdgeTool::apps, [this](QWidget* parent) -> QWidget* {
            return new AppsView(*m_appsModel, *m_appIcons, parent);
        });
    if (m_appDataModel)
        registerToolView(EdgeTool::appData, [this](QWidget* parent) -> QWidget* {
            return new AppDataResetView(*m_appDataModel, {.makeAppPicker = appPickerFactory()}, parent);
        });
    registerToolView(EdgeTool::push,
                     [this](QWidget* parent) -> QWidget* { return new PushSenderView(pushSender(), parent); });
    registerToolView(EdgeTool::privacy, [this](QWidget* parent) -> QWidget* {
        return new PrivacyPermissionsView(privacyPermissions(), {.makeAppPicker = appPickerFactory()}, parent);
    });
    // Session mode needs our own session controller; without it the panel has Single mode only.
    if (m_screenshotStudioModel)
        registerToolView(EdgeTool::screenshot, [this](QWidget* parent) -> QWidget* {
            return new ScreenshotStudioView(*m_screenshotStudioModel, {.sessionMode = m_screenshotSessionMode.get()},
                                            parent);
        });
    if (m_screenRecordingModel)
        registerToolView(EdgeTool::recording, [this](QWidget* parent) -> QWidget* {
            return new ScreenRecordingView(*m_screenRecordingModel, {}, parent);
        });
    registerToolView(EdgeTool::sandbox, [this](QWidget* parent) -> QWidget* {
        return new SandboxBrowserView(
            sandboxBrowser(),
            {.makeAppPicker = appPickerFactory(),
             .makeInspector = [this](const SandboxInspection& file, QWidget* sheet) -> QWidget* {
                 return makeDataInspectorView(file, sheet);
             }},
            parent);
    });
    registerToolView(EdgeTool::location, [this](QWidget* parent) -> QWidget* {
        return new LocationSimulatorView(locationSimulator(), {}, parent);
    });
    registerToolView(EdgeTool::quickInput,
                     [this](QWidget* parent) -> QWidget* { return new QuickInputView(*m_quickInput, parent); });
    if (m_consoleLogsModel) {
        std::shared_ptr<MacPasteboardAccessing> pasteboard = m_persistence.macPasteboard;
        registerToolView(EdgeTool::console, [this, pasteboard](QWidget* parent) -> QWidget* {
            return new ConsoleLogsView(*m_consoleLogsModel, {.pasteboard = pasteboard}, parent);
        });
    }
    registerToolView(EdgeTool::userDefaults, [this](QWidget* parent) -> QWidget* {
        return new UserDefaultsView(userDefaults(), {.makeAppPicker = appPickerFactory()}, parent);
    });
    registerToolView(EdgeTool::scenarios, [this](QWidget* parent) -> QWidget* {
        return new ScenariosView(*m_scenarios, *m_selection, parent);
    });
    registerToolView(EdgeTool::workspaces, [this](QWidget* parent) -> QWidget* {
        return new WorkspacesView(*m_workspaces, *this, *m_commandPalette, parent);
    });
}

QWidget* AppEnvironment::makeDataInspectorView(const SandboxInspection& file, QWidget* sheet) const
{
    // One model per opened file, owned by its view.
    auto* model = new DataInspectorViewModel(SimulatorContainerService(m_run), *m_mutationGate,
                                             {.simulatorUDID = file.simulatorUDID,
                                              .bundleIdentifier = file.bundleIdentifier,
                                              .relativePath = file.relativePath,
                                              .fileName = file.fileName,
                                              .isSimulatorBooted = file.isSimulatorBooted,
                                              .isAppInstalled = file.isAppInstalled});
    auto* view = new DataInspectorView(*model, file.onClose, sheet);
    model->setParent(view);
    return view;
}

AppEnvironment::~AppEnvironment()
{
    disconnect(m_externalDropObserver);
}

// MARK: observed fields

void AppEnvironment::setExpandedTool(std::optional<EdgeTool> value)
{
    setObserved(this, m_expandedTool, value, &AppEnvironment::expandedToolChanged);
}

void AppEnvironment::setToolPanelKeepsToolbarCollapsed(bool value)
{
    setObserved(this, m_toolPanelKeepsToolbarCollapsed, value, &AppEnvironment::toolPanelKeepsToolbarCollapsedChanged);
}

void AppEnvironment::publishEdgePanelState()
{
    AttachmentState attachment = m_attachmentTracker ? m_attachmentTracker->state() : AttachmentState();
    std::optional<Rect> targetFrame;
    if (const AttachmentTarget* target = attachment.target())
        targetFrame = m_attachmentTracker->liveTargetFrame().value_or(target->frame);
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
                },
                &AppEnvironment::edgePanelStateChanged);
}

void AppEnvironment::observeEdgePanelState(QObject* context, std::function<void()> onChange)
{
    connect(this, &AppEnvironment::edgePanelStateChanged, context, std::move(onChange));
}

// MARK: reading the panel state

EdgePanelMode AppEnvironment::panelMode() const
{
    if (m_isManuallyHidden)
        return EdgePanelMode::Hidden{};
    if (!m_attachmentTracker || !m_attachmentTracker->state().isAttached())
        return EdgePanelMode::Hidden{};
    if (!m_expandedTool)
        return m_isCollapsed ? EdgePanelMode(EdgePanelMode::CollapsedToolbar{})
                             : EdgePanelMode(EdgePanelMode::ExpandedToolbar{});
    if (m_isCollapsed && m_toolPanelKeepsToolbarCollapsed)
        return EdgePanelMode::CollapsedToolbar{};
    return EdgePanelMode::Tool{*m_expandedTool};
}

bool AppEnvironment::isToolPresented(EdgeTool tool) const
{
    return quorvel::isToolPresented(tool, m_expandedTool, m_workspaceDashboard);
}

// MARK: start and shutdown

void AppEnvironment::start()
{
    if (m_attachmentTracker)
        m_attachmentTracker->start();
    m_simulatorDiscovery->startFallbackTimer();
    refreshDiscoveryInBackground();
}

void AppEnvironment::refreshDiscoveryInBackground()
{
    // Not awaited: the task runs on to completion on the main thread by itself.
    [[maybe_unused]] auto refresh = m_simulatorDiscovery->refresh();
}

void AppEnvironment::attachmentTargetDidChange()
{
    const AttachmentState state = m_attachmentTracker->state();
    const auto* attached = state.as<AttachmentState::Attached>();
    if (!attached) {
        m_lastRefreshTarget.reset();
    } else {
        const AttachmentTarget& target = attached->target;
        // A move of the same window needs no new device list; another window does.
        const bool sameWindow = m_lastRefreshTarget && m_lastRefreshTarget->kind == target.kind
            && m_lastRefreshTarget->ownerPID == target.ownerPID && m_lastRefreshTarget->windowID == target.windowID;
        if (!sameWindow) {
            m_lastRefreshTarget = target;
            refreshDiscoveryInBackground();
        }
    }
    publishEdgePanelState();
}

void AppEnvironment::shutdown()
{
    if (m_screenRecording)
        m_screenRecording->stopForTermination();
    if (m_attachmentTracker)
        m_attachmentTracker->stop();
    m_simulatorDiscovery->stopFallbackTimer();
    stopConsoleStream();
    if (m_appData)
        m_appData->discardRecoveryCopy();
    if (m_screenRecording)
        m_screenRecording->cleanUpForTermination();
    if (m_screenshotStudio)
        m_screenshotStudio->cleanUpForTermination();
    if (m_screenshotSessions) {
        if (m_screenshotSessions->isRecording())
            m_screenshotSessions->endStoppedSession(false); // no gallery at quit
        m_screenshotSessions->removeObservationDirectory();
    }
    // The program's children die with it, so a recording interrupted above is given its grace
    // time here: its movie is finished and checked, or removed, never left half-written. Events are
    // handled by hand: a second request to quit ends every event loop at once, and must not cut
    // that time short.
    if (m_screenRecording) {
        auto finished = std::make_shared<bool>(false);
        auto finishing = [](QCoro::Task<void> recording, std::shared_ptr<bool> done) -> QCoro::Task<void> {
            co_await std::move(recording);
            *done = true;
        }(m_screenRecording->finishForTermination(), finished);
        while (!*finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void AppEnvironment::stopConsoleStream()
{
    if (m_consoleLogs && m_consoleLogs->hasRunningStream())
        m_consoleLogs->stopStream();
}

// MARK: panel operations

void AppEnvironment::toggleTool(EdgeTool tool)
{
    setToolPanelKeepsToolbarCollapsed(false);
    const bool consoleWasVisible = isToolPresented(EdgeTool::console);
    setExpandedTool(m_expandedTool == tool ? std::nullopt : std::optional<EdgeTool>(tool));
    toolSelectionDidChange(consoleWasVisible);
    refreshAttachmentAfterPanelChange();
    publishEdgePanelState();
}

void AppEnvironment::showTool(EdgeTool tool)
{
    if (m_expandedTool == tool)
        return;
    const bool consoleWasVisible = isToolPresented(EdgeTool::console);
    setToolPanelKeepsToolbarCollapsed(m_isCollapsed);
    setExpandedTool(tool);
    toolSelectionDidChange(consoleWasVisible);
    refreshAttachmentAfterPanelChange();
    publishEdgePanelState();
}

void AppEnvironment::closeTool()
{
    setToolPanelKeepsToolbarCollapsed(false);
    const bool consoleWasVisible = isToolPresented(EdgeTool::console);
    setExpandedTool(std::nullopt);
    toolSelectionDidChange(consoleWasVisible);
    refreshAttachmentAfterPanelChange();
    publishEdgePanelState();
}

void AppEnvironment::toggleCollapsed()
{
    if (m_isCollapsed && m_toolPanelKeepsToolbarCollapsed && m_expandedTool) {
        // The toolbar expands beside the panel that stays open.
        setToolPanelKeepsToolbarCollapsed(false);
        m_isCollapsed = false;
        publishEdgePanelState();
        return;
    }
    setToolPanelKeepsToolbarCollapsed(false);
    const bool consoleWasVisible = isToolPresented(EdgeTool::console);
    setExpandedTool(std::nullopt);
    toolSelectionDidChange(consoleWasVisible);
    m_isCollapsed = !m_isCollapsed;
    refreshAttachmentAfterPanelChange();
    publishEdgePanelState();
}

void AppEnvironment::toggleManuallyHidden()
{
    m_isManuallyHidden = !m_isManuallyHidden;
    publishEdgePanelState();
}

void AppEnvironment::showWorkspaceDashboard(const WorkspaceDashboardPresentation& presentation)
{
    setToolPanelKeepsToolbarCollapsed(false);
    const bool consoleWasVisible = isToolPresented(EdgeTool::console);
    setExpandedTool(EdgeTool::workspaces);
    m_workspaceDashboard =
        presentation.tools.isEmpty() ? std::nullopt : std::optional<WorkspaceDashboardPresentation>(presentation);
    toolSelectionDidChange(consoleWasVisible);
    refreshAttachmentAfterPanelChange();
    publishEdgePanelState();
}

void AppEnvironment::closeWorkspaceDashboard()
{
    if (!m_workspaceDashboard)
        return;
    const bool consoleWasVisible = isToolPresented(EdgeTool::console);
    m_workspaceDashboard.reset();
    toolSelectionDidChange(consoleWasVisible);
    publishEdgePanelState();
}

void AppEnvironment::toolSelectionDidChange(bool consoleWasVisible)
{
    if (m_expandedTool != EdgeTool::workspaces)
        m_workspaceDashboard.reset();
    // Leaving the console ends its stream; moving between the console and a dashboard showing
    // it does not.
    if (consoleWasVisible && !isToolPresented(EdgeTool::console))
        stopConsoleStream();
    if (m_expandedTool && m_analytics)
        m_analytics->recordToolUse(*m_expandedTool);
}

void AppEnvironment::refreshAttachmentAfterPanelChange()
{
    if (!m_attachmentTracker)
        return;
    const bool retains = m_expandedTool.has_value();
    const bool changed = m_attachmentTracker->retainsTargetForOpenTool() != retains;
    m_attachmentTracker->setRetainsTargetForOpenTool(retains);
    if (changed && m_attachmentTracker->isStarted())
        m_attachmentTracker->refresh();
}

void AppEnvironment::refreshAttachment()
{
    if (!m_attachmentTracker)
        return;
    const bool wasRetaining = m_attachmentTracker->retainsTargetAfterExternalDrop();
    m_attachmentTracker->setRetainsTargetAfterExternalDrop(true);
    if (!wasRetaining && m_attachmentTracker->isStarted())
        m_attachmentTracker->refresh();
}

void AppEnvironment::detachToolPanel(const Rect& frame)
{
    // The Mac's space: y grows upwards, so the top edge is the maximum y.
    const ToolPanelPlacement::Detached detached{Point{frame.minX(), frame.maxY()}, frame.height()};
    if (const auto* current = m_toolPanelPlacement.as<ToolPanelPlacement::Detached>(); current && *current == detached)
        return;
    m_toolPanelPlacement = detached;
    // Without a relative form (no screen under it) nothing is kept for the next launch.
    m_toolPanelPlacementStore->save(PersistedToolPanelPlacement::make(m_toolPanelPlacement, m_screens()));
    // The panel has moved already: the controller lays nothing out for this change.
    publishEdgePanelState();
}

void AppEnvironment::openExternalURL(const QUrl& url)
{
    m_externalURLOpener->open(url);
}

void AppEnvironment::observePanelState(QObject* context, std::function<void()> onChange)
{
    // The views show the mode, the open tool, the dashboard and where the tool panel stands; a
    // moving window changes none of them.
    connect(this, &AppEnvironment::edgePanelStateChanged, context,
            [this, onChange = std::move(onChange), seen = m_edgePanelState]() mutable {
                if (m_edgePanelState.equalsApartFromTargetFrame(seen))
                    return;
                seen = m_edgePanelState;
                onChange();
            });
}

void AppEnvironment::reattachToolPanel()
{
    if (!m_toolPanelPlacement.isDetached())
        return;
    m_toolPanelPlacement = ToolPanelPlacement::Attached{};
    m_toolPanelPlacementStore->save(std::nullopt);
    publishEdgePanelState();
}

void AppEnvironment::addDroppedFiles(const QList<QUrl>& urls)
{
    // Runs on by itself; the drop does not wait for it.
    [[maybe_unused]] auto adding = files().addDroppedFiles(urls);
}

void AppEnvironment::openSandbox(const QString& bundleIdentifier)
{
    m_selection->selectApp(bundleIdentifier);
    if (m_expandedTool != EdgeTool::sandbox)
        toggleTool(EdgeTool::sandbox);
}

void AppEnvironment::appsDidChange()
{
    if (m_selection->selectedSimulatorUDID())
        m_selection->refreshApps();
}

void AppEnvironment::showScreenshotSessionGallery()
{
    if (!m_screenshotSessions)
        return;
    if (!m_screenshotSessionGallery)
        m_screenshotSessionGallery =
            m_screenshotSessions->makeGallery(galleryDefaults(), QStringLiteral("QuorvelScreenshotSessionGallery"));
    if (!m_screenshotSessionGallery)
        return;
    QList<QRectF> framesToKeepClear;
    if (m_attachmentTracker) {
        const AttachmentState state = m_attachmentTracker->state();
        if (const auto* attached = state.as<AttachmentState::Attached>()) {
            const Rect frame = m_attachmentTracker->liveTargetFrame().value_or(attached->target.frame);
            framesToKeepClear << QRectF(frame.minX(), frame.minY(), frame.width(), frame.height());
        }
    }
    if (m_attachedWindowFrames)
        framesToKeepClear << m_attachedWindowFrames();
    m_screenshotSessionGallery->show(framesToKeepClear, true);
}

} // namespace quorvel
