/*
 * Checks how simctl's device listing becomes a sorted list of devices, and how those devices are
 * labelled. Small helpers assemble JSON documents that go directly to the static decoder, which
 * covers runtime names, states, availability, ordering and malformed input. The client tests then
 * run the whole call through a queued fake runner, so an answer is queued first and the recorded
 * command is checked afterwards. The last test covers the suffix that separates devices which
 * would otherwise look alike.
 */
#include "DeviceNames.h"
#include "FakeSimctl.h"
#include "TestSupport.h"

#include "simulator/SimctlClient.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::exitWith;
using quorvel::test::names;

namespace {

// Extra fields are pasted in before the closing brace, so they must begin with a comma. Nothing is
// escaped, so a name holding a quote would break the JSON.
QByteArray deviceJson(const char* udid, const char* name, const char* state, const char* extra = "")
{
    return QByteArray("{\"udid\":\"") + udid + "\",\"name\":\"" + name + "\",\"state\":\"" + state + "\"" + extra + "}";
}

// Takes the inside of the devices object, that is, pairs of a runtime identifier and an array of
// devices.
QByteArray document(const QByteArray& runtimes)
{
    return "{\"devices\":{" + runtimes + "}}";
}

} // namespace

TEST(RuntimeDisplayName, ReadsPlatformAndVersion)
{
    // After the known prefix, the first part is the platform and the rest are joined with dots:
    // iOS-17-5 becomes "iOS 17.5". Empty parts are dropped, so iOS--18 gives "iOS 18", while a
    // rest made up of hyphens alone is returned as it is. The prefix is case-sensitive, and an
    // identifier without it comes back whole.
    const struct {
        const char* identifier;
        const char* expected;
    } cases[] = {
        {"com.apple.CoreSimulator.SimRuntime.iOS-17-5", "iOS 17.5"},
        {"com.apple.CoreSimulator.SimRuntime.watchOS-10-2", "watchOS 10.2"},
        {"com.apple.CoreSimulator.SimRuntime.iOS", "iOS"},
        {"com.apple.CoreSimulator.SimRuntime.iOS--18", "iOS 18"},
        {"com.apple.CoreSimulator.SimRuntime.", ""},
        {"com.apple.CoreSimulator.SimRuntime.---", "---"},
        {"com.example.custom-runtime", "com.example.custom-runtime"},
        {"com.apple.coresimulator.simruntime.iOS-17-5", "com.apple.coresimulator.simruntime.iOS-17-5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runtimeDisplayName(QString::fromUtf8(c.identifier)), QString::fromUtf8(c.expected)) << c.identifier;
}

TEST(SimulatorState, MapsSimctlTextsExactly)
{
    // States match by exact text, and whatever isn't recognised becomes unknown instead of an
    // error. Creating is such a text, so a device in that state still decodes.
    const struct {
        const char* text;
        SimulatorState state;
    } cases[] = {
        {"Booted", SimulatorState::booted},
        {"Shutdown", SimulatorState::shutdown},
        {"Shutting Down", SimulatorState::shuttingDown},
        {"Booting", SimulatorState::booting},
        {"Creating", SimulatorState::unknown},
        {"booted", SimulatorState::unknown},
        {"", SimulatorState::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(simulatorStateFromRawValue(QString::fromUtf8(c.text)), c.state) << c.text;
    EXPECT_EQ(rawValue(SimulatorState::shuttingDown), "Shutting Down");
}

TEST(DecodeDevices, FillsDevicesFromEveryRuntime)
{
    // The first device carries two extra fields, dataPath and logPathSize, which must be ignored.
    // The last runtime has no devices and adds nothing.
    const QByteArray json = document(
        "\"com.apple.CoreSimulator.SimRuntime.iOS-17-5\":["
        + deviceJson(
            "AAAA", "iPhone 15", "Booted",
            ",\"isAvailable\":true,\"deviceTypeIdentifier\":\"com.apple.CoreSimulator.SimDeviceType.iPhone-15\","
            "\"dataPath\":\"/x\",\"logPathSize\":12")
        + "],\"com.apple.CoreSimulator.SimRuntime.watchOS-10-2\":[" + deviceJson("BBBB", "Apple Watch", "Creating")
        + "],\"empty\":[]");
    const auto devices = SimctlClient::decodeDevices(json);
    ASSERT_TRUE(devices.has_value()) << devices.error().message().toStdString();
    ASSERT_EQ(devices->size(), 2);
    // Devices of all runtimes are sorted together by name, so Apple Watch comes before iPhone 15
    // although its runtime is second in the document.
    EXPECT_EQ(devices->at(0),
              (SimulatorDevice{"BBBB", "Apple Watch", SimulatorState::unknown,
                               "com.apple.CoreSimulator.SimRuntime.watchOS-10-2", "watchOS 10.2", std::nullopt}));
    EXPECT_EQ(
        devices->at(1),
        (SimulatorDevice{"AAAA", "iPhone 15", SimulatorState::booted, "com.apple.CoreSimulator.SimRuntime.iOS-17-5",
                         "iOS 17.5", QString("com.apple.CoreSimulator.SimDeviceType.iPhone-15")}));
}

TEST(DecodeDevices, AvailabilityAndNulls)
{
    // Each device is named after its isAvailable value. Only an explicit false removes a device;
    // an absent or null value keeps it. A null device type likewise reads as missing.
    const QByteArray json =
        document("\"r\":[" + deviceJson("1", "absent", "Booted") + ","
                 + deviceJson("2", "null", "Booted", ",\"isAvailable\":null,\"deviceTypeIdentifier\":null") + ","
                 + deviceJson("3", "true", "Booted", ",\"isAvailable\":true") + ","
                 + deviceJson("4", "false", "Booted", ",\"isAvailable\":false") + "]");
    const auto devices = SimctlClient::decodeDevices(json);
    ASSERT_TRUE(devices.has_value());
    EXPECT_EQ(names(*devices), QStringList({"absent", "null", "true"}));
    EXPECT_EQ(devices->at(1).deviceTypeIdentifier, std::nullopt);
}

TEST(DecodeDevices, UnreadableDocumentsFailWhole)
{
    // Decoding is all or nothing: in the row with "no udid" a good device comes first, and the
    // whole document still fails. Optional fields may be absent or null, but a wrong type, such as
    // "yes" for isAvailable, is an error.
    const QByteArray cases[] = {
        "",
        "not json",
        "[]",
        "{}",
        "{\"devices\":null}",
        "{\"devices\":[]}",
        "{\"devices\":{\"r\":{}}}",
        "{\"devices\":{\"r\":[" + deviceJson("1", "ok", "Booted") + ",{\"name\":\"no udid\",\"state\":\"Booted\"}]}}",
        "{\"devices\":{\"r\":[{\"udid\":null,\"name\":\"n\",\"state\":\"Booted\"}]}}",
        "{\"devices\":{\"r\":[{\"udid\":\"1\",\"name\":5,\"state\":\"Booted\"}]}}",
        "{\"devices\":{\"r\":[" + deviceJson("1", "n", "Booted", ",\"isAvailable\":\"yes\"") + "]}}",
        "{\"devices\":{\"r\":[" + deviceJson("1", "n", "Booted", ",\"deviceTypeIdentifier\":3") + "]}}",
    };
    for (const QByteArray& json : cases) {
        const auto devices = SimctlClient::decodeDevices(json);
        ASSERT_FALSE(devices.has_value()) << json.constData();
        EXPECT_TRUE(devices.error().is<ProcessRunnerError::DecodingFailed>());
        EXPECT_TRUE(devices.error().message().startsWith("Failed to decode process output: ")) << json.constData();
    }
}

TEST(DecodeDevices, EmptyDevicesObjectIsAnEmptyList)
{
    // An empty devices object is a success, unlike a missing one, and the unrelated runtimes value
    // is skipped whatever its shape.
    const auto devices = SimctlClient::decodeDevices("{\"devices\":{},\"runtimes\":[1,2]}");
    ASSERT_TRUE(devices.has_value());
    EXPECT_TRUE(devices->isEmpty());
}

TEST(DecodeDevices, SortsByCodePointAndKeepsDocumentOrderForEqualNames)
{
    // The two accented names spell the same first letter differently, once as a single character
    // and once as E plus a combining accent. Their literals are split because the c that follows
    // is a hex digit and would be read as part of the escape. Upper case sorts before lower case,
    // so Zebra precedes iPad Air, and digits compare one by one, so iPhone 10 precedes iPhone 9.
    const QByteArray json =
        document("\"r1\":[" + deviceJson("z1", "Zebra", "Shutdown") + "," + deviceJson("p1", "iPad Air", "Shutdown")
                 + "," + deviceJson("a1", "iPhone 9", "Shutdown") + "," + deviceJson("same-1", "Same", "Shutdown") + ","
                 + deviceJson("same-2", "Same", "Booted") + "," + deviceJson("b1", "iPhone 15 Pro", "Shutdown") + ","
                 + deviceJson("b2", "iPhone 15", "Shutdown") + "," + deviceJson("c1", "iPhone 10", "Shutdown") + ","
                 + deviceJson("t1", "Apple TV", "Shutdown") + ","
                 + deviceJson("e1",
                              "\xC3\x89"
                              "clair",
                              "Shutdown")
                 + ","
                 + deviceJson("e2",
                              "E\xCC\x81"
                              "cole",
                              "Shutdown")
                 + "]");
    const auto devices = SimctlClient::decodeDevices(json);
    ASSERT_TRUE(devices.has_value());
    // Canonical forms: both names start with U+00C9, after every ASCII letter.
    EXPECT_EQ(names(*devices),
              QStringList({"Apple TV", "Same", "Same", "Zebra", "iPad Air", "iPhone 10", "iPhone 15", "iPhone 15 Pro",
                           "iPhone 9",
                           QString::fromUtf8("\xC3\x89"
                                             "clair"),
                           QString::fromUtf8("E\xCC\x81"
                                             "cole")}));
    // Both devices are called Same, so only a stable sort keeps them in document order.
    EXPECT_EQ(devices->at(1).udid, "same-1");
    EXPECT_EQ(devices->at(2).udid, "same-2");
}

TEST(SimctlClient, ListDevicesRunsTheJsonListing)
{
    test::FakeSimctl fake;
    // The warning on standard error must not turn a run with exit status 0 into a failure.
    fake.answer(exitWith(0, document("\"r\":[" + deviceJson("1", "One", "Booted") + "]"), "some warning"));
    const SimctlClient client{fake.closure()};
    const auto devices = test::await(client.listDevices());
    ASSERT_TRUE(devices.has_value());
    EXPECT_EQ(names(*devices), QStringList({"One"}));
    // Exactly one command may run, and the check also guards the index on the next line.
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].arguments, QStringList({"simctl", "list", "devices", "--json"}));
}

TEST(SimctlClient, ListDevicesFailures)
{
    // A non-zero status wins over the output, and its error text is trimmed from "boom\n" to
    // "boom". Error bytes that aren't valid UTF-8 give an empty text. Errors from the runner
    // itself, including cancellation, must come through unchanged.
    const struct {
        ProcessRunner::Result answer;
        ProcessRunnerError expected;
    } cases[] = {
        {exitWith(2, "{}", "boom\n"), ProcessRunnerError(ProcessRunnerError::NonZeroExit{2, "boom"})},
        {exitWith(1, {}, "\xFF\xFE"), ProcessRunnerError(ProcessRunnerError::NonZeroExit{1, ""})},
        {exitWith(0, "garbage"), ProcessRunnerError(ProcessRunnerError::DecodingFailed{"The data isn't valid JSON."})},
        {std::unexpected(ProcessRunnerError(ProcessRunnerError::ExecutableNotFound{"/usr/bin/xcrun"})),
         ProcessRunnerError(ProcessRunnerError::ExecutableNotFound{"/usr/bin/xcrun"})},
        {std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})),
         ProcessRunnerError(ProcessRunnerError::Cancelled{})},
    };
    for (const auto& c : cases) {
        // A new fake for each row keeps a leftover answer from reaching the next one.
        test::FakeSimctl fake;
        fake.answer(c.answer);
        // The client is a temporary that lives until the end of this statement, so the await has
        // to stay in the same expression as the call.
        const auto devices = test::await(SimctlClient{fake.closure()}.listDevices());
        ASSERT_FALSE(devices.has_value());
        EXPECT_EQ(devices.error(), c.expected) << devices.error().message().toStdString();
    }
}

TEST(DisambiguatedName, SuffixesOnlySameNameAndRuntime)
{
    // Devices a and b share name and runtime, while c has the same name on another runtime and so
    // needs no suffix. The suffix is the last four characters of the udid, so AAAA-1111 gives
    // 1111.
    const SimulatorDevice a{"AAAA-1111", "iPhone 15", SimulatorState::booted, "r17", "iOS 17.5", std::nullopt};
    const SimulatorDevice b{"BBBB-2222", "iPhone 15", SimulatorState::booted, "r17", "iOS 17.5", std::nullopt};
    const SimulatorDevice c{"CCCC-3333", "iPhone 15", SimulatorState::booted, "r18", "iOS 18.0", std::nullopt};
    const SimulatorDevice shortId{"AB", "iPhone 15", SimulatorState::booted, "r17", "iOS 17.5", std::nullopt};
    const QList<SimulatorDevice> all = {a, b, c};
    EXPECT_EQ(a.disambiguatedName(all), QString::fromUtf8("iPhone 15 \u00B7 \u20261111"));
    EXPECT_EQ(b.disambiguatedName(all), QString::fromUtf8("iPhone 15 \u00B7 \u20262222"));
    EXPECT_EQ(c.disambiguatedName(all), "iPhone 15");
    // The same device listed twice is no clash, because the udid is equal.
    EXPECT_EQ(a.disambiguatedName({a, a}), "iPhone 15");
    // A udid shorter than four characters is used whole, and the device itself needn't be in the
    // list it is compared with.
    EXPECT_EQ(shortId.disambiguatedName({a}), QString::fromUtf8("iPhone 15 \u00B7 \u2026AB"));
}
