/*
 * Checks how AppEnvironment, the object that joins the app's tools, stores and docking tracker,
 * behaves when its parts are replaced by fakes or left at their defaults. The fixture hands the
 * environment its fakes, keeps plain pointers to them and lets them write to one shared log, so a
 * test acts on the environment and then reads the log, the counters and the published panel state.
 * The construction tests build their own environments over prepared settings, to see what is
 * restored, cleaned, set aside or left alone. Order matters throughout: settings and fake state
 * must be in place before the environment is constructed, and counters are compared after the
 * setup's own events have been cleared or counted.
 */
#include "AppFakes.h"

#include "telemetry/AnalyticsController.h"

#include "app/AppEnvironment.h"
#include "palette/CommandContext.h"
#include "palette/CommandPaletteViewModel.h"
#include "tools/scenarios/ScenariosView.h"
#include "tools/workspaces/WorkspacesViewModel.h"
#include "tools/scenarios/ScenariosViewModel.h"
#include "tools/workspaces/WorkspaceDashboardView.h"
#include "tools/workspaces/WorkspacesView.h"
#include "toolbar/ToolContentView.h"
#include "ui-kit/SecondaryIconButton.h"
#include "tools/controls/SimulatorControlsView.h"
#include "tools/controls/SimulatorControlsViewModel.h"
#include "tools/app-data/AppDataRegistration.h"
#include "tools/app-data/AppDataResetView.h"
#include "tools/app-data/AppDataResetViewModel.h"
#include "tools/apps/AppsView.h"
#include "tools/apps/AppsViewModel.h"
#include "tools/capture/CaptureRegistration.h"
#include "tools/capture/ScreenRecordingView.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "tools/capture/ScreenshotStudioView.h"
#include "tools/capture/ScreenshotStudioViewModel.h"
#include "tools/console/ConsoleLogsView.h"
#include "tools/console/ConsoleRegistration.h"
#include "tools/console/ConsoleLogsViewModel.h"
#include "tools/console/SimulatorLogStreamService.h"
#include "tools/deep-links/DeepLinkLauncherView.h"
#include "tools/deep-links/DeepLinkLauncherViewModel.h"
#include "tools/files/FileBridgeView.h"
#include "tools/files/FileBridgeViewModel.h"
#include "tools/push-privacy/PrivacyPermissionsView.h"
#include "tools/push-privacy/PushSenderView.h"
#include "tools/user-defaults/UserDefaultsView.h"
#include "tools/user-defaults/UserDefaultsViewModel.h"
#include "tools/sandbox/SandboxBrowserView.h"
#include "tools/sandbox/SandboxBrowserViewModel.h"
#include "tools/screenshot-sessions/ScreenshotSessionController.h"
#include "tools/screenshot-sessions/ScreenshotSessionDocument.h"
#include "tools/screenshot-sessions/ScreenshotSessionGalleryWindowController.h"
#include "palette/CommandRecentsStore.h"
#include "platform/PlatformLog.h"
#include "platform/SettingsListStore.h"
#include "tools/location/LocationRouteLibrary.h"
#include "tools/location/LocationSimulatorView.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/quick-input/QuickInputView.h"
#include "tools/quick-input/QuickInputViewModel.h"
#include "ui-kit/AppNotifier.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTimer>

#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

using namespace test;

// Keeps the callback it is given, so that a test can call it as the tool would, and logs the one
// termination step it takes part in.
class FakeAppData : public AppDataModelLink {
public:
    explicit FakeAppData(EventLog log) : log(std::move(log)) { }
    // A handle to the log that the fixture and the other fakes write to as well, which is what
    // makes the order of events between different fakes comparable.
    EventLog log;
    std::function<void(const QString&)> openInSandbox;
    void setOpenInSandbox(std::function<void(const QString&)> callback) override
    {
        openInSandbox = std::move(callback);
    }
    void discardRecoveryCopy() override { log->push_back("appData.discardRecoveryCopy"); }
};

// Has no log because it takes part in no termination step; it is registered with an empty step
// list.
class FakeApps : public AppsModelLink {
public:
    std::function<void(const QString&)> openInSandbox;
    void setOpenInSandbox(std::function<void(const QString&)> callback) override
    {
        openInSandbox = std::move(callback);
    }
};

// Logs each of the three termination calls under its own name, so that the shutdown test can tell
// the early stop, the cleanup and the final wait apart.
class FakeRecording : public ScreenRecordingLink {
public:
    explicit FakeRecording(EventLog log) : log(std::move(log)) { }
    EventLog log;
    void stopForTermination() override { log->push_back("recording.stopForTermination"); }
    void cleanUpForTermination() override { log->push_back("recording.cleanUp"); }
    // As a recorder that takes a moment to finish its movie.
    QCoro::Task<void> finishForTermination() override
    {
        log->push_back("recording.finishForTermination");
        // Suspends and gives control back to the event loop, so "recording.finished" is logged
        // only if the caller really waits about 50 ms for the task. A caller that merely starts it
        // leaves just the entry before.
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        log->push_back("recording.finished");
    }
};

class FakeStudio : public ScreenshotStudioLink {
public:
    explicit FakeStudio(EventLog log) : log(std::move(log)) { }
    EventLog log;
    void cleanUpForTermination() override { log->push_back("screenshot.cleanUp"); }
};

// Records how it was asked to show itself, in place of opening a window.
class FakeGallery : public ScreenshotSessionGalleryLink {
public:
    explicit FakeGallery(EventLog log) : log(std::move(log)) { }
    EventLog log;
    // The frames from the latest call alone; each show() replaces them.
    QList<QRectF> lastFrames;
    void show(const QList<QRectF>& frames, bool activate) override
    {
        lastFrames = frames;
        log->push_back(activate ? "gallery.show(activate)" : "gallery.show");
    }
};

// Stands in for the session controller: it ends a session on request, passes the end on to the
// environment's callback, and makes galleries that a test can look into.
class FakeSessions : public ScreenshotSessionsLink {
public:
    explicit FakeSessions(EventLog log) : log(std::move(log)) { }
    EventLog log;
    bool recording = false;
    std::function<void()> onSessionEnded;
    // Not owned: the environment gets the gallery itself, so this pointer is good only while the
    // environment keeps that gallery. It stays null until a gallery is made.
    FakeGallery* gallery = nullptr;
    int galleriesMade = 0;
    bool isRecording() const override { return recording; }
    void endStoppedSession(bool notify) override
    {
        log->push_back(notify ? "sessions.end(notify)" : "sessions.end(quiet)");
        // Cleared before the callback runs, so that code called from it already sees the session
        // as ended.
        recording = false;
        // A quiet end skips the callback, and with it whatever the environment does when a session
        // ends. The callback may also be unset, hence the second check.
        if (notify && onSessionEnded)
            onSessionEnded();
    }
    void setOnSessionEnded(std::function<void()> callback) override { onSessionEnded = std::move(callback); }
    void removeObservationDirectory() override { log->push_back("sessions.removeObservationDirectory"); }
    void removeStaleObservationDirectories(const QDateTime&) override { log->push_back("sessions.removeStale"); }
    std::unique_ptr<ScreenshotSessionGalleryLink> makeGallery(UserDefaults&, const QString& autosaveName) override
    {
        // Counted on every call, so that a second gallery would show up as 2 even though the
        // pointer below would simply be overwritten.
        ++galleriesMade;
        log->push_back("sessions.makeGallery:" + autosaveName.toStdString());
        auto made = std::make_unique<FakeGallery>(log);
        // Taken before the return, which moves the ownership away to the caller.
        gallery = made.get();
        return made;
    }
};

// One display whose visible frame starts at y 25 and is 875 tall.
std::vector<ScreenArea> oneScreen()
{
    // The display's number 7 and its 1440 by 900 frame appear again in the stored placements that
    // the detach and restore tests use, so changing them here changes what those tests must
    // expect.
    return {{7, Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 875)}};
}

// Builds one environment around the fakes before each test. The pointers to the fakes own nothing;
// the environment or its tool registry does, so they are good only as long as the environment they
// were built with.
class EnvironmentFixture : public ::testing::Test {
protected:
    TestDefaults defaults;
    EventLog log = makeLog();
    FakeRunner runner;
    FakeTracker* tracker = nullptr;
    FakeSelection* selection = nullptr;
    FakeConsole* console = nullptr;
    FakeAppData* appData = nullptr;
    FakeApps* apps = nullptr;
    FakeSessions* sessions = nullptr;
    std::shared_ptr<FakeAnalytics> analytics = std::make_shared<FakeAnalytics>(log);
    // Declared after the defaults, the log, the runner and the analytics, so that it is destroyed
    // before them and can still use them while it goes.
    std::unique_ptr<AppEnvironment> environment;
    // Counts published panel state changes since the fixture was created. build() does not reset
    // it, so a test that builds again must do so itself.
    int notifications = 0;
    int consolesBuilt = 0;
    // Read by build(), so a test that wants late registration sets it first and then builds a
    // second time.
    bool toolsAfterToolbarFrame = false;

    void SetUp() override { build(); }

    // Makes a fresh environment with fresh fakes over the same settings and log. Tests may call it
    // again: the pointers then lead to the new fakes, and the previous environment is destroyed
    // once the new one has been constructed.
    void build()
    {
        AppEnvironment::Options options;
        options.run = runner.closure();
        auto trackerFake = std::make_unique<FakeTracker>(log);
        tracker = trackerFake.get();
        // Set before the tracker is handed over, so that the environment is constructed in the
        // docked state. The panel tests depend on this, because an unattached tracker hides the
        // panel whatever tool is open.
        tracker->currentState = attachedTo(AttachmentTargetKind::simulatorDisplay, 10, 1);
        options.attachmentTracker = std::move(trackerFake);
        options.simulatorDiscovery = std::make_unique<SimulatorDiscoveryService>(SimctlClient{runner.closure()});
        // The selection keeps to the discovery service made just above, so that one must exist
        // first. Moving the options later moves only the owning pointer; the service stays at its
        // address and the reference remains good.
        auto selectionFake = std::make_unique<FakeSelection>(*options.simulatorDiscovery, log);
        selection = selectionFake.get();
        options.selection = std::move(selectionFake);
        auto sessionsFake = std::make_unique<FakeSessions>(log);
        sessions = sessionsFake.get();
        options.screenshotSessions = std::move(sessionsFake);
        // Stand-ins with the tools' own steps in the tools' places.
        options.standInTools = [this](ToolRegistry& tools, const ToolServices& services) {
            using Build = ToolRegistry::Build;
            // The builders of the tools below note the pointer to each fake as it is built, not as
            // it is registered, so the pointers stay null until the registry runs the builder.
            // Those that capture the services do so by reference, and the services must therefore
            // still exist at that moment.
            tools.add<FakeConsole>(
                EdgeTool::console,
                [this] {
                    auto fake = std::make_unique<FakeConsole>(log);
                    console = fake.get();
                    // Lets the late registration test tell "not built yet", "built once" and
                    // "built twice" apart.
                    ++consolesBuilt;
                    return fake;
                },
                {}, ToolRegistry::stepsFor<FakeConsole>(consoleSteps()), Build::atLaunch);
            // Given the same open-in-sandbox callback as the apps fake below, so that a test can
            // check that both tools lead to the same place.
            tools.add<FakeAppData>(
                EdgeTool::appData,
                [this, &services] {
                    auto fake = std::make_unique<FakeAppData>(log);
                    fake->setOpenInSandbox(services.openInSandbox);
                    appData = fake.get();
                    return fake;
                },
                {}, ToolRegistry::stepsFor<FakeAppData>(appDataSteps()), Build::atLaunch);
            tools.add<FakeApps>(
                EdgeTool::apps,
                [this, &services] {
                    auto fake = std::make_unique<FakeApps>();
                    fake->setOpenInSandbox(services.openInSandbox);
                    apps = fake.get();
                    return fake;
                },
                {}, {}, Build::atLaunch);
            // Uses the real list of termination steps for this tool with the fake as its model, so
            // the shutdown test checks the order the program itself would use.
            tools.add<FakeRecording>(
                EdgeTool::recording, [this] { return std::make_unique<FakeRecording>(log); }, {},
                ToolRegistry::stepsFor<FakeRecording>(screenRecordingSteps()), Build::atLaunch);
            tools.add<FakeStudio>(
                EdgeTool::screenshot, [this] { return std::make_unique<FakeStudio>(log); }, {},
                ToolRegistry::stepsFor<FakeStudio>(screenshotStudioSteps()), Build::atLaunch);
        };
        options.screens = oneScreen;
        options.analytics = analytics;
        // With this set, the tools are registered later rather than during construction, and the
        // pointers to the tool fakes are not filled when build() returns.
        options.toolsAfterToolbarFrame = toolsAfterToolbarFrame;
        environment = std::make_unique<AppEnvironment>(defaults.persistence(), std::move(options));
        // Subscribing does not itself call the observer: tests that make one change after SetUp
        // expect a count of exactly 1.
        environment->observeEdgePanelState(environment.get(), [this] { ++notifications; });
        // Construction logs events of its own, such as the selection's first reconcile, and tests
        // that compare the whole log must not find them there.
        log->clear();
    }
};

// MARK: panel state, as a table

enum class Start { expandedToolbar, collapsedToolbar, toolOpen, collapsedWithShownTool, collapsedWithToggledTool };

// One row of the transition table: a starting state, one operation, and the full panel state
// expected afterwards.
struct PanelCase {
    const char* name;
    Start start;
    std::function<void(AppEnvironment&)> operation;
    std::optional<EdgeTool> expandedTool;
    bool isCollapsed;
    // Tells apart the two ways a tool can be open over a collapsed toolbar: true after showTool,
    // false after toggleTool. The panel mode and what expanding does next both depend on it.
    bool keepsCollapsed;
    EdgePanelMode mode;
    // How many announcements the operation alone makes, without those from preparing the start. It
    // is 0 where nothing changes and 1 otherwise, even when tool and collapse change together.
    int notifications;
};

// Brings a freshly built environment into the row's starting state through its public operations,
// so it assumes an expanded toolbar with no tool open.
void prepare(AppEnvironment& environment, Start start)
{
    switch (start) {
    case Start::expandedToolbar:
        break;
    case Start::collapsedToolbar:
        environment.toggleCollapsed();
        break;
    case Start::toolOpen:
        environment.toggleTool(EdgeTool::files);
        break;
    // Differs from the next case only in how the tool is opened, and that is the point: after
    // showTool the toolbar counts as kept collapsed, and expanding it later leaves the tool open,
    // whereas a toggled tool closes.
    case Start::collapsedWithShownTool:
        environment.toggleCollapsed();
        environment.showTool(EdgeTool::files);
        break;
    case Start::collapsedWithToggledTool:
        environment.toggleCollapsed();
        environment.toggleTool(EdgeTool::files);
        break;
    }
}

const EdgePanelMode expandedMode = EdgePanelMode::ExpandedToolbar{};
const EdgePanelMode collapsedMode = EdgePanelMode::CollapsedToolbar{};
const EdgePanelMode hiddenMode = EdgePanelMode::Hidden{};
// The mode expected while the given tool's panel is open and the tracker is docked.
EdgePanelMode toolMode(EdgeTool tool)
{
    return EdgePanelMode::Tool{tool};
}

// Runs each row on its own environment and compares the tool, the collapse flag, the
// keeps-collapsed flag, the mode and the number of announcements, since an operation can get one
// of them right and another wrong.
TEST_F(EnvironmentFixture, panelOperationsFollowTheTransitionTable)
{
    using E = EdgeTool;
    // For example, opening Files over a collapsed toolbar gives mode CollapsedToolbar with
    // showTool but mode Tool with toggleTool, although the expanded tool is Files and the toolbar
    // is collapsed in both.
    const std::vector<PanelCase> cases{
        {"open from the expanded toolbar", Start::expandedToolbar, [](auto& e) { e.toggleTool(E::files); }, E::files,
         false, false, toolMode(E::files), 1},
        {"the same tool again closes", Start::toolOpen, [](auto& e) { e.toggleTool(E::files); }, std::nullopt, false,
         false, expandedMode, 1},
        {"another tool replaces", Start::toolOpen, [](auto& e) { e.toggleTool(E::apps); }, E::apps, false, false,
         toolMode(E::apps), 1},
        {"showing the open tool changes nothing", Start::toolOpen, [](auto& e) { e.showTool(E::files); }, E::files,
         false, false, toolMode(E::files), 0},
        {"show from the expanded toolbar", Start::expandedToolbar, [](auto& e) { e.showTool(E::files); }, E::files,
         false, false, toolMode(E::files), 1},
        {"show keeps a collapsed toolbar collapsed", Start::collapsedToolbar, [](auto& e) { e.showTool(E::files); },
         E::files, true, true, collapsedMode, 1},
        {"toggle on a collapsed toolbar shows the tool", Start::collapsedToolbar,
         [](auto& e) { e.toggleTool(E::files); }, E::files, true, false, toolMode(E::files), 1},
        {"expanding beside a shown tool keeps it open", Start::collapsedWithShownTool,
         [](auto& e) { e.toggleCollapsed(); }, E::files, false, false, toolMode(E::files), 1},
        {"expanding closes a toggled tool", Start::collapsedWithToggledTool, [](auto& e) { e.toggleCollapsed(); },
         std::nullopt, false, false, expandedMode, 1},
        {"collapsing", Start::expandedToolbar, [](auto& e) { e.toggleCollapsed(); }, std::nullopt, true, false,
         collapsedMode, 1},
        {"collapsing closes an open tool", Start::toolOpen, [](auto& e) { e.toggleCollapsed(); }, std::nullopt, true,
         false, collapsedMode, 1},
        {"close", Start::toolOpen, [](auto& e) { e.closeTool(); }, std::nullopt, false, false, expandedMode, 1},
        {"close with nothing open changes nothing", Start::expandedToolbar, [](auto& e) { e.closeTool(); },
         std::nullopt, false, false, expandedMode, 0},
        {"show another tool over a collapsed toolbar", Start::collapsedWithShownTool,
         [](auto& e) { e.showTool(E::apps); }, E::apps, true, true, collapsedMode, 1},
        {"toggle another tool over a collapsed toolbar", Start::collapsedWithShownTool,
         [](auto& e) { e.toggleTool(E::apps); }, E::apps, true, false, toolMode(E::apps), 1},
        {"hiding by hand touches nothing else", Start::toolOpen, [](auto& e) { e.toggleManuallyHidden(); }, E::files,
         false, false, hiddenMode, 1},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment for each row, as otherwise the tool or collapse state left by one row
        // would be the next row's start.
        build();
        prepare(*environment, c.start);
        // Preparing announces changes too: collapsing and then showing a tool makes two. They are
        // dropped here so that only the row's operation is counted.
        notifications = 0;
        c.operation(*environment);
        EXPECT_EQ(environment->expandedTool(), c.expandedTool);
        EXPECT_EQ(environment->isCollapsed(), c.isCollapsed);
        EXPECT_EQ(environment->toolPanelKeepsToolbarCollapsed(), c.keepsCollapsed);
        EXPECT_EQ(environment->panelMode(), c.mode);
        EXPECT_EQ(notifications, c.notifications);
    }
}

TEST_F(EnvironmentFixture, panelIsHiddenWhileTheTrackerIsNotAttached)
{
    environment->toggleTool(EdgeTool::files);
    // Assigned directly, without reporting a change, so the next line also shows that panelMode()
    // looks at the tracker's present state when asked rather than at the last announcement.
    tracker->currentState = AttachmentState::Hidden{AttachmentHideReason::targetCovered};
    EXPECT_EQ(environment->panelMode(), hiddenMode);
}

// Follows two kinds of observer side by side: the panel state observer hears of moves, while the
// views' observer is called only when something they display has changed.
TEST_F(EnvironmentFixture, thePublishedPanelStateFollowsTheTrackerAndTheViewsIgnoreMoves)
{
    int viewRenders = 0;
    QObject context;
    environment->observePanelState(&context, [&] { ++viewRenders; });
    environment->toggleTool(EdgeTool::files);
    ASSERT_EQ(notifications, 1);
    // Both counts are asserted as 1 before going on, because the numbers below are running totals
    // that build on them.
    ASSERT_EQ(viewRenders, 1);

    // The docking window moves: only the target frame changes, and the views have nothing to show.
    tracker->follow(Rect(40, 60, 400, 800));
    // The move raises the announcements from 1 to 2 while the views stay at 1.
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(viewRenders, 1);
    EXPECT_EQ(environment->edgePanelState().targetFrame, Rect(40, 60, 400, 800));
    EXPECT_EQ(environment->edgePanelState().mode, toolMode(EdgeTool::files));

    // The window is covered: mode and attachment change together, in one announcement.
    tracker->report(AttachmentState::Hidden{AttachmentHideReason::targetCovered});
    EXPECT_EQ(notifications, 3);
    EXPECT_EQ(viewRenders, 2);
    // While hidden, the state has no target frame but still names Files as the expanded tool, so
    // the open tool is not forgotten when the window is covered.
    const EdgePanelState& state = environment->edgePanelState();
    EXPECT_EQ(state.mode, hiddenMode);
    EXPECT_EQ(state.attachment, AttachmentState(AttachmentState::Hidden{AttachmentHideReason::targetCovered}));
    EXPECT_FALSE(state.targetFrame);
    EXPECT_EQ(state.expandedTool, EdgeTool::files);
}

TEST_F(EnvironmentFixture, observedFieldsSignalOnlyRealChanges)
{
    int expandedChanges = 0;
    int keepsChanges = 0;
    QObject::connect(environment.get(), &AppEnvironment::expandedToolChanged, [&] { ++expandedChanges; });
    QObject::connect(environment.get(), &AppEnvironment::toolPanelKeepsToolbarCollapsedChanged,
                     [&] { ++keepsChanges; });

    environment->toggleTool(EdgeTool::files);
    environment->showTool(EdgeTool::files);
    environment->toggleTool(EdgeTool::apps);

    // The three calls signal twice: nothing to Files, then Files to Files, which is no change,
    // then Files to Apps.
    EXPECT_EQ(expandedChanges, 2);
    // The toolbar is never collapsed here, so the flag stays false and must not signal.
    EXPECT_EQ(keepsChanges, 0);
}

// Compares the whole log, so it fixes both the order of the two events and that nothing else is
// logged between them.
TEST_F(EnvironmentFixture, leavingTheConsoleStopsItsStreamBeforeTheNewToolIsRecorded)
{
    environment->toggleTool(EdgeTool::console);
    // Set by hand, as the fake does not start a stream on its own in this test.
    console->streaming = true;
    // Removes what opening the console has logged, leaving only the events of the change to Apps.
    log->clear();

    environment->toggleTool(EdgeTool::apps);

    EXPECT_EQ(*log, (std::vector<std::string>{"console.stop", "analytics.tool:apps"}));
}

// Opens a dashboard of two tools, looks into its cards and then uses one card's button to leave
// the dashboard for that tool alone.
TEST_F(EnvironmentFixture, aDashboardCardHoldsItsToolAndItsButtonOpensThatToolAlone)
{
    const WorkspaceDashboardPresentation presentation{
        QUuid::createUuid(), "Checkout", {EdgeTool::screenshot, EdgeTool::console}};
    environment->showWorkspaceDashboard(presentation);
    // Made without a parent, so the test owns the widget and it does not go away when the button
    // closes the dashboard in the environment.
    const std::unique_ptr<QWidget> view(environment->makeWorkspaceDashboardView(presentation, nullptr));
    auto* dashboard = qobject_cast<WorkspaceDashboardView*>(view.get());
    ASSERT_TRUE(dashboard);
    // Only the capture tools scroll inside their card.
    EXPECT_EQ(dashboard->card(EdgeTool::screenshot)->content()->objectName(), "cardScroll");
    EXPECT_TRUE(qobject_cast<ToolContentView*>(dashboard->card(EdgeTool::console)->content()));
    SecondaryIconButton* openAlone = dashboard->card(EdgeTool::console)->openAloneButton();
    EXPECT_EQ(openAlone->toolTip(), "Open Console on its own");
    EXPECT_EQ(openAlone->accessibleName(), "Open Console on its own");

    // A click reaches the environment through the button's own connection, so this covers the
    // wiring as well as the resulting state.
    openAlone->click();
    EXPECT_EQ(environment->expandedTool(), EdgeTool::console);
    EXPECT_FALSE(environment->workspaceDashboard());
}

// The console is on screen before and after the change, so its stream has to survive. This is the
// counterpart of leaving it for Apps, where the stream is stopped.
TEST_F(EnvironmentFixture, movingBetweenADashboardShowingTheConsoleAndTheConsoleKeepsTheStream)
{
    environment->showWorkspaceDashboard({QUuid::createUuid(), "Checkout", {EdgeTool::console, EdgeTool::apps}});
    console->streaming = true;

    environment->toggleTool(EdgeTool::console);

    EXPECT_TRUE(console->streaming);
    EXPECT_FALSE(environment->workspaceDashboard());
    EXPECT_EQ(environment->expandedTool(), EdgeTool::console);
}

// Closing goes back to the Workspaces tool rather than to no tool, while the console, no longer
// shown by anything, has to stop.
TEST_F(EnvironmentFixture, closingADashboardThatShowsTheConsoleStopsItButKeepsWorkspacesOpen)
{
    environment->showWorkspaceDashboard({QUuid::createUuid(), "Checkout", {EdgeTool::console}});
    console->streaming = true;
    // Remembered after the dashboard is open, so that the comparison covers only the closing. A
    // panel is open both before and after it, which leaves the tracker nothing new to learn.
    const int refreshesBefore = tracker->refreshes;
    notifications = 0;

    environment->closeWorkspaceDashboard();

    EXPECT_FALSE(console->streaming);
    EXPECT_EQ(environment->expandedTool(), EdgeTool::workspaces);
    EXPECT_FALSE(environment->workspaceDashboard());
    EXPECT_EQ(tracker->refreshes, refreshesBefore);
    // The dashboard's end and the return to Workspaces reach observers as one change, not two.
    EXPECT_EQ(notifications, 1);

    environment->closeWorkspaceDashboard(); // nothing left to close
    EXPECT_EQ(notifications, 1);
}

// An empty tool list is accepted, but leaves no dashboard set: the Workspaces panel opens in its
// ordinary mode.
TEST_F(EnvironmentFixture, aDashboardWithoutToolsOpensWorkspacesAlone)
{
    environment->showWorkspaceDashboard({QUuid::createUuid(), "Empty", {}});
    EXPECT_EQ(environment->expandedTool(), EdgeTool::workspaces);
    EXPECT_FALSE(environment->workspaceDashboard());
    EXPECT_EQ(environment->panelMode(), toolMode(EdgeTool::workspaces));
}

TEST_F(EnvironmentFixture, anOpenPanelRetainsTheDockingWindowAndRefreshesOnlyOnChange)
{
    // Marks the fake as started without calling the environment's start(), which keeps the first
    // device listing and the fallback timer out of this test.
    tracker->started = true;

    environment->toggleTool(EdgeTool::files);
    EXPECT_TRUE(tracker->retainsForOpenTool);
    EXPECT_EQ(tracker->refreshes, 1);

    environment->toggleTool(EdgeTool::apps);
    // Going from Files to Apps leaves the retain flag true, so the count stays at 1. Only the
    // change from no panel to a panel, and back again below, asks for a refresh.
    EXPECT_EQ(tracker->refreshes, 1);

    environment->closeTool();
    EXPECT_FALSE(tracker->retainsForOpenTool);
    EXPECT_EQ(tracker->refreshes, 2);
}

// The second drop finds the flag already set and must not cause another refresh.
TEST_F(EnvironmentFixture, anExternalDropRefreshesTheTrackerOnce)
{
    tracker->started = true;
    // The notifier is shared by the whole process and the environment listens to it by itself, so
    // nothing here passes the drop on by hand.
    AppNotifier::shared().postReceivedExternalDrop();
    AppNotifier::shared().postReceivedExternalDrop();
    EXPECT_TRUE(tracker->retainsAfterDrop);
    EXPECT_EQ(tracker->refreshes, 1);
}

TEST_F(EnvironmentFixture, detachingStoresOnceAndReattachingForgetsTheStoredPlacement)
{
    const QString key = ToolPanelPlacementStore::key;
    // Mac coordinates: the top-left point is (minX, maxY).
    const Rect frame(360, 225, 320, 500);
    environment->detachToolPanel(frame);
    // Only the top-left point and the height are kept; the width of 320 is not. The point's y is
    // 225 + 500 = 725.
    const ToolPanelPlacement::Detached expected{{360, 725}, 500};
    EXPECT_EQ(environment->toolPanelPlacement(), ToolPanelPlacement(expected));
    // The position is stored as fractions of the visible frame, measured from its top-left corner:
    // 360 / 1440 = 0.25 across, and (900 - 725) / 875 = 0.2 down. The display's number and full
    // size go with it, so that a later launch can tell whether it still fits.
    EXPECT_EQ(environment->toolPanelPlacementStore().load(),
              (PersistedToolPanelPlacement{7, 1440, 900, 0.25, 0.2, 500}));
    // The same frame again writes nothing.
    ASSERT_TRUE(defaults.defaults->setData(key, "marker"));
    environment->detachToolPanel(frame);
    EXPECT_EQ(defaults.defaults->data(key).value_or(std::nullopt), QByteArray("marker"));
    // The new placement is announced once (the panel controller lays nothing out for it).
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(environment->edgePanelState().toolPanelPlacement, ToolPanelPlacement(expected));

    environment->reattachToolPanel();
    EXPECT_EQ(environment->toolPanelPlacement(), ToolPanelPlacement());
    // Reattaching removes the key altogether instead of storing an "attached" value.
    EXPECT_FALSE(defaults.defaults->contains(key));
    EXPECT_EQ(notifications, 2);

    // The panel is attached already, so this second reattach has to leave the settings alone; the
    // value written by hand would vanish if it removed the key again.
    defaults.defaults->setString(key, "left alone");
    environment->reattachToolPanel();
    EXPECT_TRUE(defaults.defaults->contains(key));
    EXPECT_EQ(notifications, 2);
}

// Uses environments of its own because the fixture's was constructed before anything was stored,
// and the placement is read at construction.
TEST_F(EnvironmentFixture, theStoredPlacementIsRestoredAtConstruction)
{
    // Hides the fixture's build() within this test. It differs only in the screens it offers, with
    // the other parts left for the environment to make.
    const auto build = [&](std::vector<ScreenArea> screens) {
        AppEnvironment::Options options;
        options.run = runner.closure();
        options.screens = [screens] {
            return screens;
        };
        return std::make_unique<AppEnvironment>(defaults.persistence(), std::move(options));
    };
    // The opposite calculation to the one made on detaching: 0.25 * 1440 = 360 for x, and 900 -
    // 0.2 * 875 = 725 for the top.
    ToolPanelPlacementStore(defaults.defaults).save(PersistedToolPanelPlacement{7, 1440, 900, 0.25, 0.2, 500});
    EXPECT_EQ(build(oneScreen())->toolPanelPlacement(),
              ToolPanelPlacement(ToolPanelPlacement::Detached{{360, 725}, 500}));
    // The display at another resolution: attached, and the stored value is left for the next detach.
    EXPECT_EQ(build({{7, Rect(0, 0, 1680, 1050), Rect(0, 25, 1680, 1025)}})->toolPanelPlacement(),
              ToolPanelPlacement());
    // A placement that does not fit is ignored but not deleted, so it is still there if the
    // display returns to its former size.
    EXPECT_TRUE(defaults.defaults->contains(ToolPanelPlacementStore::key));
}

// Calls the callbacks that the environment gave the two tools, as the tools themselves would, and
// follows their effect on the selection and the panel.
TEST_F(EnvironmentFixture, openSandboxSelectsTheAppAndOpensTheSandboxOnce)
{
    apps->openInSandbox("com.example.one");
    EXPECT_EQ(environment->expandedTool(), EdgeTool::sandbox);
    EXPECT_EQ(selection->bundle, "com.example.one");

    appData->openInSandbox("com.example.two"); // already open: only the app changes
    EXPECT_EQ(environment->expandedTool(), EdgeTool::sandbox);
    EXPECT_EQ(selection->bundle, "com.example.two");
    // One announcement in all, for opening Sandbox. The second call changes only the chosen app,
    // which is not part of the panel state.
    EXPECT_EQ(notifications, 1);
}

TEST_F(EnvironmentFixture, appsDidChangeReloadsOnlyWithAChosenSimulator)
{
    environment->appsDidChange();
    EXPECT_EQ(countOf(*log, "selection.refreshApps"), 0);
    // Before this line no simulator is chosen and the request is dropped; the same call afterwards
    // reloads the apps once.
    selection->udid = "A";
    environment->appsDidChange();
    EXPECT_EQ(countOf(*log, "selection.refreshApps"), 1);
}

// Needs its own log, because the fixture clears its log after building and the reconcile made
// during construction would be lost.
TEST_F(EnvironmentFixture, constructionReconcilesTheSelectionAndEachRefreshDoesAgain)
{
    TestDefaults ownDefaults;
    EventLog ownLog = makeLog();
    AppEnvironment::Options options;
    options.run = runner.closure();
    options.simulatorDiscovery = std::make_unique<SimulatorDiscoveryService>(SimctlClient{runner.closure()});
    options.selection = std::make_unique<FakeSelection>(*options.simulatorDiscovery, ownLog);
    AppEnvironment built(ownDefaults.persistence(), std::move(options));
    EXPECT_EQ(countOf(*ownLog, "selection.reconcile"), 1);

    runner.setDevices({{"A", "iPhone 15"}});
    // Waits for the refresh to end, since the second reconcile follows from its result.
    await(built.simulatorDiscovery().refresh());
    EXPECT_EQ(countOf(*ownLog, "selection.reconcile"), 2);
}

// Follows the listing count through a series of reports. A listing is due when the window differs
// from the last one listed for, and not when just its frame does.
TEST_F(EnvironmentFixture, discoveryRefreshesWhenTheDockingWindowChangesButNotWhenItMoves)
{
    int changes = 0;
    environment->observeEdgePanelState(environment.get(), [&] { ++changes; });
    environment->start();
    // Kept as a base, so that the numbers below read as listings added since start().
    const int afterStart = *runner.calls;
    EXPECT_EQ(afterStart, 1); // the first refresh

    tracker->report(attachedTo(AttachmentTargetKind::simulatorDisplay, 10, 1, Rect(0, 0, 400, 800)));
    tracker->report(attachedTo(AttachmentTargetKind::simulatorDisplay, 10, 1, Rect(50, 50, 400, 800)));
    // Two reports but one more listing: the first names a window not yet listed for, and the
    // second only moves it by 50 points.
    EXPECT_EQ(*runner.calls, afterStart + 1);
    tracker->report(attachedTo(AttachmentTargetKind::simulatorDisplay, 10, 2));
    EXPECT_EQ(*runner.calls, afterStart + 2);

    tracker->report(AttachmentState::Hidden{AttachmentHideReason::targetGone});
    // Losing the window clears the remembered target. That is why docking to the very same window
    // again, just below, counts as new and lists the devices a third time.
    EXPECT_FALSE(environment->lastRefreshTarget());
    tracker->report(attachedTo(AttachmentTargetKind::simulatorDisplay, 10, 2));
    EXPECT_EQ(*runner.calls, afterStart + 3);
    // Every report but the first, which repeats the state the environment was built with, changes the
    // published panel state.
    EXPECT_EQ(changes, 4);
}

TEST_F(EnvironmentFixture, dockingAsTheTrackerStartsListsTheDevicesOnce)
{
    // Reports from inside the tracker's own start, the moment at which the listing due at launch
    // and the one due for a new window could both be made.
    tracker->duringStart = [this] { tracker->report(attachedTo(AttachmentTargetKind::simulatorDisplay, 10, 1)); };
    environment->start();
    ASSERT_TRUE(environment->lastRefreshTarget());
    // Lets pending work end before counting, so that a second listing on its way would be seen.
    ASSERT_TRUE(test::finishBackgroundWork());
    EXPECT_EQ(*runner.calls, 1);
}

// The child that lists the devices would compete with the window manager mapping the toolbar.
TEST_F(EnvironmentFixture, aNewDockingWindowsDevicesAreListedAfterTheToolbarsFirstFrame)
{
    // Collects the steps instead of running them, so that the test decides when the toolbar's
    // "first frame" happens.
    std::vector<std::function<void()>> waiting;
    environment->setAfterToolbarFrame([&](std::function<void()> then) { waiting.push_back(std::move(then)); });
    environment->start();
    const int afterStart = *runner.calls; // not docked: the first listing at once

    tracker->report(attachedTo(AttachmentTargetKind::simulatorDisplay, 10, 1));
    EXPECT_EQ(*runner.calls, afterStart);
    // Exactly one step is held back, and no listing is made until it is run by hand below.
    ASSERT_EQ(waiting.size(), 1u);
    waiting.front()();
    EXPECT_EQ(*runner.calls, afterStart + 1);

    // A step that outlives the environment lists nothing.
    tracker->report(attachedTo(AttachmentTargetKind::simulatorDisplay, 10, 2));
    // The first step is still in the list after being run, so the second report brings the size to
    // 2.
    ASSERT_EQ(waiting.size(), 2u);
    ASSERT_TRUE(test::finishBackgroundWork());
    // Destroys the environment while the step is still held by the test, so the step has to notice
    // by itself that its environment is gone.
    environment.reset();
    waiting.back()();
    EXPECT_EQ(*runner.calls, afterStart + 1);
}

// Registered late, the tools are there for whoever asks first: the toolbar's first frame, a panel
// opened before it, or nobody when the program quits first.
TEST_F(EnvironmentFixture, toolsRegisteredAfterTheToolbarsFirstFrameAreThereForWhoeverAsksFirst)
{
    // Who needs the tools first. Each case must end with one console built, or none after
    // quitting, even though the waiting steps are run in all three.
    enum class First { frame, askedFor, quit };
    for (const First first : {First::frame, First::askedFor, First::quit}) {
        SCOPED_TRACE(int(first));
        // Cleared by hand because SetUp and the earlier rounds have already built consoles, and
        // the pointer and the count would otherwise still speak of those.
        console = nullptr;
        consolesBuilt = 0;
        toolsAfterToolbarFrame = true;
        build();
        std::vector<std::function<void()>> waiting;
        environment->setAfterToolbarFrame([&](std::function<void()> then) { waiting.push_back(std::move(then)); });
        environment->start();
        // Starting is not enough to build the tools, even though they are registered to be built
        // at launch: registration itself is still waiting.
        EXPECT_EQ(consolesBuilt, 0);
        ASSERT_FALSE(waiting.empty());
        switch (first) {
        case First::frame:
            break;
        case First::askedFor:
            ASSERT_NE(environment->toolRegistry(), nullptr);
            // Asking for the registry is what brings the registration forward. The step still
            // waiting then finds it done, which is why the count stays at 1 when the steps are run
            // below.
            EXPECT_NE(environment->toolRegistry()->builtModel<FakeConsole>(EdgeTool::console), nullptr);
            EXPECT_EQ(consolesBuilt, 1);
            break;
        case First::quit:
            // After shutdown the waiting step must build nothing, so the final count for this case
            // is 0.
            environment->shutdown();
            break;
        }
        // The list is emptied before the steps run, so a step that queues a further one does not
        // alter the list being walked.
        for (auto& step : std::exchange(waiting, {}))
            step();
        EXPECT_EQ(consolesBuilt, first == First::quit ? 0 : 1);
        EXPECT_EQ(console != nullptr, first != First::quit);
        ASSERT_TRUE(test::finishBackgroundWork());
        // Destroyed before the end of the round, because it holds a callback that refers to this
        // round's list of waiting steps.
        environment.reset();
    }
}

TEST_F(EnvironmentFixture, startStartsTheTrackerAndTheFallbackTimer)
{
    environment->start();
    EXPECT_TRUE(tracker->started);
    EXPECT_TRUE(environment->simulatorDiscovery().isFallbackTimerRunning());
}

// Compares the complete log of a shutdown, so a step that is added, left out or moved makes it
// fail. A gallery opened by the ending session would show up here as well.
TEST_F(EnvironmentFixture, shutdownStopsEverythingInOrderWithoutOpeningTheGalleryAndWaitsForTheRecording)
{
    environment->start();
    // Gives the conditional steps something to do, as without a stream and a session there would
    // be nothing to stop or end.
    console->streaming = true;
    sessions->recording = true;
    log->clear();

    // Returns only once the recording has finished: "recording.finished", logged some 50 ms after
    // the wait begins, is already in the log on the next line.
    environment->shutdown();

    EXPECT_EQ(*log,
              (std::vector<std::string>{"recording.stopForTermination", "tracker.stop", "console.stop",
                                        "appData.discardRecoveryCopy", "recording.cleanUp", "screenshot.cleanUp",
                                        "sessions.end(quiet)", "sessions.removeObservationDirectory",
                                        "recording.finishForTermination", "recording.finished",
                                        // the finished movie goes with its folder, as at any quit
                                        "recording.cleanUp"}));
    EXPECT_FALSE(environment->simulatorDiscovery().isFallbackTimerRunning());
}

// Needs a running event loop, since a request to quit acts on that loop, and the wait for the
// recording must outlast it.
TEST_F(EnvironmentFixture, aSecondRequestToQuitDoesNotCutTheRecordingsGraceTimeShort)
{
    std::vector<std::string> whenShutdownReturned;
    // The termination sequence runs while the application quits, and a second request comes
    // while the recording is finishing.
    QTimer::singleShot(0, [&] {
        // Due 10 ms after being set, which falls within the 50 ms the fake recording needs to
        // finish.
        QTimer::singleShot(10, [] { QCoreApplication::quit(); });
        environment->shutdown();
        // Copied at the moment shutdown() returns, so that anything logged later cannot make a
        // wait that was too short look complete.
        whenShutdownReturned = *log;
    });
    // Ends the outer event loop after three seconds at the latest, so that it does not run on if
    // the quit request is lost.
    QTimer::singleShot(3000, [] { QCoreApplication::exit(1); });
    QCoreApplication::exec();
    ASSERT_FALSE(whenShutdownReturned.empty());
    ASSERT_GE(whenShutdownReturned.size(), 2u);
    // If the wait had been cut short, the entry before the last cleanup would not be the finished
    // one.
    EXPECT_EQ(whenShutdownReturned[whenShutdownReturned.size() - 2], "recording.finished");
    EXPECT_EQ(whenShutdownReturned.back(), "recording.cleanUp");
}

// Opens the gallery in both possible ways, by a session's end and by a direct request, and expects
// a single gallery that is shown twice.
TEST_F(EnvironmentFixture, theGalleryIsMadeOnceAndKeptClearOfTheDockedWindowAndPanels)
{
    tracker->liveFrame = Rect(10, 20, 300, 600);
    // Supplies the frames of the app's own panels. The gallery is handed the docked window's live
    // frame first and these after it.
    environment->setAttachedWindowFrames([] { return QList<QRectF>{QRectF(310, 20, 60, 600)}; });

    sessions->recording = true;
    sessions->endStoppedSession(true); // a session ending with notification opens the gallery
    environment->showScreenshotSessionGallery();

    EXPECT_EQ(sessions->galleriesMade, 1);
    EXPECT_EQ(countOf(*log, "sessions.makeGallery:QuorvelScreenshotSessionGallery"), 1);
    EXPECT_EQ(countOf(*log, "gallery.show(activate)"), 2);
    EXPECT_EQ(sessions->gallery->lastFrames, (QList<QRectF>{QRectF(10, 20, 300, 600), QRectF(310, 20, 60, 600)}));
}

// MARK: construction

TEST(AppEnvironmentConstructionTest, consentBoundKeysOutliveOnlyTheirConsent)
{
    struct Case {
        const char* name;
        // Empty means that no answer is stored at all, which has to have the same effect as a
        // stored refusal.
        std::optional<bool> consent;
        bool controllerGiven;
        bool keyKept;
    };
    const std::vector<Case> cases{
        {"no answer", std::nullopt, false, false},
        {"declined", false, false, false},
        {"consented", true, false, true},
        {"a controller of its own", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDefaults defaults;
        UserDefaults& store = *defaults.defaults;
        store.setString("Quorvel.Analytics.installationID", "1234");
        store.setDate("Quorvel.CrashReports.enabledAt", QDateTime::currentDateTimeUtc());
        if (c.consent) {
            store.setBoolean("Quorvel.Analytics.enabled", *c.consent);
            store.setBoolean("Quorvel.CrashReports.enabled", *c.consent);
        }
        AppEnvironment::Options options;
        // The closure goes on being used after the temporary runner is gone, so whatever it needs
        // must be held by the closure itself.
        options.run = FakeRunner().closure();
        EventLog log = makeLog();
        // The last row combines a refusal with given controllers: the keys survive there, because
        // looking after them is then left to those controllers.
        if (c.controllerGiven) {
            options.analytics = std::make_shared<FakeAnalytics>(log);
            options.crashReports = std::make_shared<FakeCrashReports>(log);
        }
        AppEnvironment environment(defaults.persistence(), std::move(options));
        EXPECT_EQ(store.contains("Quorvel.Analytics.installationID"), c.keyKept);
        EXPECT_EQ(store.contains("Quorvel.CrashReports.enabledAt"), c.keyKept);
    }
}

// With no analytics in the options, the environment makes a controller itself, and the cast proves
// which class it is.
TEST(AppEnvironmentConstructionTest, itsOwnAnalyticsControllerStartsFromTheStoredConsent)
{
    TestDefaults defaults;
    defaults.defaults->setBoolean("Quorvel.Analytics.enabled", true);
    AppEnvironment::Options options;
    options.run = FakeRunner().closure();
    AppEnvironment environment(defaults.persistence(), std::move(options));
    auto* analytics = dynamic_cast<AnalyticsController*>(environment.analytics().get());
    ASSERT_NE(analytics, nullptr);
    EXPECT_TRUE(analytics->isEnabled());
    // Consent and availability are separate: the stored answer makes it enabled, while without an
    // endpoint it stays unavailable.
    EXPECT_FALSE(analytics->isAvailable());
    analytics->setEnabled(false); // still possible without an endpoint
    EXPECT_EQ(*defaults.defaults->boolean("Quorvel.Analytics.enabled"), std::optional<bool>(false));
}

// Starts from stored values that are partly invalid and checks three things in turn: what the
// toolbar state shows, what is written back, and what later changes save.
TEST(AppEnvironmentConstructionTest, theToolbarStateComesFromTheCleanedStoresAndSavesItsChanges)
{
    TestDefaults defaults;
    UserDefaults& store = *defaults.defaults;
    store.setString("Quorvel.Toolbar.style", "sidebar");
    // A duplicate and an unknown name: both are dropped, the order of the rest is kept, and
    // console and apps remain.
    store.setStringArray("Quorvel.Toolbar.quickActions", {"console", "console", "nope", "apps"});
    AppEnvironment::Options options;
    options.run = FakeRunner().closure();
    AppEnvironment environment(defaults.persistence(), std::move(options));

    EdgeToolbarState& toolbar = environment.toolbarState();
    EXPECT_EQ(toolbar.preferredStyle(), EdgeToolbarPresentation::splitIsland);
    EXPECT_EQ(toolbar.quickActions(), (QList<EdgeTool>{EdgeTool::console, EdgeTool::apps}));
    EXPECT_EQ(toolbar.visibleTools().size(), 17);
    EXPECT_EQ(toolbar.quickActionCapacity(), 6);
    // The cleaned values are also written back to the settings, not merely corrected in memory.
    EXPECT_EQ(**store.string("Quorvel.Toolbar.style"), QStringLiteral("splitIsland"));
    EXPECT_EQ(**store.stringArray("Quorvel.Toolbar.quickActions"), (QStringList{"console", "apps"}));
    EXPECT_FALSE(store.contains("Quorvel.Toolbar.layout")) << "a missing layout is not written";

    toolbar.addQuickAction(EdgeTool::push);
    toolbar.setTool(EdgeTool::files, false);
    // Saved as soon as it is changed, with the new action added at the end; two of six places were
    // taken, so there was room.
    EXPECT_EQ(**store.stringArray("Quorvel.Toolbar.quickActions"), (QStringList{"console", "apps", "push"}));
    EXPECT_EQ(environment.toolbarLayoutStore().load().first(), EdgeTool::sandbox);

    // The toolbar's rules open panels through the environment.
    toolbar.activateQuickAction(EdgeTool::push, environment);
    EXPECT_EQ(environment.expandedTool(), EdgeTool::push);
}

// Builds an environment with as few replacements as possible, asks it for the tools' views, then
// starts it and shuts it down, checking at the end that the support folder was never created.
TEST(AppEnvironmentConstructionTest, everyToolHasItsPanelAndLaunchingWritesNothing)
{
    TestDefaults defaults;
    AppEnvironment::Options options;
    options.run = FakeRunner().closure();
    // Declared before the environment, so the folder is still there while the environment that
    // uses it is being destroyed.
    const TempDir recordings;
    options.recordingService = SimulatorRecordingService({.temporaryDirectory = recordings.path()});
    // The environment's own tracker reads the X server named by DISPLAY: none here, so that the
    // test never sees the desktop it runs on.
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    AppEnvironment environment(defaults.persistence(), std::move(options));
    // Put back as soon as construction is over, and only if it had a value, so that a variable
    // that was not set stays that way.
    if (!display.isEmpty())
        qputenv("DISPLAY", display);

    // The tracker is always built: hidden and not started until the environment starts.
    ASSERT_NE(environment.attachmentTracker(), nullptr);
    EXPECT_FALSE(environment.attachmentTracker()->isStarted());
    EXPECT_EQ(environment.panelMode(), hiddenMode); // nothing to dock to
    // Every tool has its view; the settings stack is the content switch's own.
    for (const EdgeTool tool : allEdgeTools) {
        if (tool == EdgeTool::settings)
            continue;
        // Created without a parent, so each view belongs to this pointer and is destroyed before
        // the next tool's view is made.
        const std::unique_ptr<QWidget> view(environment.makeToolView(tool, nullptr));
        EXPECT_NE(view, nullptr) << rawValue(tool).toStdString();
    }
    // A given recording service is used unchanged.
    EXPECT_EQ(environment.screenRecordingModel()->service().temporaryDirectory(), recordings.path());
    // The Screenshots tool offers Session mode on the environment's own session controller.
    const std::unique_ptr<QWidget> screenshotView(environment.makeToolView(EdgeTool::screenshot, nullptr));
    const auto* studioView = qobject_cast<ScreenshotStudioView*>(screenshotView.get());
    ASSERT_NE(studioView, nullptr);
    ASSERT_NE(studioView->modeControl(), nullptr);
    // Asks for isHidden() rather than isVisible(), because the view has not been shown and a child
    // of an unshown widget counts as not visible even when nothing hides it.
    EXPECT_FALSE(studioView->modeControl()->isHidden());
    // Its gallery is our own window, made once and placed on the first open.
    environment.showScreenshotSessionGallery();
    const auto* gallery = dynamic_cast<ScreenshotSessionGalleryWindowController*>(environment.screenshotSessionGallery());
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(gallery->window()->isVisible());
    EXPECT_EQ(gallery->window()->windowTitle(), "Screenshot Session");
    // Closed by hand so that no window stays on the screen during the remaining checks.
    gallery->window()->close();
    // An opened workspace's dashboard holds its tools' cards.
    const std::unique_ptr<QWidget> dashboard(
        environment.makeWorkspaceDashboardView({QUuid::createUuid(), "Checkout", {EdgeTool::console}}, nullptr));
    ASSERT_TRUE(qobject_cast<WorkspaceDashboardView*>(dashboard.get()));
    EXPECT_TRUE(qobject_cast<WorkspaceDashboardView*>(dashboard.get())->card(EdgeTool::console));
    environment.toggleTool(EdgeTool::console); // no stream to stop, no analytics to call
    environment.start();
    environment.shutdown();
    EXPECT_FALSE(QFileInfo::exists(defaults.persistence().supportDirectory)); // construction writes nothing there
}

// The entries are stored through the program's own stores before the environment exists, so the
// model can have them only from what it loads at construction.
TEST(AppEnvironmentConstructionTest, theOpenURLToolStartsWithTheStoredRecentsAndFavorites)
{
    TestDefaults defaults;
    DeepLinkHistoryStore(defaults.defaults.get()).record("myapp://recent");
    ASSERT_TRUE(DeepLinkFavoriteStore(defaults.defaults.get()).add("myapp://favorite", std::nullopt));
    AppEnvironment::Options options;
    options.run = FakeRunner().closure();
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    AppEnvironment environment(defaults.persistence(), std::move(options));
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    ASSERT_EQ(environment.deepLinkLauncher().recents().size(), 1);
    EXPECT_EQ(environment.deepLinkLauncher().recents().first().urlString, "myapp://recent");
    ASSERT_EQ(environment.deepLinkLauncher().favorites().size(), 1);
    EXPECT_EQ(environment.deepLinkLauncher().favorites().first().urlString, "myapp://favorite");
}

// Each row saves profiles with an optional selection and checks which one a newly built
// environment has selected.
TEST(AppEnvironmentConstructionTest, theQuickInputToolStartsWithTheStoredProfilesAndSelection)
{
    const QuickInputProfile first{.id = QUuid::createUuid(), .name = "First", .fields = {}};
    const QuickInputProfile second{.id = QUuid::createUuid(), .name = "Second", .fields = {}};
    // The stored selection, else the first profile, else none.
    const struct {
        QList<QuickInputProfile> profiles;
        std::optional<QUuid> stored;
        std::optional<QUuid> selected;
    } cases[] = {
        {{first, second}, second.id, second.id},
        {{first, second}, std::nullopt, first.id},
        {{}, std::nullopt, std::nullopt},
    };
    // In the second row, for instance, nothing is stored as selected, so First becomes the
    // selection; in the third there is no profile to fall back on, and the selection stays empty.
    for (const auto& row : cases) {
        TestDefaults defaults;
        ASSERT_TRUE(QuickInputStore(defaults.defaults.get()).save(row.profiles, row.stored));
        AppEnvironment::Options options;
        options.run = FakeRunner().closure();
        AppEnvironment environment(defaults.persistence(), std::move(options));
        EXPECT_EQ(environment.quickInput().profiles(), row.profiles);
        EXPECT_EQ(environment.quickInput().selectedProfileID(), row.selected);
    }
}

// Every list the program keeps in its settings, with entries that cannot be read among two good
// ones: the tool shows the good ones (the recent commands, which are not the user's work, none);
// where the list keeps what it cannot read, the value is set aside and the panel says so on that
// launch alone. Bad entries found later are set aside too, beside what is kept already, and a
// copy that cannot be read itself stays as it is.
TEST(AppEnvironmentConstructionTest, aBadEntryInAStoredListHidesOnlyItself)
{
    using Json = nlohmann::json;
    // Only the latitude varies, which is enough to make two entries differ. A latitude must lie
    // between -90 and 90, so the 500 written into a preset below cannot be read as a place.
    const auto location = [](double latitude) { return SimulatedLocation::make(latitude, 2).value(); };
    // Makes a route of two points half a degree of latitude apart: for 1 they are (1, 1) and (1.5,
    // 1).
    const auto route = [](const QString& name, double degrees) {
        LocationRouteSegment segment;
        for (const double offset : {0.0, 0.5}) {
            LocationRoutePoint point;
            point.latitude = degrees + offset;
            point.longitude = degrees;
            segment.points.append(point);
        }
        return LocationRoute{QUuid::createUuid(), name, LocationRouteSource{name + ".gpx"}, {segment}};
    };
    // Describes one stored list: how to fill it, how to damage an entry, and what the tool should
    // then show. A list added to the program needs a row here to be covered.
    struct StoredList {
        const char* name;
        QString key;
        // Stores two good entries through the program's own store.
        std::function<void(const TestDefaults&)> fill;
        // Makes one element a bad one.
        std::function<void(Json&)> spoil;
        // How many copies of the bad entry are put in. The recent locations use two, which also
        // covers the plural wording of the notice.
        int badEntries;
        // How many entries the tool has.
        std::function<qsizetype(const AppEnvironment&, const TestDefaults&)> shown;
        // What its panel says; empty where the list is not kept aside.
        QString notice;
        EdgeTool tool = EdgeTool::location;
        // Set where the notice sits in a mode of the Location tool that has to be chosen before
        // the notice can be seen.
        std::optional<LocationMode> mode = std::nullopt;
        const char* member = nullptr; // where the array is in the document; the document itself
        qsizetype good = 2; // how many entries the tool has
    };
    const StoredList lists[] = {
        {"Location presets", LocationPresetStore::key,
         [&](const TestDefaults& d) {
             const LocationPresetStore store(LocationPersistence(d.defaults.get(), LocationPresetStore::key));
             ASSERT_TRUE(store.save(std::nullopt, "Home", location(1)));
             ASSERT_TRUE(store.save(std::nullopt, "Work", location(3)));
         },
         [](Json& preset) { preset["coordinate"]["latitude"] = 500; }, 1,
         [](const AppEnvironment& e, const TestDefaults&) { return e.locationSimulator().presets().size(); },
         "1 saved preset could not be read and was set aside."},
        {"recent locations", LocationHistoryStore::key,
         [&](const TestDefaults& d) {
             const LocationHistoryStore store(LocationPersistence(d.defaults.get(), LocationHistoryStore::key));
             ASSERT_TRUE(store.record(location(1)));
             ASSERT_TRUE(store.record(location(3)));
         },
         [](Json& entry) { entry.erase("setAt"); }, 2,
         [](const AppEnvironment& e, const TestDefaults&) { return e.locationSimulator().recents().size(); },
         "2 recent locations could not be read and were set aside."},
        {"recent routes", LocationRouteLibrary::key,
         [&](const TestDefaults& d) {
             // This store takes a folder besides the settings; the helper points it into the
             // support directory of the same test settings.
             const LocationRouteLibrary library(LocationPersistence(d.defaults.get(), LocationRouteLibrary::key),
                                                d.persistence().supportDirectory + "/Routes");
             ASSERT_TRUE(library.record(route("Walk", 1), 5));
             ASSERT_TRUE(library.record(route("Ride", 3), 5));
         },
         [](Json& recent) { recent["id"] = "../../escape"; }, 1,
         [](const AppEnvironment& e, const TestDefaults&) {
             return e.locationSimulator().routes().recents().size();
         },
         "1 recent route could not be read and was set aside.", EdgeTool::location, LocationMode::route},
        {"Open URL favorites", DeepLinkFavoriteStore::key(),
         [](const TestDefaults& d) {
             const DeepLinkFavoriteStore store(d.defaults.get());
             ASSERT_TRUE(store.add("myapp://one", std::nullopt));
             ASSERT_TRUE(store.add("myapp://two", QStringLiteral("Two")));
         },
         [](Json& favorite) { favorite["id"] = "not a UUID"; }, 1,
         [](const AppEnvironment& e, const TestDefaults&) { return e.deepLinkLauncher().favorites().size(); },
         "1 saved favorite could not be read and was set aside.", EdgeTool::openURL},
        {"Quick Input profiles", QuickInputStore::key,
         [](const TestDefaults& d) {
             ASSERT_TRUE(QuickInputStore(d.defaults.get())
                             .save({{.id = QUuid::createUuid(), .name = "First", .fields = {}},
                                    {.id = QUuid::createUuid(), .name = "Second", .fields = {}}},
                                   std::nullopt));
         },
         [](Json& profile) { profile.erase("name"); }, 1,
         [](const AppEnvironment& e, const TestDefaults&) { return e.quickInput().profiles().size(); },
         "1 saved profile could not be read and was set aside.", EdgeTool::quickInput, std::nullopt, "profiles"},
        {"Open URL recents", DeepLinkHistoryStore::key(),
         [](const TestDefaults& d) {
             const DeepLinkHistoryStore store(d.defaults.get());
             store.record("myapp://one");
             store.record("myapp://two");
         },
         [](Json& recent) { recent["openedAt"] = "yesterday"; }, 1,
         [](const AppEnvironment& e, const TestDefaults&) { return e.deepLinkLauncher().recents().size(); }, {}},
        {"recent push payloads", PushHistoryStore::key,
         [](const TestDefaults& d) {
             const PushHistoryStore store(*d.defaults);
             store.insert("{}", "com.example.one", "iPhone");
             store.insert("{}", "com.example.two", "iPhone");
         },
         [](Json& entry) { entry.erase("payload"); }, 1,
         [](const AppEnvironment& e, const TestDefaults&) { return e.pushSender().recents().size(); }, {}},
        {"recent commands", CommandRecentsStore::key(),
         [](const TestDefaults& d) {
             const CommandRecentsStore store(d.defaults.get());
             store.record("navigation.apps");
             store.record("navigation.files");
         },
         [](Json& entry) { entry["recordedAt"] = "now"; }, 1,
         [](const AppEnvironment&, const TestDefaults& d) {
             return CommandRecentsStore(d.defaults.get()).load().size();
         },
         {}, EdgeTool::location, std::nullopt, nullptr, 0},
    };
    // The notice the tool's panel shows, if any.
    const auto noticeShown = [](const AppEnvironment& environment, const StoredList& list) {
        const std::unique_ptr<QWidget> view(environment.makeToolView(list.tool, nullptr));
        // The cast fails for the other tools, which then skip the mode change; so do the location
        // lists that name no mode.
        if (auto* locationView = qobject_cast<LocationSimulatorView*>(view.get()); locationView && list.mode)
            locationView->setMode(*list.mode);
        // All notices that would be visible are collected, not just the first, so a second or
        // unexpected one makes the comparison fail.
        QStringList notices;
        for (const QWidget* notice : view->findChildren<QWidget*>("setAsideNotice"))
            if (notice->isVisibleTo(view.get()))
                notices << notice->accessibleName();
        return notices;
    };
    // Whether a copy set aside holds the entry: in its list, or in the document's.
    const auto heldAside = [](const TestDefaults& d, const StoredList& list, const Json& entry) {
        for (const QString& key : SetAsideValues(d.defaults.get(), list.key, &platformLog).copyKeys()) {
            const auto bytes = d.defaults->data(key);
            // Copies that cannot be read or are empty are passed over, as the search is for an
            // entry in any copy.
            if (!bytes || !*bytes)
                continue;
            // Parsing is told not to throw. Bytes that are not JSON give a discarded value, which
            // is neither object nor array, and so simply hold no entry.
            const Json copy = Json::parse((**bytes).toStdString(), nullptr, false);
            // Most lists are the document itself; the Quick Input profiles lie under a member of
            // it, so the search has to go one level down there.
            const Json* copied = list.member && copy.is_object() ? &copy[list.member] : &copy;
            if (copied->is_array() && std::find(copied->begin(), copied->end(), entry) != copied->end())
                return true;
        }
        return false;
    };
    for (const StoredList& list : lists) {
        SCOPED_TRACE(list.name);
        TestDefaults defaults;
        list.fill(defaults);
        // A fatal assertion inside fill leaves only that function, so without this check the test
        // would go on with a list that was not stored.
        if (testing::Test::HasFatalFailure())
            return;
        const Json good = Json::parse((**defaults.defaults->data(list.key)).toStdString());
        // The code below takes entries 0 and 1 and inserts between them, so there have to be
        // exactly two.
        ASSERT_EQ((list.member ? good[list.member] : good).size(), 2u);
        // The good document with bad entries made from its first or second entry.
        const auto withBadEntries = [&](std::size_t from) {
            Json document = good;
            Json& entries = list.member ? document[list.member] : document;
            // A copy, so that damaging it leaves the good entry in the document as it was.
            Json bad = entries[from];
            list.spoil(bad);
            for (int i = 0; i < list.badEntries; ++i)
                entries.insert(entries.begin() + 1, bad);
            return std::pair{QByteArray::fromStdString(document.dump()), bad};
        };
        const auto [stored, bad] = withBadEntries(0);
        ASSERT_TRUE(defaults.defaults->setData(list.key, stored));

        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        // Stands for one run of the program: the environment is built over the same settings and
        // destroyed at the end, so whatever carries over to the next call has been stored.
        const auto launch = [&](const QStringList& notices) {
            AppEnvironment::Options options;
            options.run = FakeRunner().closure();
            AppEnvironment environment(defaults.persistence(), std::move(options));
            EXPECT_EQ(list.shown(environment, defaults), list.good);
            // Lists without a notice are not looked at here; the check further down that they have
            // no copy covers them.
            if (!list.notice.isEmpty()) {
                EXPECT_EQ(noticeShown(environment, list), notices);
            }
        };
        for (const bool firstLaunch : {true, false}) {
            SCOPED_TRACE(firstLaunch ? "first launch" : "second launch");
            // The notice belongs to the launch that sets something aside. On the second launch the
            // entries are already kept, so the panel says nothing, though the tool still shows the
            // same number of good ones.
            launch(firstLaunch ? QStringList{list.notice} : QStringList{});
            if (!list.notice.isEmpty()) {
                // The copy is the whole value as it was stored, byte for byte, not just the
                // entries that could not be read.
                EXPECT_EQ(defaults.defaults->data(list.key + ".unreadable"), stored);
            } else {
                EXPECT_FALSE(defaults.defaults->contains(list.key + ".unreadable"));
            }
        }
        if (!list.notice.isEmpty()) {
            // Another bad entry: set aside beside the first, and told.
            const auto [later, otherBad] = withBadEntries(1);
            // Were the two bad entries equal, finding the first one's copy would pass for finding
            // the second, and the check below would prove nothing.
            ASSERT_NE(otherBad, bad);
            ASSERT_TRUE(defaults.defaults->setData(list.key, later));
            {
                SCOPED_TRACE("a later bad entry");
                // The text is the same as on the first launch, since it counts what was newly set
                // aside and not all that is kept.
                launch({list.notice});
            }
            // The earlier entry has to be found as well: setting aside the later one must not push
            // it out.
            EXPECT_TRUE(heldAside(defaults, list, bad));
            EXPECT_TRUE(heldAside(defaults, list, otherBad));

            // A copy that cannot be read itself stays as it is; the new one goes beside it.
            (void)defaults.defaults->remove(list.key + ".unreadable-2");
            ASSERT_TRUE(defaults.defaults->setData(list.key + ".unreadable", "not JSON"));
            // Stores the first damaged document again. Its bad entry is no longer held by any copy
            // that can be read, so it has to be set aside anew.
            ASSERT_TRUE(defaults.defaults->setData(list.key, stored));
            {
                SCOPED_TRACE("beside an unreadable copy");
                launch({list.notice});
            }
            EXPECT_EQ(defaults.defaults->data(list.key + ".unreadable"), QByteArray("not JSON"));
            EXPECT_EQ(defaults.defaults->data(list.key + ".unreadable-2"), stored);
        }
        if (!display.isEmpty())
            qputenv("DISPLAY", display);
    }
}

// Writes a session file by hand as a past run would have left it, and checks what the environment
// makes of it at construction.
TEST(AppEnvironmentConstructionTest, theScreenshotSessionsStartWithTheLastSessionOnDisk)
{
    TestDefaults defaults;
    // Given an ID, a creation time and a device but no end, which is what makes it look like a
    // session still open.
    ScreenshotSession last;
    last.id = QUuid::createUuid();
    last.createdAt = SessionDate::now();
    last.device = {.udid = "UDID-1", .name = "iPhone 15"};
    // The folder is named after the session's own ID, within the support directory that the
    // environment is then given.
    const QString folder = defaults.persistence().supportDirectory + "/ScreenshotSessions/" + canonicalUUIDText(last.id);
    writeFile(folder + "/session.json", ScreenshotSessionDocument::encode(last));
    AppEnvironment::Options options;
    options.run = FakeRunner().closure();
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    AppEnvironment environment(defaults.persistence(), std::move(options));
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    // Left open by a run that ended early: closed as interrupted.
    const auto& session = environment.screenshotSessionController()->session();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->id, last.id);
    EXPECT_TRUE(session->wasInterrupted);
    // The session holds no later moment than its creation, so that is the time at which it is
    // closed.
    EXPECT_EQ(session->endedAt, last.createdAt);
}

// Runs a real child process with a short limit, in place of a fake runner, so the time limit
// itself is put to the test.
TEST(AppEnvironmentConstructionTest, theDefaultRunClosureEndsAHungChild)
{
    // The limit is in seconds: 0.3 against a child that would sleep for 30, so the call can end
    // early only by way of the limit.
    const SimctlRunner run = makeSimctlRunner(0.3);
    const ProcessRunner::Result result = await(run({.executable = "/bin/sleep", .arguments = {"30"}}, {}));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<ProcessRunnerError::TimedOut>());
    // The limit used by default is far too long to wait for in a test, so only its value is
    // checked.
    EXPECT_EQ(defaultRunTimeout, 120.0);
}

} // namespace
} // namespace quorvel
