// The crash-report controller over a scripted transport and clock, and one real send to the
// loopback HTTPS server.

#include "LoopbackHTTPSServer.h"
#include "ScriptedTransport.h"

#include "platform/UserDefaults.h"
#include "telemetry/CrashReportController.h"
#include "telemetry/NetworkAnalyticsTransport.h"

#include "RunEventsUntil.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Outcome = AnalyticsDeliveryOutcome;
using Disposition = PendingCrashReport::Disposition;

// Drives crash diagnostics through the controller and checks where each one ends: waiting for an
// answer, sent, or marked handled without a send. A fixture holds the settings, the report folder,
// the transport and the clock, and a controller built over them stands for one launch of the
// program. Destroying it and building another over the same folder plays the next launch, where
// evaluatePreviousSession routes what the earlier one left on disk. Tests then look at the store,
// the settings and the transport's record, as well as at the controller. Sends finish only while
// events run, so checks on their results come after settled.
const QDateTime E = QDateTime::fromSecsSinceEpoch(1765584000, Qt::UTC);

// The offset is the only part that varies. Tests pass different offsets to get crashes that differ
// in content as well as in date.
QByteArray tree(int offset)
{
    return QByteArray(R"({"callStacks":[{"callStackRootFrames":[{"binaryName":"Quorvel","offsetIntoBinaryTextSegment":)")
           + QByteArray::number(offset) + "}]}]}";
}

// Everything but the date and the offset is fixed. The default of 4096 is the number that the
// consent test looks for in the sent JSON.
CrashDiagnosticInput crashAt(const QDateTime& date, int offset = 4096)
{
    return CrashDiagnosticInput{
        .date = date,
        .bundleIdentifier = QStringLiteral("me.brandelmoxtrine.Quorvel"),
        .appVersion = QStringLiteral("1.4.2"),
        .appBuild = QStringLiteral("118"),
        .osVersion = QStringLiteral("12.0.0"),
        .platformArchitecture = QStringLiteral("x86_64"),
        .exceptionType = 1,
        .signal = 11,
        .terminationReason = std::nullopt,
        .exceptionName = std::nullopt,
        .callStackTree = tree(offset),
    };
}

class CrashReportControllerTest : public ::testing::Test {
protected:
    // Declared first because the settings and the store below build their paths from it. Members
    // are destroyed in reverse order, so the folder also outlasts both.
    TempDir dir;
    UserDefaults defaults{dir.filePath("Quorvel.plist")};
    CrashReportLocalStore store{dir.filePath("CrashReports")};
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    // The controller reads the time through a lambda over this member, so assigning to it moves a
    // live controller forward in time too.
    QDateTime clock = E;
    QStringList logged;
    int decisionsNeeded = 0;

    // Builds a controller but neither ingests nor evaluates the previous session, so a test
    // chooses when routing starts. Without a sender it uses the scripted transport, and available
    // = false leaves out the configuration. The lambdas capture the fixture, so a controller must
    // not outlive it; the tests hold theirs in local variables.
    std::unique_ptr<CrashReportController> make(bool available = true, std::shared_ptr<AnalyticsTransport> sender = {},
                                                 QUrl url = QUrl("https://crash.example/api/report"))
    {
        auto controller = std::make_unique<CrashReportController>(CrashReportController::Parts{
            .settings = CrashReportSettingsStore(defaults),
            .localStore = store,
            .configuration = available ? std::optional(CrashReportingConfiguration{url}) : std::nullopt,
            .transport = sender ? sender : transport,
            .builder = CrashReportBuilder{.bundleIdentifier = QStringLiteral("me.brandelmoxtrine.Quorvel"),
                                          .catalog = {.appImages = {QStringLiteral("Quorvel")}, .systemImages = {}},
                                          .fallbackOS = {12, 0, 0}},
            .appVersion = QStringLiteral("1.4.2"),
            .appBuild = QStringLiteral("118"),
            .now = [this] { return clock; },
            .retryDelay = 40ms,
            .log = [this](const QString& line) { logged << line; },
        });
        controller->setOnDecisionNeeded([this] { ++decisionsNeeded; });
        return controller;
    }

    // Writes the settings directly instead of calling setEnabled, so the consent time can lie in
    // the past and be in place before a controller exists. A refusal writes no time and leaves an
    // existing one alone.
    void answer(bool yes, const QDateTime& at)
    {
        defaults.setBoolean(CrashReportSettingsStore::enabledKey, yes);
        if (yes)
            defaults.setReal(CrashReportSettingsStore::enabledAtKey, at.toSecsSinceEpoch());
    }

    // Takes the signature from the controller's own builder, so the key matches the one under
    // which the controller files the crash. The result of build is dereferenced unchecked, so the
    // input must be one that the builder accepts.
    QString keyOf(const CrashDiagnosticInput& input, const CrashReportController& controller) const
    {
        return CrashReportLocalStore::reportKey(input.date, controller.builder()->build(input)->signature);
    }

    // Runs events until no send is in flight. The pause before a retry counts as in flight, so
    // with a retryable answer this returns after the second send and not between the two. Callers
    // assert the result, because a wait that fails would make the later checks meaningless.
    bool settled(const CrashReportController& controller)
    {
        return runEventsUntil([&] { return controller.sendsInFlight() == 0; });
    }
};

TEST_F(CrashReportControllerTest, anUnavailableControllerTakesNothingAndCannotBeTurnedOn)
{
    auto controller = make(false);
    EXPECT_FALSE(controller->isAvailable());
    controller->ingest({crashAt(E.addDays(-1))});
    EXPECT_TRUE(store.pendingReports().isEmpty());
    EXPECT_FALSE(controller->hasReportAwaitingDecision());
    // Turning on without a configuration must leave no trace in the settings. A stored yes would
    // otherwise count as consent once a later launch has a configuration.
    controller->setEnabled(true);
    EXPECT_FALSE(controller->isEnabled());
    EXPECT_FALSE(defaults.contains(CrashReportSettingsStore::enabledKey));
    // Off still works and stores the refusal.
    controller->setEnabled(false);
    EXPECT_TRUE(controller->hasStoredChoice());
}

// With no stored answer nothing may be sent. The crash from one day back waits as ask, while the
// one from eight days back is marked handled at once and never reaches the pending folder.
TEST_F(CrashReportControllerTest, withoutAnAnswerRecentCrashesAreAskedAboutAndOldOnesDropped)
{
    auto controller = make();
    const CrashDiagnosticInput yesterday = crashAt(E.addDays(-1));
    const CrashDiagnosticInput lastWeek = crashAt(E.addDays(-8), 8192);
    controller->ingest({yesterday, lastWeek});
    ASSERT_TRUE(controller->reportAwaitingDecision());
    EXPECT_EQ(controller->reportAwaitingDecision()->key, keyOf(yesterday, *controller));
    EXPECT_EQ(controller->reportAwaitingDecision()->disposition, Disposition::ask);
    // Two crashes came in, but only one needs an answer, and the callback fires once for the whole
    // delivery.
    EXPECT_EQ(decisionsNeeded, 1);
    EXPECT_EQ(store.pendingReports().size(), 1);
    EXPECT_TRUE(store.isHandled(keyOf(lastWeek, *controller), clock));
    EXPECT_TRUE(transport->sent.empty());
}

TEST_F(CrashReportControllerTest, afterConsentNewCrashesAreSentAndEarlierOnesAskedOrDropped)
{
    answer(true, E);
    // The clock stands an hour past consent, so the crash dated exactly E is in the past and tests
    // the boundary: a crash in the same second as the consent counts as covered by it.
    clock = E.addSecs(3600);
    auto controller = make();
    const CrashDiagnosticInput atConsent = crashAt(E);
    const CrashDiagnosticInput twoDaysBefore = crashAt(E.addDays(-2), 2);
    const CrashDiagnosticInput tenDaysBefore = crashAt(E.addDays(-10), 3);
    controller->ingest({atConsent, twoDaysBefore, tenDaysBefore});
    ASSERT_TRUE(settled(*controller));
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].url, QUrl("https://crash.example/api/report"));
    // 4096 is the default offset, which only atConsent uses; the other two carry 2 and 3. This
    // shows which of the three crashes was sent.
    EXPECT_EQ(transport->sent[0].json()["frames"][0]["offset"], 4096);
    EXPECT_TRUE(store.isHandled(keyOf(atConsent, *controller), clock));
    // Consent does not reach back. The crash from two days before it still needs its own answer,
    // and the one from ten days before is too old to ask about.
    EXPECT_EQ(controller->reportAwaitingDecision()->key, keyOf(twoDaysBefore, *controller));
    EXPECT_TRUE(store.isHandled(keyOf(tenDaysBefore, *controller), clock));

    // The same crash again, now handled: nothing for 90 days.
    controller->ingest({atConsent});
    EXPECT_EQ(transport->sent.size(), 1u);
    // The key was marked handled an hour after E. 91 days later that mark is past its 90 days, so
    // the same crash counts as new and goes out again.
    clock = clock.addDays(91);
    controller->ingest({crashAt(E)});
    EXPECT_TRUE(settled(*controller));
    EXPECT_EQ(transport->sent.size(), 2u);
}

TEST_F(CrashReportControllerTest, aDeclinedChoiceHandlesEveryCrashAndTurningOffEmptiesEverything)
{
    auto controller = make();
    controller->ingest({crashAt(E.addDays(-1), 1), crashAt(E.addDays(-2), 2)});
    EXPECT_TRUE(controller->hasReportAwaitingDecision());
    // The queue leaves out the report that is awaiting a decision: of two stored reports one is
    // awaiting and one is queued.
    EXPECT_EQ(controller->decisionQueue().size(), 1);
    const int before = decisionsNeeded;

    controller->setEnabled(false);
    EXPECT_FALSE(controller->hasReportAwaitingDecision());
    EXPECT_TRUE(controller->decisionQueue().isEmpty());
    // The callback also fires when the waiting report goes away, not only when one appears.
    // Whoever listens must therefore ask the controller whether anything still waits.
    EXPECT_EQ(decisionsNeeded, before + 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("CrashReports/pending")));
    EXPECT_FALSE(defaults.contains(CrashReportSettingsStore::enabledAtKey));

    // Dated a minute before the clock, so age is no reason to drop it. The stored refusal alone
    // makes it handled without becoming pending.
    const CrashDiagnosticInput later = crashAt(E.addSecs(-60), 3);
    controller->ingest({later});
    EXPECT_TRUE(store.isHandled(keyOf(later, *controller), clock));
    EXPECT_TRUE(store.pendingReports().isEmpty());
}

TEST_F(CrashReportControllerTest, aCrashDeliveredTwiceIsStoredOnce)
{
    auto controller = make();
    // Same second, same signature: one report, also within one delivery.
    CrashDiagnosticInput a = crashAt(E.addSecs(-100));
    CrashDiagnosticInput b = a;
    // Report keys use whole seconds. E - 100 s and the same time plus 300 ms fall in one second,
    // so both inputs get the same key.
    b.date = b.date.addMSecs(300);
    controller->ingest({a, b});
    controller->ingest({a});
    EXPECT_EQ(store.pendingReports().size(), 1);
    // The single report is the one awaiting a decision. A duplicate that had slipped through would
    // show up here as a second entry.
    EXPECT_TRUE(controller->decisionQueue().isEmpty());
}

TEST_F(CrashReportControllerTest, previousTerminationAndTheSystemLogLine)
{
    // The last field is endedCleanly. False here plays a run that began a day ago and never
    // recorded its end.
    store.writeSessionMarker({"1", "1", E.addDays(-1), false});
    clock = E;
    auto controller = make();
    controller->evaluatePreviousSession();
    EXPECT_EQ(controller->previousTermination(), PreviousTermination::unexpected);
    EXPECT_EQ(controller->sessionStartedAt(), E);
    EXPECT_EQ(logged, QStringList{"The previous session did not end normally; no crash report from the system yet (not treated as a crash)."});
    // A crash from this run leaves it; one from before the run turns it into crashed.
    controller->ingest({crashAt(E.addSecs(5))});
    EXPECT_EQ(controller->previousTermination(), PreviousTermination::unexpected);
    controller->ingest({crashAt(E.addSecs(-5), 7)});
    EXPECT_EQ(controller->previousTermination(), PreviousTermination::crashed);

    // A clean previous run stays clean and logs nothing.
    store.markSessionEndedCleanly();
    logged.clear();
    auto next = make();
    next->evaluatePreviousSession();
    EXPECT_EQ(next->previousTermination(), PreviousTermination::clean);
    // This crash also predates the current run, but the marker says that the previous run ended
    // normally. Only an unexpected end may be turned into crashed.
    next->ingest({crashAt(E.addSecs(-50), 9)});
    EXPECT_EQ(next->previousTermination(), PreviousTermination::clean);
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(CrashReportControllerTest, promptsOneReportAtATimeAndFollowsTheAnswers)
{
    auto controller = make();
    controller->ingest({crashAt(E.addDays(-1), 1), crashAt(E.addDays(-2), 2)});
    // Copied, because decide moves the controller on to the next report and the old key is still
    // needed afterwards.
    const PendingCrashReport first = *controller->reportAwaitingDecision();
    controller->markPrompted();
    EXPECT_EQ(controller->reportAwaitingDecision()->prompts, 1);
    // The count must reach the disk to survive a restart. Adding both reports' counts checks that
    // exactly one rose, whichever place it has in the list.
    EXPECT_EQ(store.pendingReports().front().prompts + store.pendingReports().back().prompts, 1);

    decisionsNeeded = 0;
    // A no settles only this report: it becomes handled, the queued one takes its place, and the
    // callback announces it.
    controller->decide(false);
    EXPECT_TRUE(store.isHandled(first.key, clock));
    ASSERT_TRUE(controller->reportAwaitingDecision());
    EXPECT_NE(controller->reportAwaitingDecision()->key, first.key);
    EXPECT_EQ(decisionsNeeded, 1);

    const QString second = controller->reportAwaitingDecision()->key;
    // A yes approves this one report. No general consent was stored, yet the report is sent, once.
    // The callback fires again although nothing waits any more, which brings the count to 2.
    controller->decide(true);
    EXPECT_FALSE(controller->hasReportAwaitingDecision());
    EXPECT_EQ(decisionsNeeded, 2);
    ASSERT_TRUE(settled(*controller));
    EXPECT_EQ(transport->sent.size(), 1u);
    EXPECT_TRUE(store.isHandled(second, clock));
}

TEST_F(CrashReportControllerTest, storedReportsAreRoutedAtLaunchWithTheirLimits)
{
    auto first = make();
    first->ingest({crashAt(E.addDays(-1), 1), crashAt(E.addDays(-1).addSecs(1), 2)});
    PendingCrashReport prompted = *first->reportAwaitingDecision();
    // Raised on disk only, under the same key, so the file is replaced. The next controller has to
    // learn the count from the folder.
    prompted.prompts = 3;
    store.writePendingReport(prompted);
    first.reset();

    // Three prompts reached: handled; the other is asked again.
    auto second = make();
    second->evaluatePreviousSession();
    EXPECT_TRUE(store.isHandled(prompted.key, clock));
    ASSERT_TRUE(second->reportAwaitingDecision());
    EXPECT_NE(second->reportAwaitingDecision()->key, prompted.key);
    second.reset();

    // Thirty days after it was stored, it is given up.
    clock = clock.addDays(30).addSecs(1);
    auto third = make();
    third->evaluatePreviousSession();
    EXPECT_FALSE(third->hasReportAwaitingDecision());
    EXPECT_TRUE(store.pendingReports().isEmpty());
}

// Each launch makes one delivery of two sends, the first and one retry after the pause. The totals
// are 2, 4 and 6 sends, while the stored attempts go 1, 2 and then the report is gone. Attempts
// thus count deliveries, not single sends.
TEST_F(CrashReportControllerTest, retryableFailuresAreRetriedOnceAndGiveUpAtTheThirdDelivery)
{
    answer(true, E.addDays(-1));
    const CrashDiagnosticInput crash = crashAt(E.addSecs(-10));
    for (int launch = 1; launch <= 3; ++launch) {
        transport->answer = Outcome::retryable;
        auto controller = make();
        // Only the first launch receives the crash from the system. The later ones must find it in
        // the pending folder, which is what evaluatePreviousSession reads.
        if (launch == 1)
            controller->ingest({crash});
        else
            controller->evaluatePreviousSession();
        ASSERT_TRUE(settled(*controller));
        EXPECT_EQ(transport->sent.size(), static_cast<size_t>(2 * launch));
        // The pause is a coarse timer, which may fire up to 5 % early.
        EXPECT_GE(transport->sent[1].atMs - transport->sent[0].atMs, 38);
        const QList<PendingCrashReport> pending = store.pendingReports();
        if (launch < 3) {
            ASSERT_EQ(pending.size(), 1);
            EXPECT_EQ(pending.front().attempts, launch);
        } else {
            EXPECT_TRUE(pending.isEmpty());
            // Giving up also records the key, so a later delivery of the same crash does not start
            // the three rounds again.
            EXPECT_TRUE(store.isHandled(keyOf(crash, *controller), clock));
        }
    }
}

TEST_F(CrashReportControllerTest, aRejectionHandlesAtOnceAndTurningOffDuringThePauseStopsTheRetry)
{
    answer(true, E.addDays(-1));
    transport->answer = Outcome::rejected;
    auto controller = make();
    const CrashDiagnosticInput rejected = crashAt(E.addSecs(-10), 1);
    controller->ingest({rejected});
    ASSERT_TRUE(settled(*controller));
    // A rejection is final: settled has returned and there is still only one send, where a
    // retryable answer would have led to two.
    EXPECT_EQ(transport->sent.size(), 1u);
    EXPECT_TRUE(store.isHandled(keyOf(rejected, *controller), clock));

    transport->answer = Outcome::retryable;
    controller->ingest({crashAt(E.addSecs(-20), 2)});
    // The rejected send was the first to finish, so a count of 2 means that the second crash has
    // had its first answer and its retry is still to come. Turning off must happen inside that
    // pause of 40 ms.
    ASSERT_TRUE(runEventsUntil([&] { return transport->finished == 2; }));
    controller->setEnabled(false);
    ASSERT_TRUE(settled(*controller));
    EXPECT_EQ(transport->sent.size(), 2u);
    EXPECT_TRUE(store.pendingReports().isEmpty());
}

TEST_F(CrashReportControllerTest, aTamperedPendingReportIsGivenUpWhenSent)
{
    answer(true, E.addDays(-1));
    // The transport holds the send open, so the report is still in the pending folder when the
    // first controller is destroyed.
    transport->holding = true;
    auto first = make();
    first->ingest({crashAt(E.addSecs(-10))});
    PendingCrashReport report = store.pendingReports().front();
    first.reset();
    transport->holding = false;
    // Only the offset changes. The signature and the key stay those built from 4096, so the
    // payload no longer agrees with its own signature.
    report.payload.frames[0].offset = 8;
    store.writePendingReport(report);

    // The held send of the first launch is on record, so the list is cleared to let the check
    // below speak for the second launch alone.
    transport->sent.clear();
    auto second = make();
    second->evaluatePreviousSession();
    EXPECT_TRUE(transport->sent.empty());
    EXPECT_TRUE(store.isHandled(report.key, clock));
}

TEST_F(CrashReportControllerTest, consentKeepsItsFirstTimeAndMakeForgetsALeftoverTime)
{
    auto controller = make();
    controller->setEnabled(true);
    EXPECT_EQ(controller->settings().enabledAt(), E);
    clock = E.addDays(1);
    // Turning on again while already on must not move the time. A later time would put crashes
    // between the two calls outside the consent.
    controller->setEnabled(true);
    EXPECT_EQ(controller->settings().enabledAt(), E);

    // A refusal beside a consent time is a state that turning off does not leave behind, so it is
    // written by hand. Building through make has to remove the time.
    defaults.setBoolean(CrashReportSettingsStore::enabledKey, false);
    defaults.setReal(CrashReportSettingsStore::enabledAtKey, 5);
    // The endpoint has a space at each end and is still accepted. The executable path ends in
    // "exe", and that is the name expected among the app images below.
    const ApplicationBundle bundle(QJsonObject{{"CFBundleIdentifier", "me.brandelmoxtrine.Quorvel"},
                                               {"CFBundleShortVersionString", "1.4.2"},
                                               {"CFBundleVersion", "118"},
                                               {"QuorvelCrashReportEndpoint", " https://crash.example/v1/report "}},
                                   QStringLiteral("/proc/self/exe"));
    auto made = CrashReportController::make(defaults, dir.path(), bundle, transport, {12, 0, 0});
    EXPECT_FALSE(defaults.contains(CrashReportSettingsStore::enabledAtKey));
    EXPECT_TRUE(made->isAvailable());
    EXPECT_EQ(made->localStoreDirectory(), QDir(dir.path()).filePath("CrashReports"));
    // The loaded images are catalogued at the first diagnostic, not while the program launches.
    EXPECT_TRUE(made->builder()->catalog.systemImages.isEmpty());
    made->ingest({crashAt(E.addDays(-1))});
    EXPECT_TRUE(made->builder()->catalog.systemImages.contains(QStringLiteral("libc.so.6")));
    EXPECT_TRUE(made->builder()->catalog.appImages.contains(QStringLiteral("exe")));
    // Each endpoint breaks a different rule: it is empty, it is not https, it has a query, or its
    // path ends in "reports" instead of "report". The identifier is present, so only the endpoint
    // can make the controller unavailable.
    for (const char* endpoint : {"", "http://crash.example/report", "https://crash.example/report?x=1",
                                 "https://crash.example/reports"}) {
        const ApplicationBundle other(QJsonObject{{"CFBundleIdentifier", "x"}, {"QuorvelCrashReportEndpoint", endpoint}},
                                      QString());
        EXPECT_FALSE(CrashReportController::make(defaults, dir.path(), other, transport, {})->isAvailable()) << endpoint;
    }
    // The reverse case: the endpoint is acceptable and only the bundle identifier is absent.
    const ApplicationBundle noIdentifier(QJsonObject{{"QuorvelCrashReportEndpoint", "https://crash.example/report"}},
                                         QString());
    EXPECT_FALSE(CrashReportController::make(defaults, dir.path(), noIdentifier, transport, {})->isAvailable());
}

TEST_F(CrashReportControllerTest, oneReportReachesTheLoopbackServer)
{
    // Declared before the transport and the controller, so it is destroyed after them and stays up
    // for as long as they might use it.
    LoopbackHTTPSServer server;
    ASSERT_TRUE(server.isRunning());
    answer(true, E.addDays(-1));
    // The transport is given the server's own certificate file, since a loopback server's
    // certificate is not one that the system would accept by itself.
    auto network = std::make_shared<NetworkAnalyticsTransport>(NetworkAnalyticsTransport::standardTimeout,
                                                               server.trustedCertificatesFile());
    auto controller = make(true, network, server.url("/status/200/report"));
    const CrashDiagnosticInput crash = crashAt(E.addSecs(-10));
    controller->ingest({crash});
    WAIT_UNTIL(controller->sendsInFlight() == 0);
    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].headers.value("content-type"), "application/json");
    // The expected bytes come from building the same input again, so this compares the whole body
    // as received and not just a few fields.
    EXPECT_EQ(requests[0].body, *controller->builder()->build(crash)->validatedBody(4096));
    EXPECT_TRUE(store.isHandled(keyOf(crash, *controller), clock));
}

} // namespace
} // namespace quorvel
