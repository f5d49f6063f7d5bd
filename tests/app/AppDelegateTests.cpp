/*
 * Checks how the application delegate launches the program, runs its status menu and prompts, and
 * shuts it down, and checks the texts and symbol of the status item. The fixture hands the
 * delegate factories that build fakes, and the fakes write what happens to one shared event log,
 * so a test can compare the order of steps across collaborators. A test sets the fixture's flags
 * and the telemetry fake's fields first, then calls launch(), which reads them while building, and
 * after that drives the delegate through its menu, its callbacks or its termination. The fixture's
 * raw pointers to the tracker, selection, updater and first-run window are filled in during launch
 * and point at objects the delegate's side owns.
 */
#include "AppFakes.h"
#include "FakeDesktopSettings.h"

#include "app/AppDelegate.h"
#include "app/ApplicationCommands.h"
#include "palette/CommandCatalog.h"
#include "palette/CommandContext.h"
#include "palette/CommandPalettePanel.h"
#include "palette/CommandPaletteViewModel.h"
#include "palette/CommandPaletteWindowController.h"
#include "platform/JSONFile.h"
#include "toolbar/ToolContentView.h"
#include "ui-kit/SupportPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvel {

// Telemetry only names the batch it hands over; these tests' own empty one stands in for it.
struct CrashDiagnosticBatch { };

namespace {

using namespace test;

// Keeps the request it was made with, so that a test can play the user by calling the request's
// callbacks, onFinish and openPrivacyPage, and can read which questions it was to ask.
class FakeFirstRun : public FirstRunWindowControlling {
public:
    FakeFirstRun(FirstRunRequest request, EventLog log) : request(std::move(request)), log(std::move(log)) { }
    FirstRunRequest request;
    EventLog log;
    void show() override { log->push_back("firstRun.show"); }
};

// Logs each show(), so a prompt shown again counts twice in the log while promptsMade in the
// factory still counts it once.
class FakePrompt : public CrashReportPromptControlling {
public:
    explicit FakePrompt(EventLog log) : log(std::move(log)) { }
    EventLog log;
    void show() override { log->push_back("prompt.show"); }
};

// Logs the subscription alone; the deliveries themselves go through the callback that
// FakeTelemetry keeps in deliver.
class FakeReceiver : public CrashDiagnosticsReceiving {
public:
    explicit FakeReceiver(EventLog log) : log(std::move(log)) { }
    EventLog log;
    void subscribe() override { log->push_back("diagnostics.subscribe"); }
};

// Makes the telemetry collaborators and keeps a handle on them for the tests. Analytics and crash
// reports exist from construction, so they can be set up before launch; the updater and the
// first-run window exist once the delegate has asked for them.
class FakeTelemetry : public TelemetryFactory {
public:
    // The log is copied and not moved, because the two initialisers after it still read the
    // parameter.
    explicit FakeTelemetry(EventLog log)
        : log(log), analytics(std::make_shared<FakeAnalytics>(log)),
          crashReports(std::make_shared<FakeCrashReports>(log))
    { }
    EventLog log;
    std::shared_ptr<FakeAnalytics> analytics;
    std::shared_ptr<FakeCrashReports> crashReports;
    // Must be set before launch(): it is read when the delegate asks for an updater, and later
    // changes have no effect on that delegate.
    bool updateFeedConfigured = false;
    // Points into an object handed to the caller, and is null until an updater has been made. A
    // later launch that makes another one redirects it.
    FakeUpdater* updater = nullptr;
    // Not cleared when the window is freed, so after onFinish has run and the events have been
    // processed it must not be followed.
    FakeFirstRun* firstRun = nullptr;
    int promptsMade = 0;
    // The delegate's own entry point for crash diagnostics, kept so that a test can call it from a
    // thread of its choice.
    CrashDiagnosticsDelivery deliver;

    std::shared_ptr<AnalyticsControlling> makeAnalytics(UserDefaults&) override
    {
        log->push_back("telemetry.makeAnalytics");
        return analytics;
    }
    std::shared_ptr<CrashReportControlling> makeCrashReports(UserDefaults&, const QString&) override
    {
        log->push_back("telemetry.makeCrashReports");
        return crashReports;
    }
    std::unique_ptr<SoftwareUpdateChecking> makeSoftwareUpdater(UserDefaults&) override
    {
        log->push_back("telemetry.makeSoftwareUpdater");
        // Having no updater is a regular outcome: the menu then has no update item, and its
        // command lookup gives null.
        if (!updateFeedConfigured)
            return nullptr;
        auto made = std::make_unique<FakeUpdater>();
        // The address is taken before ownership leaves with the return; moving the unique_ptr does
        // not move the object, so the pointer stays good while the owner keeps it.
        updater = made.get();
        return made;
    }
    std::unique_ptr<FirstRunWindowControlling> makeFirstRunWindow(std::shared_ptr<AnalyticsControlling>,
                                                                  std::shared_ptr<CrashReportControlling>,
                                                                  FirstRunRequest request) override
    {
        // The request is moved into the window, so its callbacks are reached through
        // firstRun->request from here on.
        auto made = std::make_unique<FakeFirstRun>(std::move(request), log);
        firstRun = made.get();
        return made;
    }
    std::unique_ptr<CrashReportPromptControlling> makeCrashReportPrompt(std::shared_ptr<CrashReportControlling>,
                                                                        std::function<void()>) override
    {
        // Counts prompts made, as against shown, which tells a reused prompt from a new one.
        ++promptsMade;
        return std::make_unique<FakePrompt>(log);
    }
    std::unique_ptr<CrashDiagnosticsReceiving> makeDiagnosticsReceiver(CrashDiagnosticsDelivery delivery) override
    {
        deliver = std::move(delivery);
        return std::make_unique<FakeReceiver>(log);
    }
};

// A delegate whose every collaborator is a fake that writes to one log.
class DelegateFixture : public ::testing::Test {
protected:
    TestDefaults defaults;
    // Declared ahead of the fakes below, whose initialisers copy it; members are initialised in
    // the order they are declared.
    EventLog log = makeLog();
    FakeRunner runner;
    // Null until makeEnvironment has run, and replaced when a test launches again.
    FakeTracker* tracker = nullptr;
    FakeSelection* selection = nullptr;
    // Shared with the delegate, so a test can set hooks on the panel before launch and still read
    // it afterwards.
    std::shared_ptr<FakeEdgePanel> edgePanel = std::make_shared<FakeEdgePanel>(log);
    std::shared_ptr<FakePalette> palette = std::make_shared<FakePalette>(log);
    std::shared_ptr<FakeTelemetry> telemetry = std::make_shared<FakeTelemetry>(log);
    std::shared_ptr<FakeDesktopSettings> desktopSettings = std::make_shared<FakeDesktopSettings>();
    // These flags are read while the dependencies are put together or used, so a test changes them
    // before it calls launch().
    bool withTracker = true;
    bool withTelemetry = true;
    bool withPanels = true;
    bool trayAnswers = true;
    int terminations = 0;
    QList<QUrl> opened;
    // Declared last and so destroyed first: the closures it was given capture the fixture and use
    // the members above.
    std::unique_ptr<AppDelegate> delegate;

    // Starts from the program's standard dependencies and replaces what a test must observe or
    // keep off the machine. What is not replaced stays the real thing, which withPanels = false
    // uses to run the real panel controllers.
    AppDelegate::Dependencies dependencies()
    {
        AppDelegate::Dependencies d = AppDelegate::Dependencies::standard();
        // Keeps the icon out of the desktop's tray. The status item object and its menu are still
        // made, and the tests read them directly.
        d.showsTrayIcon = false;
        // The machine's temporary folder is shared with whatever else runs: nothing is removed there.
        d.removeLeftovers = nullptr;
        // Logs before it returns, so the log's first entry shows that storage is set up ahead of
        // telemetry and the environment.
        d.makePersistence = [this] {
            log->push_back("makePersistence");
            return defaults.persistence();
        };
        d.makeEnvironment = [this](AppPersistence persistence, std::shared_ptr<AnalyticsControlling> analytics,
                                   std::shared_ptr<CrashReportControlling> crashReports) {
            log->push_back("makeEnvironment");
            AppEnvironment::Options options;
            // The same runner also serves the discovery service below, so runner.setDevices
            // decides what a later refresh() finds.
            options.run = runner.closure();
            options.analytics = std::move(analytics);
            options.crashReports = std::move(crashReports);
            options.desktopSettings = desktopSettings;
            if (withTracker) {
                auto fake = std::make_unique<FakeTracker>(log);
                // Taken before the move below, after which fake is empty.
                tracker = fake.get();
                options.attachmentTracker = std::move(fake);
            }
            options.simulatorDiscovery = std::make_unique<SimulatorDiscoveryService>(SimctlClient{runner.closure()});
            // The selection is built on the discovery service, so that one must be made first.
            // Moving its unique_ptr into the environment leaves the service at the same address.
            auto fakeSelection = std::make_unique<FakeSelection>(*options.simulatorDiscovery);
            selection = fakeSelection.get();
            options.selection = std::move(fakeSelection);
            return std::make_unique<AppEnvironment>(std::move(persistence), std::move(options));
        };
        // When this is skipped the standard factories stay in place, and neither
        // "edgePanel.create" nor "palette.create" is logged.
        if (withPanels) {
            d.makeEdgePanelController = [this](AppEnvironment&) {
                log->push_back("edgePanel.create");
                return edgePanel;
            };
            d.makeCommandPaletteController = [this](AppEnvironment&) {
                log->push_back("palette.create");
                return palette;
            };
        }
        // A null factory stands for a build without telemetry, which the delegate must start with
        // as well.
        d.telemetry = withTelemetry ? telemetry : nullptr;
        d.openURL = [this](const QUrl& url) {
            opened << url;
        };
        d.terminate = [this] {
            ++terminations;
        };
        // Reads the flag when it is called and not when the dependencies are made, so the value
        // that counts is the one at the time of the question.
        d.trayAnswers = [this] {
            return trayAnswers;
        };
        return d;
    }

    // Can be called again in one test. The new delegate is constructed first, the assignment then
    // destroys the old one, and launching comes last, so two launched delegates never stand side
    // by side. Until the launch has rebuilt them, tracker and selection still point at the old
    // delegate's objects.
    void launch()
    {
        delegate = std::make_unique<AppDelegate>(dependencies());
        delegate->applicationDidFinishLaunching();
    }

    // Separators become "---", so one list comparison checks the texts, the order and the grouping
    // of the rows.
    QStringList menuTitles() const
    {
        QStringList titles;
        for (QAction* row : delegate->statusMenu()->rows())
            titles << (row->isSeparator() ? QStringLiteral("---") : row->text());
        return titles;
    }
};

// MARK: launch

TEST_F(DelegateFixture, launchBuildsEverythingInOrder)
{
    telemetry->updateFeedConfigured = true;
    telemetry->crashReports->available = true;
    bool trackerStartedBeforeFirstLayout = false;
    bool discoveryStartedBeforeFirstLayout = false;
    // Runs inside the panel's update. An "edgePanel.update" already in the log means this is a
    // later layout and is ignored, so the two flags keep what held at the first one. This counts
    // on the fake calling the hook before it logs the update.
    edgePanel->duringUpdate = [&] {
        if (indexOf(*log, "edgePanel.update") >= 0)
            return;
        trackerStartedBeforeFirstLayout = tracker->started;
        discoveryStartedBeforeFirstLayout = delegate->environment()->simulatorDiscovery().isFallbackTimerRunning();
    };
    bool menuHadUpdateItemBeforeSessionStart = false;
    // Samples the menu while the session start is being sent; the null check comes first so that a
    // menu not built yet gives false and not a crash.
    telemetry->analytics->duringSend = [&] {
        menuHadUpdateItemBeforeSessionStart =
            delegate->statusMenu() && delegate->statusMenu()->command(StatusMenuCommand::checkForUpdates);
    };

    launch();

    // The whole log is compared, so an extra, repeated or missing step fails the test as well as
    // one out of order.
    EXPECT_EQ(*log,
              (std::vector<std::string>{"makePersistence", "telemetry.makeAnalytics", "telemetry.makeCrashReports",
                                        "makeEnvironment", "edgePanel.create", "palette.create", "tracker.start",
                                        "edgePanel.update", "palette.start", "telemetry.makeSoftwareUpdater",
                                        "analytics.sessionStart", "crash.setOnDecisionNeeded",
                                        "crash.evaluatePreviousSession", "diagnostics.subscribe"}));
    EXPECT_TRUE(trackerStartedBeforeFirstLayout);
    EXPECT_TRUE(discoveryStartedBeforeFirstLayout);
    EXPECT_TRUE(menuHadUpdateItemBeforeSessionStart);
}

// Without a tray to show it, the status item's symbol is never drawn at launch, and the icon font
// is not loaded for it. Application fonts are numbered from 0 in a process, so the first one tells.
TEST_F(DelegateFixture, launchLeavesTheIconFontUnloaded)
{
    if (!QFontDatabase::applicationFontFamilies(0).isEmpty())
        GTEST_SKIP() << "an earlier test in this process loaded a font";
    launch();
    ASSERT_NE(delegate->statusItem(), nullptr);
    // An icon counts as present once it has something to draw with, so this check does not itself
    // draw the symbol and load the font.
    EXPECT_FALSE(delegate->statusItem()->icon().isNull());
    EXPECT_EQ(delegate->statusItem()->toolTip(), "Quorvel");
    // Runs what launch has left in the event queue, so that a font loaded a moment later would be
    // noticed too.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(0).isEmpty());
}

// The tray's symbol takes the colour that stands out on the desktop's scheme, and the toolbar drops
// its animations when the desktop turns them off; both follow changes.
TEST_F(DelegateFixture, theTrayAndTheToolbarFollowTheDesktopsSettings)
{
    if (!statusItemImage(false))
        GTEST_SKIP() << "the symbol font cannot be loaded";
    // Set before launch, so the first check covers reading the scheme at start; the changes
    // further down cover following it.
    desktopSettings->setColorScheme(DesktopColorScheme::light);
    launch();
    ASSERT_NE(delegate->statusItem(), nullptr);
    // The grey of the symbol's drawn pixels.
    const auto symbolGrey = [&] {
        const QImage image = delegate->statusItem()->icon().pixmap(22, 22).toImage();
        int sum = 0, count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Half-transparent edge pixels are left out, since their colour is not reliably
                // the symbol's. For opaque greys 30, 31 and 33 the result is 94 / 3 = 31.
                if (qAlpha(pixel) == 255) {
                    sum += qGray(pixel);
                    ++count;
                }
            }
        }
        // With no opaque pixel the answer is -1, which keeps a blank picture apart from a black
        // one, whose grey is 0.
        return count ? sum / count : -1;
    };
    EXPECT_LT(symbolGrey(), 64) << "a light tray gets a dark symbol";
    // Needed beside the check above, which a blank picture's -1 would pass.
    EXPECT_GE(symbolGrey(), 0);
    desktopSettings->setColorScheme(DesktopColorScheme::dark);
    EXPECT_GT(symbolGrey(), 192) << "a dark tray gets a light symbol";
    desktopSettings->setColorScheme(DesktopColorScheme::noPreference);
    // The symbol is drawn in one colour, so the average of its opaque pixels must be exactly that
    // colour's grey.
    EXPECT_EQ(symbolGrey(), qGray(statusItemTint(DesktopColorScheme::noPreference).rgb()));

    const EdgeToolbarState& toolbar = delegate->environment()->toolbarState();
    EXPECT_FALSE(toolbar.reduceMotion());
    desktopSettings->setReducesMotion(true);
    EXPECT_TRUE(toolbar.reduceMotion());
}

// Clears the log after launch and then changes the panel state in two ways, by hand and through
// the tracker. A delegate that also passed these on would leave an entry such as
// "edgePanel.update".
TEST_F(DelegateFixture, launchLeavesThePanelStateToTheController)
{
    launch();
    AppEnvironment& environment = *delegate->environment();
    log->clear();

    // The controller follows the environment's panel state by itself: the delegate relays nothing.
    environment.toggleManuallyHidden();
    tracker->follow(Rect(10, 10, 400, 800));
    tracker->report(AttachmentState::Hidden{});
    EXPECT_TRUE(log->empty());
}

// Without the fakes the standard panel factories run, so this test goes through the real palette
// from launch to termination.
TEST_F(DelegateFixture, withoutPanelsOrTelemetryTheShellStillStarts)
{
    withPanels = false;
    withTelemetry = false;
    launch();
    ASSERT_NE(delegate->environment(), nullptr);
    EXPECT_TRUE(tracker->started);
    ASSERT_NE(delegate->statusMenu(), nullptr);
    EXPECT_EQ(delegate->statusMenu()->command(StatusMenuCommand::checkForUpdates), nullptr);
    // The program's own palette: its Ctrl+K monitor installed at launch, presented from the menu.
    auto* palette = dynamic_cast<CommandPaletteWindowController*>(delegate->commandPaletteController());
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isMonitoring());
    delegate->perform(StatusMenuCommand::openCommandPalette);
    EXPECT_TRUE(palette->panel().isVisible());
    EXPECT_FALSE(delegate->environment()->commandPalette().latestAllEntries().isEmpty());
    delegate->applicationWillTerminate();
    // The tracker can still be read here because termination stops it without destroying the
    // environment that holds it.
    EXPECT_FALSE(tracker->started);
    EXPECT_FALSE(palette->isMonitoring());
    EXPECT_FALSE(palette->panel().isVisible());
}

// Goes through the three variables one at a time, so each is shown to be enough by itself, and
// ends with a launch without them to show that nothing else held the start back.
TEST_F(DelegateFixture, anyTestHostVariableStopsLaunchBeforeAnythingIsBuilt)
{
    for (const char* name : {"XCTestConfigurationFilePath", "XCTestBundlePath", "XCTestSessionIdentifier"}) {
        SCOPED_TRACE(name);
        log->clear();
        qputenv(name, ""); // present, even empty, is enough
        launch();
        EXPECT_TRUE(delegate->isRunningAsTestHost());
        // Removed only after the delegate has answered, as it may look at the environment at
        // either point; left set, it would also stop the launch at the end.
        qunsetenv(name);

        EXPECT_TRUE(log->empty());
        EXPECT_EQ(delegate->environment(), nullptr);
        EXPECT_EQ(delegate->statusMenu(), nullptr);
        EXPECT_EQ(delegate->statusItem(), nullptr);
        // Commands and termination must do nothing when no environment was built, and must not
        // follow null pointers.
        delegate->perform(StatusMenuCommand::toggleShowHide);
        delegate->applicationWillTerminate();
        EXPECT_TRUE(log->empty());
    }
    // Nothing may have reached the disk either, which the log alone would not show.
    EXPECT_FALSE(QFileInfo::exists(defaults.persistence().supportDirectory));
    launch();
    EXPECT_FALSE(delegate->isRunningAsTestHost());
    EXPECT_NE(delegate->environment(), nullptr);
}

// MARK: termination

TEST_F(DelegateFixture, terminationMarksTheSessionCleanBeforeShuttingDown)
{
    const QString folder = defaults.dir.filePath("CrashReports");
    QDir().mkpath(folder);
    writeFile(folder + "/session.json",
              R"({"startedAt":1700000000.5,"appVersion":"1.0","endedCleanly":false,"appBuild":"7"})");
    telemetry->crashReports->directory = folder;
    launch();
    QByteArray markerDuringShutdown;
    // Reads the marker at the moment the tracker is stopped. A marker written after shutdown would
    // end up the same on disk but would still say false here.
    tracker->duringStop = [&] {
        markerDuringShutdown = readFile(folder + "/session.json");
    };
    log->clear();

    delegate->applicationWillTerminate();
    // Called twice on purpose: the log below holds one stop and one tear-down, so the second call
    // must do nothing.
    delegate->applicationWillTerminate();

    // Beside endedCleanly turning true, the order of the keys changes: the file is written anew
    // with them sorted, so appBuild moves from last to first. The start time keeps its fraction,
    // 1700000000.5, and the build stays a string.
    const QByteArray expected = R"({"appBuild":"7","appVersion":"1.0","endedCleanly":true,"startedAt":1700000000.5})";
    EXPECT_EQ(markerDuringShutdown, expected);
    EXPECT_EQ(readFile(folder + "/session.json"), expected);
    EXPECT_EQ(*log, (std::vector<std::string>{"tracker.stop", "palette.tearDown"}));
}

// The first half has no marker at all, and termination must not create one; the second has one
// that cannot be read in full, which must stay byte for byte as it was. Shutdown goes on in the
// first case all the same.
TEST_F(DelegateFixture, terminationWritesNoMarkerThatWasNotThereOrCannotBeRead)
{
    const QString folder = defaults.dir.filePath("CrashReports");
    telemetry->crashReports->directory = folder;
    launch();
    delegate->applicationWillTerminate();
    EXPECT_FALSE(QFileInfo::exists(folder + "/session.json"));
    EXPECT_EQ(countOf(*log, "palette.tearDown"), 1);

    // A marker missing a field is left as it is.
    TestDefaults other;
    QDir().mkpath(other.dir.filePath("CrashReports"));
    writeFile(other.dir.filePath("CrashReports/session.json"), R"({"appVersion":"1.0","endedCleanly":false})");
    telemetry->crashReports->directory = other.dir.filePath("CrashReports");
    launch();
    delegate->applicationWillTerminate();
    EXPECT_EQ(readFile(other.dir.filePath("CrashReports/session.json")),
              R"({"appVersion":"1.0","endedCleanly":false})");
}

// MARK: status menu

TEST_F(DelegateFixture, menuRowsWithoutAnUpdater)
{
    launch();
    EXPECT_EQ(menuTitles(),
              (QStringList{"No Device Hub window \u2014 open Device Hub from Xcode",
                           "No Simulator booted \u2014 boot one to use Quorvel's tools", "---", "Show/Hide Quorvel",
                           "Command Palette", "---", "Refresh Device Hub Detection", "---", "Support Quorvel\u2026",
                           "About Quorvel", "Quit Quorvel"}));
    // The indexes count separators too: rows 2, 5 and 7 are separators, which puts the refresh
    // command at 6 and Quit at 10. Rows 0 and 1 are status lines and cannot be chosen.
    const QList<QAction*>& rows = delegate->statusMenu()->rows();
    EXPECT_FALSE(rows[0]->isEnabled());
    EXPECT_FALSE(rows[1]->isEnabled());
    EXPECT_EQ(rows[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    EXPECT_EQ(rows[4]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_EQ(rows[6]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(rows[10]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_TRUE(rows[8]->shortcut().isEmpty());
    // The tray's menu holds the same rows.
    EXPECT_EQ(delegate->statusMenu()->menu()->actions(), rows);
}

TEST_F(DelegateFixture, theUpdateItemStandsBeforeQuitAndFollowsTheUpdater)
{
    telemetry->updateFeedConfigured = true;
    launch();
    QStringList titles = menuTitles();
    // One more than the 11 rows without an updater; an assertion, because the indexes below would
    // run past a shorter list.
    ASSERT_EQ(titles.size(), 12);
    EXPECT_EQ(titles[9], "About Quorvel");
    EXPECT_EQ(titles[10], "Check for Updates\u2026");
    EXPECT_EQ(titles[11], "Quit Quorvel");
    EXPECT_TRUE(delegate->checkForUpdatesItem()->isEnabled());

    // Set before the reminder, so that the refresh the reminder sets off already finds checking
    // refused. The title and the enabled state are independent: an update can be announced while
    // the item is disabled.
    telemetry->updater->canCheck = false;
    telemetry->updater->setReminder(true);
    EXPECT_EQ(delegate->checkForUpdatesItem()->text(), "Update Available\u2026");
    EXPECT_FALSE(delegate->checkForUpdatesItem()->isEnabled());
    EXPECT_EQ(delegate->statusItem()->toolTip(), "Quorvel \u2014 update available");

    telemetry->updater->setReminder(false);
    EXPECT_EQ(delegate->checkForUpdatesItem()->text(), "Check for Updates\u2026");
    EXPECT_EQ(delegate->statusItem()->toolTip(), "Quorvel");
}

TEST_F(DelegateFixture, statusLinesAreCurrentWhenTheMenuOpens)
{
    launch();
    // The first two devices are booted and share a name, while the iPad is shut down; the target
    // line has to tell the two apart and leave the third out of its count.
    runner.setDevices(
        {{"AAAA-0001", "iPhone 15"}, {"BBBB-0002", "iPhone 15"}, {"CCCC-0003", "iPad", "iOS-17-5", "Shutdown"}});
    await(delegate->environment()->simulatorDiscovery().refresh());
    // Changes the state without reporting it, so the new text can come only from reading the state
    // when the menu opens.
    tracker->currentState = attachedTo(AttachmentTargetKind::deviceHub, 3, 9);
    selection->udid = "BBBB-0002";

    // Stands for opening the menu, which is when both lines are brought up to date.
    emit delegate->statusMenu()->menu()->aboutToShow();
    EXPECT_EQ(delegate->attachmentStatusItem()->text(), "Attached to Device Hub");
    // Two booted devices are called iPhone 15, so the line adds the end of the chosen one's
    // identifier: BBBB-0002 gives 0002 after the ellipsis.
    EXPECT_EQ(delegate->targetStatusItem()->text(), "Target: iPhone 15 \u00B7 \u20260002 \u00B7 iOS 17.5");

    delegate->perform(StatusMenuCommand::toggleShowHide);
    selection->udid = std::nullopt;
    emit delegate->statusMenu()->menu()->aboutToShow();
    EXPECT_EQ(delegate->attachmentStatusItem()->text(), "Quorvel is hidden \u2014 choose Show/Hide Quorvel to show it");
    // With no choice made the line gives the number of booted devices, 2 of the 3 known.
    EXPECT_EQ(delegate->targetStatusItem()->text(), "2 Simulators booted \u2014 choose a target in any tool");
}

TEST_F(DelegateFixture, theTargetLineShortensALongNameInItsMiddle)
{
    launch();
    const QString name = QStringLiteral(
        "Quality Assurance Regression iPhone 15 Pro Max with Extremely Long Device Name for Testing Lab Bench");
    runner.setDevices({{"AAAA-0001", name}});
    // The refresh must have finished before the menu opens, or the chosen identifier would match
    // no known device.
    await(delegate->environment()->simulatorDiscovery().refresh());
    selection->udid = "AAAA-0001";

    emit delegate->statusMenu()->menu()->aboutToShow();
    // The menu is as wide as this line: the name gives way, both its ends and the runtime stay.
    const QString line = delegate->targetStatusItem()->text();
    EXPECT_TRUE(line.startsWith("Target: Quality Assurance")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("Lab Bench \u00B7 iOS 17.5")) << line.toStdString();
    EXPECT_TRUE(line.contains(u'\u2026')) << line.toStdString();
    // Unshortened, the line would have 119 characters: 8 for "Target: ", 100 for the name and 11
    // for the runtime with its dot.
    EXPECT_LT(line.size(), 60) << line.toStdString();
    EXPECT_EQ(delegate->targetStatusItem()->toolTip(), "Target: " + name + " \u00B7 iOS 17.5");
    // Qt menus do not show their actions' tooltips unless told to, and the full name can be read
    // nowhere else in the menu.
    EXPECT_TRUE(delegate->statusMenu()->menu()->toolTipsVisible());
}

TEST_F(DelegateFixture, menuCommandsReachTheirTargets)
{
    telemetry->updateFeedConfigured = true;
    launch();
    // Launching may ask for refreshes of its own, so the count starts again here.
    tracker->refreshes = 0;

    delegate->perform(StatusMenuCommand::toggleShowHide);
    EXPECT_TRUE(delegate->environment()->isManuallyHidden());
    delegate->statusMenu()->command(StatusMenuCommand::openCommandPalette)->trigger();
    EXPECT_EQ(countOf(*log, "palette.present"), 1);
    delegate->statusMenu()->command(StatusMenuCommand::refreshDetection)->trigger();
    EXPECT_EQ(tracker->refreshes, 1);
    delegate->statusMenu()->command(StatusMenuCommand::openSupportQuorvel)->trigger();
    // A build may name no support page; the command must then open nothing at all.
    EXPECT_EQ(opened, supportPageURL() ? QList<QUrl>{*supportPageURL()} : QList<QUrl>{});
    delegate->statusMenu()->command(StatusMenuCommand::checkForUpdates)->trigger();
    EXPECT_EQ(telemetry->updater->checks, 1);
    delegate->statusMenu()->command(StatusMenuCommand::quit)->trigger();
    EXPECT_EQ(terminations, 1);

    delegate->statusMenu()->command(StatusMenuCommand::showAbout)->trigger();
    ASSERT_NE(delegate->aboutPanel(), nullptr);
    EXPECT_EQ(delegate->aboutPanel()->text(), "Quorvel");
    EXPECT_EQ(delegate->aboutPanel()->informativeText(), "Power tools for iOS Simulator.");
    delegate->aboutPanel()->close();
}

// MARK: without a tray

// The program's own commands as the palette lists them now.
QList<CommandEntry> applicationCommands(AppEnvironment& environment)
{
    // Picks the entries by the prefix of their identifiers and keeps the catalogue's order, which
    // the tests rely on when they index the result.
    QList<CommandEntry> found;
    for (const CommandEntry& entry : CommandCatalog::entries(CommandContext::make(environment, std::nullopt)))
        if (entry.id().raw.startsWith(QLatin1String("quorvel.")))
            found << entry;
    return found;
}

// Where no tray shows the status menu, its About, Check for Updates and Quit are the palette's last
// commands and the Settings panel's last pane, and each does what the menu's item does; where a tray
// answers, the menu has them and neither repeats them.
TEST_F(DelegateFixture, withoutATrayAboutUpdatesAndQuitAreInThePaletteAndTheSettingsPanel)
{
    // Each round launches a new delegate with a new updater, whose count of checks starts afresh;
    // terminations belongs to the fixture and is reset by hand.
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        trayAnswers = tray;
        telemetry->updateFeedConfigured = true;
        terminations = 0;
        launch();
        AppEnvironment& environment = *delegate->environment();
        QList<CommandEntry> commands = applicationCommands(environment);
        // Lives inside the round, so the panel is gone before the next launch destroys the
        // environment it was built on.
        ToolContentView settings(EdgeTool::settings, environment);
        auto* view = qobject_cast<SettingsToolView*>(settings.view());
        ASSERT_TRUE(view);
        // The cast gives null when the last pane is another one, as it must be where a tray shows
        // the menu.
        auto* pane = qobject_cast<ApplicationSettingsPane*>(view->panes().last());
        if (tray) {
            EXPECT_TRUE(commands.isEmpty());
            EXPECT_FALSE(pane);
            continue;
        }
        QStringList titles;
        for (const CommandEntry& command : std::as_const(commands))
            titles << command.action.title;
        EXPECT_EQ(titles, (QStringList{"About Quorvel", "Check for Updates…", "Quit Quorvel"}));
        const QList<CommandEntry> all = CommandCatalog::entries(CommandContext::make(environment, std::nullopt));
        EXPECT_EQ(all.last().id(), commands.last().id()) << "not last in the palette";
        ASSERT_EQ(commands.size(), 3);
        // Run from last to first: 2 quits, 1 checks for updates and 0 opens the About panel.
        // Quitting merely counts here, so the test can go on.
        await(commands[2].run(environment));
        EXPECT_EQ(terminations, 1);
        await(commands[1].run(environment));
        EXPECT_EQ(telemetry->updater->checks, 1);
        await(commands[0].run(environment));
        ASSERT_TRUE(delegate->aboutPanel());
        EXPECT_TRUE(delegate->aboutPanel()->isVisible());
        delegate->aboutPanel()->close();

        // While a check runs, the update command is refused as the menu's item is disabled.
        telemetry->updater->canCheck = false;
        // The list is built again because an entry's availability is settled when the entry is
        // made.
        commands = applicationCommands(environment);
        EXPECT_TRUE(commands[1].action.availability.reason().has_value());

        ASSERT_TRUE(pane) << "the Settings panel has no pane for them";
        QStringList labels;
        for (const QPushButton* button : pane->buttons())
            labels << button->text();
        EXPECT_EQ(labels, (QStringList{"About Quorvel", "Check for Updates…", "Quit Quorvel"}));
        // Read afresh as the pane shows.
        settings.show();
        EXPECT_FALSE(pane->buttons()[1]->isEnabled());
        telemetry->updater->canCheck = true;
        // Here the pane is already showing, so its button has to follow the updater without being
        // shown again.
        telemetry->updater->setReminder(true);
        EXPECT_EQ(pane->buttons()[1]->text(), "Update Available…");
        EXPECT_TRUE(pane->buttons()[1]->isEnabled());
        pane->buttons()[1]->click();
        // One check came from the palette's command and one from this button; terminations reaches
        // 2 below for the same reason.
        EXPECT_EQ(telemetry->updater->checks, 2);
        pane->buttons()[2]->click();
        EXPECT_EQ(terminations, 2);
        pane->buttons()[0]->click();
        EXPECT_TRUE(delegate->aboutPanel()->isVisible());
        delegate->aboutPanel()->close();
    }
}

// Ctrl+Q quits from any window of ours, a text field's included, as the status menu shows it; other
// chords are left to the window.
TEST_F(DelegateFixture, ctrlQQuitsFromAnyWindowOfOurs)
{
    launch();
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    QTest::keyClick(field, Qt::Key_Q);
    // Shift makes it another chord, which must neither quit nor type: the field still holds just
    // the "q" of the plain key press.
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(field->text(), "q");
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(terminations, 1);
}

// MARK: start-up prompts

TEST_F(DelegateFixture, theFirstRunWindowAsksOnlyWhatIsUnanswered)
{
    // Analytics is answered and crash reports are not, so the window must appear for the one
    // question left and not repeat the other.
    telemetry->analytics->answered = true;
    telemetry->crashReports->available = true;
    telemetry->crashReports->answered = false;
    launch();
    ASSERT_NE(telemetry->firstRun, nullptr);
    EXPECT_FALSE(telemetry->firstRun->request.asksAnalytics);
    EXPECT_TRUE(telemetry->firstRun->request.asksCrashReports);
    telemetry->firstRun->request.openPrivacyPage();
    // Opens the maker's privacy page where the build names one, and nothing otherwise.
    QList<QUrl> expected;
    if (AppDelegate::privacyPageURL())
        expected.append(*AppDelegate::privacyPageURL());
    EXPECT_EQ(opened, expected);
}

TEST_F(DelegateFixture, aCrashPromptWaitsForTheFirstRunWindowThenShowsAtOnce)
{
    telemetry->analytics->answered = false;
    launch();
    ASSERT_NE(delegate->analyticsFirstRunController(), nullptr);

    telemetry->crashReports->awaiting = true;
    // The callback the delegate installed at launch; calling it stands for a crash report that
    // needs the user's decision.
    telemetry->crashReports->onDecisionNeeded();
    EXPECT_EQ(countOf(*log, "prompt.show"), 0);

    // The callback belongs to the very window that the delegate gives up here, so the window has
    // to outlive the call and is freed later, from the event queue.
    telemetry->firstRun->request.onFinish();
    EXPECT_EQ(delegate->analyticsFirstRunController(), nullptr);
    EXPECT_EQ(countOf(*log, "prompt.show"), 1);
    QCoreApplication::processEvents(); // the finished window controller is freed

    telemetry->crashReports->onDecisionNeeded(); // the same report: the same prompt
    EXPECT_EQ(telemetry->promptsMade, 1);

    telemetry->crashReports->awaiting = false; // decided, none follows
    telemetry->crashReports->onDecisionNeeded();
    EXPECT_EQ(delegate->crashReportPromptController(), nullptr);
    // Adds no entry, as the delegate no longer holds a prompt.
    telemetry->crashReports->onDecisionNeeded(); // nothing to close any more
    // The first show comes when the first-run window finishes, the second for the same report, and
    // the third when the decided prompt is told once more before it is let go.
    EXPECT_EQ(countOf(*log, "prompt.show"), 3);
}

TEST_F(DelegateFixture, crashDiagnosticsAreIngestedOnTheMainThread)
{
    telemetry->crashReports->available = true;
    launch();
    ASSERT_TRUE(telemetry->deliver);
    // A delivery without a batch is dropped; the batch is ingested once, on the main thread.
    std::thread diagnostics([&] {
        telemetry->deliver(nullptr);
        telemetry->deliver(std::make_shared<const CrashDiagnosticBatch>());
    });
    // Joining first makes sure both deliveries were made, so the zero below means that ingestion
    // waits for the main thread's events and not that the other thread was late.
    diagnostics.join();
    EXPECT_EQ(countOf(*log, "crash.ingest"), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(countOf(*log, "crash.ingest"), 1);
}

// MARK: texts

TEST(StatusTextTest, attachmentLineForEveryState)
{
    // The target's application name differs from the text for a hub: "Xcode" here is still shown
    // as "Device Hub".
    const AttachmentTarget hub{AttachmentTargetKind::deviceHub, 1, 2, "Xcode", {}};
    const AttachmentTarget display{AttachmentTargetKind::simulatorDisplay, 1, 2, "Simulator", {}};
    struct Row {
        AttachmentState state;
        bool hidden;
        QString text;
    };
    using H = AttachmentHideReason;
    // The first row is attached and hidden by hand at once: hiding wins, since the user needs to
    // know how to bring the toolbar back. The other rows go by the state alone.
    const std::vector<Row> rows{
        {AttachmentState::Attached{hub, AttachmentAttachReason::activeTarget}, true,
         "Quorvel is hidden \u2014 choose Show/Hide Quorvel to show it"},
        {AttachmentState::Attached{hub, AttachmentAttachReason::hubFallback}, false, "Attached to Device Hub"},
        {AttachmentState::Attached{display, AttachmentAttachReason::retainedForOpenTool}, false,
         "Attached to Simulator"},
        {AttachmentState::Hidden{H::noTarget}, false, "No Device Hub window \u2014 open Device Hub from Xcode"},
        {AttachmentState::Hidden{H::unrelatedAppFrontmost}, false, "Shows beside Device Hub when it's in front"},
        {AttachmentState::Hidden{H::targetMinimizedOrHidden}, false, "No Device Hub window is showing"},
        {AttachmentState::Hidden{H::targetGone}, false, "The Device Hub window was closed"},
        {AttachmentState::Hidden{H::targetCovered}, false, "Shows beside Device Hub when it's visible"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(attachmentStatusText(row.state, row.hidden), row.text);
}

TEST(StatusTextTest, updateBadgeSize)
{
    // 5.44 is 0.34 of 16, and the badge sits in the top right corner, its left edge at 16 - 5.44 =
    // 10.56. The same share of 11 would be 3.74, but the width there is 4.0, so small icons keep a
    // dot that can be seen.
    EXPECT_NEAR(statusItemBadgeRect(QSizeF(16, 16)).width(), 5.44, 1e-9);
    EXPECT_EQ(statusItemBadgeRect(QSizeF(16, 16)).topLeft(), QPointF(16 - 5.44, 0));
    EXPECT_EQ(statusItemBadgeRect(QSizeF(11, 11)).width(), 4.0);

    const auto plain = statusItemImage(false);
    const auto badged = statusItemImage(true);
    ASSERT_TRUE(plain && badged);
    // The description travels in the image's own text entries, so it tells the two pictures apart
    // without looking at pixels.
    EXPECT_EQ(plain->text("Description"), "Quorvel");
    EXPECT_EQ(badged->text("Description"), "Quorvel \u2014 update available");
    EXPECT_NE(*plain, *badged);
}

// Compares pixel for pixel with a picture made at that very size, so an icon that scaled one
// stored picture up or down would not pass.
TEST(StatusTextTest, theStatusIconDrawsTheSymbolAtTheSizeAskedFor)
{
    for (const bool updateAvailable : {false, true}) {
        const QIcon icon = statusItemIcon(updateAvailable);
        ASSERT_FALSE(icon.isNull());
        for (const int side : {16, 22, 44}) {
            SCOPED_TRACE(std::to_string(side) + (updateAvailable ? " with the dot" : ""));
            const auto expected = statusItemImage(updateAvailable, side);
            ASSERT_TRUE(expected);
            // A picture that has been through a pixmap may come back in another pixel format, and
            // images in different formats can compare unequal even when they look alike.
            const QImage drawn = icon.pixmap(QSize(side, side)).toImage().convertToFormat(expected->format());
            EXPECT_EQ(drawn, *expected);
        }
    }
}

} // namespace
} // namespace quorvel
