// The analytics controller over a scripted transport and clock.

#include "ScriptedTransport.h"

#include "platform/UUIDText.h"
#include "platform/UserDefaults.h"
#include "telemetry/AnalyticsController.h"

#include "RunEventsUntil.h"
#include "TestSupport.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Outcome = AnalyticsDeliveryOutcome;

const AnalyticsConfiguration configuration{QUrl("https://telemetry.example/api/event"),
                                           QUrl("https://telemetry.example/api/delete")};
const AnalyticsAppInfo appInfo{"1.2.3", "45", 12, 0};

class AnalyticsControllerTest : public ::testing::Test {
protected:
    TempDir dir;
    UserDefaults defaults{dir.filePath("Quorvel.plist")};
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    QDateTime clock = QDateTime::fromMSecsSinceEpoch(1700000123999, Qt::UTC);

    std::unique_ptr<AnalyticsController> make(bool available = true)
    {
        return std::make_unique<AnalyticsController>(AnalyticsController::Parts{
            .store = AnalyticsSettingsStore(defaults),
            .configuration = available ? std::optional(configuration) : std::nullopt,
            .transport = transport,
            .appInfo = appInfo,
            .now = [this] { return clock; },
            .retryDelay = 60ms,
        });
    }

    std::optional<QString> storedID() const
    {
        const auto stored = defaults.string(AnalyticsSettingsStore::installationIDKey);
        return stored ? *stored : std::nullopt;
    }
    std::optional<bool> storedConsent() const
    {
        const auto stored = defaults.boolean(AnalyticsSettingsStore::enabledKey);
        return stored ? *stored : std::nullopt;
    }
    void consent(const QString& id = "0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34")
    {
        defaults.setBoolean(AnalyticsSettingsStore::enabledKey, true);
        defaults.setString(AnalyticsSettingsStore::installationIDKey, id);
    }
};

TEST_F(AnalyticsControllerTest, theFirstLaunchSendsNothingAndDropsALeftOverID)
{
    defaults.setString(AnalyticsSettingsStore::installationIDKey, "0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34");
    const ApplicationBundle bundle({{"QuorvelAnalyticsEndpoint", "https://telemetry.example/api/event"},
                                    {"CFBundleShortVersionString", "1.2.3"},
                                    {"CFBundleVersion", "45"}},
                                   "/opt/quorvel/quorvel");
    const auto controller = AnalyticsController::make(defaults, bundle, transport, {12, 0, 0});
    EXPECT_TRUE(controller->isAvailable());
    EXPECT_FALSE(controller->isEnabled());
    EXPECT_FALSE(controller->hasStoredChoice());
    EXPECT_EQ(storedID(), std::nullopt);
    EXPECT_EQ(controller->retryDelay(), 2000ms);
    EXPECT_EQ(controller->configuration(), configuration);
    EXPECT_EQ(controller->appInfo(), appInfo);
    controller->sendSessionStart();
    controller->recordToolUse(EdgeTool::apps);
    EXPECT_TRUE(transport->sent.empty());

    // Any missing part makes it unavailable.
    EXPECT_FALSE(AnalyticsController::make(defaults, ApplicationBundle(), transport, {12, 0, 0})->isAvailable());
    EXPECT_FALSE(AnalyticsController::make(defaults, bundle, nullptr, {12, 0, 0})->isAvailable());
    EXPECT_FALSE(AnalyticsController::make(defaults, bundle, transport, {1000, 0, 0})->isAvailable());
}

TEST_F(AnalyticsControllerTest, turningOnStoresAnIDAndSendsOneSessionEvent)
{
    const auto controller = make();
    int changes = 0;
    QObject::connect(controller.get(), &AnalyticsController::isEnabledChanged, [&] { ++changes; });
    controller->setEnabled(true);
    controller->setEnabled(true);

    EXPECT_TRUE(controller->isEnabled());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(storedConsent(), true);
    ASSERT_TRUE(storedID().has_value());
    EXPECT_TRUE(isUUIDText(*storedID()));
    EXPECT_EQ(*storedID(), storedID()->toLower());
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].url, configuration.eventURL);
    const nlohmann::json event = transport->sent[0].json();
    EXPECT_EQ(event["event"], "app_session_started");
    EXPECT_FALSE(event.contains("tool"));
    EXPECT_EQ(event["installation_id"], storedID()->toStdString());
    EXPECT_EQ(event["app_version"], "1.2.3");
    EXPECT_EQ(event["app_build"], "45");
    EXPECT_EQ(event["os_major"], 12);
    EXPECT_EQ(event["os_minor"], 0);
    EXPECT_EQ(event["schema_version"], 1);
    EXPECT_EQ(event["timestamp"], 1700000123); // the fraction is dropped
    EXPECT_EQ(controller->requestsInFlight(), 0);
}

TEST_F(AnalyticsControllerTest, anUnavailableControllerStoresNoConsentButCanTurnOff)
{
    const auto controller = make(false);
    EXPECT_FALSE(controller->isAvailable());
    controller->setEnabled(true);
    EXPECT_FALSE(controller->isEnabled());
    EXPECT_EQ(storedConsent(), std::nullopt);
    EXPECT_EQ(storedID(), std::nullopt);

    consent();
    const auto consented = make(false);
    EXPECT_TRUE(consented->isEnabled()); // from the stored answer
    consented->sendSessionStart();
    EXPECT_TRUE(transport->sent.empty());
    consented->setEnabled(false);
    EXPECT_FALSE(consented->isEnabled());
    EXPECT_EQ(storedConsent(), false);
    EXPECT_EQ(storedID(), std::nullopt);
}

TEST_F(AnalyticsControllerTest, turningOffStoresTheRefusalAndSendsNothing)
{
    consent();
    const auto controller = make();
    controller->setEnabled(false);
    EXPECT_FALSE(controller->isEnabled());
    EXPECT_EQ(storedConsent(), false);
    EXPECT_EQ(storedID(), std::nullopt);
    controller->sendSessionStart();
    controller->recordToolUse(AnalyticsTool::apps);
    EXPECT_TRUE(transport->sent.empty());
}

TEST_F(AnalyticsControllerTest, eachToolIsReportedOncePerSessionAndAgainAfterAReset)
{
    consent("0F6C3A2E-93D1-4A57-8B2C-7D1E5F9A0B34");
    const auto controller = make();
    controller->recordToolUse(EdgeTool::apps);
    controller->recordToolUse(EdgeTool::apps);
    controller->recordToolUse(EdgeTool::recording);
    ASSERT_EQ(transport->sent.size(), 2u);
    EXPECT_EQ(transport->sent[0].json()["event"], "tool_used");
    EXPECT_EQ(transport->sent[0].json()["tool"], "apps");
    // An ID stored in upper case goes out in lower case and stays as it was.
    EXPECT_EQ(transport->sent[0].json()["installation_id"], "0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34");
    EXPECT_EQ(storedID(), "0F6C3A2E-93D1-4A57-8B2C-7D1E5F9A0B34");
    EXPECT_EQ(transport->sent[1].json()["tool"], "screen_recording");
    EXPECT_EQ(controller->toolsReportedThisSession(), (QSet{AnalyticsTool::apps, AnalyticsTool::screenRecording}));

    controller->resetInstallationID();
    EXPECT_TRUE(controller->toolsReportedThisSession().isEmpty());
    controller->recordToolUse(EdgeTool::apps);
    ASSERT_EQ(transport->sent.size(), 3u);
    EXPECT_EQ(transport->sent[2].json()["tool"], "apps");
    EXPECT_NE(transport->sent[2].json()["installation_id"], "0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34");
    EXPECT_EQ(transport->sent[2].json()["installation_id"], storedID()->toStdString());

    // A tool whose event was dropped is still marked: no ID, no event, no second try.
    defaults.remove(AnalyticsSettingsStore::installationIDKey);
    controller->recordToolUse(EdgeTool::files);
    controller->recordToolUse(EdgeTool::files);
    EXPECT_EQ(transport->sent.size(), 3u);
    EXPECT_TRUE(controller->toolsReportedThisSession().contains(AnalyticsTool::files));
}

TEST_F(AnalyticsControllerTest, aRetryableEventIsSentOnceMoreAfterTheDelay)
{
    consent();
    const auto controller = make();
    transport->answer = Outcome::retryable;
    controller->sendSessionStart();
    EXPECT_EQ(controller->requestsInFlight(), 1);
    ASSERT_TRUE(runEventsUntil([&] { return controller->requestsInFlight() == 0; }));
    ASSERT_EQ(transport->sent.size(), 2u);
    EXPECT_EQ(transport->sent[0].body, transport->sent[1].body); // the same body, the same timestamp
    EXPECT_GE(transport->sent[1].atMs - transport->sent[0].atMs, 55);

    // Delivered and rejected end at once.
    for (Outcome outcome : {Outcome::delivered, Outcome::rejected}) {
        transport->sent.clear();
        transport->answer = outcome;
        controller->recordToolUse(allEdgeTools[static_cast<size_t>(outcome) + 3]);
        EXPECT_EQ(transport->sent.size(), 1u);
        EXPECT_EQ(controller->requestsInFlight(), 0);
    }
}

TEST_F(AnalyticsControllerTest, theRetryIsSkippedWhenAnalyticsWentOffOrTheIDChanged)
{
    const std::function<void(AnalyticsController&)> changes[]{
        [](AnalyticsController& controller) { controller.setEnabled(false); },
        [](AnalyticsController& controller) { controller.resetInstallationID(); },
    };
    for (const auto& change : changes) {
        consent();
        transport->sent.clear();
        transport->answer = Outcome::retryable;
        const auto controller = make();
        controller->sendSessionStart();
        change(*controller);
        ASSERT_TRUE(runEventsUntil([&] { return controller->requestsInFlight() == 0; }));
        EXPECT_EQ(transport->sent.size(), 1u);
    }
}

TEST_F(AnalyticsControllerTest, aFifthEventIsDroppedWhileFourAreUnfinished)
{
    consent();
    const auto controller = make();
    transport->holding = true;
    for (EdgeTool tool : {EdgeTool::files, EdgeTool::apps, EdgeTool::push, EdgeTool::location, EdgeTool::console})
        controller->recordToolUse(tool);
    EXPECT_EQ(transport->sent.size(), 4u);
    EXPECT_EQ(controller->requestsInFlight(), 4);
    controller->sendSessionStart();
    EXPECT_EQ(transport->sent.size(), 4u);

    transport->holding = false;
    ASSERT_TRUE(runEventsUntil([&] { return controller->requestsInFlight() == 0; }));
    controller->sendSessionStart();
    EXPECT_EQ(transport->sent.size(), 5u);
}

TEST_F(AnalyticsControllerTest, deletionTurnsAnalyticsOffAndReportsTheServersAnswer)
{
    struct Row {
        const char* name;
        std::vector<Outcome> answers;
        AnalyticsController::DeletionStatus status;
        size_t sends;
    };
    const Row rows[]{
        {"delivered", {Outcome::delivered}, AnalyticsController::DeletionStatus::deleted, 1},
        {"rejected", {Outcome::rejected}, AnalyticsController::DeletionStatus::failed, 1},
        {"retried, then delivered", {Outcome::retryable, Outcome::delivered},
         AnalyticsController::DeletionStatus::deleted, 2},
        {"retryable twice", {Outcome::retryable, Outcome::retryable}, AnalyticsController::DeletionStatus::failed, 2},
        {"retried, then rejected", {Outcome::retryable, Outcome::rejected},
         AnalyticsController::DeletionStatus::failed, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        consent();
        transport->sent.clear();
        transport->script.assign(row.answers.begin(), row.answers.end());
        transport->holding = true;
        const auto controller = make();
        controller->requestDeletion();
        EXPECT_FALSE(controller->isEnabled());
        EXPECT_EQ(storedConsent(), false);
        EXPECT_EQ(storedID(), std::nullopt);
        EXPECT_EQ(controller->deletionStatus(), AnalyticsController::DeletionStatus::sending);
        transport->holding = false;
        ASSERT_TRUE(runEventsUntil([&] { return controller->deletionStatus() != AnalyticsController::DeletionStatus::sending; }));
        EXPECT_EQ(controller->deletionStatus(), row.status);
        ASSERT_EQ(transport->sent.size(), row.sends);
        EXPECT_EQ(transport->sent[0].url, configuration.deletionURL);
        EXPECT_EQ(transport->sent[0].body,
                  R"({"installation_id":"0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34","schema_version":1})");
    }
}

TEST_F(AnalyticsControllerTest, deletionWithoutAnIDOrEndpointSendsNothing)
{
    const auto off = make();
    off->requestDeletion();
    EXPECT_EQ(off->deletionStatus(), std::nullopt);
    EXPECT_EQ(storedConsent(), false);

    consent();
    const auto unavailable = make(false);
    unavailable->requestDeletion();
    EXPECT_EQ(unavailable->deletionStatus(), std::nullopt);
    EXPECT_FALSE(unavailable->isEnabled());
    EXPECT_TRUE(transport->sent.empty());

    // Turning analytics on again clears the last deletion's status.
    consent();
    transport->answer = Outcome::rejected;
    const auto controller = make();
    controller->requestDeletion();
    EXPECT_EQ(controller->deletionStatus(), AnalyticsController::DeletionStatus::failed);
    transport->answer = Outcome::delivered;
    controller->setEnabled(true);
    EXPECT_EQ(controller->deletionStatus(), std::nullopt);
}

TEST_F(AnalyticsControllerTest, sendsThatOutliveTheControllerFinishWithoutIt)
{
    consent();
    transport->holding = true;
    transport->answer = Outcome::retryable;
    make()->sendSessionStart(); // gone before its answer: no retry
    consent();
    make()->requestDeletion(); // a deletion is retried without further checks
    transport->holding = false;
    ASSERT_TRUE(runEventsUntil([&] { return transport->finished == 3; }));
    EXPECT_EQ(transport->sent[0].json()["event"], "app_session_started");
    EXPECT_EQ(transport->sent[1].url, configuration.deletionURL);
    EXPECT_EQ(transport->sent[2].url, configuration.deletionURL);
}

} // namespace
} // namespace quorvel
