// Usage analytics' plain values: tools, version data, the two JSON documents, the endpoint, the
// stored consent and ID, the system version and the privacy links.

#include "platform/UUIDText.h"
#include "platform/UserDefaults.h"
#include "telemetry/AnalyticsAppInfo.h"
#include "telemetry/AnalyticsConfiguration.h"
#include "telemetry/AnalyticsPayload.h"
#include "telemetry/AnalyticsSettingsStore.h"
#include "telemetry/AnalyticsTool.h"
#include "telemetry/OperatingSystemVersion.h"
#include "telemetry/PrivacyLinks.h"

#include "TestSupport.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;

ApplicationBundle bundleWith(const QJsonObject& info)
{
    return ApplicationBundle(info, QStringLiteral("/opt/quorvel/quorvel"));
}

TEST(AnalyticsToolTest, everyToolbarToolIsReportedAtItsPosition)
{
    const QStringList expected{"files",       "sandbox",   "apps",     "app_data", "user_defaults", "screenshot",
                               "screen_recording", "open_url", "push", "location", "privacy", "quick_input",
                               "scenarios",   "controls",  "console",  "settings", "workspaces"};
    ASSERT_EQ(allEdgeTools.size(), static_cast<size_t>(expected.size()));
    for (size_t i = 0; i < allEdgeTools.size(); ++i) {
        const std::optional<AnalyticsTool> reported = analyticsTool(allEdgeTools[i]);
        ASSERT_TRUE(reported);
        const AnalyticsTool tool = *reported;
        EXPECT_EQ(tool, allAnalyticsTools[i]);
        EXPECT_EQ(rawValue(tool), expected[static_cast<qsizetype>(i)]);
        EXPECT_EQ(analyticsToolFromRawValue(expected[static_cast<qsizetype>(i)]), tool);
    }
    EXPECT_EQ(analyticsTool(EdgeTool::recording), AnalyticsTool::screenRecording);
    for (const char* text : {"Files", "recording", "screen_recording ", ""})
        EXPECT_EQ(analyticsToolFromRawValue(text), std::nullopt) << text;
}

TEST(AnalyticsAppInfoTest, versionsBuildsAndSystemNumbersFollowTheRules)
{
    struct Row {
        const char* version;
        const char* build;
        int major;
        int minor;
        bool valid;
    };
    const Row rows[]{
        {"1.2.3", "45", 14, 5, true},     {"2.4.1", "1234", 0, 0, true},   {"1.0", "12.3", 999, 999, true},
        {"123456", "123456", 12, 0, true}, {"2.4.1.7", "1", 14, 5, false}, {"1.0b2", "1", 14, 5, false},
        {"2..1", "1", 14, 5, false},       {"1.2", "1.2.3", 14, 5, false}, {"1.2", "1234567", 14, 5, false},
        {"", "1", 14, 5, false},           {"1.2", "", 14, 5, false},      {".1", "1", 14, 5, false},
        {"1.", "1", 14, 5, false},         {"1.2", "1", 1000, 0, false},   {"1.2", "1", 12, -1, false},
        {"\u0661.2", "1", 12, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.version) + " / " + row.build);
        const auto info = AnalyticsAppInfo::make(QString::fromUtf8(row.version), row.build, row.major, row.minor);
        EXPECT_EQ(info.has_value(), row.valid);
    }
    // From the information file: texts only; the system's patch number plays no part.
    const auto current = AnalyticsAppInfo::current(
        bundleWith({{"CFBundleShortVersionString", "1.2.3"}, {"CFBundleVersion", "45"}}), {14, 5, 7});
    EXPECT_EQ(current, (AnalyticsAppInfo{"1.2.3", "45", 14, 5}));
    EXPECT_EQ(AnalyticsAppInfo::current(bundleWith({{"CFBundleShortVersionString", "1.2.3"}, {"CFBundleVersion", 45}}),
                                        {14, 5, 0}),
              std::nullopt);
    EXPECT_EQ(AnalyticsAppInfo::current(bundleWith({}), {14, 5, 0}), std::nullopt);
}

TEST(AnalyticsPayloadTest, eventsAreCompactWithSortedKeysAndNoToolForASession)
{
    AnalyticsPayload event{.event = AnalyticsPayload::toolUsed,
                           .installationID = "0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34",
                           .appVersion = "1.2.3",
                           .appBuild = "45",
                           .osMajor = 14,
                           .osMinor = 5,
                           .tool = AnalyticsTool::screenRecording,
                           .timestamp = 1700000123};
    EXPECT_EQ(event.encoded(),
              QByteArray(R"({"app_build":"45","app_version":"1.2.3","event":"tool_used",)"
                         R"("installation_id":"0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34","os_major":14,"os_minor":5,)"
                         R"("schema_version":1,"timestamp":1700000123,"tool":"screen_recording"})"));
    event.event = AnalyticsPayload::sessionStarted;
    event.tool = std::nullopt;
    const QByteArray session = event.encoded().value_or(QByteArray());
    EXPECT_FALSE(session.contains("tool\""));
    EXPECT_TRUE(session.endsWith(R"("timestamp":1700000123})"));

    // "/" is written as it is; a body over 1024 bytes is not sent.
    event.appVersion = "1/2";
    EXPECT_TRUE(event.encoded()->contains(R"("app_version":"1/2")"));
    event.appVersion = QString(900, u'9');
    EXPECT_EQ(event.encoded(), std::nullopt);

    const AnalyticsDeletionPayload deletion{.installationID = "0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34"};
    EXPECT_EQ(deletion.encoded(),
              QByteArray(R"({"installation_id":"0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34","schema_version":1})"));
}

TEST(AnalyticsConfigurationTest, onlyAnHttpsEndpointEndingInEventIsUsed)
{
    struct Row {
        const char* name;
        QJsonValue endpoint;
        const char* event; // nullptr: no configuration
        const char* deletion;
    };
    const Row rows[]{
        {"path", "https://telemetry.example/api/event", "https://telemetry.example/api/event",
         "https://telemetry.example/api/delete"},
        {"root", "https://telemetry.example/event", "https://telemetry.example/event", "https://telemetry.example/delete"},
        {"spaces and a line break", "  https://telemetry.example/api/event\n", "https://telemetry.example/api/event",
         "https://telemetry.example/api/delete"},
        {"upper-case scheme, port", "HTTPS://127.0.0.1:8443/v1/event", "https://127.0.0.1:8443/v1/event",
         "https://127.0.0.1:8443/v1/delete"},
        {"missing", QJsonValue(QJsonValue::Undefined), nullptr, nullptr},
        {"a number", 42, nullptr, nullptr},
        {"only spaces", "   ", nullptr, nullptr},
        {"plain http", "http://telemetry.example/api/event", nullptr, nullptr},
        {"no host", "https:///api/event", nullptr, nullptr},
        {"a user", "https://me@telemetry.example/api/event", nullptr, nullptr},
        {"a password", "https://me:secret@telemetry.example/api/event", nullptr, nullptr},
        {"a query", "https://telemetry.example/api/event?x=1", nullptr, nullptr},
        {"a fragment", "https://telemetry.example/api/event#top", nullptr, nullptr},
        {"plural", "https://telemetry.example/api/events", nullptr, nullptr},
        {"capital", "https://telemetry.example/api/Event", nullptr, nullptr},
        {"no path", "https://telemetry.example", nullptr, nullptr},
        {"not a URL", "https://tele metry.example/event", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject info{{"CFBundleVersion", "1"}};
        if (!row.endpoint.isUndefined())
            info.insert("QuorvelAnalyticsEndpoint", row.endpoint);
        const auto configuration = AnalyticsConfiguration::fromBundle(bundleWith(info));
        if (!row.event) {
            EXPECT_EQ(configuration, std::nullopt);
            continue;
        }
        ASSERT_TRUE(configuration.has_value());
        EXPECT_EQ(configuration->eventURL.toString(), row.event);
        EXPECT_EQ(configuration->deletionURL.toString(), row.deletion);
    }
    EXPECT_EQ(AnalyticsConfiguration::fromBundle(ApplicationBundle()), std::nullopt);
}

class AnalyticsSettingsStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    UserDefaults defaults{dir.filePath("Quorvel.plist")};
    AnalyticsSettingsStore store{defaults};
};

TEST_F(AnalyticsSettingsStoreTest, theConsentIsABooleanAndAnythingElseIsNoAnswer)
{
    EXPECT_FALSE(store.hasStoredChoice());
    EXPECT_FALSE(store.isEnabled());
    defaults.setString(AnalyticsSettingsStore::enabledKey, "true");
    EXPECT_FALSE(store.hasStoredChoice());
    EXPECT_FALSE(store.isEnabled());
    defaults.setBoolean(AnalyticsSettingsStore::enabledKey, false);
    EXPECT_TRUE(store.hasStoredChoice());
    EXPECT_FALSE(store.isEnabled());
    defaults.setBoolean(AnalyticsSettingsStore::enabledKey, true);
    EXPECT_TRUE(store.isEnabled());
}

TEST_F(AnalyticsSettingsStoreTest, enablingKeepsAValidIDAsWrittenAndReplacesAnInvalidOne)
{
    defaults.setString(AnalyticsSettingsStore::installationIDKey, "0F6C3A2E-93D1-4A57-8B2C-7D1E5F9A0B34");
    EXPECT_EQ(store.enable(), "0F6C3A2E-93D1-4A57-8B2C-7D1E5F9A0B34");
    EXPECT_EQ(**defaults.string(AnalyticsSettingsStore::installationIDKey), "0F6C3A2E-93D1-4A57-8B2C-7D1E5F9A0B34");
    // Sent in lower case, stored as it was.
    EXPECT_EQ(store.installationIDForSending(), "0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34");

    for (const char* invalid : {"1234", "{0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34}", "0f6c3a2e93d14a578b2c7d1e5f9a0b34"}) {
        SCOPED_TRACE(invalid);
        defaults.setString(AnalyticsSettingsStore::installationIDKey, invalid);
        EXPECT_EQ(store.installationIDForSending(), std::nullopt);
        const QString made = store.enable();
        EXPECT_TRUE(isUUIDText(made));
        EXPECT_EQ(made, made.toLower());
        EXPECT_EQ(**defaults.string(AnalyticsSettingsStore::installationIDKey), made);
    }
}

TEST_F(AnalyticsSettingsStoreTest, resettingChangesNothingWhileOff)
{
    defaults.setString(AnalyticsSettingsStore::installationIDKey, "0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34");
    EXPECT_EQ(store.resetInstallationID(), std::nullopt);
    EXPECT_EQ(**defaults.string(AnalyticsSettingsStore::installationIDKey), "0f6c3a2e-93d1-4a57-8b2c-7d1e5f9a0b34");
    EXPECT_EQ(store.installationIDForSending(), std::nullopt); // not while off

    const QString first = store.enable();
    const std::optional<QString> second = store.resetInstallationID();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*second, first);
    EXPECT_EQ(store.installationIDForSending(), second);
}

TEST(OperatingSystemVersionTest, versionIDOfOSRelease)
{
    struct Row {
        const char* text;
        std::optional<OperatingSystemVersion> version;
    };
    const Row rows[]{
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", OperatingSystemVersion{12, 0, 0}},
        {"VERSION_ID=22.04\n", OperatingSystemVersion{22, 4, 0}},
        {"  VERSION_ID='3.18.4'\n", OperatingSystemVersion{3, 18, 4}},
        {"VERSION_ID=\"39.1-beta\"", OperatingSystemVersion{39, 0, 0}},
        {"ID=arch\nBUILD_ID=rolling\n", std::nullopt},
        {"VERSION_ID=rolling\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(OperatingSystemVersion::fromOSRelease(row.text), row.version);
    }
}

TEST(PrivacyLinksTest, thePrivacyPageAndItsCrashReportSectionComeFromTheWebsiteHost)
{
    const ApplicationBundle bundle = bundleWith({{"QuorvelWebsiteHost", "quorvel.example"}});
    EXPECT_EQ(privacyPageURL(bundle), QUrl("https://quorvel.example/privacy/"));
    EXPECT_EQ(crashReportsPrivacyURL(bundle), QUrl("https://quorvel.example/privacy/#crash-reports"));
    for (const QJsonObject& info : {QJsonObject{}, QJsonObject{{"QuorvelWebsiteHost", ""}},
                                    QJsonObject{{"QuorvelWebsiteHost", "evil.example/path?"}}}) {
        EXPECT_EQ(privacyPageURL(bundleWith(info)), std::nullopt);
        EXPECT_EQ(crashReportsPrivacyURL(bundleWith(info)), std::nullopt);
    }
}

TEST(ApplicationBundleTest, aMissingOrDamagedInformationFileCountsAsEmpty)
{
    TempDir dir;
    writeFile(dir.filePath("good.json"), R"({"CFBundleIdentifier":"me.example","CFBundleVersion":7})");
    writeFile(dir.filePath("list.json"), R"(["CFBundleIdentifier"])");
    writeFile(dir.filePath("broken.json"), R"({"CFBundleIdentifier":)");
    const ApplicationBundle good = ApplicationBundle::load(dir.filePath("good.json"), "/x/quorvel");
    EXPECT_EQ(good.bundleIdentifier(), "me.example");
    EXPECT_EQ(good.string("CFBundleVersion"), std::nullopt); // a number is no text
    EXPECT_EQ(good.executablePath(), "/x/quorvel");
    for (const char* name : {"list.json", "broken.json", "missing.json"})
        EXPECT_TRUE(ApplicationBundle::load(dir.filePath(name), "/x/quorvel").infoDictionary().isEmpty()) << name;
}

} // namespace
} // namespace quorvel
