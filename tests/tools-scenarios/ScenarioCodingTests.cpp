// The keyed JSON form of steps and definitions, read against a table of stored texts.
#include "tools/scenarios/ScenarioCoding.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using namespace quorvel;
using K = ScenarioStepKind;
using nlohmann::json;

namespace {

// Two of the table's rows spell this id in different cases: "route" in lower case,
// "routeIntegerSpeed" in upper case. Both must read to this one value, since a QUuid holds the
// number and not its spelling.
const QUuid routeID = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

// One row of the table. The last field may be left out; it then stays "" and the row asks for a
// failure without checking its description.
struct KindCase {
    const char* name;
    const char* stored;
    std::optional<ScenarioStepKind> expected; // nothing: reading fails
    const char* failure = ""; // the description, when it is this format's own or a location's
};

class StepKindReading : public ::testing::TestWithParam<KindCase> { };

// Takes a row down one of two paths: a value that must also survive being written and read again,
// or a failure whose description is compared if the row gives one.
TEST_P(StepKindReading, ReadsOrFails)
{
    // The parse here is of the row's own text. Malformed JSON in a row throws at this point and
    // fails the test, so it cannot pass for a decoding failure.
    const auto decoded = ScenarioCoding::decodeStepKind(json::parse(GetParam().stored));
    if (GetParam().expected) {
        ASSERT_TRUE(decoded) << decoded.error().description.toStdString();
        EXPECT_EQ(*decoded, *GetParam().expected);
        // What reads writes back to the same value.
        const auto encoded = ScenarioCoding::encode(*decoded);
        ASSERT_TRUE(encoded);
        // The values are compared, not the JSON texts, because writing need not give the stored
        // text back. {"launchApp":{"anything":1}} reads as a plain LaunchApp, which has nowhere to
        // keep "anything".
        EXPECT_EQ(ScenarioCoding::decodeStepKind(*encoded), decoded);
    } else {
        ASSERT_FALSE(decoded);
        // Looks at the first character: for the default "" that is the terminating zero, so the
        // comparison is skipped.
        if (*GetParam().failure) {
            EXPECT_EQ(decoded.error().description, QString::fromUtf8(GetParam().failure));
        }
    }
}

// Expected when the number of known keys is not one. {} and {"LaunchApp":{},"openURL":{}} have
// none, as case counts, and {"launchApp":{},"terminateApp":{}} has two. An unknown key beside one
// known key does no harm, as "launchAndUnknownKey" shows.
const char* const oneKey = "Invalid number of keys found, expected one.";

// The rows fix how strict reading is. Types and enum spellings are checked: 2.5 bars, "LTE" and a
// 1 in place of true all fail. Status bar ranges and privacy names are not: 9 Wi-Fi bars and the
// action "allow" are kept as stored. A location is checked, so latitude 95 fails with the
// location's own message. The row names become test names, so they must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, StepKindReading,
    ::testing::Values(
        KindCase{"appearance", R"({"setAppearance":{"_0":"dark"}})", K::SetAppearance{SimulatorAppearance::dark}},
        KindCase{"appearanceCase", R"({"setAppearance":{"_0":"Dark"}})", std::nullopt},
        KindCase{"appearanceWithoutZero", R"({"setAppearance":{}})", std::nullopt},
        KindCase{"textSize", R"({"setContentSize":{"_0":"accessibility-extra-large"}})",
                 K::SetContentSize{SimulatorContentSize::accessibilityExtraLarge}},
        KindCase{"statusBarEmpty", R"({"setStatusBarOverride":{"_0":{}}})", K::SetStatusBarOverride{}},
        KindCase{"statusBarOutOfRangeKept", R"({"setStatusBarOverride":{"_0":{"wifiBars":9,"time":null}}})",
                 K::SetStatusBarOverride{{.wifiBars = 9}}},
        KindCase{"statusBarAll",
                 R"({"setStatusBarOverride":{"_0":{"time":"9:41","dataNetwork":"lte+","wifiMode":"active","wifiBars":3,
                     "cellularMode":"notSupported","cellularBars":0,"operatorName":"","batteryState":"charged","batteryLevel":50}}})",
                 K::SetStatusBarOverride{{"9:41", StatusBarDataNetwork::ltePlus, StatusBarWifiMode::active, 3,
                                          StatusBarCellularMode::notSupported, 0, "", StatusBarBatteryState::charged, 50}}},
        KindCase{"statusBarFractionalBars", R"({"setStatusBarOverride":{"_0":{"wifiBars":2.5}}})", std::nullopt},
        KindCase{"statusBarBadNetwork", R"({"setStatusBarOverride":{"_0":{"dataNetwork":"LTE"}}})", std::nullopt},
        KindCase{"clearStatusBar", R"({"clearStatusBarOverrides":{}})", K::ClearStatusBarOverrides{}},
        KindCase{"location", R"({"setLocation":{"_0":{"latitude":48.5,"longitude":-122}}})",
                 K::SetLocation{*SimulatedLocation::make(48.5, -122)}},
        KindCase{"locationNegativeZero", R"({"setLocation":{"_0":{"latitude":-0.0,"longitude":1}}})",
                 K::SetLocation{*SimulatedLocation::make(0, 1)}},
        KindCase{"locationOutOfRange", R"({"setLocation":{"_0":{"latitude":95,"longitude":0}}})", std::nullopt,
                 "Latitude must be between -90 and 90."},
        KindCase{"locationWithoutLongitude", R"({"setLocation":{"_0":{"latitude":1}}})", std::nullopt},
        KindCase{"route", R"({"runLocationRoute":{"routeID":"6f9619ff-8b86-d011-b42d-00c04fc964ff","speedMetersPerSecond":12.5}})",
                 K::RunLocationRoute{routeID, 12.5}},
        KindCase{"routeIntegerSpeed", R"({"runLocationRoute":{"routeID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","speedMetersPerSecond":20}})",
                 K::RunLocationRoute{routeID, 20}},
        KindCase{"routeBracedId", R"({"runLocationRoute":{"routeID":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}","speedMetersPerSecond":1}})",
                 std::nullopt},
        KindCase{"routeUnhyphenatedId", R"({"runLocationRoute":{"routeID":"6F9619FF8B86D011B42D00C04FC964FF","speedMetersPerSecond":1}})",
                 std::nullopt},
        KindCase{"privacyUnchecked", R"({"privacyAction":{"actionName":"allow","serviceName":"camera"}})",
                 K::PrivacyAction{"allow", "camera"}},
        KindCase{"privacyWithoutService", R"({"privacyAction":{"actionName":"grant"}})", std::nullopt},
        KindCase{"terminate", R"({"terminateApp":{}})", K::TerminateApp{}},
        KindCase{"launchWithContent", R"({"launchApp":{"anything":1}})", K::LaunchApp{}},
        KindCase{"launchAndUnknownKey", R"({"launchApp":{},"openURL":{}})", K::LaunchApp{}},
        KindCase{"launchNull", R"({"launchApp":null})", std::nullopt},
        KindCase{"launchTrue", R"({"launchApp":true})", std::nullopt},
        KindCase{"launchString", R"({"launchApp":"yes"})", std::nullopt},
        KindCase{"reset", R"({"resetAppData":{"resetPermissions":true}})", K::ResetAppData{true}},
        KindCase{"resetNumber", R"({"resetAppData":{"resetPermissions":1}})", std::nullopt},
        KindCase{"deepLink", R"({"openDeepLink":{"urlString":"  not a url "}})", K::OpenDeepLink{"  not a url "}},
        KindCase{"push", R"({"sendPush":{"payload":"{}"}})", K::SendPush{"{}"}},
        KindCase{"noKey", R"({})", std::nullopt, oneKey},
        KindCase{"onlyUnknownKeys", R"({"LaunchApp":{},"openURL":{}})", std::nullopt, oneKey},
        KindCase{"twoCases", R"({"launchApp":{},"terminateApp":{}})", std::nullopt, oneKey},
        KindCase{"notAnObject", R"(["launchApp"])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A valid definition, parsed anew on every call, so a test can change its copy without touching
// another's. It has no description and carries the unknown key "extra"; the tests below rely on
// both.
json storedDefinition()
{
    return json::parse(R"({
        "id": "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "schemaVersion": 1, "name": "Checkout",
        "steps": [{"id": "11111111-2222-3333-4444-555555555555", "kind": {"launchApp": {}}}],
        "createdAt": 100.5, "updatedAt": 200, "extra": true})");
}

TEST(DefinitionCoding, ReadsDatesSinceTwoThousandOneAndIgnoresUnknownKeys)
{
    const auto decoded = ScenarioCoding::decodeDefinition(storedDefinition());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, "Checkout");
    EXPECT_FALSE(decoded->description);
    // Stored dates are seconds counted from the start of 2001 in UTC, which is 978307200000 ms
    // after the Unix epoch. The stored 100.5 therefore adds 100500 ms and gives 978307300500.
    EXPECT_EQ(decoded->createdAt, QDateTime::fromMSecsSinceEpoch(978307200000 + 100500, QTimeZone::utc()));
    ASSERT_EQ(decoded->steps.size(), 1);
    EXPECT_EQ(decoded->steps[0].kind, ScenarioStepKind(K::LaunchApp{}));

    // Writing starts from the decoded value, so the unknown key is gone, and an unset description
    // leaves its key out instead of writing null.
    const json written = *ScenarioCoding::encode(*decoded);
    EXPECT_FALSE(written.contains("extra"));
    EXPECT_FALSE(written.contains("description"));
    EXPECT_EQ(written["id"], "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    EXPECT_EQ(written["createdAt"], 100.5);
    // Compares the whole definition, so a field that is lost or changed on the way out shows here
    // even if no line above names it.
    EXPECT_EQ(ScenarioCoding::decodeDefinition(written), decoded);
}

TEST(DefinitionCoding, NullDescriptionReadsUnsetAndIsNotWritten)
{
    json stored = storedDefinition();
    stored["description"] = nullptr;
    const auto decoded = ScenarioCoding::decodeDefinition(stored);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->description);
    // The same JSON with a text in place of null. Without this half the test would also pass if
    // the description were not read at all.
    stored["description"] = "why";
    EXPECT_EQ(ScenarioCoding::decodeDefinition(stored)->description, "why");
}

// One way to spoil the valid definition, with the place the error must name. Keys are joined by
// dots and a step is given by its index from 0, as in steps[1].kind.
struct DefinitionFailure {
    const char* name;
    const char* key;
    json value; // null: the key is removed
    const char* path;
};

class DefinitionReadingFailure : public ::testing::TestWithParam<DefinitionFailure> { };

// Changes a single top-level key of a definition that otherwise reads, so the failure can come
// from that key alone.
TEST_P(DefinitionReadingFailure, NamesTheCodingPath)
{
    json stored = storedDefinition();
    // Null serves as the mark for removal, so a row cannot ask for a key that is present with a
    // null value.
    if (GetParam().value.is_null())
        stored.erase(GetParam().key);
    else
        stored[GetParam().key] = GetParam().value;
    const auto decoded = ScenarioCoding::decodeDefinition(stored);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().codingPath, QString::fromUtf8(GetParam().path));
}

// The paths show how deep reading got. An empty kind stops at steps[1].kind, as no key tells which
// payload to read, while a payload of 7 is followed down to steps[0].kind.sendPush.payload.
// "hugeVersion" is 2^63, or 9223372036854775808, one more than a signed 64-bit integer holds.
INSTANTIATE_TEST_SUITE_P(
    Table, DefinitionReadingFailure,
    ::testing::Values(DefinitionFailure{"noSteps", "steps", nullptr, "steps"},
                      DefinitionFailure{"fractionalVersion", "schemaVersion", 1.5, "schemaVersion"},
                      DefinitionFailure{"hugeVersion", "schemaVersion", json(std::uint64_t(1) << 63), "schemaVersion"},
                      DefinitionFailure{"textDate", "createdAt", "2024-01-01", "createdAt"},
                      DefinitionFailure{"badStep", "steps", json::parse(R"([{"id":"11111111-2222-3333-4444-555555555555","kind":{"launchApp":{}}},
                                                                                {"id":"11111111-2222-3333-4444-555555555555","kind":{}}])"),
                                        "steps[1].kind"},
                      DefinitionFailure{"badPayload", "steps", json::parse(R"([{"id":"11111111-2222-3333-4444-555555555555",
                                                                                 "kind":{"sendPush":{"payload":7}}}])"),
                                        "steps[0].kind.sendPush.payload"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty array is a valid list, unlike a missing "steps" key, which the "noSteps" row expects to
// fail.
TEST(DefinitionCoding, EmptyStepListReads)
{
    json stored = storedDefinition();
    stored["steps"] = json::array();
    const auto decoded = ScenarioCoding::decodeDefinition(stored);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->steps.isEmpty());
}

// JSON has no NaN or infinity, and nlohmann writes both as null, which would lose the speed
// without an error. Encoding has to fail instead, and one bad step must fail the whole definition.
TEST(DefinitionCoding, NonFiniteSpeedIsNeverWritten)
{
    ScenarioDefinition definition = *ScenarioCoding::decodeDefinition(storedDefinition());
    for (double speed : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        definition.steps = {ScenarioStep{QUuid::createUuid(), K::RunLocationRoute{routeID, speed}}};
        EXPECT_FALSE(ScenarioCoding::encode(definition));
    }
}

TEST(DefinitionCoding, PayloadKeysInPayloadOrderAndUpperCaseIds)
{
    const json written = *ScenarioCoding::encode(ScenarioStepKind(K::RunLocationRoute{routeID, 3}));
    // Compared as text because json treats 3 and 3.0 as equal. The dump shows that the speed is
    // written as a floating-point number even when it is whole.
    EXPECT_EQ(written.dump(), R"({"runLocationRoute":{"routeID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","speedMetersPerSecond":3.0}})");
    // A kind without fields is written with an empty object. Null would not do, as the
    // "launchNull" row expects that to fail on reading.
    EXPECT_EQ(ScenarioCoding::encode(ScenarioStepKind(K::TerminateApp{}))->dump(), R"({"terminateApp":{}})");
}

} // namespace
