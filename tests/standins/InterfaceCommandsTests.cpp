// ui and status_bar of the simulator stand-in, run as a child process.

#include "StandinFixture.h"

namespace quorvel::test {
namespace {

class InterfaceCommands : public StandinFixture {
protected:
    // A skip in the base SetUp returns only from that function, so this one asks IsSkipped before
    // it lays anything out; without the question a skipped test would still run the demo set-up.
    void SetUp() override
    {
        StandinFixture::SetUp();
        if (!IsSkipped())
            layOutDemo();
    }

    // One invocation and what it must give. The text in out is compared with the whole standard
    // output, so an empty one demands that the command prints nothing there.
    struct Step {
        QStringList arguments; // after "simctl"
        int exitCode;
        QByteArray out;
    };

    // Runs the steps in order, a child process for each. The children share no memory, so a value
    // that one step sets and a later one reads has gone through the state stored under home();
    // moving a step changes what the ones after it should print. A failed check does not stop the
    // run, and the trace names the arguments it belongs to.
    void runSteps(const std::vector<Step>& steps) const
    {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.arguments.join(' ').toStdString());
            const StandinRun result = run(step.arguments);
            EXPECT_EQ(result.exitCode, step.exitCode) << describe(result);
            EXPECT_EQ(result.out, step.out) << describe(result);
            // A refusal has to say something on standard error, but its wording is left open. For
            // a step that succeeds, standard error is not checked.
            if (step.exitCode != 0) {
                EXPECT_FALSE(result.err.isEmpty());
            }
        }
    }
};

TEST_F(InterfaceCommands, UiReadsDefaultsStoresValuesAndStepsStopAtTheEnds)
{
    // The content size is tried at both ends. From extra-small a decrement still exits with 0 and
    // leaves extra-small, and the next increment gives small, so the refused step down was not
    // remembered either. An increment at the largest size leaves that size in the same way.
    runSteps({
        {{"ui", kPhone, "appearance"}, 0, "light\n"},
        {{"ui", kPhone, "increase_contrast"}, 0, "disabled\n"},
        {{"ui", kPhone, "content_size"}, 0, "large\n"},
        {{"ui", kPhone, "appearance", "dark"}, 0, ""},
        {{"ui", "booted", "appearance"}, 0, "dark\n"},
        {{"ui", kPhone, "increase_contrast", "enabled"}, 0, ""},
        {{"ui", kPhone, "increase_contrast"}, 0, "enabled\n"},
        {{"ui", kPhone, "content_size", "extra-small"}, 0, ""},
        {{"ui", kPhone, "content_size", "decrement"}, 0, ""},
        {{"ui", kPhone, "content_size"}, 0, "extra-small\n"},
        {{"ui", kPhone, "content_size", "increment"}, 0, ""},
        {{"ui", kPhone, "content_size"}, 0, "small\n"},
        {{"ui", kPhone, "content_size", "accessibility-extra-extra-extra-large"}, 0, ""},
        {{"ui", kPhone, "content_size", "increment"}, 0, ""},
        {{"ui", kPhone, "content_size"}, 0, "accessibility-extra-extra-extra-large\n"},
        // Refused values change nothing.
        {{"ui", kPhone, "appearance", "Dark"}, 64, ""},
        {{"ui", kPhone, "increase_contrast", "on"}, 64, ""},
        {{"ui", kPhone, "content_size", "extra large"}, 64, ""},
        {{"ui", kPhone, "brightness"}, 64, ""},
        {{"ui", kPhone, "appearance", "dark", "light"}, 64, ""},
        {{"ui", kPhone, "appearance"}, 0, "dark\n"},
        // Each device keeps its own settings.
        {{"ui", kPad, "appearance"}, 0, "light\n"},
    });
}

TEST_F(InterfaceCommands, StatusBarOverridesAddUpAreListedInFlagOrderAndClear)
{
    // The first override takes "--wifiBars" as the value of --time, because it stands where a
    // value belongs; no Wi-Fi line may appear in the list. The second override replaces that time
    // with 9:41 and keeps the battery level and the empty operator name from the first. Battery
    // Level was given first and is still listed last.
    runSteps({
        {{"status_bar", kPhone, "list"}, 0, "Current Status Bar Overrides:\n"},
        // Flags and values go by position: an empty value, and values that look like flags.
        {{"status_bar", kPhone, "override", "--batteryLevel", "100", "--time", "--wifiBars", "--operatorName", ""},
         0, ""},
        {{"status_bar", kPhone, "override", "--dataNetwork", "lte+", "--batteryState", "charged", "--time", "9:41"}, 0,
         ""},
        {{"status_bar", "booted", "list"}, 0,
         "Current Status Bar Overrides:\n"
         "Time: 9:41\n"
         "Data Network: lte+\n"
         "Operator Name: \n"
         "Battery State: charged\n"
         "Battery Level: 100\n"},
        {{"status_bar", kPad, "list"}, 0, "Current Status Bar Overrides:\n"},
        {{"status_bar", kPhone, "clear"}, 0, ""},
        {{"status_bar", kPhone, "list"}, 0, "Current Status Bar Overrides:\n"},
    });
}

TEST_F(InterfaceCommands, StatusBarRefusesUnknownFlagsAndValuesAndStoresNoneOfTheirPairs)
{
    // A known override is stored first, so that the list at the end can show that the refused ones
    // neither changed nor cleared it.
    ASSERT_EQ(run({"status_bar", kPhone, "override", "--wifiBars", "2"}).exitCode, 0);
    // The numbers lie just outside what is accepted: 4 and -1 for Wi-Fi bars, 5 for cellular bars,
    // 101 for the battery level. A fraction, an empty level, another letter case and a flag name
    // without its dashes are refused as well.
    const QStringList refused[] = {
        {"--wifiBars", "4"},
        {"--wifiBars", "-1"},
        {"--cellularBars", "5"},
        {"--batteryLevel", "101"},
        {"--batteryLevel", "50.5"},
        {"--batteryLevel", ""},
        {"--wifiMode", "Active"},
        {"--cellularMode", "notsupported"},
        {"--dataNetwork", "6g"},
        {"--batteryState", "full"},
        {"--signal", "3"},
        {"time", "9:41"},
        {"--time"},                               // a flag without its value
        {},                                       // nothing to override
        {"--time", "9:41", "--wifiBars", "9"},    // one bad pair refuses the good one too
    };
    for (const QStringList& pairs : refused) {
        SCOPED_TRACE(pairs.join(' ').toStdString());
        const StandinRun result = run(QStringList {"status_bar", kPhone, "override"} + pairs);
        EXPECT_EQ(result.exitCode, 64) << describe(result);
    }
    // One look after the loop covers all the refusals. Had the last case stored its good pair
    // before it met the bad one, a Time line would stand here, and a stored "--wifiBars 9" would
    // replace the 2.
    EXPECT_EQ(run({"status_bar", kPhone, "list"}).out, "Current Status Bar Overrides:\nWi-Fi Bars: 2\n");
    EXPECT_EQ(run({"status_bar", kPhone, "reset"}).exitCode, 64);
    EXPECT_EQ(run({"status_bar", kPhone, "list", "extra"}).exitCode, 64);
}

TEST_F(InterfaceCommands, DevicesThatAreNotBootedOrDoNotExistAreRefused)
{
    // The two exit codes tell the reasons apart: 149 for a device that exists but is not booted,
    // 164 for an identifier that matches no device. Reading is refused just as changing is.
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{"ui", kSE, "appearance"}, 149},
        {{"ui", kSE, "appearance", "dark"}, 149},
        {{"status_bar", kSE, "list"}, 149},
        {{"status_bar", kSE, "override", "--time", "9:41"}, 149},
        {{"ui", "00000000-0000-0000-0000-000000000000", "appearance"}, 164},
        {{"status_bar", "nonsense", "clear"}, 164},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const StandinRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        EXPECT_TRUE(result.out.isEmpty());
    }
    // The arguments that would set "dark" and 9:41 are valid in themselves, so a command that
    // stored first and checked the device afterwards would leave this file behind.
    EXPECT_FALSE(QFile::exists(home() + "/devices/" + kSE + "/services/interface.json"));
}

} // namespace
} // namespace quorvel::test
