// The device verbs of the simulator stand-in, run as a child process.

#include "OldStylePlistReader.h"
#include "StandinFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace quorvel::test {
namespace {

using DeviceCommands = StandinFixture;

const QRegularExpression kUpperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

TEST_F(DeviceCommands, DemoSetListsThreeDevicesOverTwoRuntimesWithTheRealToolsKeys)
{
    layOutDemo();
    const auto list = deviceList();
    ASSERT_TRUE(list["devices"].is_object());
    // Two plus one gives the three demo devices: kPhone and kSE share iOS 17.5, kPad is alone on
    // iOS 18.0.
    EXPECT_EQ(list["devices"]["com.apple.CoreSimulator.SimRuntime.iOS-17-5"].size(), 2u);
    EXPECT_EQ(list["devices"]["com.apple.CoreSimulator.SimRuntime.iOS-18-0"].size(), 1u);

    struct Expected {
        const char* udid;
        const char* name;
        const char* state;
        const char* runtime;
        const char* deviceType;
    };
    for (const Expected& expected : {
             Expected {kPhone, "iPhone 15 Pro", "Booted", "com.apple.CoreSimulator.SimRuntime.iOS-17-5",
                       "com.apple.CoreSimulator.SimDeviceType.iPhone-15-Pro"},
             Expected {kPad, "iPad Air 11-inch (M2)", "Booted", "com.apple.CoreSimulator.SimRuntime.iOS-18-0",
                       "com.apple.CoreSimulator.SimDeviceType.iPad-Air-11-inch-M2"},
             Expected {kSE, "iPhone SE (3rd generation)", "Shutdown", "com.apple.CoreSimulator.SimRuntime.iOS-17-5",
                       "com.apple.CoreSimulator.SimDeviceType.iPhone-SE-3rd-generation"},
         }) {
        SCOPED_TRACE(expected.name);
        const auto device = listedDevice(expected.udid);
        // Must stop the test here, because the lines below dereference the optional. The assertion
        // leaves the whole test, so later devices in the list are not checked either.
        ASSERT_TRUE(device.has_value());
        EXPECT_EQ((*device)["name"], expected.name);
        EXPECT_EQ((*device)["state"], expected.state);
        EXPECT_EQ((*device)["runtime"], expected.runtime);
        EXPECT_EQ((*device)["deviceTypeIdentifier"], expected.deviceType);
        EXPECT_EQ((*device)["isAvailable"], true);
        // The listed paths have to be folders that exist on disk, not just well-formed strings,
        // since callers open them.
        EXPECT_TRUE(QFileInfo(QString::fromStdString((*device)["dataPath"])).isDir());
        EXPECT_TRUE(QFileInfo(QString::fromStdString((*device)["logPath"])).isDir());
    }
}

TEST_F(DeviceCommands, ListAcceptsTheFlagInAnyPlaceAndAnEmptyStateListsEveryRuntime)
{
    // Runs before the demo is laid out, while there is no device. The runtime must then still
    // appear with an empty array; its key may not be left out.
    const StandinRun empty = run({"list", "devices", "--json"});
    ASSERT_EQ(empty.exitCode, 0) << describe(empty);
    const auto json = nlohmann::json::parse(empty.out.toStdString());
    EXPECT_EQ(json["devices"]["com.apple.CoreSimulator.SimRuntime.iOS-17-5"], nlohmann::json::array());

    layOutDemo();
    // The comparison is byte for byte, so key order and spacing must not vary from one run to the
    // next. The last variant also shows that `list` with no section gives the same answer as `list
    // devices` here.
    const QByteArray reference = run({"list", "devices", "--json"}).out;
    for (const QStringList& arguments : {QStringList {"list", "devices", "-j"}, QStringList {"list", "--json", "devices"},
                                         QStringList {"list", "-j"}}) {
        EXPECT_EQ(run(arguments).out, reference) << arguments.join(' ').toStdString();
    }
    // Without the flag the answer is text for people, with name, udid and state on one line.
    const StandinRun text = run({"list", "devices"});
    EXPECT_TRUE(text.out.contains(QByteArray("iPhone 15 Pro (") + kPhone + ") (Booted)")) << describe(text);
}

TEST_F(DeviceCommands, RerunningTheDemoResetsItsDevicesAndKeepsOthers)
{
    layOutDemo();
    const StandinRun created = run({"create", "Mine", "iPhone 15", "iOS 17.5"});
    ASSERT_EQ(created.exitCode, 0) << describe(created);
    // create prints the new udid followed by a line end, which has to go before the udid can serve
    // as an argument.
    const QString mine = QString::fromUtf8(created.out).trimmed();
    ASSERT_EQ(run({"uninstall", kPhone, "com.example.Notes"}).exitCode, 0);
    ASSERT_EQ(run({"shutdown", kPad}).exitCode, 0);

    // By now one device was added, one demo app was removed and one demo device was shut down. The
    // second layout must undo the last two and leave the first alone.
    layOutDemo();
    EXPECT_TRUE(listApps(kPhone).contains("com.example.Notes"));
    EXPECT_EQ((*listedDevice(kPad))["state"], "Booted");
    EXPECT_TRUE(listedDevice(mine).has_value());
    // Counts over all runtimes: three demo devices plus "Mine" make 4. A layout that added its
    // devices again instead of resetting them would give 7.
    std::size_t count = 0;
    const auto list = deviceList();
    for (const auto& [runtime, devices] : list["devices"].items())
        count += devices.size();
    EXPECT_EQ(count, 4u);
}

TEST_F(DeviceCommands, LifecycleStepsFollowTheRealToolsStateRules)
{
    const StandinRun created = run({"create", "Test Phone", "com.apple.CoreSimulator.SimDeviceType.iPhone-15",
                                    "com.apple.CoreSimulator.SimRuntime.iOS-18-0"});
    ASSERT_EQ(created.exitCode, 0) << describe(created);
    const QString udid = QString::fromUtf8(created.out).trimmed();
    // The pattern is anchored at both ends, so any further word on standard output fails here too.
    // Lower-case hex digits are refused.
    ASSERT_TRUE(kUpperUuid.match(udid).hasMatch()) << udid.toStdString();
    EXPECT_EQ((*listedDevice(udid))["state"], "Shutdown");
    EXPECT_EQ((*listedDevice(udid))["runtime"], "com.apple.CoreSimulator.SimRuntime.iOS-18-0");

    struct Step {
        QStringList arguments;
        int exitCode;
        const char* stateAfter; // nullptr: the device is gone
        const char* stderrText;
    };
    // The rows form one sequence, each starting from the state the row before it left, so they
    // cannot be reordered. For example, erase is refused with 149 while the device is booted and
    // succeeds only after the shutdown row. The lower-case udid must find the same device, and
    // after delete every verb answers 164.
    const std::vector<Step> steps {
        {{"boot", udid}, 0, "Booted", ""},
        {{"boot", udid}, 149, "Booted", "Unable to boot device in current state: Booted"},
        {{"erase", udid}, 149, "Booted", "Unable to erase contents and settings in current state: Booted"},
        {{"shutdown", udid}, 0, "Shutdown", ""},
        {{"shutdown", udid}, 149, "Shutdown", "Unable to shutdown device in current state: Shutdown"},
        {{"erase", udid}, 0, "Shutdown", ""},
        {{"boot", udid.toLower()}, 0, "Booted", ""},
        {{"delete", udid}, 0, nullptr, ""},
        {{"delete", udid}, 164, nullptr, "Invalid device: "},
        {{"boot", udid}, 164, nullptr, "Invalid device: "},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.arguments.join(' ').toStdString());
        const StandinRun result = run(step.arguments);
        EXPECT_EQ(result.exitCode, step.exitCode) << describe(result);
        // Every text contains the empty string, so rows with an empty stderrText demand nothing of
        // standard error.
        EXPECT_TRUE(result.err.contains(step.stderrText)) << describe(result);
        // The process exit code 149 and the error code 405 inside the message are separate
        // numbers, and a refusal because of the device's state must carry both.
        if (step.exitCode == 149) {
            EXPECT_TRUE(result.err.contains("(domain=com.apple.CoreSimulator.SimError, code=405)")) << describe(result);
        }
        const auto device = listedDevice(udid);
        if (step.stateAfter) {
            // If the device is missing, the empty object yields "" and the comparison fails with a
            // readable message, where dereferencing the empty optional would be undefined.
            EXPECT_EQ(device.value_or(nlohmann::json::object()).value("state", ""), step.stateAfter);
        } else {
            EXPECT_FALSE(device.has_value());
        }
    }
    // Deleting must remove the device's folder as well as its entry in the list.
    EXPECT_FALSE(QFileInfo::exists(home() + "/devices/" + udid));
}

TEST_F(DeviceCommands, NewDevicesComeWithTheSystemAppsOnly)
{
    const QString udid = QString::fromUtf8(run({"create", "Fresh", "iPhone 16"}).out).trimmed();
    ASSERT_EQ((*listedDevice(udid))["runtime"], "com.apple.CoreSimulator.SimRuntime.iOS-18-0"); // newest by default
    // A created device starts in Shutdown, so it is booted before its apps are read.
    ASSERT_EQ(run({"boot", udid}).exitCode, 0);
    const auto apps = listApps(udid);
    EXPECT_EQ(apps.size(), 5u);
    for (const auto& [identifier, app] : apps.items())
        EXPECT_EQ(app["ApplicationType"], "System") << identifier;
    EXPECT_TRUE(apps.contains("com.apple.mobilesafari"));
    EXPECT_TRUE(apps.contains("com.apple.Preferences"));
    EXPECT_TRUE(apps.contains("com.apple.mobileslideshow"));
    EXPECT_TRUE(apps.contains("com.apple.MobileSMS"));
}

TEST_F(DeviceCommands, EraseRemovesUserAppsAndTheirDataAndGivesSystemAppsFreshContainers)
{
    layOutDemo();
    ASSERT_EQ(run({"boot", kSE}).exitCode, 0);
    // Both container paths are taken before the erase, because afterwards Notes is gone and
    // Safari's path is expected to be another one.
    const QString notesData = container(kSE, "com.example.Notes");
    const QString safariData = container(kSE, "com.apple.mobilesafari");
    ASSERT_TRUE(QFileInfo::exists(notesData + "/Documents/Welcome.txt"));
    // The app's own icon serves as the picture to import, which gives the erase some media to
    // remove.
    const QString icon = QString::fromStdString(listApps(kSE)["com.example.Notes"]["Path"]) + "/AppIcon60x60@2x.png";
    ASSERT_EQ(run({"addmedia", kSE, icon}).exitCode, 0);
    // erase refuses a booted device, so it has to be shut down first and booted again afterwards.
    ASSERT_EQ(run({"shutdown", kSE}).exitCode, 0);

    const StandinRun erased = run({"erase", kSE});
    ASSERT_EQ(erased.exitCode, 0) << describe(erased);
    ASSERT_EQ(run({"boot", kSE}).exitCode, 0);
    const auto apps = listApps(kSE);
    EXPECT_FALSE(apps.contains("com.example.Notes"));
    EXPECT_TRUE(apps.contains("com.apple.mobilesafari"));
    EXPECT_FALSE(QFileInfo::exists(notesData));
    // A new path is required. Emptying the old container in place would not satisfy this.
    EXPECT_NE(container(kSE, "com.apple.mobilesafari"), safariData);
    const QString dataPath = QString::fromStdString((*listedDevice(kSE))["dataPath"]);
    EXPECT_FALSE(QFileInfo::exists(dataPath + "/Media/DCIM/100APPLE/IMG_0001.PNG"));
}

TEST_F(DeviceCommands, CreateRefusesUnknownTypesAndRuntimes)
{
    // Exit code 164 stands for a well-formed request that names something unknown, 64 for a
    // command line that is itself wrong. A name of blanks only counts as wrong usage.
    const struct {
        QStringList arguments;
        int exitCode;
        const char* stderrText;
    } cases[] = {
        {{"create", "A", "iPhone 99"}, 164, "Invalid device type: iPhone 99"},
        {{"create", "A", "iPhone 15", "iOS 99.0"}, 164, "Invalid runtime: iOS 99.0"},
        {{"create", " ", "iPhone 15"}, 64, "Usage: simctl create"},
        {{"create", "A"}, 64, "Usage: simctl create"},
    };
    for (const auto& c : cases) {
        const StandinRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        EXPECT_TRUE(result.err.contains(c.stderrText)) << describe(result);
    }
    // None of the refused commands may leave a device folder behind. The list is also empty when
    // the devices folder was never made.
    EXPECT_EQ(QDir(home() + "/devices").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(DeviceCommands, BootedNamesTheMostRecentlyBootedDevice)
{
    const StandinRun none = run({"listapps", "booted"});
    EXPECT_EQ(none.exitCode, 149) << describe(none);
    EXPECT_TRUE(none.err.contains("No devices are booted.")) << describe(none);

    layOutDemo();
    // kPhone and kPad are both booted in the demo, and kPhone counts as the later one. The
    // container path contains the udid, which shows the device that "booted" was resolved to.
    EXPECT_TRUE(container("booted", "com.example.Notes").contains(kPhone));
    ASSERT_EQ(run({"shutdown", kPad}).exitCode, 0);
    // Shutting kPad down and booting it again makes it the latest, although kPhone stayed booted
    // throughout.
    ASSERT_EQ(run({"boot", kPad}).exitCode, 0);
    EXPECT_TRUE(container("booted", "com.example.Notes").contains(kPad));
}

TEST_F(DeviceCommands, BadCommandLinesGetAUsageErrorAndNeverACrash)
{
    // The demo makes kPhone a real booted device, so the last two rows fail because of their app
    // identifier and not because of the device.
    layOutDemo();
    const struct {
        QStringList arguments;
        int exitCode;
        const char* stderrText;
    } cases[] = {
        {{}, 64, "usage: simctl"},
        {{"frobnicate"}, 64, "Unrecognized subcommand: frobnicate"},
        {{"launch"}, 64, "Usage: simctl launch"},
        {{"launch", kPhone}, 64, "Usage: simctl launch"},
        {{"appinfo", kPhone, "a", "b"}, 64, "Usage: simctl appinfo"},
        {{"launch", "--console", "com.example.Notes"}, 64, "Unrecognized option: --console"},
        {{"list", "pairs"}, 64, "Unsupported list section"},
        {{"listapps", "not-a-udid"}, 164, "Invalid device: not-a-udid"},
        {{"listapps", "00000000-0000-0000-0000-000000000000"}, 164, "Invalid device"},
        {{"get_app_container", kPhone, ""}, 2, "(domain=NSPOSIXErrorDomain, code=2)"},
        {{"launch", kPhone, "com.example.Notes\nx"}, 4, "(domain=FBSOpenApplicationServiceErrorDomain, code=4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const StandinRun result = run(c.arguments);
        EXPECT_FALSE(result.crashed);
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        EXPECT_TRUE(result.err.contains(c.stderrText)) << describe(result);
        // Errors go to standard error only, so a caller that parses standard output finds nothing
        // there to misread.
        EXPECT_TRUE(result.out.isEmpty()) << describe(result);
    }
    const StandinRun help = run({"help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("get_app_container"));
    // Another tool's name in first place gets 72, unlike an unknown subcommand of simctl, which
    // gets 64.
    const StandinRun otherTool = runRaw({"notarytool"});
    EXPECT_EQ(otherTool.exitCode, 72) << describe(otherTool);
}

} // namespace
} // namespace quorvel::test
