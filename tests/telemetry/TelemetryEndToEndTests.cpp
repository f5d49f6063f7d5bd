// The program's telemetry as the delegate builds it, from an information file that names the
// loopback server.

#include "AppFakes.h"
#include "LoopbackHTTPSServer.h"

#include "app/AppDelegate.h"
#include "telemetry/AnalyticsController.h"
#include "telemetry/AnalyticsFirstRunWindowController.h"
#include "telemetry/CrashReportController.h"
#include "telemetry/CrashReportPromptWindowController.h"
#include "telemetry/TelemetrySettingsPanes.h"
#include "telemetry/FeedSoftwareUpdater.h"
#include "telemetry/SoftwareUpdateWindow.h"
#include "telemetry/StandardTelemetryFactory.h"

#include "RunEventsUntil.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonDocument>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;

// Runs the delegate in process with its real telemetry factory, while the other dependencies are
// fakes or temporary folders. The usual path is writeBundle, launch, then waits on what the server
// recorded. The order of the fields matters: server reads the path of files, and delegate comes
// after the fakes, folders and lists that its closures reach through this, so it is destroyed
// before them.
class TelemetryEndToEndTest : public ::testing::Test {
protected:
    TempDir files;
    LoopbackHTTPSServer server{files.path()};
    Ed25519TestKey key;
    TempDir downloads;
    TestDefaults defaults;
    FakeRunner runner;
    QStringList revealed;
    std::unique_ptr<AppDelegate> delegate;
    // 15 bytes repeated 100 times, so the feed states a length of 1500. The same bytes are signed,
    // served and later compared with the saved download.
    const QByteArray release = QByteArray("signed release\n").repeated(100);

    // Info.json as the build writes it, with the server's addresses.
    ApplicationBundle writeBundle(const QJsonObject& addresses)
    {
        QJsonObject info{{"CFBundleIdentifier", "me.brandelmoxtrine.Quorvel"},
                         {"CFBundleShortVersionString", "0.1.0"},
                         {"CFBundleVersion", "1"}};
        // insert replaces a value that is already there, so a test could also override the
        // identifier or version entries above.
        for (auto it = addresses.begin(); it != addresses.end(); ++it)
            info.insert(it.key(), it.value());
        writeFile(files.filePath("bin/Info.json"), QJsonDocument(info).toJson());
        return ApplicationBundle::load(files.filePath("bin/Info.json"), files.filePath("bin/quorvel"));
    }

    // Puts the archive and the feed into the folder behind the server's /files/ addresses. Version
    // 0.2.0 build 2 is above the bundle's 0.1.0 build 1, so the feed offers an update. The
    // signature verifies only against the public key of this fixture's key, which the test has to
    // put into the bundle.
    void publishRelease()
    {
        writeFile(files.filePath("Quorvel-0.2.0.tar.gz"), release);
        writeFile(files.filePath("feed.xml"),
                  R"(<?xml version="1.0"?><rss version="2.0" xmlns:quorvel="urn:quorvel:update-feed"><channel>)"
                  "<item><quorvel:version>0.2.0</quorvel:version><quorvel:build>2</quorvel:build><enclosure url=\""
                      + server.url("/files/Quorvel-0.2.0.tar.gz").toEncoded() + "\" length=\""
                      + QByteArray::number(release.size()) + "\" quorvel:edSignature=\""
                      + key.sign(release).toBase64() + "\"/></item></channel></rss>");
    }

    // Starts the program once. Calling it again imitates a later launch, because defaults and the
    // server outlive the delegate. Reset delegate first: the assignment below builds the new
    // delegate before it destroys an old one, and two would then share the same stored state.
    void launch(const ApplicationBundle& bundle)
    {
        AppDelegate::Dependencies d = AppDelegate::Dependencies::standard();
        d.showsTrayIcon = false;
        d.removeLeftovers = nullptr; // the machine's temporary folder is not this test's
        d.makePersistence = [this] { return defaults.persistence(); };
        // The delegate has the telemetry factory make the two controllers and passes them in here.
        // They are handed on unchanged, so the environment uses the real ones beside a fake runner
        // and tracker.
        d.makeEnvironment = [this](AppPersistence persistence, std::shared_ptr<AnalyticsControlling> analytics,
                                   std::shared_ptr<CrashReportControlling> crashReports) {
            AppEnvironment::Options options;
            options.run = runner.closure();
            options.analytics = std::move(analytics);
            options.crashReports = std::move(crashReports);
            options.attachmentTracker = std::make_unique<FakeTracker>(makeLog());
            return std::make_unique<AppEnvironment>(std::move(persistence), std::move(options));
        };
        // The closures for the downloads folder and for reveal keep the update inside the fixture:
        // the file lands in downloads, and revealing it only adds its path to revealed. The fixed
        // system version is the one that the analytics event has to report as os_major 12.
        d.telemetry = std::make_shared<StandardTelemetryFactory>(StandardTelemetryFactory::Options{
            .bundle = bundle,
            .system = OperatingSystemVersion{12, 0, 0},
            .trustedCertificatesFile = server.trustedCertificatesFile(),
            .downloadsFolder = [this] { return downloads.path(); },
            .reveal = [this](const QString& path) { revealed << path; },
        });
        delegate = std::make_unique<AppDelegate>(std::move(d));
        delegate->applicationDidFinishLaunching();
    }

    // Lists the analytics events in the order the server recorded them, leaving out feed, archive
    // and crash report requests by their path. A body with event "tool_used" and tool "apps"
    // becomes "tool_used:apps"; a body without a tool gives the event name alone.
    QStringList eventsReceived() const
    {
        QStringList events;
        for (const RecordedRequest& request : server.requests()) {
            if (request.path.endsWith("/event")) {
                const QJsonObject body = QJsonDocument::fromJson(request.body).object();
                events << body.value("event").toString() + (body.contains("tool") ? ":" + body.value("tool").toString() : "");
            }
        }
        return events;
    }
};

TEST_F(TelemetryEndToEndTest, aConsentedLaunchSendsItsEventsAndTheMenuSavesAVerifiedUpdate)
{
    ASSERT_TRUE(server.isRunning());
    // The feed and archive must exist before the update window asks for them.
    publishRelease();
    // The consent as an earlier launch stored it.
    defaults.defaults->setBoolean("Quorvel.Analytics.enabled", true);
    // The same ID is expected in the event body below, which shows that a launch keeps a stored ID
    // instead of making a new one.
    defaults.defaults->setString("Quorvel.Analytics.installationID", "0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34");
    launch(writeBundle({{"QuorvelAnalyticsEndpoint", server.url("/status/200/event").toString()},
                        {"QuorvelUpdateFeedURL", server.url("/files/feed.xml").toString()},
                        {"QuorvelUpdatePublicKey", QString::fromLatin1(key.publicKey().toBase64())}}));
    // A reference into the delegate, valid only until the delegate is reset or replaced.
    AppEnvironment& environment = *delegate->environment();
    ASSERT_TRUE(environment.analytics()->isAvailable());

    // The launch event, then the first opening of a tool.
    ASSERT_TRUE(runEventsUntil([&] { return eventsReceived().size() == 1; }));
    // Three toggles open, close and open the tool again. Two openings must give one event, so the
    // list below ends after "tool_used:apps".
    environment.toggleTool(EdgeTool::apps);
    environment.toggleTool(EdgeTool::apps);
    environment.toggleTool(EdgeTool::apps);
    ASSERT_TRUE(runEventsUntil([&] { return eventsReceived().size() == 2; }));
    EXPECT_EQ(eventsReceived(), (QStringList{"app_session_started", "tool_used:apps"}));
    // The launch event, since the wait above let it arrive before any tool was opened.
    const RecordedRequest first = server.requests().first();
    EXPECT_EQ(first.headers.value("content-type"), "application/json");
    const QJsonObject event = QJsonDocument::fromJson(first.body).object();
    EXPECT_EQ(event.value("app_version"), "0.1.0");
    EXPECT_EQ(event.value("os_major"), 12);
    EXPECT_EQ(event.value("installation_id"), "0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34");

    // "Check for Updates…" shows the window, which finds the release; Download saves it verified.
    QAction* item = delegate->checkForUpdatesItem();
    ASSERT_NE(delegate->statusMenu()->command(StatusMenuCommand::checkForUpdates), nullptr);
    EXPECT_EQ(item->text(), "Check for Updates\u2026");
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    // The delegate hands out the updater by its interface, and the cast also proves that the
    // factory chose the feed-based one. Its window is asked for only after the menu item was
    // triggered.
    auto* updater = dynamic_cast<FeedSoftwareUpdater*>(delegate->softwareUpdater());
    ASSERT_NE(updater, nullptr);
    auto* window = qobject_cast<SoftwareUpdateWindow*>(updater->window());
    ASSERT_NE(window, nullptr);
    // The button shows once the feed has been fetched and read, which needs the event loop; a
    // click before that would have no release to act on.
    ASSERT_TRUE(runEventsUntil([&] { return window->downloadButton()->isVisible(); }));
    window->downloadButton()->click();
    // Revealing the file is the last step of a download, so waiting for it means that the file can
    // be read below.
    ASSERT_TRUE(runEventsUntil([&] { return !revealed.isEmpty(); }));
    EXPECT_EQ(revealed, QStringList{downloads.filePath("Quorvel-0.2.0.tar.gz")});
    EXPECT_EQ(readFile(downloads.filePath("Quorvel-0.2.0.tar.gz")), release);
    window->close();
    delegate->applicationWillTerminate();
}

// Checks that without addresses there is neither traffic nor a question: no analytics, no updater,
// no consent window, and no consent value written on the user's behalf.
TEST_F(TelemetryEndToEndTest, aNewUserOfTheDefaultBuildSendsNothingAndHasNoUpdater)
{
    ASSERT_TRUE(server.isRunning());
    // The build's defaults: every address empty.
    launch(writeBundle({{"QuorvelAnalyticsEndpoint", ""},
                        {"QuorvelCrashReportEndpoint", ""},
                        {"QuorvelUpdateFeedURL", ""},
                        {"QuorvelUpdatePublicKey", ""},
                        {"QuorvelWebsiteHost", ""}}));
    AppEnvironment& environment = *delegate->environment();
    EXPECT_FALSE(environment.analytics()->isAvailable());
    EXPECT_FALSE(environment.analytics()->hasStoredChoice());
    EXPECT_EQ(delegate->softwareUpdater(), nullptr);
    EXPECT_EQ(delegate->statusMenu()->command(StatusMenuCommand::checkForUpdates), nullptr);
    // The item object exists even though the status menu has no such command, so it can be read
    // here, but it must be disabled.
    EXPECT_FALSE(delegate->checkForUpdatesItem()->isEnabled());
    EXPECT_EQ(delegate->analyticsFirstRunController(), nullptr); // nothing to ask
    // In the test above this same action produced "tool_used:apps".
    environment.toggleTool(EdgeTool::apps);
    // Gives queued work one pass through the event loop, so that a request waiting there would
    // start before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(defaults.defaults->contains("Quorvel.Analytics.enabled"));
    delegate->applicationWillTerminate();
}

// Consent asked once at the first launch, a crash of the program sent at the next launch after
// consent, and a crash from before a renewed consent offered in the prompt.
TEST_F(TelemetryEndToEndTest, aNewUserIsAskedOnceAndCrashesAreSentOrOffered)
{
    ASSERT_TRUE(server.isRunning());
    // One bundle serves all three launches. It has no feed entries, so this test deals with
    // consent and crashes alone.
    const ApplicationBundle bundle = writeBundle({{"QuorvelAnalyticsEndpoint", server.url("/status/200/event").toString()},
                                                  {"QuorvelCrashReportEndpoint", server.url("/status/200/report").toString()},
                                                  {"QuorvelWebsiteHost", "quorvel.example"}});
    // The folder the program reads crash files from. The crash helper writes to the same place,
    // which is how a crash in a child process reaches the next launch.
    const QString diagnostics = QDir(defaults.persistence().supportDirectory).filePath("CrashDiagnostics");
    auto crashReportsReceived = [&] {
        int count = 0;
        for (const RecordedRequest& request : server.requests())
            count += request.path.endsWith("/report") ? 1 : 0;
        return count;
    };
    // Two different crashes: the same crash within one second would count as one.
    auto crashTheProgram = [&](const char* way) {
        // The helper really crashes, in a child process, so any result other than 0 is expected.
        // The last argument chooses how it dies.
        EXPECT_NE(runToEnd({QByteArray(QUORVEL_CRASH_HELPER), diagnostics.toUtf8(), way}), 0);
    };

    // First launch: both questions, once.
    launch(bundle);
    auto* firstRun = dynamic_cast<AnalyticsFirstRunWindowController*>(delegate->analyticsFirstRunController());
    ASSERT_NE(firstRun, nullptr);
    EXPECT_TRUE(firstRun->choices().asksAnalytics());
    EXPECT_TRUE(firstRun->choices().asksCrashReports());
    // The questions are answered from the top: this refuses analytics, and the next click accepts
    // crash reports. Only the second answer ends the window.
    firstRun->view()->notNowButton()->click();
    firstRun->view()->sendButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate->analyticsFirstRunController(), nullptr);
    // Quorvel dies by SIGSEGV: no clean end.
    crashTheProgram("segv");
    // Destroyed without applicationWillTerminate, so the stored state shows no clean end and the
    // second launch reports crashed. The second run ends with that call, and the third launch then
    // reports clean.
    delegate.reset();

    // Second launch: nothing asked; the crash is sent at once and handled.
    launch(bundle);
    // A plain pointer into this delegate's environment. It is dead after the next reset and has to
    // be fetched again for the third launch.
    auto* crashReports = dynamic_cast<CrashReportController*>(delegate->environment()->crashReports().get());
    ASSERT_NE(crashReports, nullptr);
    EXPECT_EQ(delegate->analyticsFirstRunController(), nullptr);
    // Both conditions are needed: the server counts a report when the request arrives, while the
    // controller still counts the send as in flight until it has dealt with the reply.
    WAIT_UNTIL(crashReportsReceived() == 1 && crashReports->sendsInFlight() == 0);
    EXPECT_EQ(crashReports->previousTermination(), PreviousTermination::crashed);
    EXPECT_EQ(delegate->crashReportPromptController(), nullptr);

    // Another crash, then consent renewed in Settings: that crash predates it.
    crashTheProgram("abort");
    // Made without a parent, so the unique_ptr owns the pane.
    std::unique_ptr<QWidget> pane(delegate->environment()->makeSettingsPane(ToolbarEnvironment::SettingsPane::crashReports, nullptr));
    auto* settings = dynamic_cast<CrashReportSettings*>(pane.get());
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->toggle()->isChecked());
    // Off, then on. The second click stores a new consent time, which lies after the abort crash,
    // so the next launch has to ask about it and may not send it unasked.
    settings->toggle()->click();
    settings->toggle()->click();
    EXPECT_TRUE(crashReports->isEnabled());
    // The pane refers to the controller, so it has to go before the delegate does.
    pane.reset();
    delegate->applicationWillTerminate();
    delegate.reset();

    // Third launch: the earlier crash is offered in the prompt, once, and sent on "Send Report".
    launch(bundle);
    WAIT_UNTIL(delegate->crashReportPromptController() != nullptr);
    auto* prompt = dynamic_cast<CrashReportPromptWindowController*>(delegate->crashReportPromptController());
    ASSERT_NE(prompt, nullptr);
    ASSERT_NE(prompt->window(), nullptr);
    EXPECT_EQ(crashReports = dynamic_cast<CrashReportController*>(delegate->environment()->crashReports().get()),
              crashReports);
    EXPECT_EQ(crashReports->previousTermination(), PreviousTermination::clean);
    prompt->view()->sendButton()->click();
    // The server keeps its requests over all launches: one report from the second launch and one
    // from this click make 2.
    WAIT_UNTIL(crashReportsReceived() == 2 && crashReports->sendsInFlight() == 0);
    EXPECT_EQ(delegate->crashReportPromptController(), nullptr);
    // No crash file may be left over, read or unreadable, or a later launch would find it again.
    EXPECT_TRUE(QDir(diagnostics).entryList({"*.json", "*.unreadable"}, QDir::Files).isEmpty());
    delegate->applicationWillTerminate();
}

} // namespace
} // namespace quorvel
