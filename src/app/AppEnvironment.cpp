#include "app/AppEnvironment.h"
#include "app/ToolRegistrations.h"

#include "ui-kit/AppNotifier.h"
#include "ui-kit/FocusReturn.h"

#include "attachment/AttachmentTracker.h"

#include "palette/CommandPaletteViewModel.h"

#include "platform/BackgroundWork.h"
#include "platform/FileManagerReveal.h"
#include "platform/KeychainQuickInputSecretStore.h"
#include "platform/MacPasteboardAccessing.h"
#include "platform/Observed.h"
#include "platform/UserDefaults.h"
#include "selection/AppPicker.h"
#include "selection/TargetSelection.h"
#include "simulator/SharedAppListings.h"
#include "simulator/SimctlClient.h"
#include "simulator/SimctlRunner.h"
#include "telemetry/AnalyticsController.h"
#include "telemetry/CrashReportController.h"
#include "telemetry/PrivacyLinks.h"
#include "telemetry/TelemetrySettingsPanes.h"
#include "toolbar/QuickActionTools.h"
#include "tools/apps/AppsViewModel.h"
#include "tools/app-data/AppDataResetViewModel.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "tools/capture/ScreenshotStudioViewModel.h"
#include "tools/console/ConsoleLogsViewModel.h"
#include "tools/controls/SimulatorControlsViewModel.h"
#include "tools/data-inspector/DataInspectorView.h"
#include "tools/data-inspector/DataInspectorViewModel.h"
#include "tools/deep-links/DeepLinkLauncherViewModel.h"
#include "tools/files/FileBridgeViewModel.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/quick-input/QuickInputViewModel.h"
#include "tools/sandbox/SandboxBrowserViewModel.h"
#include "tools/sandbox/SandboxInspection.h"
#include "tools/scenarios/ScenariosViewModel.h"
#include "tools/screenshot-sessions/ScreenshotSessionController.h"
#include "tools/screenshot-sessions/ScreenshotSessionPanelMode.h"
#include "tools/screenshot-sessions/SimctlDisplaySource.h"
#include "tools/user-defaults/UserDefaultsViewModel.h"
#include "tools/workspaces/WorkspaceDashboardView.h"
#include "tools/workspaces/WorkspacesViewModel.h"

#include <QPointer>
#include <QThreadPool>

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

bool AppEnvironment::isRecordingActive() const
{
    // A model not built yet has recorded nothing.
    const ScreenRecordingViewModel* recording = m_tools.builtModel<ScreenRecordingViewModel>(EdgeTool::recording);
    return recording && recording->isRecordingActive();
}

AppPickerFactory AppEnvironment::appPickerFactory() const
{
    // The selection lives as long as the environment, and so longer than any view.
    SharedTargetSelection* selection = m_selection.get();
    return [selection](QWidget* parent) -> QWidget* {
        return new AppPicker(*selection, parent);
    };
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
    case SettingsPane::application:
        return m_makeApplicationPane ? m_makeApplicationPane(parent) : nullptr;
    }
    return nullptr;
}

void AppEnvironment::setApplicationCommands(ToolCommandSource commands, std::function<QWidget*(QWidget*)> makePane)
{
    // Listed with the Settings tool's, which has no commands of its own; the tools' registration
    // leaves the commands already added where they are.
    m_tools.addCommands<ToolCommandSource>(EdgeTool::settings, CommandOrder::application, std::move(commands));
    m_makeApplicationPane = std::move(makePane);
}

AppEnvironment::AppEnvironment(AppPersistence persistence) : AppEnvironment(std::move(persistence), Options{})
{ }

AppEnvironment::AppEnvironment(AppPersistence persistence, Options options, QObject* parent)
    : QObject(parent), m_persistence(std::move(persistence))
{
    UserDefaults& defaults = *m_persistence.defaults;
    // Every tool that copies shares one desktop pasteboard unless the persistence brings its own.
    if (!m_persistence.macPasteboard)
        m_persistence.macPasteboard = std::make_shared<GeneralMacPasteboard>();
    // One runner for every service, so that callers listing one simulator's apps at once share a child;
    // each caller, also one waiting on a shared listing, counts as work under way.
    m_run = countingCommands(sharingAppListings(options.run ? std::move(*options.run) : makeSimctlRunner()));
    // A control disabled while its work runs gets the keyboard back when it ends; one still disabled
    // once nothing runs is disabled for good.
    FocusReturn::setWorkUnderWay([] {
        return simctlCommandsUnderWay() > 0 || ProcessRunner::pendingRunCount() > 0
            || QThreadPool::globalInstance()->activeThreadCount() > 0
            || BackgroundWork::discardablePool().activeThreadCount() > 0;
    });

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

    // The panel state: a tool that leaves the screen is told (the console ends its stream), and
    // every opened tool counts as used.
    m_panels = std::make_unique<EdgePanelStateMachine>(
        m_attachmentTracker.get(), ToolPanelPlacementStore(m_persistence.defaults),
        options.screens ? std::move(options.screens) : &ScreenArea::current,
        EdgePanelStateMachine::Hooks{.toolHidden = [this](EdgeTool tool) { m_tools.toolHidden(tool); },
                                     .toolOpened =
                                         [this](EdgeTool tool) {
                                             if (m_analytics)
                                                 m_analytics->recordToolUse(tool);
                                         }});
    connect(m_panels.get(), &EdgePanelStateMachine::expandedToolChanged, this, &AppEnvironment::expandedToolChanged);
    connect(m_panels.get(), &EdgePanelStateMachine::toolPanelKeepsToolbarCollapsedChanged, this,
            &AppEnvironment::toolPanelKeepsToolbarCollapsedChanged);
    connect(m_panels.get(), &EdgePanelStateMachine::edgePanelStateChanged, this,
            &AppEnvironment::edgePanelStateChanged);

    // The toolbar: style, then Quick Actions, then layout, each cleaned as it is read.
    m_toolbarStyleStore.emplace(defaults);
    m_toolbarLayoutStore.emplace(defaults);
    const EdgeToolbarPresentation style = m_toolbarStyleStore->load();
    const QList<EdgeTool> quickActions = loadQuickActionTools(defaults);
    const QList<EdgeTool> layout = m_toolbarLayoutStore->load();
    m_desktopSettings = options.desktopSettings ? std::move(options.desktopSettings) : DesktopSettings::system();
    m_toolbarState = std::make_unique<EdgeToolbarState>(
        isAvailable(style) ? style : fallbackEdgeToolbarPresentation, sanitizedQuickActionTools(quickActions),
        ToolbarLayoutStore::normalized(layout), options.toolbarScheduler.value_or(ToolbarScheduler::live()),
        options.reduceMotion ? std::move(options.reduceMotion) : EdgeToolbarState::reduceMotionOf(m_desktopSettings));

    m_simulatorDiscovery = options.simulatorDiscovery
        ? std::move(options.simulatorDiscovery)
        : std::make_unique<SimulatorDiscoveryService>(SimctlClient{m_run});

    // The shared selection that every tool model receives, then the Files tool over it (its
    // staging root is the private temporary one).
    m_selection = options.selection
        ? std::move(options.selection)
        : std::make_unique<TargetSelection>(*m_simulatorDiscovery, *m_simulatorAppDiscovery,
                                            SimulatorSelectionStore{m_persistence.defaults.get()});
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
    m_mutationGate = std::make_unique<SimulatorMutationGate>();
    // The command palette, with its recent commands in the standard defaults.
    m_commandPalette = std::make_unique<CommandPaletteViewModel>(CommandRecentsStore(m_persistence.defaults.get()));
    ToolOptions toolOptions{std::move(options.standInTools), std::move(options.recordingService)};
    if (options.toolsAfterToolbarFrame)
        m_toolsToRegister = std::move(toolOptions);
    else
        registerTools(std::move(toolOptions));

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
    m_externalDropObserver = connect(&AppNotifier::shared(), &AppNotifier::receivedExternalDrop, this,
                                     [this] { m_panels->refreshAttachment(); });
    // Every reported change of the pinned tools and of the layout is stored at once.
    const std::shared_ptr<UserDefaults> toolbarDefaults = m_persistence.defaults;
    EdgeToolbarState* toolbarState = m_toolbarState.get();
    connect(toolbarState, &EdgeToolbarState::quickActionsChanged, this,
            [toolbarState, toolbarDefaults] { saveQuickActionTools(toolbarState->quickActions(), *toolbarDefaults); });
    connect(toolbarState, &EdgeToolbarState::visibleToolsEdited, this,
            [toolbarState, store = *m_toolbarLayoutStore] { store.save(toolbarState->visibleTools()); });

    // The panel state follows the tracker: a new state may mean a new docking window.
    if (m_attachmentTracker) {
        connect(m_attachmentTracker.get(), &AttachmentTracking::stateChanged, this,
                &AppEnvironment::attachmentTargetDidChange);
        connect(m_attachmentTracker.get(), &AttachmentTracking::liveTargetFrameChanged, m_panels.get(),
                &EdgePanelStateMachine::publishEdgePanelState);
    }
    m_panels->publishEdgePanelState();
}

const ToolRegistry& AppEnvironment::registry() const
{
    // Registering finishes building the environment, only later: whoever asks first sees every
    // tool. Taken out first, as the models built at launch reach the environment in turn.
    if (m_toolsToRegister) {
        auto* self = const_cast<AppEnvironment*>(this);
        ToolOptions options = std::move(*self->m_toolsToRegister);
        self->m_toolsToRegister.reset();
        self->registerTools(std::move(options));
    }
    return m_tools;
}

void AppEnvironment::registerTools(ToolOptions options)
{
    const QPointer<AppEnvironment> self(this);
    m_toolServices = std::make_unique<ToolServices>(ToolServices{
        .selection = *m_selection,
        .discovery = *m_simulatorDiscovery,
        .appDiscovery = *m_simulatorAppDiscovery,
        .appIcons = *m_appIcons,
        .mutationGate = *m_mutationGate,
        .run = m_run,
        .defaults = m_persistence.defaults,
        .supportDirectory = m_persistence.supportDirectory,
        .pasteboard = m_persistence.macPasteboard,
        .makeAppPicker = appPickerFactory(),
        .openInSandbox =
            [self](const QString& bundleIdentifier) {
                if (self)
                    self->openSandbox(bundleIdentifier);
            },
    });
    // What only the environment makes for single tools; each tool takes its own.
    ToolExtras& extras = m_toolServices->extras;
    extras.put<SandboxInspectorFactory>(std::make_shared<SandboxInspectorFactory>(
        [this](const SandboxInspection& file, QWidget* sheet) -> QWidget* { return makeDataInspectorView(file, sheet); }));
    std::shared_ptr<QuickInputSecretStoring> secrets = m_persistence.quickInputSecrets;
    if (!secrets)
        secrets = std::make_shared<KeychainQuickInputSecretStore>(AppPersistence::quickInputSecretService);
    extras.put<QuickInputSecretStoring>(std::move(secrets));
    if (options.recordingService)
        extras.put<SimulatorRecordingService>(
            std::make_shared<SimulatorRecordingService>(std::move(*options.recordingService)));
    if (m_screenshotSessionMode)
        extras.lend<ScreenshotSessionMode>(*m_screenshotSessionMode);
    extras.lend<WorkspaceEnvironmentProviding>(*this);
    extras.lend<CommandPaletteViewModel>(*m_commandPalette);
    const ToolServices& services = *m_toolServices;
    registerAllTools(m_tools, services);
    if (options.standInTools)
        options.standInTools(m_tools, services);
    m_tools.buildAtLaunch();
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
                                              .isAppInstalled = file.isAppInstalled,
                                              .knownContainer = file.containerPath,
                                              .journal = PartialCopyJournal::inSupportFolder(
                                                  m_persistence.supportDirectory)});
    auto* view = new DataInspectorView(*model, file.onClose, sheet);
    model->setParent(view);
    return view;
}

AppEnvironment::~AppEnvironment()
{
    disconnect(m_externalDropObserver);
}

void AppEnvironment::observeEdgePanelState(QObject* context, std::function<void()> onChange)
{
    connect(this, &AppEnvironment::edgePanelStateChanged, context, std::move(onChange));
}

// MARK: start and shutdown

void AppEnvironment::start()
{
    if (m_attachmentTracker)
        m_attachmentTracker->start();
    // After the tracker's first pass, which shows the toolbar when there is a window to dock to.
    if (m_toolsToRegister)
        afterToolbarFrame([self = QPointer<AppEnvironment>(this)] {
            if (self)
                self->registry();
        });
    m_simulatorDiscovery->startFallbackTimer();
    // Docking at once has already asked for the device list; a second listing would follow it.
    if (!m_lastRefreshTarget)
        refreshDiscoveryInBackground();
}

void AppEnvironment::afterToolbarFrame(std::function<void()> step)
{
    if (m_afterToolbarFrame)
        m_afterToolbarFrame(std::move(step));
    else
        step();
}

void AppEnvironment::refreshDiscoveryInBackground()
{
    // Not awaited: the task runs on to completion on the main thread by itself.
    [[maybe_unused]] auto refresh = m_simulatorDiscovery->refresh();
}

void AppEnvironment::attachmentTargetDidChange()
{
    const AttachmentState state = m_attachmentTracker->state();
    // The toolbar follows first; the device listing starts after its first frame, as the child it
    // spawns would compete with the window manager mapping the toolbar.
    m_panels->publishEdgePanelState();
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
            afterToolbarFrame([self = QPointer<AppEnvironment>(this)] {
                if (self)
                    self->refreshDiscoveryInBackground();
            });
        }
    }
}

void AppEnvironment::shutdown()
{
    // Tools not registered yet have nothing to end.
    m_toolsToRegister.reset();
    m_tools.prepareQuit();
    if (m_attachmentTracker)
        m_attachmentTracker->stop();
    m_simulatorDiscovery->stopFallbackTimer();
    m_tools.quit();
    if (m_screenshotSessions) {
        if (m_screenshotSessions->isRecording())
            m_screenshotSessions->endStoppedSession(false); // no gallery at quit
        m_screenshotSessions->removeObservationDirectory();
    }
    m_tools.finishQuit();
}

void AppEnvironment::openExternalURL(const QUrl& url)
{
    m_externalURLOpener->open(url);
}

void AppEnvironment::addDroppedFiles(const QList<QUrl>& urls)
{
    // Runs on by itself; the drop does not wait for it.
    [[maybe_unused]] auto adding = files().addDroppedFiles(urls);
}

void AppEnvironment::openSandbox(const QString& bundleIdentifier)
{
    m_selection->selectApp(bundleIdentifier);
    if (m_panels->expandedTool() != EdgeTool::sandbox)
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

#include "moc_AppEnvironment.cpp"
